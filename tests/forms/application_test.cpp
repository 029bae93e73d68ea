// Whole-program runs on the headless host: keys in; screen, application file
// and exit status out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "forms/answers.h"
#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "shell/appgen.h"
#include "support/expected_file.h"
#include "support/screen.h"

namespace appgen {
namespace {

constexpr std::uint8_t Scan_F10 = 68;
constexpr std::uint8_t Scan_Down = 80;

using test::Essay_Section;
using test::Expected_File;
using test::Personal_Section;
using test::Role;
using test::Role_Section;

// --- A terminal that shows the file: CR, LF, cursor up/right, erase, SGR ---------

struct Shown {
  // Maps a line number to its characters from column 1; end_line is the line where the cursor
  // finally stops.
  std::map<int, std::string> lines;  // line number from 1 → its characters from column 1
  int end_line = 1;
  // Any cell never written reads as a space, so blank checks also work on untouched lines and past
  // a line's end.
  char At(int line, int column) const {
    auto it = lines.find(line);
    if (it == lines.end() || column > static_cast<int>(it->second.size())) return ' ';
    return it->second[static_cast<std::size_t>(column - 1)];
  }
  std::string Text(int line, int column, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text += At(line, column + i);
    return text;
  }
};

// Replays the file as a terminal would: CR goes to column 1, LF goes down a line in the same
// column, ESC [ n A goes up n lines and ESC [ n C right n columns. J and m sequences are read and
// skipped, and missing digits count as 0.
Shown Show(const std::string& file) {
  Shown shown;
  int line = 1, column = 1;
  for (std::size_t i = 0; i < file.size(); ++i) {
    char c = file[i];
    if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
      ++line;
    } else if (c == '\x1B') {
      EXPECT_EQ(file[i + 1], '[');
      // The sequence ends at its first final letter; the bytes between it and the "[" are its
      // count.
      std::size_t end = file.find_first_of("AJCm", i + 2);
      std::string digits = file.substr(i + 2, end - i - 2);
      int n = digits.empty() ? 0 : std::stoi(digits);
      if (file[end] == 'A') line -= n;
      if (file[end] == 'C') column += n;
      EXPECT_GE(line, 1);
      i = end;
    } else {
      std::string& text = shown.lines[line];
      // Pads a short line with spaces, so a character written past its end lands in its own
      // column.
      if (static_cast<int>(text.size()) < column)
        text.resize(static_cast<std::size_t>(column), ' ');
      text[static_cast<std::size_t>(column - 1)] = c;
      ++column;
      EXPECT_LE(column, 81) << "nothing runs past column 80";
    }
  }
  shown.end_line = line;
  return shown;
}

// --- Running the program -------------------------------------------------------------

class Application : public ::testing::Test {
 protected:
  // Each test runs in its own temporary directory, named by process id and test name, so its
  // xx-halv.app never meets another test's. TearDown goes back and removes the directory.
  void SetUp() override {
    home_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("appgen-forms-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

  static std::string File() {
    // Reads the whole file as bytes from the current directory; if the file is missing, the stream
    // fails and the result is empty.
    std::ifstream in("xx-halv.app", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  Program_Result Run(Headless_Host& host) {
    host.Set_Recording(false);
    return Run_Program(host, {}, Appgen_Main);
  }

  static void Choose(Headless_Host& host, Role role) {
    // The menu entry is chosen by pressing Down as many times as the role's enum value, then
    // Enter, so the enum order must follow the menu.
    for (int i = 0; i < static_cast<int>(role); ++i) host.Extended(Scan_Down);
    host.Key('\r');
  }

  // Types each answer into its field in order (Tab between fields), then F10.
  static void Fill(Headless_Host& host, const std::vector<std::string>& answers) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
      host.Keys(answers[i]);
      // No Tab follows the last answer; F10 stores the form instead.
      if (i + 1 < answers.size()) host.Key('\t');
    }
    host.Extended(Scan_F10);
  }

  std::filesystem::path home_, dir_;
};

TEST_F(Application, F10AtOnceInEveryFormGivesTheEmptyFile) {
  struct Case {
    Role role;
    std::size_t size;
  };
  for (Case c : {Case{Role::Musician, 2577}, Case{Role::Artist, 2549}, Case{Role::Coder, 2572},
                 Case{Role::Other, 2599}}) {
    Headless_Host host;
    Choose(host, c.role);
    // After choosing: F10 leaves the personal form, F10 the role form, Enter passes the essay
    // instructions, F10 leaves the essay, and a last Enter ends the run.
    host.Extended(Scan_F10).Extended(Scan_F10).Key('\r').Extended(Scan_F10).Key('\r');
    Program_Result result = Run(host);
    EXPECT_EQ(result.exit_code, 0) << result.error_line;
    std::string file = File();
    EXPECT_EQ(file.size(), c.size);
    EXPECT_EQ(file, Expected_File(c.role, Answers{}));
    EXPECT_EQ(file.substr(0, 10), "\x1B[2J\x1B[0m\r\n");
    EXPECT_EQ(file.substr(10, 16), "\xB0 personal info ");
  }
}

struct Filled {
  Role role;
  std::vector<std::string> role_keys;
  Answers expected;
};

std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

TEST_F(Application, FullApplicationForEveryRoleIsWrittenByteForByte) {
  // The keys use each field's full width where it is longest (26 for Handle, 37 for how often),
  // and brackets inside answers.
  std::vector<std::string> personal_keys = {
      Repeat('H', 26), "Jo [Smith]", "120396",    "1 Example Road", "Flat ]2[",      "Norway",
      "CET",           "5551234567", "555987654", "jo@example.org", Repeat('o', 37), "evenings"};
  Answers personal;
  personal.Handle = Repeat('H', 26);
  personal.Full_Name = "Jo [Smith]";
  personal.Birth_Date = "120396";
  personal.Address_1 = "1 Example Road";
  personal.Address_2 = "Flat ]2[";
  personal.Country = "Norway";
  personal.Time_Zone = "CET";
  personal.Voice_Phone = "5551234567";
  personal.Data_Phone = "555987654";
  personal.Email_Address = "jo@example.org";
  personal.Voice_Hours = "evenings";
  // How_Often is written with the personal section, then emptied for the role form.

  std::vector<Filled> cases;
  {
    Filled f{Role::Musician,
             {"ST3", "S3M, XM", Repeat('n', 34), "weekly", "4 minutes", "[music]", "fun"},
             personal};
    f.expected.Tracker = "ST3";
    f.expected.Formats = "S3M, XM";
    f.expected.Net_Trouble = Repeat('n', 34);
    f.expected.How_Often = "weekly";
    f.expected.Song_Size = "4 minutes";
    f.expected.Why_Join_1 = "[music]";
    f.expected.Why_Join_2 = "fun";
    cases.push_back(f);
  }
  {
    Filled f{Role::Artist, {"ink", Repeat('d', 37), "art]", "x"}, personal};
    f.expected.Mediums = "ink";
    f.expected.How_Often = Repeat('d', 37);
    f.expected.Why_Join_1 = "art]";
    f.expected.Why_Join_2 = "x";
    cases.push_back(f);
  }
  {
    Filled f{Role::Coder,
             {"C", "demos", Repeat('g', 34), "tools", Repeat('y', 21), "code", ""},
             personal};
    f.expected.Language = "C";
    f.expected.Coded_Before = "demos";
    f.expected.For_Group_1 = Repeat('g', 34);
    f.expected.For_Group_2 = "tools";
    f.expected.Source_Consent = Repeat('y', 21);
    f.expected.Why_Join_1 = "code";
    cases.push_back(f);
  }
  {
    Filled f{Role::Other,
             {"a", "b", "c", "d", "e", Repeat('f', 34), "1", "2", "3", "4", "5", Repeat('6', 37)},
             personal};
    f.expected.For_Group_1 = "a";
    f.expected.For_Group_2 = "b";
    f.expected.For_Group_3 = "c";
    f.expected.For_Group_4 = "d";
    f.expected.For_Group_5 = "e";
    f.expected.For_Group_6 = Repeat('f', 34);
    f.expected.Why_Join_1 = "1";
    f.expected.Why_Join_2 = "2";
    f.expected.Why_Join_3 = "3";
    f.expected.Why_Join_4 = "4";
    f.expected.Why_Join_5 = "5";
    f.expected.Why_Join_6 = Repeat('6', 37);
    cases.push_back(f);
  }
  // The empty third and fifth lines type nothing, but Fill still sends a Tab past them.
  std::vector<std::string> essay = {Repeat('e', 76), "second line", "", "[4]", "", "last"};
  for (Filled& f : cases) {
    f.expected.Essay_1 = Repeat('e', 76);
    f.expected.Essay_2 = "second line";
    f.expected.Essay_4 = "[4]";
    f.expected.Essay_6 = "last";

    Headless_Host host;
    Choose(host, f.role);
    Fill(host, personal_keys);
    Fill(host, f.role_keys);
    // This Enter passes the essay instruction screen before the essay fields are filled.
    host.Key('\r');
    Fill(host, essay);
    host.Key('\r');
    Program_Result result = Run(host);
    ASSERT_EQ(result.exit_code, 0) << result.error_line;

    std::string file = File();
    // The personal section shows the email how-often answer, the role section its own.
    Answers expected_personal = f.expected;
    expected_personal.How_Often = Repeat('o', 37);
    EXPECT_EQ(file, Personal_Section(expected_personal) + Role_Section(f.role, f.expected) +
                        Essay_Section(f.expected))
        << "role " << static_cast<int>(f.role);

    // Shown on a terminal: three frames, every answer on its bracket's first dot.
    Shown shown = Show(file);
    for (int line : {2, 13, 24}) EXPECT_EQ(shown.At(line, 1), '\xB0') << line;
    EXPECT_EQ(shown.At(11, 1), '\xDB');
    EXPECT_EQ(shown.At(22, 1), '\xDB');
    EXPECT_EQ(shown.At(32, 1), '\xDB');
    EXPECT_EQ(shown.At(12, 1), ' ');
    EXPECT_EQ(shown.At(23, 1), ' ');
    EXPECT_EQ(shown.end_line, 35);
    EXPECT_EQ(shown.Text(4, 12, 26), Repeat('H', 26)) << "over the closing bracket too";
    EXPECT_EQ(shown.At(4, 11), '[');
    // Answers are written from the bracket's first dot as typed, so the six date digits cover the
    // mask's slashes, leaving two fill dots.
    EXPECT_EQ(shown.Text(6, 18, 9), "[120396..") << "the date covers the slashes";
    EXPECT_EQ(shown.Text(4, 52, 14), "[5551234567..]");
    EXPECT_EQ(shown.Text(6, 54, 16), "[jo@example.org.");
    const std::string how_often = Repeat('o', 37);
    EXPECT_EQ(shown.Text(8, 39, 39), "[" + how_often + "]");
    EXPECT_EQ(shown.Text(26, 3, 76), Repeat('e', 76));
    EXPECT_EQ(shown.At(26, 79), '\xB2') << "the essay line leaves the border";
    EXPECT_EQ(shown.Text(31, 3, 4), "last");
  }
}

TEST_F(Application, EscKeepsWhatWasStoredAndLosesOnlyTheCurrentEdit) {
  Headless_Host host;
  Choose(host, Role::Musician);
  host.Keys("abc").Key('\t').Keys("xyz").Key(27);  // Esc in Full_Name
  host.Keys("track").Extended(Scan_F10);           // musician: Tracker stored by F10
  host.Key('\r').Extended(Scan_F10).Key('\r');
  Program_Result result = Run(host);
  ASSERT_EQ(result.exit_code, 0) << result.error_line;
  // Only Handle, stored when Tab left it, and Tracker, stored by F10, reach the file; Full_Name's
  // "xyz" was never stored.
  Answers expected;
  expected.Handle = "abc";
  expected.Tracker = "track";
  EXPECT_EQ(File(), Expected_File(Role::Musician, expected));
}

TEST_F(Application, HowOftenStartsEmptyInTheRoleForm) {
  for (Role role : {Role::Musician, Role::Artist}) {
    Headless_Host host;
    Choose(host, role);
    // Ten Tabs move from field 1 to field 11.
    for (int i = 0; i < 10; ++i) host.Key('\t');
    host.Keys("daily").Extended(Scan_F10);  // field 11: how often do you check your email
    Frame role_screen;
    // Then runs at this point in the key sequence, after F10 has left the personal form, so the
    // screen captured is the role form.
    host.Then([&] { role_screen = test::Live_Screen(); });
    host.Extended(Scan_F10).Key('\r').Extended(Scan_F10).Key('\r');
    ASSERT_EQ(Run(host).exit_code, 0);
    // The how-often field sits at column 41, on row 18 in the musician form and row 20 in the
    // artist form.
    int row = role == Role::Musician ? 18 : 20;
    EXPECT_EQ(test::Text_At(role_screen, 41, row, 5), std::string(5, '\xFA'))
        << "fill characters only";
    Answers personal;
    personal.How_Often = "daily";
    EXPECT_EQ(File(), Personal_Section(personal) + Role_Section(role, {}) + Essay_Section({}));
  }
}

TEST_F(Application, EssayInstructionsEchoKeysAndDiscardThem) {
  Headless_Host host;
  Choose(host, Role::Artist);
  host.Extended(Scan_F10).Extended(Scan_F10);
  Frame before_enter, fields_shown, full_line;
  // Three snapshots: with "hi" typed on the instruction screen, just after Enter shows the essay
  // fields, and after a full 76-character line.
  host.Keys("hi").Then([&] { before_enter = test::Live_Screen(); });
  host.Key('\r').Then([&] { fields_shown = test::Live_Screen(); });
  host.Keys(Repeat('w', 76)).Then([&] { full_line = test::Live_Screen(); });
  host.Extended(Scan_F10).Key('\r');
  ASSERT_EQ(Run(host).exit_code, 0);

  // The echo lands at the console cursor, which the artist form left on its
  // last field; the instructions still stand.
  EXPECT_EQ(test::Text_At(before_enter, 4, 18, 20), "Now, write something");
  bool echoed = false;
  for (int row = 1; row <= 25; ++row)
    if (test::Row_Text(before_enter, row).find("hi") != std::string::npos) echoed = true;
  EXPECT_TRUE(echoed);

  for (int row = 18; row <= 23; ++row) {
    EXPECT_EQ(test::Text_At(fields_shown, 3, row, 76), std::string(76, '\xFA')) << row;
    // Column 80 must look the same before and after the full line is typed.
    EXPECT_EQ(fields_shown.Char_At(80, row), full_line.Char_At(80, row));
  }
  EXPECT_EQ(test::Text_At(fields_shown, 32, 25, 17), "Press F10 to save");
  EXPECT_EQ(fields_shown.Attr_At(32, 25), 0x0D) << "the menu's colours";
  EXPECT_EQ(test::Text_At(full_line, 3, 18, 76), Repeat('w', 76));
  EXPECT_NE(full_line.Char_At(80, 18), 'w');
  EXPECT_EQ(full_line.Char_At(80, 18), fields_shown.Char_At(80, 18))
      << "the frame in column 80 stays";
  // The essay's first line starts with the typed w's, with no "hi" in front of it.
  EXPECT_EQ(Show(File()).Text(26, 3, 2), "ww") << "nothing of the instruction screen's keys";
}

// The file may grow to 1000 bytes: the personal section (922) fits, the
// role section does not, and the run asks for room. Made (the limit lifted
// while it asks), Enter writes the rest and the run ends with the whole
// application; given up, the file holds the personal section alone.
TEST_F(Application, NoRoomForASectionWaitsForRoomOrKeepsTheSectionsBefore) {
  Answers expected;
  expected.Handle = "me";
  const std::string personal = Personal_Section(expected);
  ASSERT_EQ(personal.size(), 922u);
  for (bool room_made : {true, false}) {
    SCOPED_TRACE(room_made ? "room made" : "given up");
    // Forking keeps the file-size limit and the ignored signal inside the child; the parent checks
    // its exit status and reads the file it left in the same directory.
    pid_t child = ::fork();
    if (child == 0) {
      // With SIGXFSZ ignored, a write past the limit fails with an error that the program can
      // report, instead of killing the process.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit saved{};
      ::getrlimit(RLIMIT_FSIZE, &saved);
      rlimit limit = saved;
      // 1000 bytes let the 922-byte personal section fit but stop the role section.
      limit.rlim_cur = 1000;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      Headless_Host host;
      Choose(host, Role::Coder);
      host.Keys("me").Extended(Scan_F10).Extended(Scan_F10);
      if (room_made) {
        // The saved limit is restored at the point where the run waits for room, so the Enter that
        // follows can write the rest.
        host.Then([&] { ::setrlimit(RLIMIT_FSIZE, &saved); }).Key('\r');
        host.Key('\r').Extended(Scan_F10).Key('\r');
      } else {
        // Any other key, then Esc, gives up waiting.
        host.Key('x').Key(27);
      }
      Program_Result result = Run(host);
      // The child exits with its own code on success or on the expected report, and with 1 on
      // anything else, so one status check covers both.
      bool reported = result.error_line.starts_with("Runtime error 101 at ") &&
                      result.error_reason ==
                          "cannot write xx-halv.app: File too large; given up waiting for room, it "
                          "holds what was saved before";
      ::_exit(result.exit_code == 0 || reported ? result.exit_code : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // A given-up run ends with runtime error 101 and keeps the personal section alone.
    EXPECT_EQ(WEXITSTATUS(status), room_made ? 0 : 101);
    EXPECT_EQ(File(), room_made ? Expected_File(Role::Coder, expected) : personal);
  }
}

}  // namespace
}  // namespace appgen
