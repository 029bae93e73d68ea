// appgen --show: each role's file drawn into a terminal model shows what the
// file shows on an ANSI terminal of its code page, in every character set,
// at any width; a hostile file cannot drive the terminal.
#include "platform/terminal/show_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef APPGEN_PNG
#include <png.h>
#endif

#include "platform/cp437.h"
#include "platform/terminal/virtual_screen.h"
#include "support/expected_file.h"
#include "terminal/vt_model.h"

namespace appgen {
namespace {

using test::Role;
using test::Vt_Model;

constexpr int Model_Rows = 40;

// Answers that fill every slot to its capacity with text that shows where it
// came from.
Answers Full_Answers() {
  Answers a;
  int n = 0;
  for (CountedString* slot :
       {&a.Handle,      &a.Full_Name,      &a.Birth_Date,  &a.Address_1,   &a.Address_2,
        &a.Country,     &a.Time_Zone,      &a.Voice_Phone, &a.Data_Phone,  &a.Email_Address,
        &a.How_Often,   &a.Voice_Hours,    &a.Tracker,     &a.Formats,     &a.Net_Trouble,
        &a.Song_Size,   &a.Why_Join_1,     &a.Why_Join_2,  &a.Why_Join_3,  &a.Why_Join_4,
        &a.Why_Join_5,  &a.Why_Join_6,     &a.Mediums,     &a.Language,    &a.Coded_Before,
        &a.For_Group_1, &a.For_Group_2,    &a.For_Group_3, &a.For_Group_4, &a.For_Group_5,
        &a.For_Group_6, &a.Source_Consent, &a.Essay_1,     &a.Essay_2,     &a.Essay_3,
        &a.Essay_4,     &a.Essay_5,        &a.Essay_6}) {
    std::string text = "<";
    text += std::to_string(++n) + ">";
    while (text.size() < 10) text += static_cast<char>('a' + n % 26);
    *slot = text;
  }
  return a;
}

// The file as an ANSI terminal of its code page shows it: its bytes as they
// are, CP437 read as Unicode.
Vt_Model Terminal_Showing(const std::string& file) {
  std::string utf8;
  for (unsigned char c : file) {
    if (c >= 0x80)
      utf8 += Cp437_Utf8(c);
    else
      utf8 += static_cast<char>(c);
  }
  Vt_Model vt(80, Model_Rows);
  vt.Apply(utf8);
  return vt;
}

Vt_Model Shown(const std::string& file, Show_Options options) {
  options.line_end = "\r\n";  // the model's line feed keeps the column
  Vt_Model vt(options.width, Model_Rows);
  vt.cp437 = options.charset == Charset::Cp437;
  vt.Apply(Show_Application(file, options));
  return vt;
}

TEST(ShowFile, EachRolesFileIsDrawnAsAnAnsiTerminalShowsIt) {
  const Answers answers = Full_Answers();
  for (Role role : {Role::Musician, Role::Artist, Role::Coder, Role::Other}) {
    SCOPED_TRACE(static_cast<int>(role));
    std::string file = test::Expected_File(role, answers);
    Vt_Model expected = Terminal_Showing(file);
    ASSERT_TRUE(expected.errors.empty()) << expected.errors.front();
    for (Colour_Depth depth : {Colour_Depth::True_Colour, Colour_Depth::Monochrome}) {
      Vt_Model shown = Shown(file, {80, Charset::Utf8, depth});
      ASSERT_TRUE(shown.errors.empty()) << shown.errors.front();
      EXPECT_EQ(shown.scrolls, 0);
      for (int row = 1; row <= Model_Rows; ++row)
        EXPECT_EQ(shown.Row_Text(row), expected.Row_Text(row)) << row;
    }
    // The first answer stands right after its bracket.
    EXPECT_EQ(expected.Row_Text(4).substr(0, 23), "\u2593 Handle: [<1>bbbbbbb");
  }
}

TEST(ShowFile, OtherCharsetsAndNarrowTerminalsKeepTheLayout) {
  std::string file = test::Expected_File(Role::Coder, Full_Answers());
  Vt_Model utf8 = Shown(file, {80, Charset::Utf8, Colour_Depth::Colours_16});
  Vt_Model cp437 = Shown(file, {80, Charset::Cp437, Colour_Depth::Colours_16});
  Vt_Model ascii = Shown(file, {80, Charset::Ascii, Colour_Depth::Colours_16});
  Vt_Model narrow = Shown(file, {40, Charset::Utf8, Colour_Depth::Colours_16});
  for (const Vt_Model* vt : {&cp437, &ascii, &narrow}) ASSERT_TRUE(vt->errors.empty());
  EXPECT_EQ(narrow.scrolls, 0) << "each line cut to the width, never wrapped";
  for (int row = 1; row <= Model_Rows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(cp437.Row_Text(row), utf8.Row_Text(row));
    std::string a = ascii.Row_Text(row), u = utf8.Row_Text(row);
    // ASCII: one character a cell, the answers and texts in the same columns.
    for (int column = 1; column <= 80; ++column) {
      char32_t uc = utf8.At(column, row).ch, ac = ascii.At(column, row).ch;
      EXPECT_LT(ac, 0x7Fu);
      if (uc < 0x80) {
        EXPECT_EQ(ac, uc) << column;
      }
    }
    for (int column = 1; column <= 40; ++column)
      EXPECT_EQ(narrow.At(column, row).ch, utf8.At(column, row).ch);
  }
  EXPECT_EQ(ascii.Row_Text(11).substr(0, 3), "#__");
}

TEST(ShowFile, ColoursCursorMovesAndErasingArePlayed) {
  std::string file =
      "\x1b[1;33;44mYB\x1b[0m plain \x1b[7mrev\x1b[0m\r\n"
      "\x1b[31mred\x1b[2;10Hat 10\x1b[1Ax\x1b[s\x1b[5;1Hfive\x1b[uy\r\n"
      "\x1b[3;1Hgone!\x1b[2D\x1b[1K\r\n";
  Vt_Model vt = Shown(file, {80, Charset::Utf8, Colour_Depth::Colours_16});
  ASSERT_TRUE(vt.errors.empty()) << vt.errors.front();
  EXPECT_EQ(vt.At(1, 1).fg, "16:11");
  EXPECT_EQ(vt.At(1, 1).bg, "16:4");
  EXPECT_EQ(vt.At(3, 1).fg, "default") << "light grey on black is the terminal's own";
  EXPECT_EQ(vt.At(10, 1).fg, "16:0");
  EXPECT_EQ(vt.At(10, 1).bg, "16:7");
  EXPECT_EQ(vt.Row_Text(2).substr(0, 14), "red      at 10");
  EXPECT_EQ(vt.Row_Text(1).substr(14, 2), "xy");
  EXPECT_EQ(vt.Row_Text(5).substr(0, 4), "five");
  EXPECT_EQ(vt.Row_Text(3).substr(0, 5), "    !");

  Vt_Model mono = Shown(file, {80, Charset::Utf8, Colour_Depth::Monochrome});
  EXPECT_TRUE(mono.At(1, 1).bold);
  EXPECT_FALSE(mono.At(3, 1).bold);
  EXPECT_TRUE(mono.At(10, 1).reverse);
}

// The cells the PNG is drawn from: the same screen, colours as the VGA
// numbers them.
TEST(ShowFile, PlayedCellsAreTheScreenInVgaColours) {
  std::string file = test::Expected_File(Role::Artist, Full_Answers());
  Vt_Model expected = Terminal_Showing(file);
  int rows = 0;
  std::vector<std::uint8_t> cells = Played_Cells(file, rows);
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows) * 160);
  EXPECT_EQ(rows, 32);
  for (int row = 1; row <= rows; ++row) {
    std::string text;
    for (int column = 1; column <= 80; ++column)
      Vt_Model::Append_Utf8(text, Cp437_Code_Point(cells[((row - 1) * 80 + column - 1) * 2]));
    EXPECT_EQ(text, expected.Row_Text(row)) << row;
  }
  std::vector<std::uint8_t> coloured = Played_Cells("\x1b[1;33;44mY\x1b[0;5;31mr\x1b[0mg", rows);
  EXPECT_EQ(coloured[1], 0x1E) << "yellow on blue";
  EXPECT_EQ(coloured[3], 0x84) << "blinking red";
  EXPECT_EQ(coloured[5], 0x07);
}

// Far cursor moves and erasing cost the rows in use, not the rows passed
// over, and a picture has at most Shown_Row_Limit rows: what lies below is
// cut (the benchmarks time the worst of these on 16 MiB).
TEST(ShowFile, RowsAreBoundedAndErasingKeepsWhatIsAbove) {
  std::string repeated_erase;
  for (int i = 0; i < 2000; ++i) repeated_erase += "\x1b[J";
  struct Case {
    std::string file;
    int rows;
    bool cut;
    std::string last_row;  // the text of the last row shown
  };
  const Case cases[] = {
      {"\x1b[9999B.", Shown_Row_Limit, true, ""},
      {"\x1b[4999B.", Shown_Row_Limit, false, "."},
      {"top\x1b[9999Bfar\x1b[H\x1b[1B" + repeated_erase, 1, false, "top"},
      {"top\x1b[20Bfar\x1b[1;2H\x1b[J\x1b[1K", 0, false, ""},
      {"x\x1b[44m\x1b[30Bfar\x1b[5;1H\x1b[0m\x1b[J", 1, false, "x"},
      {"\x1b[30Bfar\x1b[5;1H\x1b[44m\x1b[J\x1b[0m\x1b[10;3Hx", 31, false, ""},
      {"a\x1b[30Bfar\x1b[20;1H\x1b[1J\x1b[2Jb", 1, false, "b"},
      // Parameters past the first 16 are read but not kept.
      {"\x1b[" + std::string(100000, ';') + "1;9999H" + repeated_erase + "x", 1, false, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 40));
    Virtual_Screen screen;
    screen.Play(c.file);
    EXPECT_EQ(screen.Shown_Rows(), c.rows);
    EXPECT_EQ(screen.Cut(), c.cut);
    if (c.rows == 0) continue;
    Screen_Row row;
    screen.Copy_Row(c.rows, row);
    std::string text;
    for (const Cell& cell : row) text += static_cast<char>(cell.ch);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.last_row);
  }
  // An erase in colour fills the rows in use below, and a row written later
  // in that stretch keeps the colour around its text.
  Virtual_Screen coloured;
  coloured.Play("\x1b[30Bfar\x1b[5;1H\x1b[44m\x1b[J\x1b[0m\x1b[10;3Hx");
  Screen_Row row;
  coloured.Copy_Row(10, row);
  EXPECT_EQ(row[0].look.bg, 4);
  EXPECT_EQ(row[2].ch, 'x');
  EXPECT_EQ(row[2].look.bg, 0);
  coloured.Copy_Row(31, row);
  EXPECT_EQ(row[79].look.bg, 4);
  coloured.Copy_Row(4, row);
  EXPECT_EQ(row[0].look.bg, 0);
}

#ifdef APPGEN_PNG
TEST(ShowFile, PngOfAFileIsTheVgaPictureOfItsRows) {
  std::string file = test::Expected_File(Role::Other, Full_Answers());
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-png-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/xx-halv.app", std::ios::binary) << file;
  ASSERT_EQ(Show_File((dir + "/xx-halv.app").c_str(), (dir + "/out.png").c_str()), 0);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/out.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  int rows = 0;
  Played_Cells(file, rows);
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, static_cast<unsigned>(rows * 16));
  auto pixel = [&](int x, int y) {
    std::size_t at = (static_cast<std::size_t>(y) * 720 + static_cast<std::size_t>(x)) * 3;
    return std::array<int, 3>{pixels[at], pixels[at + 1], pixels[at + 2]};
  };
  // The full block of row 5, column 1 is light grey through; row 1 is black.
  EXPECT_EQ(pixel(4, 4 * 16 + 8), (std::array<int, 3>{170, 170, 170}));
  EXPECT_EQ(pixel(4, 8), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Show_File((dir + "/xx-halv.app").c_str(), (dir + "/no/out.png").c_str()), 1);
  // The tallest picture: its rows at the bound, drawn a row at a time.
  std::ofstream(dir + "/far.app", std::ios::binary) << "\x1b[9999B.";
  ASSERT_EQ(Show_File((dir + "/far.app").c_str(), (dir + "/far.png").c_str()), 0);
  png_image far{};
  far.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&far, (dir + "/far.png").c_str()));
  EXPECT_EQ(far.height, static_cast<unsigned>(Shown_Row_Limit * 16));
  png_image_free(&far);
  std::filesystem::remove_all(dir);
}
#endif

// Every escape in Out is an SGR the viewer made; no other control byte.
::testing::AssertionResult Only_Sgr(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1B) {
      std::size_t j = i + 1;
      if (j >= out.size() || out[j] != '[') return ::testing::AssertionFailure() << "ESC at " << i;
      ++j;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size() || out[j] != 'm')
        return ::testing::AssertionFailure() << "a sequence other than SGR at " << i;
      i = j;
    } else if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F) {
      return ::testing::AssertionFailure() << "control byte " << int(c) << " at " << i;
    } else if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) {
      return ::testing::AssertionFailure() << "a C1 control in UTF-8 at " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ShowFile, AHostileFileLeavesNoEscapeInTheOutput) {
  const std::string hostile =
      "title\x1b]0;owned\x07 osc8\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\\r\n"
      "dcs\x1bP1$qm\x1b\\ apc\x1b_x\x1b\\ pm\x1b^x\x1b\\ sos\x1bXx\x1b\\\r\n"
      "modes\x1b[?1000h\x1b[?1006h\x1b[?1h\x1b=\x1b[?1049h\x1b[?25l\x1b[?2004h\r\n"
      "queries\x1b[6n\x1b[c\x1b[>c\x1b[21t\x1b[8;1;1t\x1b[20h\x1b"
      "c\x1b[!p\r\n"
      "c1\x9b"
      "31m\x9d"
      "0;t\x07\x90q\x9c bytes\x01\x08\x09\x0b\x0c\x0e\x0f\x7f\x1a end\r\n"
      "cut\x1b[3";
  for (Charset charset : {Charset::Utf8, Charset::Cp437, Charset::Ascii}) {
    for (Colour_Depth depth : {Colour_Depth::True_Colour, Colour_Depth::Monochrome}) {
      SCOPED_TRACE(static_cast<int>(charset) * 10 + static_cast<int>(depth));
      std::string out = Show_Application(hostile, {80, charset, depth, true, "\r\n"});
      EXPECT_TRUE(Only_Sgr(out));
      if (charset == Charset::Cp437) {
        for (char c : out) EXPECT_FALSE(c >= '\x80' && c < '\xA0') << "an 8-bit control";
      }
      Vt_Model vt(80, 10);
      vt.cp437 = charset == Charset::Cp437;
      vt.Apply(out);
      EXPECT_TRUE(vt.errors.empty()) << vt.errors.front();
      EXPECT_EQ(vt.scrolls, 0);
      // The sequences are shown, not obeyed.
      EXPECT_NE(vt.Row_Text(1).find("]0;owned"), std::string::npos) << vt.Row_Text(1);
      EXPECT_NE(vt.Row_Text(3).find("[?1000h"), std::string::npos) << vt.Row_Text(3);
      EXPECT_NE(vt.Row_Text(6).find("cut"), std::string::npos);
    }
  }
  // Plain text: not even an SGR.
  std::string plain =
      Show_Application(hostile, {80, Charset::Ascii, Colour_Depth::Colours_16, false, "\n"});
  for (char c : plain) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

}  // namespace
}  // namespace appgen
