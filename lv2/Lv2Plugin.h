#pragma once

#include "lv2/ControlPortFollower.h"
#include "lv2/MessageLoop.h"
#include "lv2/Lv2Ports.h"
#include "plugin/PluginProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <memory>

/** One instance of our LV2 plug-in: the processor behind control ports.

    Each block, the ten control ports are handed to the parameters as a
    host's automation would hand them (only what changed, and never against
    an edit the editor has just sent the host: see ControlPortFollower); the
    block is then processed in place in the output buffers, and the largest
    reduction goes to the meter port. The state extension keeps the whole
    state, as the other formats do. */
class Lv2Plugin
{
public:
    Lv2Plugin (const lv2ports::Variant&, double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin();

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function, LV2_State_Handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function, LV2_State_Handle);

    ZeriZaRirodAudioProcessor& getProcessor() noexcept { return *processor; }

    /** The editor's side of a control port (see ControlPortFollower). */
    ControlPortFollower& follower (int param) noexcept { return followers[(size_t) param]; }

    const lv2ports::Variant variant;

private:
    void applyControlPorts (uint32_t numSamples) noexcept;

    // Before the processor: its timers and the editor need the framework's
    // message loop, which runs on a thread of its own while no editor is open.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    messageLoop::ForPlugin messageThread;

    std::unique_ptr<ZeriZaRirodAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, numParams> parameters {};
    std::array<ControlPortFollower, numParams> followers;

    const LV2_URID_Map* map = nullptr;
    LV2_URID atomString = 0, stateKey = 0, factoryPresetKey = 0;

    double sampleRate;
    int maxBlockLength;

    std::array<const float*, numParams> controls {};
    float* reductionOut = nullptr;
    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool resetBeforeNextBlock = true;

    JUCE_DECLARE_NON_COPYABLE (Lv2Plugin)
};
