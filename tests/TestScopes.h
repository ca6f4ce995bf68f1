#pragma once

#include "TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

/** Sets an environment variable for one scope; unset when `value` is null. */
struct ScopedEnv
{
    ScopedEnv (const char* nameToSet, const char* value) : name (nameToSet)
    {
        if (const char* old = getenv (name))
            previous = std::string (old);

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnv()
    {
        if (previous.has_value())
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

/** A fresh per-user config folder (XDG_CONFIG_HOME) for one scope, unique to
    this process, deleted afterwards. */
struct ScopedConfigHome
{
    ~ScopedConfigHome() { folder.deleteRecursively(); }

    juce::File folder = createTemporaryFolder ("zeri-config");
    ScopedEnv env{ "XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8() };
};

/** Files written in this scope stop at `bytes`, as on a full disk. */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto small = previous;
        small.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &small);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, oldHandler);
    }

    rlimit previous{};
    void (*oldHandler) (int) = nullptr;
};
