// appgen --door as a board starts a standard door: on a pty sized to the
// caller, TERM set and the board's own (UTF-8) locale, its drop file naming
// the caller. The caller's CP437 terminal gets CP437 bytes, the alias is in
// the Handle field, and the caller's time ends the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "terminal/vt_model.h"
#include "terminal_e2e/tmux_session.h"

namespace appgen::test {
namespace {

std::string Binary() {
  const char* path = std::getenv("APPGEN_BINARY");
  return path ? path : "";
}

// The door on a new pty of Columns x Rows (80x24 by default), in Dir, its
// standard error to Dir/err.
class Door_On_Pty {
 public:
  Door_On_Pty(const std::string& dir, const std::string& drop_file, int columns = 80, int rows = 24,
              const char* term = "ansi")
      : screen_(std::max(columns, 80), std::max(rows, 24)) {
    screen_.cp437 = true;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(err, 2);
      if (term != nullptr)
        setenv("TERM", term, 1);
      else
        unsetenv("TERM");
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("APPGEN_CHARSET");
      unsetenv("COLORTERM");
      execl(Binary().c_str(), Binary().c_str(), "--door", drop_file.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Door_On_Pty() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return pid_ > 0 && master_ >= 0; }

  // Reads the door's output for up to Seconds, answering the status
  // requests a terminal answers, until Done says so.
  template <typename Condition>
  bool Read_Until(Condition done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;  // the door has ended and the pty closed
      bytes_.append(buffer, static_cast<std::size_t>(n));
      int statuses = screen_.status_requests;
      screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      for (int i = statuses; i < screen_.status_requests; ++i)
        if (write(master_, "\x1b[0n", 4) != 4) break;
    }
    return done();
  }
  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return;
  }
  // The exit status, once it has ended within Seconds; -1 otherwise.
  int Status(double seconds) {
    int status = 0;
    bool ended = Wait_For([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= screen_.rows(); ++row)
      if (screen_.Row_Text(row).find(text) != std::string::npos) return true;
    return false;
  }
  const std::string& Bytes() const { return bytes_; }
  const Vt_Model& Screen() const { return screen_; }
  std::string Screen_Text() const {
    std::string text;
    for (int row = 1; row <= screen_.rows(); ++row) text += screen_.Row_Text(row) + "\n";
    return text;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  Vt_Model screen_;
  std::string bytes_;
};

TEST(Door, ACp437CallerGetsCp437BytesAndTheAliasInHandle) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  Scratch_Dir dir;
  // Mystic's DOOR32.SYS: comm type 2 with handle -1, a CP437 alias.
  std::ofstream(dir.File("door32.sys"), std::ios::binary)
      << "2\r\n-1\r\n38400\r\nMystic BBS 1.12\r\n17\r\nKestrel Vale\r\nK\x89s\r\n20\r\n60\r\n"
         "1\r\n3\r\n";
  Door_On_Pty door(dir.path, dir.File("door32.sys"));
  ASSERT_TRUE(door.Started());
  // Through the intro to the menu, then Enter: the musician's forms.
  ASSERT_TRUE(door.Read_Until([&] { return door.Shows("apply as musician"); }, 60))
      << door.Screen_Text();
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
    Door_On_Pty door(dir.path, dir.File(c.file), c.columns, c.rows, c.term);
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
  Door_On_Pty door(dir.path, dir.File("DOOR.SYS"));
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
