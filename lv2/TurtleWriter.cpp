/*
 * Builds the text of the bundle's three Turtle files from lv2ports::variants, the parameter table
 * and the factory preset table. manifest names every variant, the editor and every variant's
 * presets, and points hosts at dsp.ttl and presets.ttl. plugins describes each variant's ports and
 * the editor, and presets gives each preset's port values. All three begin with the same prefix
 * block, and every subject comes from pluginUri, uiUri or presetUri, so the three files name the
 * same resources.
 */
#include "lv2/TurtleWriter.h"

#include "lv2/Lv2Ports.h"
#include "lv2/Lv2Uris.h"
#include "presets/FactoryPresets.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{
// Every file starts with this block, so each prefix the writers below use must be declared here.
const char* prefixes = "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix param:  <http://lv2plug.in/ns/ext/parameters#> .\n"
                       "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                       "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Unit::none gives nullptr, which controlPort takes as a port with no units:unit line.
const char* unitTerm (Unit unit)
{
    switch (unit)
    {
        case Unit::percent:      return "units:pc";
        case Unit::decibels:     return "units:db";
        case Unit::milliseconds: return "units:ms";
        case Unit::hertz:        return "units:hz";
        case Unit::none:         break;
    }
    return nullptr;
}

/** "Natural Vocal" -> "natural-vocal": a URI path segment. */
std::string slug (const std::string& name)
{
    std::string out;

    // Letters and digits are lowercased, and each run of other characters becomes one hyphen, none
    // before the first letter. "  Soft, Bright!" gives "soft", a '-' for the comma, nothing for
    // the space after it, "bright", and a trailing '-' that the loop below trims. Names that
    // differ only in case or punctuation give the same slug.
    for (const char c : name)
    {
        if (std::isalnum ((unsigned char) c))
            out += (char) std::tolower ((unsigned char) c);
        else if (! out.empty() && out.back() != '-')
            out += '-';
    }

    while (! out.empty() && out.back() == '-')
        out.pop_back();

    return out;
}

std::string quoted (const std::string& text)
{
    std::string out = "\"";

    // Only double quotes and backslashes get a backslash put before them; every other character
    // passes through unchanged.
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }

    return out + "\"";
}

void controlPort (std::ostream& out, uint32_t index, const ParamSpec& s)
{
    // Each line ends in " ;" except the last. Each optional line below adds its own " ;" before
    // itself, so the last predicate written never carries one.
    out << "    lv2:port [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted (s.id) << " ;\n"
        << "        lv2:name " << quoted (s.name) << " ;\n"
        << "        lv2:default " << turtle::number (s.defaultValue) << " ;\n"
        << "        lv2:minimum " << turtle::number (s.min) << " ;\n"
        << "        lv2:maximum " << turtle::number (s.max);

    // A switch is marked toggled and integer whatever its skew. Any other parameter whose skew is
    // not 1 is marked logarithmic.
    if (s.isSwitch)
        out << " ;\n        lv2:portProperty lv2:toggled , lv2:integer";
    else if (s.skew != 1.0f)
        out << " ;\n        lv2:portProperty pprops:logarithmic";

    if (const auto* unit = unitTerm (s.unit))
        out << " ;\n        units:unit " << unit;

    out << "\n    ] ;\n";
}

void plugin (std::ostream& out, const std::string& uri, const lv2ports::Variant& v)
{
    out << "<" << turtle::pluginUri (uri, v.uriSuffix) << ">\n"
        << "    a lv2:Plugin , lv2:DynamicsPlugin ;\n"
        << "    doap:name " << quoted (v.name) << " ;\n"
        << "    doap:maintainer [ foaf:name \"VododiRarez\" ] ;\n"
        << "    lv2:minorVersion 0 ;\n"
        << "    lv2:microVersion 3 ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength , param:sampleRate ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << turtle::uiUri (uri) << "> ;\n";

    // Control ports take consecutive indices from lv2ports::firstControl in Param order, so the
    // order of Param sets the port indices that hosts connect to.
    for (int i = 0; i < numParams; ++i)
        controlPort (out, lv2ports::firstControl + (uint32_t) i, params::info ((Param) i));

    // The reduction meter's maximum is the Range parameter's maximum. Its statement is left open
    // so the audio ports below join the same lv2:port list.
    const auto& range = params::info (Param::range);
    out << "    lv2:port [\n"
        << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << lv2ports::reduction << " ;\n"
        << "        lv2:symbol " << quoted (lv2ports::reductionSymbol) << " ;\n"
        << "        lv2:name " << quoted (lv2ports::reductionName) << " ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum " << turtle::number (range.max) << " ;\n"
        << "        units:unit units:db\n"
        << "    ]";

    // The audio ports as one group each way, so that hosts know the channels.
    const auto group = [&] (bool output) { return "<" + turtle::pluginUri (uri, v.uriSuffix) + (output ? "#out" : "#in") + ">"; };
    // A mono variant's one channel is pg:center; a stereo variant's channels 0 and 1 are pg:left
    // and pg:right.
    const char* const designations[] { v.channels > 1 ? "pg:left" : "pg:center", "pg:right" };

    // Input ports come first, then output ports, each appended to the list after " ,". The " ."
    // written after the loops closes the plug-in's statement.
    for (int output = 0; output < 2; ++output)
    {
        for (int ch = 0; ch < v.channels; ++ch)
        {
            const auto index = output ? lv2ports::audioOut (v, ch) : lv2ports::audioIn (ch);
            const auto symbol = std::string (output ? "audio_out_" : "audio_in_") + std::to_string (ch + 1);
            // Stereo port names are numbered, as "Audio In 1" and "Audio In 2", while a mono port
            // is just "Audio In". Symbols always carry the number, as audio_in_1.
            const auto name = std::string (output ? "Audio Out" : "Audio In") + (v.channels > 1 ? " " + std::to_string (ch + 1) : "");

            out << " ,\n    [\n"
                << "        a lv2:" << (output ? "OutputPort" : "InputPort") << " , lv2:AudioPort ;\n"
                << "        lv2:index " << index << " ;\n"
                << "        lv2:symbol " << quoted (symbol) << " ;\n"
                << "        lv2:name " << quoted (name) << " ;\n"
                << "        pg:group " << group (output) << " ;\n"
                << "        lv2:designation " << designations[ch] << "\n"
                << "    ]";
        }
    }

    out << " .\n\n";

    // Both groups share the variant's channel kind, and the output group names the input group as
    // its pg:source.
    const char* kind = v.channels > 1 ? "pg:StereoGroup" : "pg:MonoGroup";
    out << group (false) << "\n    a pg:InputGroup , " << kind << " ;\n    lv2:symbol \"in\" ;\n    rdfs:label \"Input\" .\n\n"
        << group (true) << "\n    a pg:OutputGroup , " << kind << " ;\n    lv2:symbol \"out\" ;\n    rdfs:label \"Output\" ;\n"
        << "    pg:source " << group (false) << " .\n\n";
}
} // namespace

namespace turtle
{
// Tries 0 to 12 decimals with %.*f, which never uses exponent form, and keeps the first text
// strtof reads back as value. 0.32f gives "0", then "0.3", then "0.32", which matches. If no count
// up to 12 matches, the 12-decimal text is returned.
std::string number (float value)
{
    char text[64];

    for (int decimals = 0; decimals <= 12; ++decimals)
    {
        std::snprintf (text, sizeof text, "%.*f", decimals, (double) value);

        if (std::strtof (text, nullptr) == value)
            break;
    }

    return text;
}

// The suffix is appended as it stands, so it must carry its own separator, as the '#' of
// lv2uris::uiSuffix does.
std::string pluginUri (const std::string& uri, const char* variantSuffix) { return uri + variantSuffix; }
std::string uiUri (const std::string& uri) { return uri + lv2uris::uiSuffix; }

// A preset named "Natural Vocal" gets uri, then the variant's suffix, then
// "/preset/natural-vocal".
std::string presetUri (const std::string& uri, const char* variantSuffix, const std::string& presetName)
{
    return uri + variantSuffix + "/preset/" + slug (presetName);
}

std::string manifest (const std::string& uri, const std::string& binary)
{
    std::ostringstream out;
    out << prefixes;

    for (const auto& v : lv2ports::variants)
        out << "<" << pluginUri (uri, v.uriSuffix) << ">\n"
            << "    a lv2:Plugin ;\n"
            << "    lv2:binary <" << binary << "> ;\n"
            << "    rdfs:seeAlso <dsp.ttl> .\n\n";

    out << "<" << uiUri (uri) << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <dsp.ttl> .\n\n";

    // Every factory preset is listed once per variant, giving variants times presets subjects, the
    // same ones presets() writes out in full.
    for (const auto& v : lv2ports::variants)
        for (const auto& name : factoryPresets::names())
            out << "<" << presetUri (uri, v.uriSuffix, name.toStdString()) << ">\n"
                << "    a pset:Preset ;\n"
                << "    lv2:appliesTo <" << pluginUri (uri, v.uriSuffix) << "> ;\n"
                << "    rdfs:seeAlso <presets.ttl> .\n\n";

    return out.str();
}

std::string plugins (const std::string& uri)
{
    std::ostringstream out;
    out << prefixes;

    for (const auto& v : lv2ports::variants)
        plugin (out, uri, v);

    // Hosts embed the editor in a window of their own, drive its events from
    // their idle calls, and it reaches the plug-in it belongs to directly.
    out << "<" << uiUri (uri) << ">\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch , urid:map , opts:options ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:resize .\n";

    return out.str();
}

std::string presets (const std::string& uri)
{
    std::ostringstream out;
    out << prefixes;

    // These are the same loops as the manifest's preset section, so each subject written here is
    // one the manifest announced.
    for (const auto& v : lv2ports::variants)
    {
        for (const auto& juceName : factoryPresets::names())
        {
            const auto name = juceName.toStdString();
            const auto& preset = factoryPresets::find (juceName);

            out << "<" << presetUri (uri, v.uriSuffix, name) << ">\n"
                << "    a pset:Preset ;\n"
                << "    lv2:appliesTo <" << pluginUri (uri, v.uriSuffix) << "> ;\n"
                << "    rdfs:label " << quoted (name) << " ;\n"
                // Restoring this names the preset in the editor, as choosing it there does.
                << "    state:state [ <" << uri << lv2uris::factoryPresetSuffix << "> " << quoted (name) << " ] ;\n";

            // Written as decimals: hosts read port values as floats.
            for (int i = 0; i < numParams; ++i)
            {
                // number writes whole values with no point: "-54" becomes "-54.0", while "0.32"
                // stays as it is.
                auto value = number (preset.valueOf ((Param) i));
                if (value.find ('.') == std::string::npos)
                    value += ".0";

                // The first value opens the lv2:port list and the rest follow on indented lines
                // after " ,". The last ends the preset's statement with " .".
                out << (i == 0 ? "    lv2:port " : "        ") << "[ lv2:symbol " << quoted (params::info ((Param) i).id)
                    << " ; pset:value " << value << " ]" << (i + 1 < numParams ? " ,\n" : " .\n\n");
            }
        }
    }

    return out.str();
}
} // namespace turtle
