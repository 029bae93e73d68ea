#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "terminal/vt_model.h"

namespace appgen {
namespace {

using test::Vt_Model;

// A frame as the PC starts: the default DAC, light grey on black, blanks.
Frame Start_Frame() {
  return Power_On_Frame();
}

void Put(Frame& f, int column, int row, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    f.cells[Frame::Offset(column, row)] = static_cast<std::uint8_t>(c);
    f.cells[Frame::Offset(column, row) + 1] = attr;
    ++column;
  }
}

std::string Rgb(const Frame& f, int colour) {
  auto c = f.Colour_Rgb(colour);
  auto eight = [](int v) { return std::to_string(v * 4 + v / 16); };
  return "rgb:" + eight(c[0]) + "," + eight(c[1]) + "," + eight(c[2]);
}

// Every cell of the model shows the frame's glyph in its colours (24-bit);
// a blank cell's foreground is not compared.
void Expect_Shows(const Vt_Model& vt, const Frame& f) {
  ASSERT_TRUE(vt.errors.empty()) << vt.errors.front();
  EXPECT_EQ(vt.sync_depth, 0);
  for (int row = 1; row <= Frame::Rows; ++row) {
    for (int column = 1; column <= Frame::Columns; ++column) {
      SCOPED_TRACE("cell " + std::to_string(column) + "," + std::to_string(row));
      const Vt_Model::Cell& cell = vt.At(column, row);
      std::uint8_t ch = f.Char_At(column, row), attr = f.Attr_At(column, row);
      ASSERT_EQ(cell.ch, Cp437_Code_Point(ch));
      ASSERT_EQ(vt.Shown(cell.bg), Rgb(f, (attr >> 4) & 7));
      if (ch != ' ' && ch != 0 && ch != 0xFF) {
        ASSERT_EQ(vt.Shown(cell.fg), Rgb(f, attr & 15));
      }
    }
  }
  if (f.Cursor_Hidden()) {
    EXPECT_FALSE(vt.cursor_visible);
  } else {
    EXPECT_TRUE(vt.cursor_visible);
    EXPECT_EQ(vt.cursor_column, f.cursor_column);
    EXPECT_EQ(vt.cursor_row, f.cursor_row);
  }
}

struct Rig {
  explicit Rig(int columns = 80, int rows = 25, Colour_Depth depth = Colour_Depth::True_Colour,
               bool palette = false, bool linux_console = false)
      : renderer({depth, linux_console, Charset::Utf8, palette}), vt(columns, rows) {
    renderer.Set_Terminal_Size(columns, rows);
  }
  std::size_t Show(const Frame& f) {
    std::string out;
    renderer.Render(f, out);
    vt.Apply(out);
    last = out;
    return out.size();
  }
  Screen_Renderer renderer;
  Vt_Model vt;
  std::string last;
};

TEST(Renderer, SeriesOfFramesEndsInTheRightCellsAndColours) {
  Rig rig(100, 30);
  Frame f = Start_Frame();
  Put(f, 1, 1, "Halvoren", 0x1E);  // yellow on blue
  Put(f, 73, 25, "the end", 0x4F);
  f.cursor_column = 9;
  rig.Show(f);
  Expect_Shows(rig.vt, f);
  EXPECT_EQ(rig.vt.cursor_shape, 3);  // underline (6,7), blinking like the hardware one

  // Text changes, a colour change on blanks, the cursor hidden then a block.
  Put(f, 10, 12, "typed", 0x70);
  Put(f, 1, 1, "        ", 0x2F);
  f.cursor_start = 14;
  f.cursor_end = 0;
  rig.Show(f);
  Expect_Shows(rig.vt, f);
  f.cursor_start = 0;
  f.cursor_end = 7;
  f.cursor_column = 15;
  f.cursor_row = 12;
  rig.Show(f);
  Expect_Shows(rig.vt, f);
  EXPECT_EQ(rig.vt.cursor_shape, 1);

  // A fade out and in: every step shows the scaled palette.
  const Frame full = f;
  for (int level : {63, 40, 17, 1, 0, 32, 63}) {
    for (std::size_t i = 0; i < f.dac.size(); ++i)
      f.dac[i] = static_cast<std::uint8_t>(level * full.dac[i] / 63);
    rig.Show(f);
    Expect_Shows(rig.vt, f);
  }
  // Outside the picture nothing was touched.
  EXPECT_EQ(rig.vt.At(81, 1).bg, "default");
  EXPECT_EQ(rig.vt.At(1, 26).bg, "default");
}

TEST(Renderer, EveryCodeShowsAsItsGlyphAndNeverAsAControl) {
  Rig rig;
  Frame f = Start_Frame();
  for (int code = 0; code < 256; ++code)
    Put(f, 1 + code % 80, 1 + code / 80, std::string(1, static_cast<char>(code)), 0x07);
  rig.Show(f);
  Expect_Shows(rig.vt, f);
  for (unsigned char c : rig.last)
    if (c < 0x20) {
      EXPECT_EQ(c, 0x1B) << "control byte " << int(c) << " sent";
    }
  EXPECT_EQ(rig.vt.scrolls, 0);
}

TEST(Renderer, OnlyChangesAreSent) {
  Rig rig;
  Frame f = Start_Frame();
  Put(f, 5, 10, "Name: [          ]", 0x1F);
  f.cursor_column = 12;
  f.cursor_row = 10;
  rig.Show(f);
  Put(f, 12, 10, "J", 0x1F);
  f.cursor_column = 13;
  rig.Show(f);
  // The next typed character: one cell and the cursor that moved past it.
  Put(f, 13, 10, "o", 0x1F);
  f.cursor_column = 14;
  std::size_t bytes = rig.Show(f);
  Expect_Shows(rig.vt, f);
  EXPECT_EQ(bytes, 1u) << rig.last;
  EXPECT_EQ(rig.last, "o");  // a small frame goes out bare
  // The same frame again: nothing at all.
  EXPECT_EQ(rig.Show(f), 0u);
  // A new colour is sent once for a run of cells.
  Put(f, 1, 20, "abcdef", 0x4E);
  rig.Show(f);
  EXPECT_EQ(rig.last.find("38;2"), rig.last.rfind("38;2"));
  Expect_Shows(rig.vt, f);
}

// Synchronized-output marks around a large frame, none around a small one.
TEST(Renderer, OnlyLargeFramesAreWrapped) {
  Rig rig;
  Frame f = Start_Frame();
  rig.Show(f);
  EXPECT_EQ(rig.last.rfind("\x1b[?2026h", 0), 0u);
  Put(f, 1, 3, std::string(60, 'x'), 0x1F);  // 60 cells: about 100 bytes
  rig.Show(f);
  EXPECT_EQ(rig.last.find("2026"), std::string::npos) << rig.last;
  Put(f, 1, 4, std::string(80, 'y'), 0x1E);
  Put(f, 1, 5, std::string(80, 'z'), 0x4E);
  Put(f, 1, 6, std::string(80, 'w'), 0x2F);
  rig.Show(f);
  EXPECT_GT(rig.last.size(), Screen_Renderer::Bare_Limit);
  EXPECT_EQ(rig.last.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_TRUE(rig.last.ends_with("\x1b[?2026l"));
  Expect_Shows(rig.vt, f);
}

// A fade in palette mode shows at every step the colours the 24-bit mode
// shows, for a few hundred bytes a step, and leaving puts the user's palette
// back with the last bytes sent.
TEST(Renderer, PaletteModeFadesShowTheColoursOfTrueColour) {
  Frame f = Start_Frame();
  for (int colour = 0; colour < 16; ++colour) {
    Put(f, 1 + 4 * colour, 1, "Col", static_cast<std::uint8_t>(colour));
    Put(f, 1 + 4 * colour, 2, "bg ", static_cast<std::uint8_t>((colour & 7) << 4 | 15));
  }
  Put(f, 1, 10, "Halvoren", 0x1E);
  f.cursor_column = 9;
  f.cursor_row = 10;
  for (bool linux_console : {false, true}) {
    SCOPED_TRACE(linux_console ? "Linux console" : "OSC 4");
    Rig palette(100, 30, Colour_Depth::True_Colour, true, linux_console);
    Rig true_colour(100, 30);
    Frame step = f;
    std::size_t biggest = 0;
    for (int level = 63; level >= -63; --level) {  // out and in again
      for (std::size_t i = 0; i < f.dac.size(); ++i)
        step.dac[i] = static_cast<std::uint8_t>(std::abs(level) * f.dac[i] / 63);
      std::size_t bytes = palette.Show(step);
      if (level != 63) biggest = std::max(biggest, bytes);
      true_colour.Show(step);
      Expect_Shows(palette.vt, step);
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          const Vt_Model::Cell& a = palette.vt.At(column, row);
          const Vt_Model::Cell& b = true_colour.vt.At(column, row);
          ASSERT_EQ(palette.vt.Shown(a.bg), b.bg) << column << "," << row << " level " << level;
          if (a.ch != U' ') {
            ASSERT_EQ(palette.vt.Shown(a.fg), b.fg) << column << "," << row;
          }
        }
      }
      // The cells are not sent again: only palette entries.
      if (level != 63) {
        ASSERT_EQ(palette.last.find("\x1b["), std::string::npos) << palette.last;
      }
    }
    EXPECT_LE(biggest, 300u);
    // After steps of the palette alone, a change of the cells shows.
    Put(step, 1, 12, "new", 0x1C);
    palette.Show(step);
    Expect_Shows(palette.vt, step);
    std::string out;
    palette.renderer.Leave(out);
    palette.vt.Apply(out);
    EXPECT_TRUE(out.ends_with(linux_console ? "\x1b]R" : "\x1b]104\x1b\\")) << out;
    EXPECT_EQ(palette.vt.palette_resets, 1);
    EXPECT_TRUE(palette.vt.errors.empty()) << palette.vt.errors.front();
  }
  // Entries are sent only for the colours the picture uses.
  Rig rig(80, 25, Colour_Depth::True_Colour, true);
  Frame plain = Start_Frame();
  Put(plain, 1, 1, "grey", 0x07);
  rig.Show(plain);
  EXPECT_NE(rig.last.find("\x1b]4;0;rgb:00/00/00;7;rgb:aa/aa/aa\x1b\\"), std::string::npos)
      << rig.last;
  EXPECT_EQ(rig.last.find("4;1;"), std::string::npos);
  // Taken over again (after a suspension): the entries are set again.
  rig.renderer.Invalidate(true);
  rig.Show(plain);
  EXPECT_NE(rig.last.find("\x1b]4;0;"), std::string::npos);
  // Without palette mode the user's palette is never touched.
  Rig plain_rig;
  plain_rig.Show(f);
  std::string out;
  plain_rig.renderer.Leave(out);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
}

TEST(Renderer, ColoursIn256And16) {
  Frame f = Start_Frame();
  for (int colour = 0; colour < 16; ++colour)
    Put(f, 1 + colour, 1, "X", static_cast<std::uint8_t>(colour));
  Put(f, 1, 2, " ", 0x10);
  {
    Rig rig(80, 25, Colour_Depth::Colours_16);
    rig.Show(f);
    ASSERT_TRUE(rig.vt.errors.empty());
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int colour = 1; colour < 16; ++colour)
      EXPECT_EQ(rig.vt.At(1 + colour, 1).fg, "16:" + std::to_string(ansi[colour]));
    EXPECT_EQ(rig.vt.At(1, 2).bg, "16:4");
  }
  {
    Rig rig(80, 25, Colour_Depth::Colours_256);
    rig.Show(f);
    ASSERT_TRUE(rig.vt.errors.empty());
    EXPECT_EQ(rig.vt.At(2, 1).fg, "256:19");    // blue 0,0,170
    EXPECT_EQ(rig.vt.At(15, 1).fg, "256:227");  // yellow 255,255,85
    EXPECT_EQ(rig.vt.At(8, 1).fg, "256:248");   // light grey 170,170,170
  }
  EXPECT_EQ(Colour_Depth_Of("truecolor", "xterm"), Colour_Depth::True_Colour);
  EXPECT_EQ(Colour_Depth_Of("24bit", "screen"), Colour_Depth::True_Colour);
  EXPECT_EQ(Colour_Depth_Of("", "xterm-256color"), Colour_Depth::Colours_256);
  EXPECT_EQ(Colour_Depth_Of("", "xterm"), Colour_Depth::Colours_16);
}

TEST(Renderer, MonochromeAttributes) {
  Rig rig;
  Frame f = Start_Frame();
  f.monochrome = true;
  f.cursor_start = 12;
  f.cursor_end = 13;
  Put(f, 1, 1, "u", 0x01);
  Put(f, 2, 1, "r", 0x70);
  Put(f, 3, 1, "b", 0x0F);
  rig.Show(f);
  EXPECT_TRUE(rig.vt.At(1, 1).underline);
  EXPECT_EQ(rig.vt.At(2, 1).bg, Rgb(f, 7));
  EXPECT_EQ(rig.vt.At(2, 1).fg, Rgb(f, 0));
  EXPECT_EQ(rig.vt.At(3, 1).fg, Rgb(f, 15));
  EXPECT_EQ(rig.vt.cursor_shape, 3);
}

TEST(Renderer, SmallTerminalShowsANoticeUntilThePictureFits) {
  Frame f = Start_Frame();
  Put(f, 1, 1, "picture", 0x1E);
  Rig rig(70, 20);
  rig.Show(f);
  EXPECT_EQ(rig.vt.Row_Text(10).find(
                "appgen needs a terminal of at least 80\u00D724; this one is 70\u00D720"),
            5u);
  EXPECT_FALSE(rig.vt.cursor_visible);
  // Narrower: on two lines, each centred.
  rig.renderer.Set_Terminal_Size(40, 20);
  rig.vt = Vt_Model(40, 20);
  rig.Show(f);
  EXPECT_NE(rig.vt.Row_Text(10).find("appgen needs a terminal"), std::string::npos);
  EXPECT_NE(rig.vt.Row_Text(11).find("this one is 40\u00D720"), std::string::npos);
  ASSERT_TRUE(rig.vt.errors.empty());
  // Large enough again: the whole picture comes back.
  rig.renderer.Set_Terminal_Size(80, 25);
  Vt_Model grown(80, 25);
  grown.Apply(std::string(800, 'x'));  // what the terminal showed meanwhile
  rig.vt = grown;
  rig.Show(f);
  Expect_Shows(rig.vt, f);
}

TEST(Renderer, LeavingPlacesTheCursorByTheProgramsCursor) {
  Frame f = Start_Frame();
  Put(f, 1, 25, "bottom row", 0x07);
  f.cursor_column = 30;
  f.cursor_row = 7;
  {
    Rig rig(80, 30);
    rig.Show(f);
    std::string out;
    rig.renderer.Leave(out);
    rig.vt.Apply(out);
    EXPECT_EQ(rig.vt.cursor_column, 30);
    EXPECT_EQ(rig.vt.cursor_row, 7);
    EXPECT_TRUE(rig.vt.cursor_visible);
    EXPECT_EQ(rig.vt.cursor_shape, 0);
  }
  f.cursor_start = 0x20;  // disabled
  {
    Rig rig(80, 30);
    rig.Show(f);
    std::string out;
    rig.renderer.Leave(out);
    rig.vt.Apply(out);
    EXPECT_EQ(rig.vt.cursor_column, 1);
    EXPECT_EQ(rig.vt.cursor_row, 26);
    EXPECT_TRUE(rig.vt.cursor_visible);
  }
  {
    // Exactly 25 rows: the picture moves up one row to make the row below it.
    Rig rig(80, 25);
    rig.Show(f);
    std::string out;
    rig.renderer.Leave(out);
    rig.vt.Apply(out);
    EXPECT_EQ(rig.vt.cursor_row, 25);
    EXPECT_EQ(rig.vt.cursor_column, 1);
    EXPECT_EQ(rig.vt.Row_Text(24).substr(0, 10), "bottom row");
    EXPECT_TRUE(rig.vt.errors.empty());
  }
}

TEST(Cp437, AllCodesHaveDistinctVisibleGlyphs) {
  for (int code = 0; code < 256; ++code) {
    char32_t cp = Cp437_Code_Point(static_cast<std::uint8_t>(code));
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "code " << code;
    for (int other = code + 1; other < 256; ++other)
      if (code != 0 && other != 32) {
        EXPECT_NE(cp, Cp437_Code_Point(static_cast<std::uint8_t>(other))) << code << " " << other;
      }
  }
  EXPECT_EQ(Cp437_Code_Point(18), U'↕');
  EXPECT_EQ(Cp437_Code_Point(20), U'¶');
  EXPECT_EQ(Cp437_Code_Point(29), U'↔');
  EXPECT_EQ(Cp437_Code_Point(127), U'⌂');
  EXPECT_EQ(Cp437_Code_Point(0xDB), U'█');
  EXPECT_EQ(Cp437_Utf8(0xB0), "\u2591");
  EXPECT_EQ(Cp437_Utf8('A'), "A");
}

}  // namespace
}  // namespace appgen
