/*
 * Splits an attribute byte into colours, blink and underline; monochrome then folds the result
 * into mode 7's few looks.
 */
#include "platform/display/cell_look.h"

namespace appgen {

Cell_Look Cell_Look_Of(std::uint8_t attr, bool monochrome) {
  Cell_Look look{attr & 15, (attr >> 4) & 7, false, (attr & 0x80) != 0};
  if (!monochrome) return look;
  // Masking with 0x77 ignores intensity and blink, so 08h is still invisible and F0h still
  // reverse.
  if ((attr & 0x77) == 0) {
    look.fg = look.bg = 0;
  } else if ((attr & 0x77) == 0x70) {
    look.fg = 0;
    look.bg = 7;
  } else {
    look.fg = (attr & 8) ? 15 : 7;
    look.bg = 0;
    look.underline = (attr & 7) == 1;
  }
  return look;
}

}  // namespace appgen
