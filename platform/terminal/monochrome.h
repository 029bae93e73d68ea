// Colour attributes on a terminal without colour, shown as a monochrome
// adapter shows them: a bright foreground as bold, a light background as
// reverse video, and text in its background's colour (faded out, or hidden
// on purpose) as blank. The field being edited (bright) and the erase-all
// question stand out from the rest as they do in colour.
#pragma once

#include <array>
#include <cstdint>

namespace appgen {

struct Monochrome_Look {
  bool visible = true;  // the glyph shows
  bool bold = false;
  bool reverse = false;
  bool operator==(const Monochrome_Look&) const = default;
};

// Foreground is the colour number (0-15) of the text; Fg and Bg the 8-bit
// RGB they show in at the moment (the palette may be fading).
Monochrome_Look Monochrome_Look_Of(int foreground, std::array<int, 3> fg, std::array<int, 3> bg);

}  // namespace appgen
