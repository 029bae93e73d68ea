// Code page 437 as Unicode: every one of the 256 codes has a visible glyph,
// the control codes 1-31 and 127 included, so nothing taken from video memory
// can ever reach the terminal as a control byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace appgen {

// The code point shown for CP437 Code (NUL shows as a space).
char32_t Cp437_Code_Point(std::uint8_t code);
// The same glyph as UTF-8 (1 to 3 bytes).
std::string_view Cp437_Utf8(std::uint8_t code);

}  // namespace appgen
