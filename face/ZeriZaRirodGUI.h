/*
 * Declares the main editor component, which keeps a reference to the processor it edits. It owns
 * eight knobs, each with a title label and a value label, the Power and Monitor toggles and a
 * reduction meter. The parameter attachments keep the knobs and toggles in step with the
 * processor's parameter state. The component also listens to its labels for typed text and to keys
 * through a private key listener.
 */
#pragma once

#include "face/VellKnobLookAndFeel.h"
#include "face/VellReductionMeter.h"
#include "face/VellUndoableToggleButton.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <memory>

/** The main face: eight knobs with title and editable value labels, the Power
    and Monitor toggles and the reduction meter, all bound to the processor's
    parameters; knob and toggle gestures and typed values are undo steps. */
class ZeriZaRirodGUI : public juce::Component,
                       public juce::Timer,
                       public juce::Label::Listener,
                       private juce::KeyListener
{
public:
    /* Sizes knobParams and every per-knob array, the attachments included. A new knob needs an
       entry in knobParams as well as a larger count. */
    static constexpr int numKnobs = 8;

    /** The parameters of the knobs, in the face's order. */
    static constexpr std::array<Param, numKnobs> knobParams{ Param::amount,  Param::threshold, Param::attack,
                                                             Param::release, Param::frequency, Param::focus,
                                                             Param::range,   Param::mix };

    explicit ZeriZaRirodGUI (ZeriZaRirodAudioProcessor&);
    ~ZeriZaRirodGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void timerCallback() override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    using juce::Component::keyPressed;

    juce::Path createMainFacePath (juce::Rectangle<float> r) const;

    void updateValueLabels();
    void updateValueLabelVisibility();

    /* Each accessor maps a Param to its array slot through indexOf, so all three arrays follow
       knobParams' order. */
    juce::Slider& getKnob (Param p) { return knobs[indexOf (p)]; }
    juce::Label& getTitleLabel (Param p) { return titleLabels[indexOf (p)]; }
    juce::Label& getValueLabel (Param p) { return valueLabels[indexOf (p)]; }
    juce::ToggleButton& getPowerToggle() { return powerToggle; }
    juce::ToggleButton& getMonitorToggle() { return monitorToggle; }
    /* Dereferences meter without a check, so it is valid only once meter has been created. */
    VellReductionMeter& getMeter() { return *meter; }

private:
    /* Declared private as the KeyListener override. The using-declaration above keeps Component's
       keyPressed visible to callers. */
    bool keyPressed (const juce::KeyPress&, juce::Component* field) override;
    void configureSlider (juce::Slider&);
    void setupEditableValueLabel (juce::Label&);
    void applyValueLabelToSlider (juce::Label&, juce::Slider&);
    void setLabelFont (juce::Label&, float height, float factor, juce::Colour colour);
    static size_t indexOf (Param);

    /* Declared before the two toggles, so the reference is already bound when their member
       initializers pass it in. */
    ZeriZaRirodAudioProcessor& processor;
    /* Declared before the knobs, so the look-and-feel is destroyed after the sliders. */
    std::unique_ptr<VellKnobLookAndFeel> knobLook;
    std::unique_ptr<VellReductionMeter> meter;
    std::shared_ptr<juce::Drawable> logo;

    std::array<juce::Slider, numKnobs> knobs;
    std::array<juce::Label, numKnobs> titleLabels;
    std::array<juce::Label, numKnobs> valueLabels;
    VellUndoableToggleButton powerToggle{ processor, "Toggle Power" };
    VellUndoableToggleButton monitorToggle{ processor, "Toggle Monitor" };

    /* Declared after the knobs and toggles, so every attachment is destroyed before the control it
       binds. */
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numKnobs> knobAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment, monitorAttachment;

    bool lastPowerState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeriZaRirodGUI)
};
