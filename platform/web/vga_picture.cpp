/*
 * Turns a Frame of character and attribute cells into 720×400 RGBA pixels as VGA text mode shows
 * them, and works out which rows need repainting and when. Draw_Frame clamps a row span, widens
 * the sixteen DAC colours, paints those rows through Draw_Cells and Look_Of, then lays the cursor
 * shaped by Cursor_Look_Of over them. Blink timing counts 70 Hz display frames: Blink_Phase_At
 * gives the phase, Changed_Rows and Blinking_Rows give spans to redraw, and Next_Blink_Change
 * gives the next moment the picture changes.
 */
#include "platform/web/vga_picture.h"

#include <algorithm>

#include "platform/web/vga_font.h"

namespace appgen {

namespace {

Rgba Pixel(int r, int g, int b) {
  // Little-endian memory order R, G, B, A.
  return static_cast<Rgba>(r) | static_cast<Rgba>(g) << 8 | static_cast<Rgba>(b) << 16 |
         0xFF000000u;
}

int Widen(std::uint8_t six_bits) {
  // Copies the top two bits into the bottom two, so 63 becomes 255, 0 stays 0 and 32 becomes 130.
  six_bits &= 0x3F;
  return (six_bits << 2) | (six_bits >> 4);
}

struct Cell_Look {
  int fg, bg;
  bool underline;
};

Cell_Look Look_Of(std::uint8_t attr, bool monochrome, bool blink_on) {
  // Bits 0-3 pick the foreground, bits 4-6 the background, and bit 7 is the blink bit.
  Cell_Look look{attr & 15, (attr >> 4) & 7, false};
  if (monochrome) {
    // Mode 7: normal, bright, underlined, reverse or invisible.
    if ((attr & 0x77) == 0) {
      // Attributes such as 00h or 08h draw nothing visible.
      look.fg = look.bg = 0;
    } else if ((attr & 0x77) == 0x70) {
      look.fg = 0;
      look.bg = 7;
    } else {
      // Bit 3 brightens; a foreground of 1 (01h or 09h) is underlined.
      look.fg = (attr & 8) ? 15 : 7;
      look.bg = 0;
      look.underline = (attr & 7) == 1;
    }
  }
  // In the off half of the blink cycle the glyph is painted in the background colour, so it
  // vanishes.
  if ((attr & 0x80) && !blink_on) look.fg = look.bg;
  return look;
}

// The cursor as the display shows it: visible, and on the screen.
bool Cursor_Shown(const Frame& frame) {
  return !frame.Cursor_Hidden() && frame.cursor_column >= 1 &&
         frame.cursor_column <= Frame::Columns && frame.cursor_row >= 1 &&
         frame.cursor_row <= Frame::Rows;
}

Row_Span Rows_With_Blinking_Cells(const Frame& frame) {
  Row_Span rows = No_Rows;
  // Rows are 0-based in the span but 1-based for Attr_At; the first blinking cell settles its row,
  // so the scan breaks to the next row.
  for (int row = 0; row < Frame::Rows; ++row)
    for (int column = 1; column <= Frame::Columns; ++column)
      if (frame.Attr_At(column, row + 1) & 0x80) {
        if (rows.Empty()) rows.first = row;
        rows.last = row;
        break;
      }
  return rows;
}

}  // namespace

std::array<Rgba, 16> Frame_Colours(const Frame& frame) {
  std::array<Rgba, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    auto rgb = frame.Colour_Rgb(i);
    colours[i] = Pixel(Widen(rgb[0]), Widen(rgb[1]), Widen(rgb[2]));
  }
  return colours;
}

// One display frame is about 1/70 s in nanoseconds.
constexpr Nanoseconds Display_Frame = 14'285'714;  // 70 Hz
constexpr int Cursor_Blink_Frames = 8;             // on 8 frames, off 8
constexpr int Character_Blink_Frames = 16;         // on 16 frames, off 16

Blink_Phase Blink_Phase_At(Nanoseconds time) {
  long long frames = time / Display_Frame;
  // At 200 ms, frames is 14: 14/8 is odd, so the cursor is off, and 14/16 is even, so characters
  // are on.
  return {(frames / Cursor_Blink_Frames) % 2 == 0, (frames / Character_Blink_Frames) % 2 == 0};
}

void Draw_Cells(const std::uint8_t* cells, int rows, const std::array<Rgba, 16>& colours,
                bool monochrome, bool blink_on, Rgba* pixels) {
  constexpr int W = Vga_Picture::Cell_Width, H = Vga_Picture::Cell_Height;
  constexpr int Stride = Frame::Columns * W;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < Frame::Columns; ++column) {
      const std::uint8_t* cell = cells + (row * Frame::Columns + column) * 2;
      std::uint8_t ch = cell[0];
      Cell_Look look = Look_Of(cell[1], monochrome, blink_on);
      Rgba fg = colours[look.fg], bg = colours[look.bg];
      // Each glyph takes 16 bytes, one per pixel line, most significant bit leftmost.
      const std::uint8_t* glyph = Vga_Font + ch * 16;
      bool line_drawing = ch >= 0xC0 && ch <= 0xDF;
      Rgba* out = pixels + row * H * Stride + column * W;
      for (int y = 0; y < H; ++y, out += Stride) {
        unsigned bits = glyph[y];
        if (look.underline && y == H - 2) bits = 0xFF;
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
        // The ninth column repeats the eighth pixel only for C0h-DFh, so box lines join up; other
        // codes leave it blank.
        out[8] = line_drawing && (bits & 1) ? fg : bg;
      }
    }
  }
}

void Draw_Frame(const Frame& frame, Blink_Phase phase, Rgba* pixels, Row_Span rows) {
  rows.first = std::max(rows.first, 0);
  rows.last = std::min(rows.last, Frame::Rows - 1);
  if (rows.Empty()) return;
  auto colours = Frame_Colours(frame);
  // Cells and pixels are both offset to the span's first row: 160 bytes and 16×720 pixels per row.
  Draw_Cells(frame.cells.data() + rows.first * Frame::Columns * 2, rows.last - rows.first + 1,
             colours, frame.monochrome, phase.characters_on,
             pixels + rows.first * Vga_Picture::Cell_Height * Vga_Picture::Width);
  if (!phase.cursor_on) return;
  Cursor_Look cursor = Cursor_Look_Of(frame);
  if (!cursor.shown) return;
  // A cursor outside the span is left alone, so it never paints over rows that were not redrawn.
  if (frame.cursor_row - 1 < rows.first || frame.cursor_row - 1 > rows.last) return;
  constexpr int W = Vga_Picture::Cell_Width, H = Vga_Picture::Cell_Height;
  Rgba* cell =
      pixels + (frame.cursor_row - 1) * H * Vga_Picture::Width + (frame.cursor_column - 1) * W;
  for (int y = cursor.first_line; y <= cursor.last_line; ++y)
    for (int x = 0; x < W; ++x) cell[y * Vga_Picture::Width + x] = cursor.colour;
}

Cursor_Look Cursor_Look_Of(const Frame& frame) {
  Cursor_Look look;
  if (!Cursor_Shown(frame)) return look;
  // The cursor takes the foreground colour of the cell it stands on. Shapes
  // given in 8-line terms are fitted to the 16-line cell as the VGA BIOS's
  // cursor emulation does: an underline keeps to the bottom (6-7 shows as
  // 13-14), any other shape is scaled (0-7 fills the cell).
  std::uint8_t attr = frame.Attr_At(frame.cursor_column, frame.cursor_row);
  look.colour = Frame_Colours(frame)[Look_Of(attr, frame.monochrome, true).fg];
  // Only the low five bits give a scan line.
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
  look.last_line = std::min(end, Vga_Picture::Cell_Height - 1);
  // A start after the end means no cursor.
  look.shown = look.first_line <= look.last_line;
  return look;
}

bool Frame_Blinks(const Frame& frame) {
  return Cursor_Shown(frame) || !Rows_With_Blinking_Cells(frame).Empty();
}

Row_Span Changed_Rows(const Frame& before, const Frame& after) {
  // A colour or mode change can alter every cell, so no per-row comparison is made.
  if (before.dac != after.dac || before.attribute_palette != after.attribute_palette ||
      before.monochrome != after.monochrome)
    return {};
  Row_Span changed = No_Rows;
  auto add = [&changed](int row) {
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
  // Cursor visibility, place or shape changing marks its old and new rows; add drops rows outside
  // 0-24, such as -1 from row 0.
  bool cursor_same =
      Cursor_Shown(before) == Cursor_Shown(after) && before.cursor_column == after.cursor_column &&
      before.cursor_row == after.cursor_row && before.cursor_start == after.cursor_start &&
      before.cursor_end == after.cursor_end;
  if (!cursor_same) {
    add(before.cursor_row - 1);
    add(after.cursor_row - 1);
  }
  return changed;
}

Row_Span Blinking_Rows(const Frame& frame, Blink_Phase before, Blink_Phase after) {
  Row_Span rows = No_Rows;
  // Each span can only widen: blinking-cell rows first, then the cursor's row.
  if (before.characters_on != after.characters_on) rows = Rows_With_Blinking_Cells(frame);
  if (before.cursor_on != after.cursor_on && Cursor_Shown(frame)) {
    int row = frame.cursor_row - 1;
    rows = rows.Empty() ? Row_Span{row, row}
                        : Row_Span{std::min(rows.first, row), std::max(rows.last, row)};
  }
  return rows;
}

Nanoseconds Next_Blink_Change(const Frame& frame, Nanoseconds time, bool with_cursor) {
  // The cursor's 8-frame period divides the characters' 16, so its boundaries also catch character
  // changes. At frame 20 with the cursor, the next change is frame 24. With nothing blinking the
  // result is -1.
  int period = with_cursor && Cursor_Shown(frame)         ? Cursor_Blink_Frames
               : !Rows_With_Blinking_Cells(frame).Empty() ? Character_Blink_Frames
                                                          : 0;
  if (period == 0) return -1;
  long long frames = time / Display_Frame;
  return (frames / period + 1) * period * Display_Frame;
}

}  // namespace appgen
