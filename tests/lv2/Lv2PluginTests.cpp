// Our LV2 bundle in a host built on lilv, as most Linux hosts are: what the
// host reads from the bundle, instances made with every form of options,
// audio compared with the processor in-process while controls move, the
// state kept and restored, and the factory presets as the host lists them.

#include "LilvHost.h"
#include "ProcessorHarness.h"
#include "TestSignals.h"
#include "lv2/Lv2Ports.h"
#include "plugin/base/StateXml.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <cmath>

namespace
{
// The mono variant's URI is the stereo URI with the mono suffix from lv2ports appended.
const std::string stereoUri = ZERI_LV2_URI;
const std::string monoUri = stereoUri + lv2ports::mono.uriSuffix;

// A function-local static, so the bundle is loaded once on first use and shared by every test and
// variant.
LilvHost& host()
{
    static LilvHost h (ZERI_LV2_BUNDLE);
    return h;
}

// One parameterised case: the plugin URI to instantiate and the number of audio channels it should
// have.
struct VariantCase
{
    std::string uri;
    int channels;
};

// Names each instantiated test by its channel count, so failures read as Mono or Stereo.
std::string variantName (const ::testing::TestParamInfo<VariantCase>& info)
{
    return info.param.channels == 1 ? "Mono" : "Stereo";
}

/** A state as a host's project file holds it, with `xml` under our key. */
std::string stateTurtle (const std::string& pluginUri, const std::string& xml)
{
    // Turtle string escaping: each double quote and backslash gets a backslash before it. Example:
    // a='1' is kept as it is, while "x" becomes \"x\".
    std::string escaped;
    for (const char c : xml)
        escaped += c == '"' || c == '\\' ? std::string ("\\") + c : std::string (1, c);

    // The state key is built from the stereo URI for both variants, the same key the saved-state
    // test reads back.
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<urn:zeri:project-state> a pset:Preset ;\n"
           "    lv2:appliesTo <" + pluginUri + "> ;\n"
           "    state:state [ <" + stereoUri + "#state> \"" + escaped + "\" ] .\n";
}

// The two cases every TEST_P in this file runs with.
const auto variants = ::testing::Values (VariantCase { stereoUri, 2 }, VariantCase { monoUri, 1 });

// A fresh URI node is made for each query and freed before returning.
bool hasProperty (const LilvPlugin* plugin, const LilvPort* port, const char* uri)
{
    LilvNode* node = lilv_new_uri (host().getWorld(), uri);
    const bool has = lilv_port_has_property (plugin, port, node);
    lilv_node_free (node);
    return has;
}

// Returns the first units:unit value, or an empty string when the port declares none; the empty
// string matches the Unit::none entry in the test's map.
std::string unitOf (const LilvPlugin* plugin, const LilvPort* port)
{
    LilvNode* unit = lilv_new_uri (host().getWorld(), LV2_UNITS__unit);
    LilvNodes* values = lilv_port_get_value (plugin, port, unit);
    std::string result = values != nullptr && lilv_nodes_size (values) > 0 ? lilv_node_as_uri (lilv_nodes_get_first (values)) : "";
    lilv_nodes_free (values);
    lilv_node_free (unit);
    return result;
}

/** Sets a control port to a real value and the in-process processor to the
    same, at the same block. */
struct Automation
{
    Param param;
    // A pure function of the block index, so the port and the processor are given the same value
    // for each block.
    float (*valueAt) (int block);
};

/** The controls a session would automate, changing at block boundaries. */
const Automation automation[] {
    { Param::amount, [] (int b) { return (float) ((b * 7) % 101); } },
    { Param::threshold, [] (int b) { return -54.0f + (float) (b % 30) * 1.7f; } },
    { Param::frequency, [] (int b) { return 3000.0f + (float) ((b / 5) % 8) * 1000.0f; } },
    { Param::release, [] (int b) { return b < 40 ? 48.0f : 150.0f; } },
    { Param::power, [] (int b) { return b >= 60 && b < 70 ? 0.0f : 1.0f; } },
    { Param::monitor, [] (int b) { return b >= 80 && b < 90 ? 1.0f : 0.0f; } },
};
} // namespace

//==============================================================================
class Lv2Variant : public ::testing::TestWithParam<VariantCase>
{
};

// Checks that the bundle's port data matches the parameter table.
TEST_P (Lv2Variant, DescribesEachParameterFromTheTable)
{
    const auto* plugin = host().plugin (GetParam().uri);
    ASSERT_NE (plugin, nullptr);
    // One input and one output port per channel follow the control and meter ports; stereo has
    // four, mono has two.
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), lv2ports::firstAudio + 2u * (uint32_t) GetParam().channels);

    std::vector<float> mins (lilv_plugin_get_num_ports (plugin)), maxs (mins.size()), defaults (mins.size());
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());

    const std::map<Unit, std::string> units { { Unit::none, "" }, { Unit::percent, LV2_UNITS__pc }, { Unit::decibels, LV2_UNITS__db },
                                              { Unit::milliseconds, LV2_UNITS__ms }, { Unit::hertz, LV2_UNITS__hz } };

    // Control port indices follow the parameter order, so port i is checked against parameter i.
    for (int i = 0; i < numParams; ++i)
    {
        const auto& s = params::info ((Param) i);
        const auto* port = lilv_plugin_get_port_by_index (plugin, (uint32_t) i);
        SCOPED_TRACE (s.id);

        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), s.id);
        LilvNode* name = lilv_port_get_name (plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), s.name);
        lilv_node_free (name);
        // Exact equality: the range and default values in the bundle must read back as the same
        // floats as in the table.
        EXPECT_EQ (mins[(size_t) i], s.min);
        EXPECT_EQ (maxs[(size_t) i], s.max);
        EXPECT_EQ (defaults[(size_t) i], s.defaultValue);
        EXPECT_EQ (hasProperty (plugin, port, LV2_CORE__toggled), s.isSwitch);
        // A port is logarithmic exactly when the parameter has a skew other than 1.
        EXPECT_EQ (hasProperty (plugin, port, LV2_PORT_PROPS__logarithmic), s.skew != 1.0f);
        EXPECT_EQ (unitOf (plugin, port), units.at (s.unit));
    }

    // The gain-reduction meter must be an output port named "reduction".
    const auto* meter = lilv_plugin_get_port_by_index (plugin, lv2ports::reduction);
    EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, meter)), "reduction");
    LilvNode* output = lilv_new_uri (host().getWorld(), LV2_CORE__OutputPort);
    EXPECT_TRUE (lilv_port_is_a (plugin, meter, output));
    lilv_node_free (output);
}

TEST_P (Lv2Variant, InstantiatesWhateverFormTheHostsOptionsTake)
{
    using O = LilvHost::Options;

    // One instance is made for each form of options that LilvHost can pass at instantiation,
    // including a garbage form.
    for (const auto form : { O::none, O::int4, O::int8, O::long8, O::garbage })
    {
        SCOPED_TRACE ((int) form);
        Lv2Instance instance (host(), GetParam().uri, 44100.0, form);
        ASSERT_TRUE (instance.isValid());
        EXPECT_EQ (instance.getNumChannels(), GetParam().channels);

        // A block longer than any block length the host announced still runs.
        auto audio = testsignals::speechLike (44100.0, 0.05, GetParam().channels);
        instance.control ("amount") = 100.0f;
        // 0.05 s at 44100 Hz is 2205 frames, so the 1024-frame block fits within the buffer.
        instance.run (audio.getArrayOfReadPointers(), audio.getArrayOfWritePointers(), 1024);

        // Only finiteness is checked: no form of the options may turn the output into NaN or
        // infinity.
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < 1024; ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
    }
}

// Runs the LV2 build and the processor in-process side by side on the same input with the same
// control changes.
TEST_P (Lv2Variant, OutputEqualsTheProcessorWhileControlsMove)
{
    constexpr double rate = 48000.0;
    const int channels = GetParam().channels;
    // 2.5 s at 48 kHz is 120000 frames, covering every change in the automation table.
    const auto input = testsignals::speechLike (rate, 2.5, channels);
    // Each path gets its own copy of the input, because both process in place.
    auto viaLv2 = input, inProcess = input;

    Lv2Instance instance (host(), GetParam().uri, rate, LilvHost::Options::int8, 1024);
    ProcessorHarness harness (rate, channels, 1024);
    ASSERT_TRUE (instance.isValid());

    // Uneven blocks, as hosts cut them around loop points and automation.
    const int sizes[] { 512, 1024, 37, 480, 1 };
    int block = 0;

    for (int start = 0; start < input.getNumSamples(); ++block)
    {
        // The last block is shortened to the frames that remain.
        const int n = std::min (sizes[block % 5], input.getNumSamples() - start);

        for (const auto& a : automation)
        {
            instance.control (params::info (a.param).id) = a.valueAt (block);
            harness.set (a.param, a.valueAt (block));
        }

        // The processor is prepared only after the first block's values are set, so it starts from
        // the values the LV2 ports hold before the first run.
        if (block == 0)
            harness.prepare (rate, channels, 1024);

        // These buffers refer to the copies at offset `start` without copying, so each path
        // processes its copy in place.
        juce::AudioBuffer<float> lv2Block (viaLv2.getArrayOfWritePointers(), channels, start, n);
        instance.run (lv2Block.getArrayOfReadPointers(), lv2Block.getArrayOfWritePointers(), n);

        juce::AudioBuffer<float> ownBlock (inProcess.getArrayOfWritePointers(), channels, start, n);
        juce::MidiBuffer midi;
        harness.processor->processBlock (ownBlock, midi);

        // The meter must match exactly after every block, not only at the end.
        ASSERT_EQ (instance.reduction(), harness.processor->gainReductionDb.load()) << "block " << block;
        start += n;
    }

    // The output must match sample for sample, with no tolerance.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (viaLv2.getSample (ch, i), inProcess.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST_P (Lv2Variant, StateComesBackAsSavedAndBadStatesChangeNothing)
{
    Lv2Instance first (host(), GetParam().uri, 48000.0, LilvHost::Options::int4);
    auto audio = testsignals::speechLike (48000.0, 0.05, GetParam().channels);

    // A factory preset names itself in the state; the ports then move two values.
    LilvNode* presetUri = lilv_new_uri (host().getWorld(), (GetParam().uri + "/preset/heavy-ess").c_str());
    // The preset's data must be loaded into the world before lilv can build a state from it.
    lilv_world_load_resource (host().getWorld(), presetUri);
    LilvState* preset = lilv_state_new_from_world (host().getWorld(), host().mapFeatureData(), presetUri);
    lilv_node_free (presetUri);
    ASSERT_NE (preset, nullptr);
    first.restoreState (preset);
    lilv_state_free (preset);
    first.control ("amount") = 71.5f;
    first.control ("monitor") = 1.0f;
    // LV2 control ports are read during run, so a run is needed before the saved state can hold
    // the new port values.
    first.run (audio.getArrayOfReadPointers(), audio.getArrayOfWritePointers(), 256);

    const auto saved = first.saveState();
    // Reads the XML string the plugin stored under its state key.
    const auto xml = stateProperty (host(), saved, stereoUri + "#state");
    const auto tree = stateXml::read (xml.data(), xml.size());
    ASSERT_TRUE (tree.isValid()) << saved;
    // The state still names the preset, but moving the ports marks it as modified.
    EXPECT_EQ (tree[stateXml::presetNameKey].toString(), "Heavy Ess");
    EXPECT_TRUE ((bool) tree[stateXml::presetModifiedKey]);
    EXPECT_EQ ((float) tree.getChildWithProperty ("id", "amount")["value"], 71.5f);
    // Range keeps the preset's value because no port write changed it.
    EXPECT_EQ ((float) tree.getChildWithProperty ("id", "range")["value"], 15.0f);

    Lv2Instance second (host(), GetParam().uri, 48000.0, LilvHost::Options::none);
    second.restoreState (saved);
    EXPECT_EQ (second.control ("amount"), 71.5f);
    EXPECT_EQ (second.control ("monitor"), 1.0f);
    second.run (audio.getArrayOfReadPointers(), audio.getArrayOfWritePointers(), 256);
    // After restoring and running, the second instance saves the same XML byte for byte.
    EXPECT_EQ (second.stateXml(), xml);

    // Damaged or hostile XML under our key is refused whole.
    for (const std::string bad : { "<!DOCTYPE a [<!ENTITY x 'y'>]><PARAMETERS/>", "<OTHER amount='1'/>", "not xml at all", "" })
    {
        // A fresh instance is used for each bad input, so one input's effect cannot hide
        // another's.
        Lv2Instance third (host(), GetParam().uri, 48000.0, LilvHost::Options::none);
        const auto before = third.stateXml();
        third.restoreState (stateTurtle (GetParam().uri, bad));
        third.run (audio.getArrayOfReadPointers(), audio.getArrayOfWritePointers(), 64);
        // Each rejected restore must leave the whole state as it was, not apply part of it.
        EXPECT_EQ (third.stateXml(), before) << bad;
    }
}

TEST_P (Lv2Variant, ListsTheFactoryPresetsAndAppliesThem)
{
    const auto* plugin = host().plugin (GetParam().uri);
    LilvNode* presetClass = lilv_new_uri (host().getWorld(), LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri (host().getWorld(), LILV_NS_RDFS "label");
    // The host finds presets as the resources related to the plugin that are typed pset:Preset.
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);

    juce::StringArray listed;
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* uri = lilv_nodes_get (presets, i);
        lilv_world_load_resource (host().getWorld(), uri);
        LilvNodes* labels = lilv_world_find_nodes (host().getWorld(), uri, label, nullptr);
        ASSERT_NE (labels, nullptr);
        // The preset's first rdfs:label is its name; that name is what both the menu and the
        // preset table look up.
        const juce::String name = lilv_node_as_string (lilv_nodes_get_first (labels));
        lilv_nodes_free (labels);
        listed.add (name);

        Lv2Instance instance (host(), GetParam().uri, 48000.0, LilvHost::Options::int4);
        LilvState* state = lilv_state_new_from_world (host().getWorld(), host().mapFeatureData(), uri);
        ASSERT_NE (state, nullptr);
        instance.restoreState (state);
        lilv_state_free (state);

        // The values the editor's own menu gives, on each parameter's grid.
        ProcessorHarness fromMenu;
        // Applies the same preset by name through the processor, as the editor's menu does.
        fromMenu.processor->applyFactoryPreset (name);

        const auto& preset = factoryPresets::find (name);
        const auto xml = instance.stateXml();
        const auto tree = stateXml::read (xml.data(), xml.size());

        for (auto p : params::all())
        {
            // The port must hold the table value, while the saved value must equal what the menu
            // path set.
            EXPECT_EQ (instance.control (params::info (p).id), preset.valueOf (p)) << name << " " << params::info (p).id;
            EXPECT_EQ ((float) tree.getChildWithProperty ("id", params::id (p))["value"], fromMenu.get (p)) << name;
        }
        EXPECT_EQ (tree[stateXml::presetNameKey].toString(), name);
        // Restoring a preset as it stands does not mark it as modified.
        EXPECT_FALSE ((bool) tree[stateXml::presetModifiedKey]) << name;
    }

    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);

    // Both lists are sorted before comparing, so the order in which lilv lists presets does not
    // matter.
    listed.sort (false);
    auto expected = factoryPresets::names();
    expected.sort (false);
    EXPECT_EQ (listed, expected);
}

// Runs every Lv2Variant test for both the stereo and the mono plugin, named by variantName.
INSTANTIATE_TEST_SUITE_P (Variants, Lv2Variant, variants, variantName);
