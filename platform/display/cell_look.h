// How a cell's attribute byte shows. In colour the low nibble is the
// glyph's colour number, bits 4-6 the background's and bit 7 blinks. The
// monochrome adapter (mode 7) knows five looks only: normal, bright,
// underlined (foreground 1), reverse (background 7, foreground 0) and
// invisible (both 0); every other combination shows as normal or bright.
#pragma once

#include <cstdint>

namespace appgen {

struct Cell_Look {
  int fg = 7;  // colour number 0-15 of the glyph
  int bg = 0;  // colour number 0-7 behind it
  bool underline = false;
  bool blink = false;
  bool operator==(const Cell_Look&) const = default;
};

Cell_Look Cell_Look_Of(std::uint8_t attr, bool monochrome);

}  // namespace appgen
