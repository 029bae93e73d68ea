// The VGA's 8×16 text font: the glyph of every code page 437 character.
#pragma once

#include <cstdint>

namespace appgen {

// 16 bytes a glyph, the top scan line first; bit 7 is the leftmost pixel.
extern const std::uint8_t Vga_Font[256 * 16];

}  // namespace appgen
