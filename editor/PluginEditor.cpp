#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
/** The framework's buttons take the keyboard when clicked, and Return then
    clicks the one that holds it; a click or a drag anywhere else hands the
    keyboard to the first control that would take it. So no control takes it:
    a value label still opens its text field on a click, and that field takes
    the keyboard itself. */
void keepKeyboardOffControls (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::TextEditor*> (child) == nullptr)
            child->setWantsKeyboardFocus (false);
        keepKeyboardOffControls (*child);
    }
}
} // namespace

// The processor's factory for its editor lives here, so that plugin/ needs
// nothing from editor/.
juce::AudioProcessorEditor* ZeriZaRirodAudioProcessor::createEditor() { return new ZeriZaRirodAudioProcessorEditor (*this); }

ZeriZaRirodAudioProcessorEditor::ZeriZaRirodAudioProcessorEditor (ZeriZaRirodAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p), mainFace (p)
{
    setResizable (true, true);

    menuBar.processor = &audioProcessor;
    menuBar.refreshPresetButtonText();
    menuBar.refreshUndoRedoButtons();

    userPreferences.initialise (appInfo);
    menuBar.userPreferences = &userPreferences;
    currentGuiScalePreset = menuBar.getSavedDefaultGuiScalePreset();
    menuBar.guiScalePreset = currentGuiScalePreset;

    menuBar.onGuiScalePresetChanged = [this] (MenuBar::GuiScalePreset preset)
    {
        currentGuiScalePreset = preset;
        menuBar.guiScalePreset = preset;
        audioProcessor.savedWindowSizeSet.store (false);
        applyWindowSizing();
        resized();
        repaint();
    };
    menuBar.settingsButton.setVisible (true);

    addAndMakeVisible (mainFace);
    addAndMakeVisible (menuBar);

    // After a click or a drag the keyboard rests on the editor itself, which
    // has no use for keys: the host gets them (EmbeddedKeyboardFocus), the
    // Standalone app ignores them. The editor taking it also keeps it from
    // the Standalone window's own buttons.
    keepKeyboardOffControls (*this);
    setWantsKeyboardFocus (true);

    applyWindowSizing();

    // Any press in the window is the user's: the window has settled by then.
    addMouseListener (this, true);
    startTimer (50);
}

bool ZeriZaRirodAudioProcessorEditor::isOpening() const { return opening; }

void ZeriZaRirodAudioProcessorEditor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (!isShowing())
    {
        lastOutsideResize = shownSince = now;
        return;
    }

    // A host that keeps resizing does not keep the editor opening for ever.
    if (now - lastOutsideResize >= settleMilliseconds || now - shownSince >= longestOpeningMilliseconds)
        finishOpening();
}

void ZeriZaRirodAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    if (opening)
        finishOpening();
}

// With no control taking the keyboard, Tab would only walk it on to the
// Standalone window's own buttons, which show no sign of it and open their
// menus on Return. A host hears Tab like any key the editor does not use.
bool ZeriZaRirodAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (!key.isKeyCode (juce::KeyPress::tabKey))
        return false;

    // Tab leaves an open value field as Return does, with what was typed,
    // instead of leaving it open for the next keys to add to.
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    if (auto* label = field != nullptr ? dynamic_cast<juce::Label*> (field->getParentComponent()) : nullptr;
        label != nullptr && isParentOf (label))
        label->hideEditor (false);

    return !EmbeddedKeyboardFocus::isEmbeddedBy (audioProcessor.wrapperType);
}

void ZeriZaRirodAudioProcessorEditor::finishOpening()
{
    stopTimer();
    opening = false;

    // Back to the size the editor opened with, if something else won meanwhile.
    const auto savedWidth = (int) std::lround (audioProcessor.savedWindowWidth.load());
    const auto savedHeight = (int) std::lround (audioProcessor.savedWindowHeight.load());
    if (audioProcessor.savedWindowSizeSet.load() && (getWidth() != savedWidth || getHeight() != savedHeight))
        applyWindowSizing();
}

// The top bar (and its timer) goes first, then the face: members die in reverse order.
ZeriZaRirodAudioProcessorEditor::~ZeriZaRirodAudioProcessorEditor() = default;

void ZeriZaRirodAudioProcessorEditor::paint (juce::Graphics&) {}

WindowSizing::Size ZeriZaRirodAudioProcessorEditor::getUsableArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* primary = displays.getPrimaryDisplay();
    const auto fallback = primary != nullptr ? primary->userArea : displays.getTotalBounds (true);
    auto area = WindowSizing::chooseUserArea (displays.displays, getScreenBounds(), fallback);

    // With no display at all (no screen reported yet), size as for a common laptop's.
    if (area.isEmpty())
        area = { 1920, 1055 };

    return { (int) std::lround ((float) area.getWidth() / hostScale),
             (int) std::lround ((float) area.getHeight() / hostScale) };
}

WindowSizing::Size ZeriZaRirodAudioProcessorEditor::getAppWindowBounds() const
{
    return WindowSizing::getAppWindowBounds (appInfo, getUsableArea(), currentGuiScalePreset);
}

void ZeriZaRirodAudioProcessorEditor::applyWindowSizing()
{
    const juce::ScopedValueSetter<bool> applying (applyingWindowSizing, true);

    const auto area = getUsableArea();
    const auto limits = WindowSizing::getLimits (appInfo, area.width);

    setResizable (true, true);
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    getConstrainer()->setFixedAspectRatio (std::max (appInfo.windowAspectRatio, 0.1f));

    std::optional<WindowSizing::Size> saved;
    if (audioProcessor.savedWindowSizeSet.load())
        saved = WindowSizing::Size{ (int) std::lround (audioProcessor.savedWindowWidth.load()),
                                    (int) std::lround (audioProcessor.savedWindowHeight.load()) };

    const auto size = WindowSizing::getWindowSize (appInfo, area, currentGuiScalePreset, saved);

    if (!saved.has_value())
    {
        audioProcessor.savedWindowWidth.store ((float) size.width);
        audioProcessor.savedWindowHeight.store ((float) size.height);
        audioProcessor.savedWindowSizeSet.store (true);
        sizeFromPreset = true;
    }

    setBounds (getX(), getY(), size.width, size.height);
}

void ZeriZaRirodAudioProcessorEditor::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto t = (int) std::lround ((float) H * appInfo.topBarHeightFraction);

    menuBar.setBounds (0, 0, W, t);
    mainFace.setBounds (0, t, W, H - t);

    if (opening && !applyingWindowSizing)
    {
        // A host or window manager sizing the window while it is being mapped
        // is no one's choice (a framework's wrapper even turns a stale tiny
        // size into the minimum): laid out, not kept, and undone once the
        // window has settled.
        lastOutsideResize = juce::Time::getMillisecondCounter();
        return;
    }

    if (!WindowSizing::isBelowFixedMinimum (appInfo, W, H) && !applyingWindowSizing)
    {
        // Only a new size makes it the user's or the host's: laying out again
        // at the size the preset gave keeps it the preset's.
        const bool sameAsSaved = audioProcessor.savedWindowSizeSet.load()
                                 && std::lround (audioProcessor.savedWindowWidth.load()) == W
                                 && std::lround (audioProcessor.savedWindowHeight.load()) == H;
        audioProcessor.savedWindowWidth.store ((float) W);
        audioProcessor.savedWindowHeight.store ((float) H);
        audioProcessor.savedWindowSizeSet.store (true);
        sizeFromPreset = sizeFromPreset && sameAsSaved;
    }
}

void ZeriZaRirodAudioProcessorEditor::setScaleFactor (float newScale)
{
    juce::AudioProcessorEditor::setScaleFactor (newScale);

    if (newScale <= 0.0f || juce::approximatelyEqual (newScale, hostScale))
        return;

    hostScale = newScale;

    // Until the size for the new scale has settled, what the wrapper and the
    // host pass on meanwhile (the old size put back, in either order with the
    // call below) is laid out but not kept, as while the window opens.
    opening = true;
    lastOutsideResize = shownSince = juce::Time::getMillisecondCounter();
    startTimer (50);

    // The wrapper that passes the scale on puts back the editor's old size right
    // after this call, so the new size is chosen once it has finished.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<ZeriZaRirodAudioProcessorEditor> (this)]
        {
            if (safeThis == nullptr)
                return;

            // A size this editor took from the preset was chosen for the display
            // at the old scale: choose again. A size the user or a project left
            // is only clamped, in the editor's own pixels, so it never doubles
            // or halves.
            if (safeThis->sizeFromPreset)
                safeThis->audioProcessor.savedWindowSizeSet.store (false);

            safeThis->applyWindowSizing();
        });
}
