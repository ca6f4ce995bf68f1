#pragma once

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <memory>
#include <stdexcept>

/** Where a user points on the editor: an editor of the same size laid out the
    same way in the test's own process (the one under test is in another
    process, or behind a host's wrapper). Points are in the editor's pixels. */
class EditorSpots
{
public:
    EditorSpots (int width, int height) : editor (processor.createEditor())
    {
        editor->setSize (width, height);
    }

    ZeriZaRirodAudioProcessorEditor& get() { return dynamic_cast<ZeriZaRirodAudioProcessorEditor&> (*editor); }

    juce::Point<int> centreOf (juce::Component& c)
    {
        return get().getLocalArea (&c, c.getLocalBounds()).getCentre();
    }

    juce::Point<int> knob (Param p) { return centreOf (get().getMainFace().getKnob (p)); }
    juce::Point<int> power() { return centreOf (get().getMainFace().getPowerToggle()); }
    juce::Point<int> monitor() { return centreOf (get().getMainFace().getMonitorToggle()); }

    /** The face itself, where no control is: the logo beside the maker's name. */
    juce::Point<int> faceBackground()
    {
        auto& face = get().getMainFace();
        const auto s = 0.088f * (float) face.getHeight();
        const juce::Point<int> inFace ((int) (0.05f * (float) face.getWidth() + 0.6f * s),
                                       (int) (0.061f * (float) face.getHeight() + 0.5f * s));
        if (face.getComponentAt (inFace) != &face)
            throw std::logic_error ("a control covers the face's logo");
        return get().getLocalPoint (&face, inFace);
    }

    /** A point as proportions of the editor's size, for hosts that place the
        editor where they like. */
    juce::Point<float> proportion (juce::Point<int> p)
    {
        return { (float) p.x / (float) editor->getWidth(), (float) p.y / (float) editor->getHeight() };
    }

private:
    ZeriZaRirodAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
