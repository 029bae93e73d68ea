// Number and string formatting for messages.
#pragma once

#include <cstdint>

#include "platform/counted_string.h"

namespace appgen {

// S centred in exactly W characters of Pad (an odd margin puts the extra Pad
// on the right; a longer S loses its ends the same way).
CountedString Centre_Text(const CountedString& s, std::uint8_t w, std::uint8_t pad);
// R with D decimals, without leading blanks.
CountedString Format_Real(double r, std::uint8_t d);

}  // namespace appgen
