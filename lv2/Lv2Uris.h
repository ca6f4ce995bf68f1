#pragma once

/** What our LV2 URIs add to the plug-in's URI. Hosts keep these in their
    projects: never change them. */
namespace lv2uris
{
inline constexpr const char* uiSuffix = "#ui";

/** The state key of the whole state, as XML text. */
inline constexpr const char* stateSuffix = "#state";

/** The state key a factory preset's file holds: its name. */
inline constexpr const char* factoryPresetSuffix = "#factoryPreset";
} // namespace lv2uris
