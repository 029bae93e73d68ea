// The program on every kind of terminal: the character sets, terminals
// without colour, a terminal of 24 rows, and the notice on small ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/runtime.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/monochrome.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_colours.h"
#include "shell/appgen.h"
#include "support/screen.h"
#include "terminal/vt_model.h"

namespace appgen {
namespace {

using test::Vt_Model;

// --- Character sets ---------------------------------------------------------------

TEST(Charset, FollowsTheLocaleCodesetAndCanBeForced) {
  // Codeset names match without regard to case or hyphen, and a codeset that is neither UTF-8 nor
  // CP437, such as ISO-8859-1, falls back to ASCII rather than failing.
  EXPECT_EQ(Charset_Of_Codeset("UTF-8"), Charset::Utf8);
  EXPECT_EQ(Charset_Of_Codeset("utf8"), Charset::Utf8);
  EXPECT_EQ(Charset_Of_Codeset("IBM437"), Charset::Cp437);
  EXPECT_EQ(Charset_Of_Codeset("CP437"), Charset::Cp437);
  EXPECT_EQ(Charset_Of_Codeset("ANSI_X3.4-1968"), Charset::Ascii);
  EXPECT_EQ(Charset_Of_Codeset("ISO-8859-1"), Charset::Ascii);
  // Charset_Named, unlike Charset_Of_Codeset, answers nullopt for a name it does not know instead
  // of falling back to ASCII.
  EXPECT_EQ(Charset_Named("utf-8"), Charset::Utf8);
  EXPECT_EQ(Charset_Named("CP437"), Charset::Cp437);
  EXPECT_EQ(Charset_Named("ascii"), Charset::Ascii);
  EXPECT_EQ(Charset_Named("latin1"), std::nullopt);
}

// A door's caller gets what the drop file says, whatever the board's locale;
// APPGEN_CHARSET still has the last word.
TEST(Charset, ADoorsDropFileChoosesOverTheLocale) {
  // APPGEN_CHARSET is saved and then restored at the end, so the test leaves the environment as it
  // found it for later tests in the same process.
  const char* forced = std::getenv("APPGEN_CHARSET");
  std::string saved = forced ? forced : "";
  unsetenv("APPGEN_CHARSET");
  // With no override set, the charset passed in (the drop file's choice) comes back unchanged for
  // each of the three sets.
  for (Charset door : {Charset::Cp437, Charset::Utf8, Charset::Ascii})
    EXPECT_EQ(Charset_From_Environment(door), door);
  setenv("APPGEN_CHARSET", "ascii", 1);
  EXPECT_EQ(Charset_From_Environment(Charset::Cp437), Charset::Ascii);
  if (forced)
    setenv("APPGEN_CHARSET", saved.c_str(), 1);
  else
    unsetenv("APPGEN_CHARSET");
}

// For every byte 0 to 255, ASCII and CP437 output is exactly one byte. CP437 sends bytes from 0x20
// up, except 0x7F, as they are, including 0x80 to 0xFF, and it replaces control codes with the
// ASCII substitute.
TEST(Charset, EveryCodeIsOnePrintableByteOutsideUtf8) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    auto c = static_cast<std::uint8_t>(code);
    std::string_view ascii = Glyph_Bytes(Charset::Ascii, c);
    ASSERT_EQ(ascii.size(), 1u);
    EXPECT_TRUE(ascii[0] >= 0x20 && ascii[0] < 0x7F);
    std::string_view cp437 = Glyph_Bytes(Charset::Cp437, c);
    ASSERT_EQ(cp437.size(), 1u);
    if (code >= 0x20 && code != 0x7F)
      EXPECT_EQ(static_cast<std::uint8_t>(cp437[0]), c) << "the code as it is";
    else
      EXPECT_EQ(cp437, ascii) << "a control code never goes out as one";
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(ascii[0], static_cast<char>(c));
    }
  }
  // Shades, blocks and the fill dots keep the picture's layout.
  EXPECT_EQ(std::string(Glyph_Bytes(Charset::Ascii, 0xFA)), ".");
  // These are the substitutes the layout depends on: a shade becomes ':', a full block '#', a
  // lower half block '_' and a horizontal line '-'.
  EXPECT_EQ(std::string(Glyph_Bytes(Charset::Ascii, 0xB0)), ":");
  EXPECT_EQ(std::string(Glyph_Bytes(Charset::Ascii, 0xDB)), "#");
  EXPECT_EQ(std::string(Glyph_Bytes(Charset::Ascii, 0xDC)), "_");
  EXPECT_EQ(std::string(Glyph_Bytes(Charset::Ascii, 0xC4)), "-");
}

// --- Colour capabilities ---------------------------------------------------------

// A compiled terminfo entry with Colours as its colors number (-1: absent).
std::string Terminfo_Entry(int colours, bool wide) {
  // The names section ends in a NUL; here it is 20 characters plus the NUL, 21 bytes.
  std::string names = "test|a test terminal";
  names += '\0';
  std::string bytes;
  auto le16 = [&](int v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
  };
  // The header is six little-endian 16-bit words: the magic (octal 0432 for 16-bit numbers, 01036
  // for the 32-bit number format), the size of the names section, and the counts of booleans,
  // numbers, strings and string-table bytes.
  le16(wide ? 01036 : 0432);
  le16(static_cast<int>(names.size()));
  le16(3);   // booleans
  le16(15);  // numbers
  le16(0);   // strings
  le16(0);
  bytes += names;
  bytes += std::string(3, '\1');
  // The numbers section must start on an even offset; with 12 header bytes, 21 name bytes and 3
  // booleans it starts at 36, so no pad is added here.
  if (bytes.size() % 2) bytes += '\0';
  for (int i = 0; i < 15; ++i) {
    // Index 0 is cols and index 13 is colors in terminfo's order of number capabilities; every
    // other number is -1, meaning absent.
    int v = i == 13 ? colours : i == 0 ? 80 : -1;
    // In the narrow format -1 is written as 0xFFFF. In the wide format each number takes two
    // words, low then high, so 0x1000000 is written as 0x0000 then 0x0100.
    le16(v & 0xFFFF);
    if (wide) le16(v < 0 ? 0xFFFF : (v >> 16) & 0xFFFF);
  }
  return bytes;
}

TEST(TerminalColours, ColoursAreReadFromACompiledTerminfoEntry) {
  EXPECT_EQ(Terminfo_Colours_In(Terminfo_Entry(8, false)), 8);
  EXPECT_EQ(Terminfo_Colours_In(Terminfo_Entry(256, false)), 256);
  // An absent colors number reads as 0 colours, not as a failure.
  EXPECT_EQ(Terminfo_Colours_In(Terminfo_Entry(-1, false)), 0);
  EXPECT_EQ(Terminfo_Colours_In(Terminfo_Entry(0x1000000, true)), 0x1000000);
  EXPECT_EQ(Terminfo_Colours_In(Terminfo_Entry(-1, true)), 0);
  EXPECT_EQ(Terminfo_Colours_In("not an entry"), std::nullopt);
  // Cutting the entry at 40 bytes keeps only two of the fifteen numbers (bytes 36 to 39), so index
  // 13 is missing and the entry is rejected.
  EXPECT_EQ(Terminfo_Colours_In(Terminfo_Entry(8, false).substr(0, 40)), std::nullopt);

  // Found through $TERMINFO, under the name's first letter or its hex code.
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-terminfo-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir + "/m");
  // 63 is the hexadecimal code of 'c', the first letter of colour-test; mono-test sits under its
  // letter 'm'.
  std::filesystem::create_directories(dir + "/63");
  std::ofstream(dir + "/m/mono-test", std::ios::binary) << Terminfo_Entry(-1, false);
  std::ofstream(dir + "/63/colour-test", std::ios::binary) << Terminfo_Entry(88, false);
  const char* old = std::getenv("TERMINFO");
  std::string saved = old ? old : "";
  setenv("TERMINFO", dir.c_str(), 1);
  EXPECT_EQ(Terminfo_Colours("mono-test"), 0);
  EXPECT_EQ(Terminfo_Colours("colour-test"), 88);
  // A name that leads out of the directory with .. is answered with nullopt rather than an entry.
  EXPECT_EQ(Terminfo_Colours("../m/mono-test"), std::nullopt);
  if (old)
    setenv("TERMINFO", saved.c_str(), 1);
  else
    unsetenv("TERMINFO");
  std::filesystem::remove_all(dir);
}

TEST(TerminalColours, MonochromeWithoutColoursOrWithNoColor) {
  using D = Colour_Depth;
  // terminfo holds the colors number from the entry, or nullopt when no entry was found.
  struct Case {
    const char* colorterm;
    const char* term;
    bool no_color;
    std::optional<int> terminfo;
    D expected;
  };
  // In these cases NO_COLOR beats COLORTERM, and COLORTERM=truecolor beats a 256-colour entry. An
  // entry's number decides when there is one, and 8 already counts as 16 colours. Without an
  // entry, only names that suggest colour (xterm, vt340color) get 16 colours.
  const Case cases[] = {
      {"", "xterm-256color", false, 256, D::Colours_256},
      {"truecolor", "xterm-256color", false, 256, D::True_Colour},
      {"truecolor", "xterm-256color", true, 256, D::Monochrome},  // NO_COLOR wins
      {"", "vt100", false, 0, D::Monochrome},                     // terminfo says so
      {"", "vt220", false, std::nullopt, D::Monochrome},          // no entry: the name
      {"", "vt340color", false, std::nullopt, D::Colours_16},
      {"", "xterm", false, std::nullopt, D::Colours_16},
      {"", "linux", false, 8, D::Colours_16},
      {"", "adm3a", false, 0, D::Monochrome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(Colour_Depth_For(c.colorterm, c.term, c.no_color, c.terminfo), c.expected);
  }
  EXPECT_TRUE(Term_Is_Dumb(""));
  EXPECT_TRUE(Term_Is_Dumb("dumb"));
  EXPECT_FALSE(Term_Is_Dumb("vt100"));
}

TEST(Monochrome, BrightIsBoldLightBackgroundIsReverseFadedIsBlank) {
  const std::array<int, 3> black{0, 0, 0}, grey{170, 170, 170}, white{255, 255, 255},
      blue{0, 0, 170}, cyan{0, 170, 170};
  // The three flags line up with the test's name: shown at all, bold for a bright colour such as
  // 15, and reverse for a light background such as grey or cyan.
  EXPECT_EQ(Monochrome_Look_Of(7, grey, black), (Monochrome_Look{true, false, false}));
  EXPECT_EQ(Monochrome_Look_Of(15, white, black), (Monochrome_Look{true, true, false}));
  EXPECT_EQ(Monochrome_Look_Of(0, black, grey), (Monochrome_Look{true, false, true}));
  EXPECT_EQ(Monochrome_Look_Of(1, blue, cyan), (Monochrome_Look{true, false, true}));
  EXPECT_EQ(Monochrome_Look_Of(15, white, blue), (Monochrome_Look{true, true, false}));
  // Black on black cannot be seen, so the cell is drawn blank.
  EXPECT_FALSE(Monochrome_Look_Of(7, black, black).visible) << "faded out";
}

// --- A form in every rendering ---------------------------------------------------

// The personal-info form with "abc" in the first field and "def" being typed
// into the second; then the same with the erase-all question asked.
struct Form_Frames {
  Frame editing, question;
};

const Form_Frames& Real_Form_Frames() {
  // The static lambda runs the program only once, however many tests ask for the frames.
  static const Form_Frames frames = [] {
    Form_Frames f;
    std::filesystem::path home = std::filesystem::current_path();
    std::string dir =
        (std::filesystem::temp_directory_path() / ("appgen-kinds-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    // The program runs in a temporary directory so that the files it writes land there. The
    // directory and the working directory are put back afterwards.
    std::filesystem::current_path(dir);
    {
      Headless_Host host;
      // Enter, then "abc", then Tab to the second field, then "def". Each Then captures the screen
      // after the keys queued before it have been handled.
      host.Key(13).Keys("abc").Key(9).Keys("def");
      host.Then([&] { f.editing = test::Live_Screen(); });
      host.Extended(18);  // Alt-E
      host.Then([&] { f.question = test::Live_Screen(); });
      Run_Program(host, {}, Appgen_Main);
    }
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
    return f;
  }();
  return frames;
}

// Where Text stands in the model (column, row), or {0, 0}.
std::pair<int, int> Find(const Vt_Model& vt, const std::u32string& text) {
  for (int row = 1; row <= vt.rows(); ++row)
    for (int column = 1; column + static_cast<int>(text.size()) - 1 <= vt.columns(); ++column) {
      bool match = true;
      for (std::size_t i = 0; match && i < text.size(); ++i)
        match = vt.At(column + static_cast<int>(i), row).ch == text[i];
      if (match) return {column, row};
    }
  return {0, 0};
}

std::string Look(const Vt_Model::Cell& c) {
  // Every attribute is joined into one string, so two cells compare as different if any of colour,
  // bold, reverse or underline differs.
  return c.fg + "/" + c.bg + (c.bold ? " bold" : "") + (c.reverse ? " reverse" : "") +
         (c.underline ? " underline" : "");
}

struct Rendering {
  Colour_Depth depth;
  Charset charset;
  const char* name;
};
// The list covers each colour depth with UTF-8 and each charset with monochrome, so the contrast
// can't come from colour alone or from glyphs alone.
const Rendering Renderings[] = {
    {Colour_Depth::True_Colour, Charset::Utf8, "24-bit, UTF-8"},
    {Colour_Depth::Colours_256, Charset::Utf8, "256, UTF-8"},
    {Colour_Depth::Colours_16, Charset::Cp437, "16, CP437"},
    {Colour_Depth::Monochrome, Charset::Utf8, "monochrome, UTF-8"},
    {Colour_Depth::Monochrome, Charset::Cp437, "monochrome, CP437"},
    {Colour_Depth::Monochrome, Charset::Ascii, "monochrome, ASCII"},
    {Colour_Depth::Colours_16, Charset::Ascii, "16, ASCII"},
};

Vt_Model Rendered(const Frame& frame, const Rendering& r, int rows = 25) {
  Screen_Renderer renderer({r.depth, false, r.charset});
  renderer.Set_Terminal_Size(80, rows);
  Vt_Model vt(80, rows);
  vt.cp437 = r.charset == Charset::Cp437;
  std::string out;
  renderer.Render(frame, out);
  vt.Apply(out);
  // Monochrome must never set a colour; any distinction it makes has to come from bold, reverse or
  // underline.
  if (r.depth == Colour_Depth::Monochrome) {
    for (int row = 1; row <= rows; ++row)
      for (int column = 1; column <= 80; ++column)
        EXPECT_EQ(vt.At(column, row).fg + vt.At(column, row).bg, "defaultdefault");
  }
  if (r.charset == Charset::Ascii) {
    for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  }
  return vt;
}

TEST(Renderings, TheFieldBeingEditedAndTheQuestionStandOutInEach) {
  const Form_Frames& frames = Real_Form_Frames();
  ASSERT_NE(test::Row_Text(frames.editing, 17).find("abc"), std::string::npos)
      << test::Row_Text(frames.editing, 17);
  for (const Rendering& r : Renderings) {
    SCOPED_TRACE(r.name);
    Vt_Model vt = Rendered(frames.editing, r);
    ASSERT_TRUE(vt.errors.empty()) << vt.errors.front();
    auto [c1, r1] = Find(vt, U"abc");
    auto [c2, r2] = Find(vt, U"def");
    ASSERT_NE(c1, 0);
    ASSERT_NE(c2, 0);
    EXPECT_NE(Look(vt.At(c1, r1)), Look(vt.At(c2, r2))) << "the field being edited";
    // Also the fill dots of the two fields: the rest of the field shows it.
    EXPECT_NE(Look(vt.At(c1 + 3, r1)), Look(vt.At(c2 + 3, r2)));

    Vt_Model asked = Rendered(frames.question, r);
    auto [cq, rq] = Find(asked, U"Erase all entries!");
    ASSERT_NE(cq, 0);
    auto [ca, ra] = Find(asked, U"abc");
    EXPECT_NE(Look(asked.At(cq, rq)), Look(asked.At(ca, ra))) << "the question";
  }
}

// --- 24 rows ---------------------------------------------------------------------

TEST(Renderings, TwentyFourRowsShowRowsTwoToTwentyFiveWhileRowOneIsBlank) {
  const Frame& frame = Real_Form_Frames().editing;
  Vt_Model full = Rendered(frame, Renderings[0], 25);
  Vt_Model short_one = Rendered(frame, Renderings[0], 24);
  ASSERT_TRUE(short_one.errors.empty());
  // A 24-row terminal shows frame rows 2 to 25 on its rows 1 to 24; for example, terminal row 16
  // holds frame row 17, where "abc" stands.
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(short_one.Row_Text(row - 1), full.Row_Text(row));
  EXPECT_EQ(short_one.cursor_row, full.cursor_row - 1);
  EXPECT_EQ(short_one.cursor_column, full.cursor_column);

  // Something on row 1: the notice, until row 1 is blank again.
  Screen_Renderer renderer({});
  renderer.Set_Terminal_Size(80, 24);
  Vt_Model vt(80, 24);
  Frame marked = frame;
  // A mark at column 40 of row 1 means the frame no longer fits 24 rows, so the renderer shows the
  // notice naming the 80×25 it needs.
  marked.cells[Frame::Offset(40, 1)] = 'x';
  std::string out;
  renderer.Render(marked, out);
  vt.Apply(out);
  EXPECT_TRUE(renderer.Notice_Shown());
  EXPECT_NE(vt.Row_Text(12).find("80\u00D725"), std::string::npos) << vt.Row_Text(12);
  out.clear();
  // Once row 1 is blank again the notice goes away, and the same renderer draws the shifted rows
  // over it.
  renderer.Render(frame, out);
  vt.Apply(out);
  EXPECT_FALSE(renderer.Notice_Shown());
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(vt.Row_Text(row - 1), full.Row_Text(row));

  // A resize to 25 rows and back redraws in place.
  for (int rows : {25, 24, 25}) {
    SCOPED_TRACE(rows);
    Vt_Model resized(80, rows);
    renderer.Set_Terminal_Size(80, rows);
    out.clear();
    renderer.Render(frame, out);
    resized.Apply(out);
    // The offset is 25 - rows: 0 for 25 rows, where all rows compare, and 1 for 24, where frame
    // row r lands on terminal row r - 1.
    for (int row = 26 - rows; row <= 25; ++row)
      EXPECT_EQ(resized.Row_Text(row - (25 - rows)), full.Row_Text(row));
  }
}

TEST(Renderings, EveryPictureOfAWholeApplicationHasABlankRowOne) {
  std::filesystem::path home = std::filesystem::current_path();
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-rows-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  Headless_Host host;
  // F10 (extended 68) leaves each form, so the run goes through the personal form, the musician's
  // form and the essay before it ends.
  host.Key(13).Keys("Kestrel").Extended(68);  // the personal form, F10
  host.Keys("Impulse").Extended(68);          // the musician's form
  host.Key(13).Keys("an essay").Extended(68).Key(13);
  Program_Result result = Run_Program(host, {}, Appgen_Main);
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(result.exit_code, 0) << result.error_line;
  Screen_Renderer renderer({});
  renderer.Set_Terminal_Size(80, 24);
  for (const Frame& frame : host.Frames())
    ASSERT_TRUE(renderer.Fits(frame))
        << test::Row_Text(frame, 1) << "|" << int(frame.Attr_At(1, 1)) << " cursor "
        << frame.cursor_column << "," << frame.cursor_row << " hidden " << frame.Cursor_Hidden();
  // More than 100 frames shows that the whole run was checked, not just its first screens.
  EXPECT_GT(host.Frames().size(), 100u);
}

// --- The notice --------------------------------------------------------------------

TEST(SizeNotice, WrapsToFitEveryTerminalDownToTwentyByThree) {
  for (int columns = 20; columns <= 120; ++columns) {
    for (int rows = 3; rows <= 30; ++rows) {
      // Sizes of at least 80×24 need no notice and are skipped, so every smaller size from 20×3 up
      // to 120×30 is tried.
      if (columns >= 80 && rows >= 24) continue;
      SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
      auto lines = Size_Notice_Lines(columns, rows, 24, true);
      ASSERT_LE(static_cast<int>(lines.size()), rows);
      std::string all;
      for (const std::string& line : lines) {
        ASSERT_LE(Text_Width(line), columns);
        all += line + " ";
      }
      // Each notice must name both the size needed, 80×24, and the terminal's own size. A line may
      // be wrapped, and the space added between lines still leaves both intact.
      ASSERT_NE(all.find("80\u00D724"), std::string::npos) << all;
      ASSERT_NE(all.find(std::to_string(columns) + "\u00D7" + std::to_string(rows)),
                std::string::npos)
          << all;
    }
  }
  // With false as the last argument the notice keeps to ASCII bytes, so no × sign goes out.
  auto ascii = Size_Notice_Lines(30, 10, 24, false);
  for (const std::string& line : ascii)
    for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

}  // namespace
}  // namespace appgen
