#pragma once

#include <string>

/** The Turtle files of the LV2 bundle, written from the parameter table and
    the factory preset table, so that nothing in them is typed twice. `uri`
    is the stereo plug-in's URI; `binary` the shared library's file name. */
namespace turtle
{
std::string manifest (const std::string& uri, const std::string& binary);
std::string plugins (const std::string& uri);
std::string presets (const std::string& uri);

/** The shortest decimal that reads back as the same float, never in
    exponent form ("0.32", "12000", "-54"). */
std::string number (float value);

/** The URIs hosts store: the plug-in of a variant, the editor, a preset. */
std::string pluginUri (const std::string& uri, const char* variantSuffix);
std::string uiUri (const std::string& uri);
std::string presetUri (const std::string& uri, const char* variantSuffix, const std::string& presetName);
} // namespace turtle
