/*
 * Turns a preset menu item's kind and index into an id and back: indices inside a kind's fixed low
 * range map directly, and larger indices go to an interleaved area where the offset from 1000000,
 * taken mod 4, gives the kind.
 */
#include "topbar/PresetMenuIds.h"

namespace PresetMenuIds
{
namespace
{
struct Range
{
    Kind kind;
    int start, capacity;
};

constexpr Range ranges[] = { { Kind::factory, 1000, 1000 },
                             { Kind::load, 2000, 3000 },
                             { Kind::rename, 5000, 3000 },
                             { Kind::remove, 8000, 3000 } };

constexpr int overflowStart = 1000000;
} // namespace

int idFor (Kind kind, int index)
{
    const auto& range = ranges[(int) kind];
    // Load index 3000 overflows its range and gives 1000000 + 4 × 3000 + 1 = 1012001.
    return index < range.capacity ? range.start + index : overflowStart + 4 * index + (int) kind;
}

Item decode (int id)
{
    if (id >= overflowStart)
    {
        const Item item{ (Kind) ((id - overflowStart) % 4), (id - overflowStart) / 4 };
        // An overflow id whose index fits the low range is never issued by idFor, so it decodes as
        // none.
        return item.index >= ranges[(int) item.kind].capacity ? item : Item{ Kind::none, 0 };
    }

    for (const auto& range : ranges)
        if (id >= range.start && id < range.start + range.capacity)
            return { range.kind, id - range.start };

    return { Kind::none, 0 };
}
} // namespace PresetMenuIds
