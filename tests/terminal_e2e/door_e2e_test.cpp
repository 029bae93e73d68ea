// appgen --door as a board starts a standard door: on a pty sized to the
// caller, TERM set and the board's own (UTF-8) locale, its drop file naming
// the caller. The caller's CP437 terminal gets CP437 bytes, the alias is in
// the Handle field, and the caller's time ends the run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "terminal_e2e/door_pty.h"

namespace appgen::test {
namespace {

std::string Binary() {
  return Appgen_Binary();
}

TEST(Door, ACp437CallerGetsCp437BytesAndTheAliasInHandle) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  Scratch_Dir dir;
  // Mystic's DOOR32.SYS: comm type 2 with handle -1, a CP437 alias.
  std::ofstream(dir.File("door32.sys"), std::ios::binary)
      << "2\r\n-1\r\n38400\r\nMystic BBS 1.12\r\n17\r\nKestrel Vale\r\nK\x89s\r\n20\r\n60\r\n"
         "1\r\n3\r\n";
  Door_On_Pty door(dir.path,
                   {"--door", dir.File("door32.sys"), "--skip-intro", "--reduced-motion"});
  ASSERT_TRUE(door.Started());
  // At the menu, then Enter: the musician's forms.
  ASSERT_TRUE(door.Wait_To_See("apply as musician"));
  door.Type("\r");
  ASSERT_TRUE(door.Read_Until([&] { return door.Shows("Handle: [Kes\u00b7"); }, 15))
      << door.Screen_Text();
  // The art as CP437 bytes (full and shaded blocks), none of it as UTF-8.
  const std::string& bytes = door.Bytes();
  EXPECT_NE(bytes.find('\xDB'), std::string::npos);
  EXPECT_NE(bytes.find('\xB1'), std::string::npos);
  EXPECT_EQ(bytes.find("\xE2\x96"), std::string::npos) << "a block element in UTF-8";
  EXPECT_EQ(bytes.find("\xC2\xB7"), std::string::npos) << "the fill dot in UTF-8";
  // 80x24: the picture without its blank first row, the form's last row at the bottom.
  EXPECT_NE(door.Screen().Row_Text(16).find("Handle:"), std::string::npos);
}

// The screen: the drop file's size where it has one, else the pty's, else
// 80x24. The door makes room for the picture at its first write: as many
// line feeds as the screen it takes has rows.
TEST(Door, TheScreenIsTheDropFilesElseThePtysElse80x24) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  Scratch_Dir dir;
  std::ofstream(dir.File("door32.sys"), std::ios::binary)
      << "0\r\n0\r\n0\r\nMystic\r\n1\r\nKes\r\nKes\r\n20\r\n60\r\n1\r\n1\r\n";
  // WWIV's CHAIN.TXT with the caller's 100 columns and 30 rows.
  std::string chain;
  for (const char* line : {"1", "Kes", "Kestrel Vale", "", "30", "M", "0", "12/13/26", "100", "30",
                           "20", "0", "0", "1", "1", "3600.000"})
    chain += std::string(line) + "\r\n";
  std::ofstream(dir.File("chain.txt"), std::ios::binary) << chain;
  struct Case {
    const char* file;
    int columns, rows;
    int room;
    const char* term;
  };
  // The first without TERM, as some boards start their doors: an ANSI terminal.
  for (const Case& c :
       {Case{"door32.sys", 0, 0, 24, nullptr}, Case{"door32.sys", 90, 26, 26, "ansi"},
        Case{"chain.txt", 80, 24, 30, "ansi"}}) {
    SCOPED_TRACE(std::string(c.file) + " on " + std::to_string(c.columns) + "x" +
                 std::to_string(c.rows));
    Door_Start start;
    start.args = {"--door", dir.File(c.file), "--skip-intro"};
    start.columns = c.columns;
    start.rows = c.rows;
    start.term = c.term;
    Door_On_Pty door(dir.path, start);
    ASSERT_TRUE(door.Started());
    std::string room = "\x1b[" + std::to_string(c.room) + ";1H" + std::string(c.room, '\n');
    EXPECT_TRUE(door.Read_Until([&] { return door.Bytes().find(room) != std::string::npos; }, 10));
  }
}

TEST(Door, TheCallersTimeIsSaidAndEndsTheRun) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  Scratch_Dir dir;
  // DOOR.SYS with 3 seconds left (line 18), in the 31 lines some boards write.
  std::vector<std::string> lines(31, "0");
  lines[0] = "COM1:";
  lines[3] = "1";
  lines[9] = "Kestrel Vale";
  lines[17] = "3";
  lines[18] = "1";
  lines[19] = "GR";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  std::ofstream(dir.File("DOOR.SYS"), std::ios::binary) << text;
  auto start = std::chrono::steady_clock::now();
  Door_On_Pty door(dir.path, {"--door", dir.File("DOOR.SYS"), "--skip-intro"});
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(
      door.Read_Until([&] { return door.Shows("Your time on the board ends in 3 seconds."); }, 10));
  door.Read_Until([] { return false; }, 5);  // to the end, the pty closing
  int status = door.Status(5);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 124);
  EXPECT_GE(took, 3.0);
  EXPECT_EQ(Read_File(dir.File("err")),
            "appgen: your time on the board is up: the form was left unfinished\n");
  EXPECT_FALSE(std::ifstream(dir.File("xx-halv.app")).good());
}

}  // namespace
}  // namespace appgen::test
