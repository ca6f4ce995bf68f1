/*
 * Registers VST3 and LV2 formats with one format manager, finds one plug-in description per format
 * when constructed, and creates prepared instances from those descriptions. The VST3 plug-in is
 * found by bundle path and the LV2 one by URI; a search that finds nothing leaves an empty
 * description, so that create() reports a load failure. One process-wide host is installed with
 * setCurrent() before get() is called.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

namespace
{
// Set only by setCurrent() and read by get(), which asserts it is not null.
PluginHost* current = nullptr;

// Yields the first type the format reports for the file or identifier, or a default-constructed
// description when none is found.
juce::PluginDescription findOne (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}
} // namespace

PluginHost::PluginHost()
{
    auto* vst3Format = new juce::VST3PluginFormat();
    auto* lv2Format = new juce::LV2PluginFormat();
    // The manager takes ownership of both formats; the raw pointers are kept only to run the
    // folder scans below.
    formats.addFormat (vst3Format);
    formats.addFormat (lv2Format);

    // The build leaves the VST3 binary in Contents/<arch> inside the bundle.
    // ZERI_HOST_VST3_PATH and ZERI_HOST_LV2_PATH name folders that the
    // framework scans instead, as a host scans its plug-in folders: an
    // installed copy is then tested in place of the build's.
    auto vst3Bundle = juce::File (ZERI_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
    if (const auto path = juce::SystemStats::getEnvironmentVariable ("ZERI_HOST_VST3_PATH", {}); path.isNotEmpty())
        vst3Bundle = vst3Format->searchPathsForPlugins (juce::FileSearchPath (path), true, false)[0];
    // The scan is run for its effect on the LV2 format; its returned list is not used, and the
    // plug-in is then looked up by URI.
    if (const auto path = juce::SystemStats::getEnvironmentVariable ("ZERI_HOST_LV2_PATH", {}); path.isNotEmpty())
        lv2Format->searchPathsForPlugins (juce::FileSearchPath (path), true, false);

    vst3 = findOne (*vst3Format, vst3Bundle);
    lv2 = findOne (*lv2Format, ZERI_LV2_URI);
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::create (HostedFormat format, double sampleRate, int maxBlock)
{
    const auto& desc = description (format);
    juce::String error;
    auto instance = formats.createPluginInstance (desc, sampleRate, maxBlock, error);

    // A null instance fails the current test but does not stop it; callers must check the result.
    if (instance == nullptr)
    {
        ADD_FAILURE() << "cannot load " << toString (format) << ": " << error;
        return nullptr;
    }

    // Buses are enabled before the rate and block size are set and the instance is prepared, so it
    // is prepared with its full layout.
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    instance->prepareToPlay (sampleRate, maxBlock);
    return instance;
}

const juce::PluginDescription& PluginHost::description (HostedFormat format) const
{
    return format == HostedFormat::vst3 ? vst3 : lv2;
}

PluginHost& PluginHost::get()
{
    jassert (current != nullptr);
    return *current;
}

void PluginHost::setCurrent (PluginHost* host) { current = host; }

juce::String toString (HostedFormat format) { return format == HostedFormat::vst3 ? "VST3" : "LV2"; }
