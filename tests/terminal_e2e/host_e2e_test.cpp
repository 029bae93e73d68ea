// The terminal host end to end: this test program re-runs itself with
// --scripted-body inside a tmux pane (or on a pty) and drives it from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "terminal_e2e/tmux_session.h"

namespace appgen::test {
namespace {

#define REQUIRE_TMUX() \
  if (!Tmux_Session::Available()) GTEST_SKIP() << "tmux is not installed"

// The pane runs the program between two readings of the terminal's modes and
// then stays open for the checks.
std::string Pane_Command(const Scratch_Dir& dir, const std::string& program) {
  const std::string d = Quote(dir.path);
  return "ulimit -c 0; stty -g > " + d + "/before; " + program + "; echo $? > " + d +
         "/status; stty -g > " + d + "/after; sleep 600";
}

std::string Scripted(const Scratch_Dir& dir, const std::string& env = "COLORTERM=truecolor") {
  return "env " + env + " " + Quote(Self_Path()) + " --scripted-body " + Quote(dir.path);
}

struct Scripted_Run {
  Scripted_Run(int columns = 100, int rows = 30, const std::string& env = "COLORTERM=truecolor")
      : tmux(columns, rows, Pane_Command(dir, Scripted(dir, env))) {}

  bool Ready() {
    return Wait_For([&] { return Read_File(dir.File("log")).find("ready") != std::string::npos; });
  }
  pid_t Pid() { return static_cast<pid_t>(std::stol(Read_File(dir.File("pid")))); }
  // The log lines after "ready": keys ("k…", "x…") or, with Mouse, the mouse's ("m…").
  std::vector<std::string> Log(bool mouse = false) {
    std::vector<std::string> lines;
    std::stringstream s(Read_File(dir.File("log")));
    bool started = false;
    for (std::string line; std::getline(s, line);) {
      if (started && (line[0] == 'm') == mouse) lines.push_back(line);
      started = started || line == "ready";
    }
    return lines;
  }
  bool Logged(std::size_t count, bool mouse = false) {
    return Wait_For([&] { return Log(mouse).size() >= count; });
  }
  // Waits for the program's end; its exit status as the shell reports it.
  std::string Status() {
    Wait_For([&] { return !Read_File(dir.File("after")).empty(); });
    std::string status = Read_File(dir.File("status"));
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }
  void Expect_Terminal_Handed_Back() {
    EXPECT_FALSE(Read_File(dir.File("before")).empty());
    EXPECT_EQ(Read_File(dir.File("after")), Read_File(dir.File("before")));
    EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{mouse_sgr_flag}#{cursor_flag}"), "001");
  }

  Scratch_Dir dir;
  Tmux_Session tmux;
};

TEST(TerminalHost, ShowsThePictureAndDeliversKeys) {
  REQUIRE_TMUX();
  Scripted_Run run;
  ASSERT_TRUE(run.Ready());
  ASSERT_TRUE(Wait_For([&] { return run.tmux.Capture().find("E2E PICTURE") == 0; }));

  std::vector<std::string> lines = run.tmux.Capture_Lines(true);
  ASSERT_GE(lines.size(), 25u);
  EXPECT_NE(lines[0].find("38;2;255;255;85"), std::string::npos) << lines[0];  // yellow
  EXPECT_NE(lines[0].find("48;2;0;0;170"), std::string::npos) << lines[0];     // on blue
  EXPECT_NE(lines[1].find("48;2;170;0;0"), std::string::npos) << lines[1];     // red
  lines = run.tmux.Capture_Lines();
  EXPECT_EQ(lines[1].substr(0, lines[1].find(' ')), "↕¶↔⌂░█←•");
  EXPECT_EQ(lines[24].substr(0, 1), "Z");
  EXPECT_EQ(run.tmux.Display("#{cursor_x},#{cursor_y} #{cursor_flag} #{mouse_any_flag}"),
            "4,9 1 1");

  run.tmux.Keys(
      "Up F1 F10 Home End PPage NPage IC DC BSpace Enter Tab BTab M-e M-d C-Left "
      "C-Right F12 S-F3 C-F5 M-F2 M-1 a");
  const std::vector<std::string> expected = {
      "x72", "x59", "x68", "x71",  "x79",  "x73",  "x81", "x82", "x83",  "k8",   "k13", "k9",
      "x15", "x18", "x32", "x115", "x116", "x134", "x86", "x98", "x105", "x120", "k97"};
  ASSERT_TRUE(run.Logged(expected.size()));
  EXPECT_EQ(run.Log(), expected);

  // Esc alone; a character with no plain letters (refused, nothing arrives); a paste.
  run.tmux.Keys("Escape");
  ASSERT_TRUE(run.Logged(expected.size() + 1));
  run.tmux.Literal("€");
  run.tmux.Literal("\x1b[200~yo\r\n\x1b[201~");
  ASSERT_TRUE(run.Logged(expected.size() + 4));
  std::vector<std::string> log = run.Log();
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(expected.size()), log.end()),
            (std::vector<std::string>{"k27", "k121", "k111", "k13"}));

  run.tmux.Keys("q");
  EXPECT_EQ(run.Status(), "0");
  run.Expect_Terminal_Handed_Back();
  // The program's cursor was visible: the terminal's cursor stays there.
  EXPECT_EQ(run.tmux.Display("#{cursor_x},#{cursor_y}"), "4,9");
}

TEST(TerminalHost, MouseReportsMoveTheDriversPointer) {
  REQUIRE_TMUX();
  Scripted_Run run;
  ASSERT_TRUE(run.Ready());
  ASSERT_TRUE(run.Logged(1, true));
  EXPECT_EQ(run.Log(true)[0], "m320,100,0");  // after the driver's reset
  run.tmux.Literal("\x1b[<35;10;5M");         // where the pointer is: no move yet
  run.tmux.Literal("\x1b[<35;13;7M");         // 3 columns right, 2 rows down
  ASSERT_TRUE(run.Logged(2, true));
  run.tmux.Literal("\x1b[<0;13;7M");
  ASSERT_TRUE(run.Logged(3, true));
  run.tmux.Literal("\x1b[<0;13;7m");
  ASSERT_TRUE(run.Logged(4, true));
  EXPECT_EQ(run.Log(true),
            (std::vector<std::string>{"m320,100,0", "m344,116,0", "m344,116,1", "m344,116,0"}));
  run.tmux.Keys("q");
  EXPECT_EQ(run.Status(), "0");
}

TEST(TerminalHost, TerminationHandsTheTerminalBack) {
  REQUIRE_TMUX();
  {
    Scripted_Run run;
    ASSERT_TRUE(run.Ready());
    kill(run.Pid(), SIGTERM);
    EXPECT_EQ(run.Status(), "143");
    run.Expect_Terminal_Handed_Back();
  }
  {
    Scripted_Run run;
    ASSERT_TRUE(run.Ready());
    run.tmux.Keys("h");  // cursor hidden: left at column 1 below the picture
    ASSERT_TRUE(run.Logged(1));
    run.tmux.Keys("C-c");
    EXPECT_EQ(run.Status(), "130");
    run.Expect_Terminal_Handed_Back();
    EXPECT_EQ(run.tmux.Capture().find("E2E PICTURE"), 0u);  // the last picture stays
    EXPECT_EQ(run.tmux.Display("#{cursor_x},#{cursor_y}"), "0,25");
  }
  {
    Scripted_Run run;
    ASSERT_TRUE(run.Ready());
    kill(run.Pid(), SIGHUP);
    EXPECT_EQ(run.Status(), "129");
    run.Expect_Terminal_Handed_Back();
  }
  {
    Scripted_Run run;  // a crash
    ASSERT_TRUE(run.Ready());
    run.tmux.Keys("s");
    EXPECT_EQ(run.Status(), "139");
    run.Expect_Terminal_Handed_Back();
  }
}

// A shell with job control, as a user has it: starts the command line there and
// waits for the scripted body's picture. Returns its pid, 0 if it never came.
pid_t Start_Job(Tmux_Session& tmux, const Scratch_Dir& dir, const std::string& command_line) {
  tmux.Literal(command_line);
  tmux.Keys("Enter");
  if (!Wait_For([&] { return tmux.Capture().find("E2E PICTURE") == 0; }) ||
      !Wait_For([&] { return !Read_File(dir.File("pid")).empty(); }))
    return 0;
  return static_cast<pid_t>(std::stol(Read_File(dir.File("pid"))));
}

// Ctrl-Z: the job stops and the shell says so.
bool Suspend_Job(Tmux_Session& tmux, pid_t pid) {
  tmux.Keys("C-z");
  return Wait_For([&] { return Process_State(pid) == 'T'; }) &&
         Wait_For([&] { return tmux.Capture().find("Stopped") != std::string::npos; });
}

TEST(TerminalHost, SuspendHandsBackAndResumeRedraws) {
  REQUIRE_TMUX();
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  Scratch_Dir dir;
  Tmux_Session tmux(100, 30, "env PS1='$ ' bash --norc --noprofile -i");
  const std::string d = Quote(dir.path);
  const pid_t pid = Start_Job(tmux, dir,
                              "( stty -g > " + d + "/before; " + Scripted(dir) + "; echo $? > " +
                                  d + "/status; stty -g > " + d + "/after )");
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(Suspend_Job(tmux, pid));
  EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{cursor_flag}"), "01");
  // The shell's report comes below the picture, which stays whole.
  std::vector<std::string> stopped = tmux.Capture_Lines();
  EXPECT_EQ(stopped[0].substr(0, 11), "E2E PICTURE");
  EXPECT_EQ(stopped[24].substr(0, 1), "Z");
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(stopped[row].find("Stopped"), std::string::npos) << tmux.Capture();

  tmux.Literal("fg");
  tmux.Keys("Enter");
  ASSERT_TRUE(Wait_For([&] { return Process_State(pid) != 'T'; }));
  ASSERT_TRUE(Wait_For([&] {
    std::string screen = tmux.Capture();
    return screen.find("E2E PICTURE") == 0 && screen.find("Stopped") == std::string::npos;
  }));
  EXPECT_EQ(tmux.Display("#{mouse_any_flag}"), "1");
  tmux.Keys("q");
  ASSERT_TRUE(Wait_For([&] { return !Read_File(dir.File("after")).empty(); }));
  EXPECT_EQ(Read_File(dir.File("status")), "0\n");
  EXPECT_EQ(Read_File(dir.File("after")), Read_File(dir.File("before")));
}

// Ctrl-Z, fg (raw mode again: a key acts without Enter), Ctrl-Z again, then
// `kill %1`: the program ends at once instead of stopping again, and nothing
// of the terminal's (no cursor report) is left on the shell's line.
TEST(TerminalHost, KillAfterCtrlZEndsTheProgramAndLeavesTheShellClean) {
  REQUIRE_TMUX();
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  Scratch_Dir dir;
  Tmux_Session tmux(100, 30, "env PS1='$ ' bash --norc --noprofile -i");
  const std::string d = Quote(dir.path);
  const pid_t pid = Start_Job(tmux, dir, "stty -g > " + d + "/before; ( " + Scripted(dir) + " )");
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(Suspend_Job(tmux, pid));
  tmux.Literal("fg");
  tmux.Keys("Enter");
  ASSERT_TRUE(Wait_For([&] { return Process_State(pid) != 'T'; }));
  ASSERT_TRUE(Wait_For([&] { return tmux.Capture().find("E2E PICTURE") == 0; }));
  tmux.Keys("x");
  ASSERT_TRUE(Wait_For([&] { return Read_File(dir.File("log")).find("\nk") != std::string::npos; }))
      << "no key without Enter after fg: raw mode was not set again";

  tmux.Keys("C-z");
  ASSERT_TRUE(Wait_For([&] { return Process_State(pid) == 'T'; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the shell's prompt
  tmux.Literal("kill %1");
  tmux.Keys("Enter");
  ASSERT_TRUE(Wait_For([&] { return Process_Ended(pid); }))
      << "still there, state " << Process_State(pid) << ":\n"
      << tmux.Capture();
  tmux.Keys("Enter");
  tmux.Literal("stty -g > " + d + "/after; echo done-$((6*7))");
  tmux.Keys("Enter");
  ASSERT_TRUE(Wait_For([&] { return tmux.Capture().find("done-42") != std::string::npos; }));
  // The shell's command line holds just what was typed.
  std::vector<std::string> lines = tmux.Capture_Lines();
  bool found = false;
  for (const std::string& line : lines) {
    if (line.find("echo done-") == std::string::npos) continue;
    found = true;
    EXPECT_EQ(line.rfind("$ stty -g > ", 0), 0u) << line;
  }
  EXPECT_TRUE(found) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("R$"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("[6n"), std::string::npos) << tmux.Capture();
  EXPECT_EQ(Read_File(dir.File("after")), Read_File(dir.File("before")));
  EXPECT_EQ(tmux.Display("#{mouse_any_flag}#{cursor_flag}"), "01");
}

TEST(TerminalHost, SmallTerminalShowsANoticeUntilResized) {
  REQUIRE_TMUX();
  Scripted_Run run(60, 20);
  ASSERT_TRUE(run.Ready());
  ASSERT_TRUE(Wait_For([&] {
    return run.tmux.Capture().find(
               "appgen needs a terminal of at least 80×24; this one is 60×20") != std::string::npos;
  }));
  run.tmux.Run("resize-window -x 85 -y 26");
  ASSERT_TRUE(Wait_For([&] { return run.tmux.Capture().find("E2E PICTURE") == 0; }));
  EXPECT_EQ(run.tmux.Capture().find("appgen needs"), std::string::npos);
  run.tmux.Keys("q");
  EXPECT_EQ(run.Status(), "0");
}

TEST(TerminalHost, SixteenColoursWithoutTrueColour) {
  REQUIRE_TMUX();
  Scripted_Run run(100, 30, "COLORTERM= TERM=xterm");
  ASSERT_TRUE(run.Ready());
  ASSERT_TRUE(Wait_For([&] { return run.tmux.Capture().find("E2E PICTURE") == 0; }));
  std::string first = run.tmux.Capture_Lines(true)[0];
  EXPECT_NE(first.find("93m"), std::string::npos) << first;  // bright yellow
  EXPECT_NE(first.find("44m"), std::string::npos) << first;  // on blue
  EXPECT_EQ(first.find("38;2"), std::string::npos) << first;
  run.tmux.Keys("q");
  EXPECT_EQ(run.Status(), "0");
}

namespace {

// The scripted body on a new 80×25 pty (Master), its standard error to
// Error_Fd where one is given, TERM set where Term is. The child is a
// session of its own without a controlling terminal: closing the pty gives
// EIO, not SIGHUP, and its Ctrl-Z can stop nothing but itself (and, its
// process group without a parent in its session, is discarded). Returns the
// child, or -1.
pid_t Start_On_Pty(const Scratch_Dir& dir, int& master, int error_fd = -1,
                   const char* term = nullptr) {
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(slave, 0);
    dup2(slave, 1);
    if (error_fd >= 0) dup2(error_fd, 2);
    close(master);
    if (term != nullptr) setenv("TERM", term, 1);
    std::string self = Self_Path();
    execl(self.c_str(), self.c_str(), "--scripted-body", dir.path.c_str(), nullptr);
    _exit(127);
  }
  close(slave);
  return child;
}

// What the program wrote to its standard error (read from Error_Fd, which is
// closed) begins with run-time error 100's line.
void Expect_Run_Time_Error_100(int error_fd) {
  char buffer[512] = {};
  ssize_t n = read(error_fd, buffer, sizeof buffer - 1);
  close(error_fd);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0)
                .rfind("Runtime error 100 at ", 0),
            0u)
      << buffer;
}

}  // namespace

// The end of the terminal's input is a failed console read: run-time error
// 100, the terminal handed back, no spinning.
TEST(TerminalHost, EndOfInputIsRunTimeError100) {
  Scratch_Dir dir;
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  int master = -1;
  pid_t child = Start_On_Pty(dir, master, err_pipe[1]);
  ASSERT_GT(child, 0);
  close(err_pipe[1]);
  std::string shown;
  ASSERT_TRUE(Wait_For([&] {
    char buffer[4096];
    pollfd fd{master, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown.find("E2E PICTURE") != std::string::npos;
  }));
  close(master);
  int status = 0;
  ASSERT_TRUE(Wait_For([&] { return waitpid(child, &status, WNOHANG) == child; }));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 100);
  Expect_Run_Time_Error_100(err_pipe[0]);
}

// A flood of Ctrl-Z (a key held down, or bytes from a hostile client) where
// nothing can stop the program hands the terminal back and takes it again
// once at most, not once a byte, and the hang-up after it ends the run at
// once, with run-time error 100 and no process left.
TEST(TerminalHost, AFloodOfCtrlZThenAHangUpEndsTheRunAtOnce) {
  Scratch_Dir dir;
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  int master = -1;
  pid_t child = Start_On_Pty(dir, master, err_pipe[1], "xterm");
  ASSERT_GT(child, 0);
  close(err_pipe[1]);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string shown;
  // Reads what the program shows, answering each hand-back's request for the
  // cursor's place as a terminal does (so a hand-back takes no time waiting).
  auto read_shown = [&] {
    char buffer[65536];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
      std::string_view got(buffer, static_cast<std::size_t>(n));
      for (std::size_t at = got.find("\x1b[6n"); at != std::string_view::npos;
           at = got.find("\x1b[6n", at + 1))
        if (write(master, "\x1b[1;1R", 6) != 6) break;
      shown.append(got);
    }
  };
  ASSERT_TRUE(Wait_For([&] {
    read_shown();
    return Read_File(dir.File("log")).find("ready") != std::string::npos;
  }));
  const std::size_t before = shown.size();
  const std::string flood(65536, '\x1a');
  std::size_t sent = 0;
  const std::size_t total = 16 << 20;
  ASSERT_TRUE(Wait_For(
      [&] {
        read_shown();
        pollfd fd{master, POLLOUT, 0};
        while (sent < total && poll(&fd, 1, 10) > 0) {
          ssize_t n = write(master, flood.data(), std::min(flood.size(), total - sent));
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
        return sent == total;
      },
      60));
  // Until the program has shown nothing more for a while.
  std::size_t seen = shown.size();
  Wait_For([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    read_shown();
    return std::exchange(seen, shown.size()) == shown.size();
  });
  close(master);
  int status = 0;
  ASSERT_TRUE(Wait_For([&] { return waitpid(child, &status, WNOHANG) == child; }));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 100);
  // Each hand-back asks where the cursor is.
  std::size_t hand_backs = 0;
  for (std::size_t at = shown.find("\x1b[6n", before); at != std::string::npos;
       at = shown.find("\x1b[6n", at + 1))
    ++hand_backs;
  EXPECT_LE(hand_backs, 1u);
  Expect_Run_Time_Error_100(err_pipe[0]);
}

// Refused keys pasted (as into a full field), seconds' worth of them, ring
// the bell once for the whole paste; a tab in it is a space. A key refused
// after it rings again.
TEST(TerminalHost, ARefusedPasteRingsTheBellOnce) {
  Scratch_Dir dir;
  int master = -1;
  pid_t child = Start_On_Pty(dir, master, -1, "xterm");
  ASSERT_GT(child, 0);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string shown;
  // Sends Input (all of it), reading what the program shows meanwhile.
  auto exchange = [&](const std::string& input) {
    std::size_t sent = 0;
    while (sent < input.size()) {
      pollfd fd{master, POLLIN | POLLOUT, 0};
      if (poll(&fd, 1, 1000) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
      n = write(master, input.data() + sent, std::min<std::size_t>(input.size() - sent, 4096));
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
  };
  auto shows = [&](const std::string& text) {
    return Wait_For([&] {
      exchange("");
      char buffer[4096];
      for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
      return shown.find(text) != std::string::npos;
    });
  };
  auto logged = [&](const std::string& line) {
    return Wait_For([&] {
      shows("");
      const std::string log = Read_File(dir.File("log"));
      return ("\n" + log).find("\n" + line + "\n") != std::string::npos;
    });
  };
  ASSERT_TRUE(shows("E2E PICTURE"));
  ASSERT_TRUE(logged("ready"));
  const std::size_t before = shown.size();
  exchange("\x1b[200~" + std::string(2000, 'z') + "\t\x1b[201~a");
  ASSERT_TRUE(logged("k97"));
  std::string log = Read_File(dir.File("log"));
  EXPECT_NE(log.find("\nk32\nk97\n"), std::string::npos) << log;
  EXPECT_EQ(std::count(shown.begin() + static_cast<long>(before), shown.end(), '\a'), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the bells' interval
  exchange("z");
  EXPECT_TRUE(Wait_For([&] {
    shows("");
    return std::count(shown.begin() + static_cast<long>(before), shown.end(), '\a') == 2;
  }));
  exchange("q");
  int status = 0;
  ASSERT_TRUE(Wait_For([&] {
    shows("");
    return waitpid(child, &status, WNOHANG) == child;
  }));
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace appgen::test
