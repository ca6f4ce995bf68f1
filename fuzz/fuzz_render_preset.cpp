#include "fuzz/FuzzChecks.h"
#include "plugin/base/StateXml.h"
#include "presets/PresetManager.h"

// Any bytes given to zeri-render as --preset-file: read the way the renderer
// reads it, applied the way it applies it (a fresh processor, then a value
// from the command line on top). The plug-in must take or refuse the same file.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace fuzzchecks;
    static const juce::String name { "Given" };

    const auto file = PresetManager (AppInfo()).getPresetFile (name);
    require (file.getParentDirectory().createDirectory() && file.replaceWithData (data, size),
             "cannot write the preset file");

    juce::String why;
    const auto state = stateXml::fromFile (file, &why);

    ZeriZaRirodAudioProcessor plugin;
    require (plugin.loadUserPreset (name) == state.isValid(), "the plug-in and the renderer disagree on a preset file");

    if (! state.isValid())
    {
        require (why.isNotEmpty() && ! why.containsAnyOf ("\r\n"), "a refusal gives no one-line reason");
        return 0;
    }

    ZeriZaRirodAudioProcessor renderer;
    renderer.restoreFullState (state, false);
    auto* range = renderer.parameters.getParameter (params::id (Param::range));
    range->setValueNotifyingHost (range->convertTo0to1 (20.0f));
    renderer.prepareToPlay (48000.0, 256);

    requireUsable (renderer);
    require (renderer.parameters.getRawParameterValue (params::id (Param::range))->load() == 20.0f,
             "a command-line value did not override the preset file");
    return 0;
}
