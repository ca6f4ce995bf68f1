#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>

/** A new, empty folder under the temp directory, created atomically under a
    name no other process can have taken: tests run as parallel processes,
    and a name merely checked to be free could be picked twice before either
    process creates it. */
inline juce::File createTemporaryFolder (const juce::String& prefix)
{
    const auto pattern =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-XXXXXX").getFullPathName();
    juce::HeapBlock<char> path (pattern.getNumBytesAsUTF8() + 1, true);
    pattern.copyToUTF8 (path.get(), pattern.getNumBytesAsUTF8() + 1);

    if (mkdtemp (path.get()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder from " + pattern.toStdString());

    return juce::File (juce::String::fromUTF8 (path.get()));
}

/** Points HOME and XDG_CONFIG_HOME at a fresh folder under the temp directory,
    so that presets and preferences never land in the real home. Returns the
    folder, for the caller to delete when done. */
inline juce::File useTemporaryHome (const juce::String& prefix)
{
    const auto home = createTemporaryFolder (prefix);
    home.getChildFile (".config").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    return home;
}
