/*
 * Renders text frames into a 720×400 pixel buffer and works out which rows need redrawing.
 * Draw_Frame clamps a row span and draws those rows with Draw_Cells. It then paints the cursor
 * over them, but only in the cursor's on phase and only when the cursor's row lies inside the
 * span. Changed_Rows gives the span for differences between two frames, and Blinking_Rows gives
 * the span for a blink phase flip on one frame; both return spans of the kind Draw_Frame takes.
 */
#include "platform/display/vga_picture.h"

#include <algorithm>

#include "platform/display/cell_look.h"
#include "platform/display/vga_font.h"

namespace appgen {

namespace {

// The 0-based span from the first to the last row with a blinking cell.
Row_Span Rows_With_Blinking_Cells(const Frame& frame) {
  // Rows are visited in ascending order, so the first hit sets first and every later hit moves
  // last.
  Row_Span rows = No_Rows;
  for (int row = 0; row < Frame::Rows; ++row)
    if (Row_Blinks(frame, row + 1)) {
      if (rows.Empty()) rows.first = row;
      rows.last = row;
    }
  return rows;
}

}  // namespace

void Draw_Cells(const std::uint8_t* cells, int rows, const std::array<Rgba, 16>& colours,
                bool monochrome, bool blink_on, Rgba* pixels) {
  constexpr int W = Vga_Picture::Cell_Width, H = Vga_Picture::Cell_Height;
  constexpr int Stride = Frame::Columns * W;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < Frame::Columns; ++column) {
      // Each cell is two bytes, character then attribute, with rows of 80 cells packed back to
      // back.
      const std::uint8_t* cell = cells + (row * Frame::Columns + column) * 2;
      std::uint8_t ch = cell[0];
      Cell_Look look = Cell_Look_Of(cell[1], monochrome);
      // A blinking glyph's off phase shows its background.
      Rgba bg = colours[look.bg], fg = look.blink && !blink_on ? bg : colours[look.fg];
      const std::uint8_t* glyph = Vga_Font + ch * 16;
      bool line_drawing = ch >= 0xC0 && ch <= 0xDF;
      // The buffer is always 720 pixels wide, so one pixel row of the cell is Stride apart from
      // the next.
      Rgba* out = pixels + row * H * Stride + column * W;
      for (int y = 0; y < H; ++y, out += Stride) {
        unsigned bits = glyph[y];
        if (look.underline && y == H - 2) bits = 0xFF;
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
        // Bit 0 is the eighth pixel; outside C0h-DFh the ninth column always stays background.
        out[8] = line_drawing && (bits & 1) ? fg : bg;
      }
    }
  }
}

void Draw_Frame(const Frame& frame, Blink_Phase phase, Rgba* pixels, Row_Span rows) {
  // Clamping lets callers pass spans that reach past the screen; the default span covers all 25
  // rows.
  rows.first = std::max(rows.first, 0);
  rows.last = std::min(rows.last, Frame::Rows - 1);
  if (rows.Empty()) return;
  auto colours = Frame_Colours(frame);
  // Both the cells and the pixels are offset to the span's first row, so Draw_Cells draws from its
  // own row 0.
  Draw_Cells(frame.cells.data() + rows.first * Frame::Columns * 2, rows.last - rows.first + 1,
             colours, frame.monochrome, phase.characters_on,
             pixels + rows.first * Vga_Picture::Cell_Height * Vga_Picture::Width);
  if (!phase.cursor_on) return;
  Cursor_Look cursor = Cursor_Look_Of(frame);
  if (!cursor.shown) return;
  // Outside the span the cursor is left as the pixels already show it, so a partial redraw never
  // paints it on a row it did not redraw.
  if (frame.cursor_row - 1 < rows.first || frame.cursor_row - 1 > rows.last) return;
  constexpr int W = Vga_Picture::Cell_Width, H = Vga_Picture::Cell_Height;
  // The cursor lines cover all nine columns of the cell, overwriting the glyph beneath.
  Rgba* cell =
      pixels + (frame.cursor_row - 1) * H * Vga_Picture::Width + (frame.cursor_column - 1) * W;
  for (int y = cursor.first_line; y <= cursor.last_line; ++y)
    for (int x = 0; x < W; ++x) cell[y * Vga_Picture::Width + x] = cursor.colour;
}

Row_Span Changed_Rows(const Frame& before, const Frame& after) {
  // Colours or mode touch every cell, so the default span of all rows is returned.
  if (before.dac != after.dac || before.attribute_palette != after.attribute_palette ||
      before.monochrome != after.monochrome)
    return {};
  Row_Span changed = No_Rows;
  auto add = [&changed](int row) {
    // Rows outside 0-24 come from a cursor placed off the screen and are ignored.
    if (row < 0 || row >= Frame::Rows) return;
    if (changed.Empty()) {
      changed = {row, row};
    } else {
      changed.first = std::min(changed.first, row);
      changed.last = std::max(changed.last, row);
    }
  };
  constexpr std::size_t Row_Bytes = Frame::Columns * 2;
  for (int row = 0; row < Frame::Rows; ++row)
    if (!std::equal(before.cells.begin() + row * Row_Bytes,
                    before.cells.begin() + (row + 1) * Row_Bytes,
                    after.cells.begin() + row * Row_Bytes))
      add(row);
  // Cursor_Shown is compared rather than the raw fields alone, so hiding the cursor or moving it
  // off the screen counts as a change.
  bool cursor_same =
      Cursor_Shown(before) == Cursor_Shown(after) && before.cursor_column == after.cursor_column &&
      before.cursor_row == after.cursor_row && before.cursor_start == after.cursor_start &&
      before.cursor_end == after.cursor_end;
  if (!cursor_same) {
    // Both rows are added because the cursor leaves one and appears on the other; moving from row
    // 3 to row 10 gives the span 2-9, every row between them included.
    add(before.cursor_row - 1);
    add(after.cursor_row - 1);
  }
  return changed;
}

Row_Span Blinking_Rows(const Frame& frame, Blink_Phase before, Blink_Phase after) {
  Row_Span rows = No_Rows;
  // A character phase flip redraws from the first to the last row holding a blinking cell.
  if (before.characters_on != after.characters_on) rows = Rows_With_Blinking_Cells(frame);
  // A cursor phase flip adds only the cursor's row, merged into any span already found.
  if (before.cursor_on != after.cursor_on && Cursor_Shown(frame)) {
    int row = frame.cursor_row - 1;
    rows = rows.Empty() ? Row_Span{row, row}
                        : Row_Span{std::min(rows.first, row), std::max(rows.last, row)};
  }
  return rows;
}

}  // namespace appgen
