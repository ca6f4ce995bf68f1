// The framework's own message-thread helpers need its X11 declarations, which
// the rest of our code is better off without: they stay in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "lv2/MessageLoop.h"

namespace messageLoop
{
struct ForPlugin::Thread
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

ForPlugin::ForPlugin() : thread (std::make_unique<Thread>()) {}
ForPlugin::~ForPlugin() = default;

struct ForEditor::Loop
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

ForEditor::ForEditor() : loop (std::make_unique<Loop>()) {}
ForEditor::~ForEditor() = default;

void ForEditor::dispatchPending() { loop->loop->processPendingEvents(); }
} // namespace messageLoop
