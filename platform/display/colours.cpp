/*
 * Builds a frame's sixteen display colours by asking the frame for each colour number's 6-bit DAC
 * triple and widening it. The fixed standard table is packed into pixels the same way.
 */
#include "platform/display/colours.h"

namespace appgen {

std::array<int, 3> Colour_Rgb8(const Frame& frame, int colour) {
  auto rgb = frame.Colour_Rgb(colour);
  // Widening 42 gives 168 | 2 = 170, the value Standard_Rgb uses.
  return {Widen_Dac(rgb[0]), Widen_Dac(rgb[1]), Widen_Dac(rgb[2])};
}

std::array<Rgba, 16> Frame_Colours(const Frame& frame) {
  std::array<Rgba, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    auto [r, g, b] = Colour_Rgb8(frame, i);
    colours[i] = Rgba_Of(r, g, b);
  }
  return colours;
}

std::array<Rgba, 16> Standard_Colours() {
  std::array<Rgba, 16> colours{};
  for (int i = 0; i < 16; ++i)
    colours[i] = Rgba_Of(Standard_Rgb[i][0], Standard_Rgb[i][1], Standard_Rgb[i][2]);
  return colours;
}

}  // namespace appgen
