#pragma once

#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

/** What a host tells an LV2 plug-in about its audio through the options
    feature. Hosts write integers in every width (Int of 4 bytes, Int of 8
    bytes, Long), some send none at all: any form is read, and anything
    missing or out of reason leaves the fallback. Never a reason to refuse. */
struct HostOptions
{
    double sampleRate = 0.0;   // 0 when the host gave none
    int maxBlockLength = 0;    // samples; 0 when the host gave none
    int nominalBlockLength = 0;

    static HostOptions read (const LV2_Options_Option* options, const LV2_URID_Map* map);

    /** A numeric option's value, or false when `type`/`size` is no number form we know. */
    static bool readNumber (const LV2_URID_Map& map, LV2_URID type, uint32_t size, const void* value, double& result);
};
