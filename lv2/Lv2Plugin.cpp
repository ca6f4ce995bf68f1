/*
 * Wraps the processor as one LV2 instance. The constructor settles the sample rate, block length
 * and state URIDs from what the host offers, fixes one input and one output bus to the variant's
 * channel count and prepares the processor. connectPort files each host buffer by port range; run
 * applies changed control ports through their followers, copies inputs into the outputs and
 * processes them in place under the processor's callback lock. save and restore carry the
 * processor's XML state as an atom String, rebuilding on restore the framed blob
 * setStateInformation reads; without a stored state, restore accepts a factory preset name
 * instead.
 */
#include "lv2/Lv2Plugin.h"

#include "lv2/HostOptions.h"
#include "lv2/Lv2Uris.h"
#include "plugin/base/StateXml.h"
#include "presets/FactoryPresets.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>

#include <cstring>

namespace
{
template <typename Data>
Data findFeature (const LV2_Feature* const* features, const char* uri)
{
    if (features != nullptr)
        for (auto* const* f = features; *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return static_cast<Data> ((*f)->data);

    return nullptr;
}

std::unique_ptr<ZeriZaRirodAudioProcessor> createProcessor()
{
    // The editor tells how a host shows it from the processor's wrapper type.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<ZeriZaRirodAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

const std::string baseUri = ZERI_LV2_URI;

/** The blob the processor reads: "VC2!", the text's length (32-bit little
    endian), the text, a zero byte. */
juce::MemoryBlock blobOf (const char* text, size_t length)
{
    // For the text "<a/>" of length 4: 4 tag bytes, 4 length bytes (4 in little-endian order on
    // any machine), 4 text bytes and the zero, 13 bytes in all.
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto n = juce::ByteOrder::swapIfBigEndian ((uint32_t) length);
    blob.append (&n, 4);
    blob.append (text, length);
    blob.append ("", 1);
    return blob;
}
} // namespace

Lv2Plugin::Lv2Plugin (const lv2ports::Variant& v, double rate, const LV2_Feature* const* features)
    : variant (v), processor (createProcessor())
{
    map = findFeature<const LV2_URID_Map*> (features, LV2_URID__map);
    const auto options = HostOptions::read (findFeature<const LV2_Options_Option*> (features, LV2_OPTIONS__options), map);

    // The rate given to instantiate wins if it lies between 1 kHz and 1 MHz, then the options'
    // rate, then 48000; a rate of 0 with no option gives 48000.
    sampleRate = std::isfinite (rate) && rate >= 1000.0 && rate <= 1.0e6 ? rate
               : options.sampleRate > 0.0                               ? options.sampleRate
                                                                         : 48000.0;
    // Maximum block length first, then the nominal one, then 4096.
    maxBlockLength = options.maxBlockLength > 0 ? options.maxBlockLength
                   : options.nominalBlockLength > 0 ? options.nominalBlockLength
                                                    : 4096;

    // Without a map these keys stay 0, and save and restore answer ERR_NO_FEATURE.
    if (map != nullptr)
    {
        atomString = map->map (map->handle, LV2_ATOM__String);
        stateKey = map->map (map->handle, (baseUri + lv2uris::stateSuffix).c_str());
        factoryPresetKey = map->map (map->handle, (baseUri + lv2uris::factoryPresetSuffix).c_str());
    }

    const auto set = v.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);

    // Indexed by parameter index, which is also the control port index; a null entry makes
    // applyControlPorts skip that port.
    for (auto p : params::all())
        parameters[(size_t) p] = processor->parameters.getParameter (params::id (p));

    // A quarter of a second for a host to show an edit in its port.
    for (auto& f : followers)
        f.setHoldSamples ((uint32_t) (sampleRate / 4.0));

    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockLength);
    // activate prepares again with the same rate and block length.
    processor->prepareToPlay (sampleRate, maxBlockLength);
}

Lv2Plugin::~Lv2Plugin()
{
    processor->releaseResources();
}

void Lv2Plugin::connectPort (uint32_t port, void* data) noexcept
{
    // With n parameters, the stereo layout has controls at 0 to n-1, the meter at n, inputs at n+1
    // and n+2 and outputs at n+3 and n+4; a port beyond portCount is ignored.
    if (port < lv2ports::reduction)
        controls[port - lv2ports::firstControl] = static_cast<const float*> (data);
    else if (port == lv2ports::reduction)
        reductionOut = static_cast<float*> (data);
    else if (port < lv2ports::audioOut (variant, 0))
        inputs[port - lv2ports::audioIn (0)] = static_cast<const float*> (data);
    else if (port < lv2ports::portCount (variant))
        outputs[port - lv2ports::audioOut (variant, 0)] = static_cast<float*> (data);
}

void Lv2Plugin::activate()
{
    processor->prepareToPlay (sampleRate, maxBlockLength);
    // The next run then resets the DSP after it has applied the control ports.
    resetBeforeNextBlock = true;
}

void Lv2Plugin::applyControlPorts (uint32_t numSamples) noexcept
{
    for (size_t i = 0; i < (size_t) numParams; ++i)
    {
        auto* param = parameters[i];

        if (controls[i] == nullptr || param == nullptr)
            continue;

        const auto value = *controls[i];

        // Only values the follower lets through reach the parameter, so a port repeating its value
        // costs nothing.
        if (! followers[i].shouldApply (value, numSamples))
            continue;

        // Out-of-range port values are clipped first: a port above the maximum sets the maximum.
        const auto normalised = param->convertTo0to1 (param->getNormalisableRange().getRange().clipValue (value));

        if (normalised != param->getValue())
        {
            param->setValue (normalised);
            param->sendValueChangedMessageToListeners (normalised);
        }
    }
}

void Lv2Plugin::run (uint32_t numSamples) noexcept
{
    const auto channels = variant.channels;

    // A block with any output unconnected is skipped and writes nothing at all.
    for (int ch = 0; ch < channels; ++ch)
        if (outputs[(size_t) ch] == nullptr)
            return;

    // Held for the whole block, so parameters and processing see one state against anything else
    // holding this lock.
    const juce::ScopedLock sl (processor->getCallbackLock());

    applyControlPorts (numSamples);

    // The first block after activation starts at the ports' values, as a
    // render that sets its parameters before it prepares.
    if (std::exchange (resetBeforeNextBlock, false))
        processor->resetDSP();

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = inputs[(size_t) ch];
        auto* out = outputs[(size_t) ch];

        // A missing input is processed as silence; when the host gives one buffer for input and
        // output, no copy is needed.
        if (in == nullptr)
            std::fill (out, out + numSamples, 0.0f);
        else if (in != out)
            std::copy (in, in + numSamples, out);
    }

    // The buffer only points at the host's outputs, so processing writes straight into them.
    buffer.setDataToReferTo (outputs.data(), channels, (int) numSamples);
    processor->processBlock (buffer, midi);

    if (reductionOut != nullptr)
        *reductionOut = processor->gainReductionDb.load (std::memory_order_relaxed);
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    // The text starts after the 8-byte header that blobOf also writes, so a valid blob holds at
    // least one more byte.
    if (blob.getSize() < 9)
        return LV2_STATE_ERR_UNKNOWN;

    // The XML text, zero byte included, is what a state file shows.
    const auto* text = static_cast<const char*> (blob.getData()) + 8;
    const auto length = std::strlen (text);

    // length + 1 stores the zero byte as well.
    return (LV2_State_Status) store (handle, stateKey, text, length + 1, atomString,
                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;

    size_t size = 0;
    uint32_t type = 0, flags = 0;

    if (const auto* text = static_cast<const char*> (retrieve (handle, stateKey, &size, &type, &flags)))
    {
        if (type != atomString)
            return LV2_STATE_ERR_BAD_TYPE;

        // strnlen stops at size, so a text without a zero byte still yields a bounded length.
        const auto length = strnlen (text, size);

        // A state the processor would refuse changes nothing; the host hears so.
        if (! stateXml::read (text, length).isValid())
            return LV2_STATE_ERR_UNKNOWN;

        const auto blob = blobOf (text, length);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        return LV2_STATE_SUCCESS;
    }

    // Reached only when no full state was stored: a factory preset name not in the list answers
    // BAD_TYPE, and with neither key the call succeeds and changes nothing.
    if (const auto* name = static_cast<const char*> (retrieve (handle, factoryPresetKey, &size, &type, &flags)))
    {
        const auto presetName = juce::String::fromUTF8 (name, (int) strnlen (name, size));

        if (type != atomString || ! factoryPresets::names().contains (presetName))
            return LV2_STATE_ERR_BAD_TYPE;

        processor->applyFactoryPreset (presetName);
    }

    return LV2_STATE_SUCCESS;
}
