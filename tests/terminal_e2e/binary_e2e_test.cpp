// The real program at its start: it takes the terminal over and hands it back
// whatever ends it, and refuses to run without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "terminal_e2e/tmux_session.h"

namespace appgen::test {
namespace {

std::string Binary() {
  const char* path = std::getenv("APPGEN_BINARY");
  return path ? path : "";
}

TEST(AppgenBinary, RefusesToRunWithoutATerminal) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  Scratch_Dir dir;
  const std::string b = Quote(Binary()), out = Quote(dir.File("out")), err = Quote(dir.File("err"));
  int status = std::system((b + " < /dev/null > " + out + " 2> " + err).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Read_File(dir.File("out")), "");
  std::string message = Read_File(dir.File("err"));
  EXPECT_NE(message.find("interactive terminal"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line";
}

// --idle-limit: a key puts the end off; with none for the limit the program
// hands the terminal back, says why in one line and ends with its own status.
TEST(AppgenBinary, EndsAfterTheIdleLimit) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  if (!Tmux_Session::Available()) GTEST_SKIP() << "tmux is not installed";
  Scratch_Dir dir;
  const std::string d = Quote(dir.path);
  Tmux_Session tmux(100, 30,
                    "cd " + d + "; stty -g > before; " + Quote(Binary()) +
                        " --idle-limit 2 2> err; echo $? > status; stty -g > after; sleep 600");
  ASSERT_TRUE(Wait_For([&] { return tmux.Display("#{mouse_any_flag}") == "1"; }));
  tmux.Keys("Down");
  ASSERT_TRUE(Wait_For([&] { return !Read_File(dir.File("after")).empty(); }));
  EXPECT_EQ(Read_File(dir.File("status")), "124\n");
  EXPECT_EQ(Read_File(dir.File("err")),
            "appgen: no key for 2 seconds: the form was left unfinished\n");
  EXPECT_EQ(Read_File(dir.File("after")), Read_File(dir.File("before")));
  EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{cursor_flag}"), "01");
  EXPECT_FALSE(std::ifstream(dir.File("xx-halv.app")).good()) << "nothing written";
}

TEST(AppgenBinary, HandsTheTerminalBackAfterSigtermAndCtrlC) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  if (!Tmux_Session::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string ending : {"SIGTERM", "Ctrl-C"}) {
    SCOPED_TRACE(ending);
    Scratch_Dir dir;
    const std::string d = Quote(dir.path);
    Tmux_Session tmux(100, 30,
                      "stty -g > " + d + "/before; " + Quote(Binary()) + "; echo $? > " + d +
                          "/status; stty -g > " + d + "/after; sleep 600");
    // Taken over: mouse reporting is on.
    ASSERT_TRUE(Wait_For([&] { return tmux.Display("#{mouse_any_flag}") == "1"; }));
    if (ending == "SIGTERM") {
      pid_t shell = static_cast<pid_t>(std::stol(tmux.Display("#{pane_pid}")));
      pid_t program = Child_Of(shell);
      ASSERT_GT(program, 0);
      kill(program, SIGTERM);
    } else {
      tmux.Keys("C-c");
    }
    ASSERT_TRUE(Wait_For([&] { return !Read_File(dir.File("after")).empty(); }));
    EXPECT_EQ(Read_File(dir.File("status")), ending == "SIGTERM" ? "143\n" : "130\n");
    EXPECT_EQ(Read_File(dir.File("after")), Read_File(dir.File("before")));
    EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{mouse_sgr_flag}#{cursor_flag}"), "001");
  }
}

}  // namespace
}  // namespace appgen::test
