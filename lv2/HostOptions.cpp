/*
 * Reads the sample rate and block lengths an LV2 host passes in its options array, keeping only
 * values in range. read walks the array and hands each instance option to readNumber, which turns
 * an Int, Long, Float or Double of an accepted size into a double. blockLengthOf and the
 * sample-rate check then decide what is kept, so a missing, malformed or wild value leaves that
 * field at the zero it starts with.
 */
#include "lv2/HostOptions.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>

#include <cmath>
#include <cstring>

namespace
{
template <typename T>
T readAs (const void* value)
{
    T v;
    // memcpy rather than a cast, so the host's bytes need no particular alignment.
    std::memcpy (&v, value, sizeof v);
    return v;
}

LV2_URID urid (const LV2_URID_Map& map, const char* uri) { return map.map (map.handle, uri); }

/** A block length a processor can be prepared for: 1 sample to 2^24. */
int blockLengthOf (double value)
{
    // Truncates: 1024.7 gives 1024, while 0.5, NaN or anything above 16777216 gives 0, the "none
    // given" value.
    return std::isfinite (value) && value >= 1.0 && value <= 16777216.0 ? (int) value : 0;
}
} // namespace

bool HostOptions::readNumber (const LV2_URID_Map& map, LV2_URID type, uint32_t size, const void* value, double& result)
{
    // A type of 0 is no mapped URID, so the value has no known form.
    if (value == nullptr || type == 0)
        return false;

    // An Int is 4 bytes by definition, yet some hosts send 8.
    if (type == urid (map, LV2_ATOM__Int) || type == urid (map, LV2_ATOM__Long))
    {
        // A 4-byte value is read as int32, an 8-byte one as int64, whichever of Int or Long the
        // type says.
        if (size == 4)
            result = readAs<int32_t> (value);
        else if (size == 8)
            result = (double) readAs<int64_t> (value);
        else
            return false;
        return true;
    }

    // A Float of any size but 4, like a Double of any size but 8, falls through to false.
    if (type == urid (map, LV2_ATOM__Float) && size == 4)
    {
        result = readAs<float> (value);
        return true;
    }

    if (type == urid (map, LV2_ATOM__Double) && size == 8)
    {
        result = readAs<double> (value);
        return true;
    }

    return false;
}

HostOptions HostOptions::read (const LV2_Options_Option* options, const LV2_URID_Map* map)
{
    HostOptions result;

    if (options == nullptr || map == nullptr)
        return result;

    const auto maxBlock = urid (*map, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalBlock = urid (*map, LV2_BUF_SIZE__nominalBlockLength);
    const auto sampleRate = urid (*map, LV2_PARAMETERS__sampleRate);

    // The array ends at an entry whose key is 0 and whose value is null.
    for (const auto* o = options; o->key != 0 || o->value != nullptr; ++o)
    {
        double value = 0.0;

        if (o->context != LV2_OPTIONS_INSTANCE || ! readNumber (*map, o->type, o->size, o->value, value))
            continue;

        if (o->key == maxBlock)
            result.maxBlockLength = blockLengthOf (value);
        else if (o->key == nominalBlock)
            result.nominalBlockLength = blockLengthOf (value);
        else if (o->key == sampleRate && std::isfinite (value) && value >= 1000.0 && value <= 1.0e6)
            result.sampleRate = value;
    }

    return result;
}
