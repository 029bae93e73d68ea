#include "platform/display/cursor.h"

#include <algorithm>

#include "platform/display/cell_look.h"

namespace appgen {

namespace {

constexpr int Vga_Cell_Lines = 16;

}  // namespace

bool Cursor_Shown(const Frame& frame) {
  return !frame.Cursor_Hidden() && frame.cursor_column >= 1 &&
         frame.cursor_column <= Frame::Columns && frame.cursor_row >= 1 &&
         frame.cursor_row <= Frame::Rows;
}

Cursor_Look Cursor_Look_Of(const Frame& frame) {
  Cursor_Look look;
  if (!Cursor_Shown(frame)) return look;
  // Shapes given in 8-line terms are fitted to the 16-line cell as the VGA
  // BIOS's cursor emulation does: an underline keeps to the bottom (6-7
  // shows as 13-14), any other shape is scaled (0-7 fills the cell).
  std::uint8_t attr = frame.Attr_At(frame.cursor_column, frame.cursor_row);
  look.colour = Frame_Colours(frame)[Cell_Look_Of(attr, frame.monochrome).fg];
  int start = frame.cursor_start & 0x1F, end = frame.cursor_end & 0x1F;
  if (!frame.monochrome && end <= 7) {
    if (start >= 5) {
      start += 7;
      end += 7;
    } else {
      start *= 2;
      end = end * 2 + 1;
    }
  }
  look.first_line = start;
  look.last_line = std::min(end, Vga_Cell_Lines - 1);
  look.shown = look.first_line <= look.last_line;
  return look;
}

bool Cursor_Is_Block(const Frame& frame) {
  int height = frame.monochrome ? 14 : 8;
  int end = std::min<int>(frame.cursor_end, height - 1);
  return (end - frame.cursor_start + 1) * 2 > height;
}

}  // namespace appgen
