#include "platform/terminal/monochrome.h"

namespace appgen {

namespace {

// Relative luminance on the 0-255 scale (Rec. 709 weights).
int Luminance(std::array<int, 3> c) {
  return (2126 * c[0] + 7152 * c[1] + 722 * c[2]) / 10000;
}

}  // namespace

Monochrome_Look Monochrome_Look_Of(int foreground, std::array<int, 3> fg, std::array<int, 3> bg) {
  Monochrome_Look look;
  look.visible = fg != bg;
  look.bold = (foreground & 8) != 0;
  // Light grey, cyan, white and the like behind the text: dark on light.
  look.reverse = Luminance(bg) >= 128 && Luminance(bg) > Luminance(fg);
  return look;
}

}  // namespace appgen
