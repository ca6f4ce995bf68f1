/*
 * Shows the processor's editor inside the host's window and keeps its parameters and the host's
 * control ports in step both ways. Changes the editor makes arrive as processor listener
 * callbacks; each is told to the plug-in's ControlPortFollower, then written to the host inside
 * touch calls. Port events from the host set parameters unless a gesture is held or the value
 * looks like an echo of a recent write. The editor's own resizes go to the host, while resizes the
 * host orders are applied with resizingForHost set so they are not reported back.
 */
#include "lv2/Lv2Ui.h"

Lv2Ui::Lv2Ui (Lv2Plugin& p, const HostFeatures& features)
    : plugin (p), processor (p.getProcessor()), host (features)
{
    // One editor per instance: a second request finds none to show.
    if (processor.getActiveEditor() == nullptr)
        editor.reset (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return;

    // Opaque, as paint fills the whole area.
    setOpaque (true);
    // A click in the editor raises its window and gives it the X focus, so
    // a value field opened by that click hears the keys typed right after.
    setBroughtToFrontOnMouseClick (true);
    addAndMakeVisible (*editor);
    setSize (editor->getWidth(), editor->getHeight());
    // Passing the host's window makes this component a child of it.
    addToDesktop (0, host.parentWindow);
    editor->addComponentListener (this);
    setVisible (true);

    // Scaling resizes the editor, and the listener added above reports that to the host.
    if (host.scaleFactor != 1.0f)
        editor->setScaleFactor (host.scaleFactor);

    tellHostEditorSize();
    // Added last, so nothing during construction is written to the host.
    processor.addListener (this);
}

Lv2Ui::~Lv2Ui()
{
    processor.removeListener (this);

    // A touch still open is released so the host does not keep a control grabbed after the editor
    // closes.
    for (int i = 0; i < numParams; ++i)
        if (std::exchange (gestureHeld[(size_t) i], false))
            touch (i, false);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor is told first, so it no longer holds the editor as active once it is
        // deleted.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    removeFromDesktop();
}

//==============================================================================
void Lv2Ui::portEvent (uint32_t port, uint32_t size, uint32_t format, const void* data)
{
    // Only plain floats (format 0) for parameter ports are taken; meter and audio ports are
    // ignored.
    if (format != 0 || size != sizeof (float) || data == nullptr || port >= (uint32_t) numParams)
        return;

    const auto index = (int) port;
    float value;
    std::memcpy (&value, data, sizeof value);

    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);

    if (param == nullptr || ! std::isfinite (value) || gestureHeld[(size_t) index])
        return;

    // Shortly after an edit, the host may still be echoing older values.
    constexpr juce::uint32 echoMilliseconds = 250;
    // Unsigned subtraction stays right across counter wrap: written at 1000 ms and checked at 1100
    // gives 100, under 250, so a value other than the one written is dropped.
    const auto sinceWrite = juce::Time::getMillisecondCounter() - lastWriteTime[(size_t) index];

    if (sinceWrite < echoMilliseconds && value != lastWritten[(size_t) index])
        return;

    const auto normalised = param->convertTo0to1 (param->getNormalisableRange().getRange().clipValue (value));

    if (normalised == param->getValue())
        return;

    // Marks this index while setting, so the change notification it causes is not written back to
    // the host.
    const juce::ScopedValueSetter<int> fromHost (applyingHostValue, index);
    param->setValueNotifyingHost (normalised);
}

int Lv2Ui::idle()
{
    // Returning 0 tells the host the editor is still open.
    eventLoop.dispatchPending();
    return 0;
}

//==============================================================================
bool Lv2Ui::isEditorChange (int index) const
{
    // The audio thread applies the host's own port values; those need no echo.
    return index >= 0 && index < numParams && index != applyingHostValue
        && juce::MessageManager::existsAndIsCurrentThread();
}

void Lv2Ui::touch (int index, bool grabbed)
{
    if (host.touch != nullptr && host.touch->touch != nullptr)
        host.touch->touch (host.touch->handle, lv2ports::firstControl + (uint32_t) index, grabbed);
}

void Lv2Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised)
{
    if (! isEditorChange (index))
        return;

    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);

    if (param == nullptr || host.write == nullptr)
        return;

    const float value = param->convertFrom0to1 (normalised);
    // A change inside a gesture is already touched by GestureBegin; any other, such as a typed
    // value or preset, gets its own touch around the write.
    const bool held = gestureHeld[(size_t) index];

    // The follower learns of the write before the host does, so the audio thread holds back the
    // port's older values from the start.
    plugin.follower (index).editorWrote (value);
    lastWritten[(size_t) index] = value;
    lastWriteTime[(size_t) index] = juce::Time::getMillisecondCounter();

    if (! held)
        touch (index, true);

    host.write (host.controller, lv2ports::firstControl + (uint32_t) index, sizeof (float), 0, &value);

    if (! held)
        touch (index, false);
}

void Lv2Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // The exchange makes a repeated begin a no-op, and an end without a begin is ignored.
    if (! isEditorChange (index) || std::exchange (gestureHeld[(size_t) index], true))
        return;

    plugin.follower (index).setGesture (true);
    touch (index, true);
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (! isEditorChange (index) || ! std::exchange (gestureHeld[(size_t) index], false))
        return;

    plugin.follower (index).setGesture (false);
    touch (index, false);
}

//==============================================================================
int Lv2Ui::resizeFromHost (int width, int height)
{
    // The editor's resize that follows is then not reported back to the host.
    const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
    setSize (width, height);
    return 0;
}

void Lv2Ui::resized()
{
    if (editor == nullptr)
        return;

    const juce::ScopedValueSetter<bool> scope (resizingForHost, true);
    // Converts into the editor's space, which carries its scale: at scale 2 an 800-pixel width
    // becomes 400 units.
    const auto area = editor->getLocalArea (this, getLocalBounds());
    // The constrainer may change the size asked for.
    editor->setBoundsConstrained ({ area.getWidth(), area.getHeight() });
}

void Lv2Ui::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void Lv2Ui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only resizes the editor makes itself are reported.
    if (wasResized && ! resizingForHost)
        tellHostEditorSize();
}

void Lv2Ui::tellHostEditorSize()
{
    const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds());

    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, bounds.getWidth(), bounds.getHeight());

    // Resizing this component lays out the editor under resizingForHost, so the report does not
    // loop.
    setSize (bounds.getWidth(), bounds.getHeight());
}
