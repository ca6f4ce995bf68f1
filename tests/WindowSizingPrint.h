#pragma once

#include "editor/WindowSizing.h"

#include <ostream>

namespace WindowSizing
{
// Sizes read as WxH in failure messages.
inline std::ostream& operator<< (std::ostream& os, const Size& s) { return os << s.width << "x" << s.height; }
} // namespace WindowSizing
