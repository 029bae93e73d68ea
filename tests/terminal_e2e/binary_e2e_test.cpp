// The real program at its start: it takes the terminal over and hands it back
// whatever ends it, and refuses to run without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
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

// The 24-bit colours of the SGR sequences in Output ("r;g;b" each).
std::set<std::string> Colours_Sent(const std::string& output) {
  std::set<std::string> colours;
  static const std::regex sgr_colour("[34]8;2;([0-9]+;[0-9]+;[0-9]+)");
  for (std::sregex_iterator it(output.begin(), output.end(), sgr_colour), end; it != end; ++it)
    colours.insert((*it)[1].str());
  return colours;
}

// --skip-intro starts at the menu with nothing of the intro drawn;
// --reduced-motion draws the intro's cards but no step of any fade: every
// colour sent is one of the text palette's, whole, or black. Each run is
// logged from its first byte (it starts once the pane's output is piped),
// and ended by Esc in the menu.
TEST(AppgenBinary, SkipIntroAndReducedMotion) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  if (!Tmux_Session::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string option : {"--skip-intro", "--reduced-motion"}) {
    SCOPED_TRACE(option);
    Scratch_Dir dir;
    const std::string d = Quote(dir.path);
    Tmux_Session tmux(80, 25,
                      "cd " + d + "; while [ ! -e go ]; do sleep 0.02; done; COLORTERM=truecolor " +
                          Quote(Binary()) + " " + option + "; echo $? > status; sleep 600");
    tmux.Run("pipe-pane -o " + Quote("cat >> " + Quote(dir.File("output"))));
    std::ofstream(dir.File("go")) << "";
    ASSERT_TRUE(
        Wait_For([&] { return tmux.Capture().find("halvoren appgen") != std::string::npos; }, 60))
        << tmux.Capture();
    tmux.Keys("Escape");
    ASSERT_TRUE(Wait_For([&] { return !Read_File(dir.File("status")).empty(); }));
    EXPECT_EQ(Read_File(dir.File("status")), "0\n");
    std::string output = Read_File(dir.File("output"));
    bool intro_drawn = output.find("Productions") != std::string::npos;
    EXPECT_EQ(intro_drawn, option == "--reduced-motion");
    const std::set<std::string> palette = {"0;0;0",     "0;0;170",    "0;170;0",    "0;170;170",
                                           "170;0;0",   "170;0;170",  "170;85;0",   "170;170;170",
                                           "85;85;85",  "85;85;255",  "85;255;85",  "85;255;255",
                                           "255;85;85", "255;85;255", "255;255;85", "255;255;255"};
    std::set<std::string> colours = Colours_Sent(output);
    EXPECT_GE(colours.size(), 4u) << "the menu's colours";
    for (const std::string& colour : colours)
      EXPECT_TRUE(palette.count(colour)) << colour << " is a step of a fade";
  }
}

}  // namespace
}  // namespace appgen::test
