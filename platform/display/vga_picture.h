// A text page drawn as the VGA draws it in 720×400: cells of 9×16 pixels,
// the 8×16 font, a ninth column that repeats the eighth for the line-drawing
// codes C0h-DFh (blank otherwise), colours from the DAC through the
// attribute palette, blinking characters and the hardware cursor.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display/blink.h"
#include "platform/display/colours.h"
#include "platform/display/cursor.h"
#include "platform/host.h"

namespace appgen {

struct Vga_Picture {
  static constexpr int Cell_Width = 9;
  static constexpr int Cell_Height = 16;
  static constexpr int Width = Frame::Columns * Cell_Width;  // 720
  static constexpr int Height = Frame::Rows * Cell_Height;   // 400
};

// Draws Rows rows of 80 cells (character, attribute pairs) into Pixels
// (80×9 wide, Rows×16 high). Monochrome gives mode 7's looks.
void Draw_Cells(const std::uint8_t* cells, int rows, const std::array<Rgba, 16>& colours,
                bool monochrome, bool blink_on, Rgba* pixels);

// Text rows First to Last (0-based, inclusive).
struct Row_Span {
  int first = 0;
  int last = Frame::Rows - 1;
  bool Empty() const { return last < first; }
};
constexpr Row_Span No_Rows{0, -1};

// The frame with its cursor, at Phase, into Pixels (720×400): the rows of
// Rows only (the rest of Pixels is left as it is).
void Draw_Frame(const Frame& frame, Blink_Phase phase, Rgba* pixels, Row_Span rows = {});

// The rows that look different on After than on Before (all of them when
// the colours or the mode changed; the cursor's old and new rows when it moved).
Row_Span Changed_Rows(const Frame& before, const Frame& after);

// The rows that a change of blink phase from Before to After redraws on
// Frame: the cursor's row, and the rows with blinking cells.
Row_Span Blinking_Rows(const Frame& frame, Blink_Phase before, Blink_Phase after);

}  // namespace appgen
