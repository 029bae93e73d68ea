#include "platform/web/vga_picture.h"

#include "platform/web/vga_font.h"

namespace appgen {

namespace {

Rgba Pixel(int r, int g, int b) {
  // Little-endian memory order R, G, B, A.
  return static_cast<Rgba>(r) | static_cast<Rgba>(g) << 8 | static_cast<Rgba>(b) << 16 |
         0xFF000000u;
}

int Widen(std::uint8_t six_bits) {
  six_bits &= 0x3F;
  return (six_bits << 2) | (six_bits >> 4);
}

struct Cell_Look {
  int fg, bg;
  bool underline;
};

Cell_Look Look_Of(std::uint8_t attr, bool monochrome, bool blink_on) {
  Cell_Look look{attr & 15, (attr >> 4) & 7, false};
  if (monochrome) {
    // Mode 7: normal, bright, underlined, reverse or invisible.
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
  }
  if ((attr & 0x80) && !blink_on) look.fg = look.bg;
  return look;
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

Blink_Phase Blink_Phase_At(Nanoseconds time) {
  long long frames = time / 14'285'714;  // 70 Hz
  return {(frames / 8) % 2 == 0, (frames / 16) % 2 == 0};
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
      const std::uint8_t* glyph = Vga_Font + ch * 16;
      bool line_drawing = ch >= 0xC0 && ch <= 0xDF;
      Rgba* out = pixels + row * H * Stride + column * W;
      for (int y = 0; y < H; ++y, out += Stride) {
        unsigned bits = glyph[y];
        if (look.underline && y == H - 2) bits = 0xFF;
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
        out[8] = line_drawing && (bits & 1) ? fg : bg;
      }
    }
  }
}

void Draw_Frame(const Frame& frame, Blink_Phase phase, Rgba* pixels) {
  auto colours = Frame_Colours(frame);
  Draw_Cells(frame.cells.data(), Frame::Rows, colours, frame.monochrome, phase.characters_on,
             pixels);
  if (frame.Cursor_Hidden() || !phase.cursor_on) return;
  if (frame.cursor_column < 1 || frame.cursor_column > Frame::Columns || frame.cursor_row < 1 ||
      frame.cursor_row > Frame::Rows)
    return;
  // The cursor takes the foreground colour of the cell it stands on. Shapes
  // given in 8-line terms are fitted to the 16-line cell as the VGA BIOS's
  // cursor emulation does: an underline keeps to the bottom (6-7 shows as
  // 13-14), any other shape is scaled (0-7 fills the cell).
  std::uint8_t attr = frame.Attr_At(frame.cursor_column, frame.cursor_row);
  Rgba colour = colours[Look_Of(attr, frame.monochrome, true).fg];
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
  constexpr int W = Vga_Picture::Cell_Width, H = Vga_Picture::Cell_Height;
  Rgba* cell =
      pixels + (frame.cursor_row - 1) * H * Vga_Picture::Width + (frame.cursor_column - 1) * W;
  for (int y = start; y <= end && y < H; ++y)
    for (int x = 0; x < W; ++x) cell[y * Vga_Picture::Width + x] = colour;
}

bool Frame_Blinks(const Frame& frame) {
  if (!frame.Cursor_Hidden()) return true;
  for (std::size_t i = 1; i < frame.cells.size(); i += 2)
    if (frame.cells[i] & 0x80) return true;
  return false;
}

}  // namespace appgen
