#pragma once

/** Item ids of the preset menu. Factory presets are 1000 + index, user presets'
    Load, Rename and Delete 2000, 5000 and 8000 + index. Those ranges hold 1000
    factory and 3000 user presets; items beyond them are numbered from 1000000
    up, four ids per index, so no two items ever share an id. */
namespace PresetMenuIds
{
enum class Kind
{
    factory,
    load,
    rename,
    remove,
    none
};

struct Item
{
    Kind kind;
    int index;
};

int idFor (Kind kind, int index);

/** Kind none for an id no item has. */
Item decode (int id);
} // namespace PresetMenuIds
