#pragma once

#include <memory>

/** The framework's message loop inside a host. While any instance exists and
    no editor is open, it runs on a thread of its own; while an editor is
    open, the host's editor thread runs it from its idle calls, so that the
    editor's windows live on the thread the host calls the editor on. */
namespace messageLoop
{
/** Held by each plug-in instance: the loop runs while any is held. */
class ForPlugin
{
public:
    ForPlugin();
    ~ForPlugin();

private:
    struct Thread;
    std::unique_ptr<Thread> thread;
};

/** Held by each open editor: the host's thread takes the loop over. */
class ForEditor
{
public:
    ForEditor();
    ~ForEditor();

    /** Handles every message waiting; called from the host's idle calls. */
    void dispatchPending();

private:
    struct Loop;
    std::unique_ptr<Loop> loop;
};
} // namespace messageLoop
