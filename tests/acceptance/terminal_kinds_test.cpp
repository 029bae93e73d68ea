// The real program on a terminal without colour and without UTF-8: a VT220
// under LANG=C gets an ASCII picture in the same layout with no colour, the
// field being edited in bold; TERM=dumb is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acceptance/acceptance.h"

namespace appgen::test {
namespace {

// Which cells of the terminal's Row are bold, from capture-pane's SGR.
std::vector<bool> Bold_Cells(const Appgen_Terminal& t, int row) {
  std::string line = t.Tmux({"capture-pane", "-p", "-e", "-t", "0", "-S", std::to_string(row - 1),
                             "-E", std::to_string(row - 1)});
  std::vector<bool> bold;
  bool on = false;
  // Walks the captured line up to its newline: each CSI sequence ending in 'm' changes the bold
  // state and adds no cell, and every other character adds one cell carrying the current state.
  for (std::size_t i = 0; i < line.size() && line[i] != '\n';) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = line.find('m', i);
      // Wrapping the parameters in semicolons lets ";1;" match a 1 in any position. For example,
      // "\x1b[0;1m" becomes ";0;1;", and a bare "\x1b[m" becomes ";;", which is a reset.
      std::string params = ";" + line.substr(i + 2, end - i - 2) + ";";
      // A reset is tested before bold, so "0;1" first clears and then sets bold, and the cell ends
      // up bold.
      if (params == ";;" || params.find(";0;") != std::string::npos ||
          params.find(";22;") != std::string::npos)
        on = false;
      if (params.find(";1;") != std::string::npos) on = true;
      i = end + 1;
      continue;
    }
    auto c = static_cast<unsigned char>(line[i]);
    // The UTF-8 lead byte gives the length of one cell's character: for example, 0xE2 takes 3
    // bytes, and an ASCII byte takes 1.
    i += c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    bold.push_back(on);
  }
  // A captured line can be shorter than the 80-column screen, so the vector is padded. Indexing
  // any column then reads false instead of going out of range.
  bold.resize(80, false);
  return bold;
}

TEST(TerminalKinds, AsciiAndMonochromeOnAVt220UnderLangC) {
  REQUIRE_APPGEN_TERMINAL();
  Run_Options o;
  // The -u entries unset the outer colour and charset settings so they cannot reach the program.
  // LC_ALL=C and LANG=C leave it without UTF-8.
  o.env = "-u COLORTERM -u APPGEN_CHARSET -u NO_COLOR TERM=vt220 LC_ALL=C LANG=C";
  Appgen_Terminal t(o);
  ASSERT_TRUE(t.Wait_Screen(
      [](const Screen& s) {
        return s.Text(45, 15, 15) == "halvoren appgen" &&
               s.Text(31, 19, 19) == "* apply as musician";
      },
      Menu_Timeout))
      << t.Capture().Dump();
  t.Key("Enter");
  Screen s;
  ASSERT_TRUE(t.Wait_Screen(
      [](const Screen& sc) {
        // The handle's input starts at column 12 of row 17, with '.' as the fill character of an
        // empty position.
        return sc.Text(3, 17, 9) == "Handle: [" && sc.At(12, 17).glyph == ".";
      },
      Step_Timeout, &s))
      << s.Dump();
  t.Type("ab");
  t.Key("Tab");
  t.Type("cd");
  ASSERT_TRUE(
      t.Wait_Screen([](const Screen& sc) { return sc.Text(15, 18, 2) == "cd"; }, Step_Timeout, &s))
      << s.Dump();
  // The first field keeps "ab" after Tab moves on.
  EXPECT_EQ(s.Text(12, 17, 2), "ab");
  // Every cell of the 80x25 screen must hold a single ASCII byte in the terminal's default
  // colours.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& c = s.At(column, row);
      ASSERT_EQ(c.glyph.size(), 1u) << column << "," << row << ": one ASCII byte a cell";
      ASSERT_EQ(c.fg, Default_Colour) << column << "," << row;
      ASSERT_EQ(c.bg, Default_Colour) << column << "," << row;
    }
  }
  // The vector is 0-based: index 14 is column 15, where "cd" is being typed, and index 11 is
  // column 12 of the handle.
  EXPECT_TRUE(Bold_Cells(t, 18)[14]) << "the field being edited";
  EXPECT_FALSE(Bold_Cells(t, 17)[11]) << "another field";
  t.Key("C-c");
  ASSERT_TRUE(t.Wait_End(Step_Timeout));
  // 130 is 128 plus SIGINT's number, 2, the shell's status for a run ended by Ctrl-C.
  EXPECT_EQ(t.Status(), "130");
}

TEST(TerminalKinds, ADumbTerminalIsRefusedInOneLine) {
  REQUIRE_APPGEN_TERMINAL();
  Run_Options o;
  o.env = "TERM=dumb";
  Appgen_Terminal t(o);
  ASSERT_TRUE(t.Wait_End(Step_Timeout));
  EXPECT_EQ(t.Status(), "1");
  EXPECT_EQ(t.Error_Output(), "appgen: needs a terminal that can move its cursor (TERM is dumb)\n");
  // Refusing the terminal leaves its modes exactly as they were before the program started.
  EXPECT_EQ(t.Modes_After(), t.Modes_Before());
}

}  // namespace
}  // namespace appgen::test
