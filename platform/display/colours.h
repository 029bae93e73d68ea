// The colours a frame shows: its sixteen colour numbers through the
// attribute palette and the DAC, widened to 8 bits, and the VGA's standard
// colours (the DAC at power-on) for pictures drawn without a frame.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace appgen {

// Pixels as the canvas takes them: bytes R, G, B, A in memory order.
using Rgba = std::uint32_t;

constexpr Rgba Rgba_Of(int r, int g, int b) {
  return static_cast<Rgba>(r) | static_cast<Rgba>(g) << 8 | static_cast<Rgba>(b) << 16 |
         0xFF000000u;
}

// A 6-bit DAC value on the 8-bit scale (63 is 255), as the DAC's output does.
constexpr int Widen_Dac(std::uint8_t six_bits) {
  six_bits &= 0x3F;
  return (six_bits << 2) | (six_bits >> 4);
}

// The 8-bit red, green and blue of colour number Colour (0-15) on Frame.
std::array<int, 3> Colour_Rgb8(const Frame& frame, int colour);

// The sixteen colours of Frame as pixels.
std::array<Rgba, 16> Frame_Colours(const Frame& frame);

// The VGA's standard colours by colour number (blue is 1, red 4).
constexpr std::array<std::array<int, 3>, 16> Standard_Rgb = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};
std::array<Rgba, 16> Standard_Colours();

// A VGA colour number as an ANSI one (red 1, blue 4) and back: red and blue
// trade places, so the same swap goes both ways.
constexpr int Ansi_Colour_Number(int colour) {
  return (colour & 0xA) | (colour & 1) << 2 | (colour & 4) >> 2;
}

}  // namespace appgen
