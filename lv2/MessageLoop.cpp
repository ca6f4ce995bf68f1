#include <juce_gui_basics/juce_gui_basics.h>

#include "lv2/MessageLoop.h"

namespace juce
{
// The framework's Linux message queue, as its own plug-in wrappers use it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace messageLoop
{
namespace
{
/** The message loop on a thread of its own. Unlike the framework's plug-in
    message thread it opens no X display: an audio server that runs our DSP
    (PipeWire's filter-chain, say) has no window to show, and Xlib ends the
    whole process when a display it opened goes away. The display is opened by
    the first window an editor makes, on the host's editor thread. */
class LoopThread final : private juce::Thread
{
public:
    LoopThread() : juce::Thread ("Zeri messages") { start(); }
    ~LoopThread() override
    {
        juce::MessageManager::getInstance()->stopDispatchLoop();
        stop();
    }

    void start()
    {
        startThread (Priority::high);
        started.wait (10000);
    }

    void stop()
    {
        signalThreadShouldExit();
        stopThread (-1);
    }

private:
    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();

        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    juce::WaitableEvent started;
};

/** While an editor is open the host's editor thread runs the loop. */
class HostLoop
{
public:
    HostLoop()
    {
        thread->stop();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    ~HostLoop() { thread->start(); }

    void dispatchPending()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

private:
    juce::SharedResourcePointer<LoopThread> thread;
};
} // namespace

struct ForPlugin::Thread
{
    juce::SharedResourcePointer<LoopThread> thread;
};

ForPlugin::ForPlugin() : thread (std::make_unique<Thread>()) {}
ForPlugin::~ForPlugin() = default;

struct ForEditor::Loop
{
    juce::SharedResourcePointer<HostLoop> loop;
};

ForEditor::ForEditor() : loop (std::make_unique<Loop>()) {}
ForEditor::~ForEditor() = default;

void ForEditor::dispatchPending() { loop->loop->dispatchPending(); }
} // namespace messageLoop
