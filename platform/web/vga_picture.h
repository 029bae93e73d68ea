// A text page drawn as the VGA draws it in 720×400: cells of 9×16 pixels,
// the 8×16 font, a ninth column that repeats the eighth for the line-drawing
// codes C0h-DFh (blank otherwise), colours from the DAC through the
// attribute palette, blinking characters and the hardware cursor.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace appgen {

struct Vga_Picture {
  static constexpr int Cell_Width = 9;
  static constexpr int Cell_Height = 16;
  static constexpr int Width = Frame::Columns * Cell_Width;  // 720
  static constexpr int Height = Frame::Rows * Cell_Height;   // 400
};

// Pixels as the canvas takes them: bytes R, G, B, A in memory order.
using Rgba = std::uint32_t;

// The sixteen colours of Frame as pixels (6-bit DAC values widened to 8).
std::array<Rgba, 16> Frame_Colours(const Frame& frame);

// Where the display is in its blink cycles: the cursor blinks every 16
// frames of 70 Hz, blinking characters every 32.
struct Blink_Phase {
  bool cursor_on = true;
  bool characters_on = true;
};
Blink_Phase Blink_Phase_At(Nanoseconds time);

// Draws Rows rows of 80 cells (character, attribute pairs) into Pixels
// (80×9 wide, Rows×16 high). Monochrome gives mode 7's looks.
void Draw_Cells(const std::uint8_t* cells, int rows, const std::array<Rgba, 16>& colours,
                bool monochrome, bool blink_on, Rgba* pixels);

// The whole frame with its cursor, at Phase, into Pixels (720×400).
void Draw_Frame(const Frame& frame, Blink_Phase phase, Rgba* pixels);

// Whether anything on Frame blinks (the visible cursor, or a blinking cell).
bool Frame_Blinks(const Frame& frame);

}  // namespace appgen
