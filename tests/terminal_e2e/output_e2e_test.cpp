// The terminal host's output end to end, on a pty: frames skipped for a
// terminal that reads slowly, and the user's palette put back by every
// ending. Then in tmux: a terminal that does not answer the colour query
// keeps 24-bit colour, and Ctrl-Z hands the palette back too.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/runtime.h"
#include "platform/terminal/terminal_host.h"
#include "terminal/vt_model.h"
#include "terminal_e2e/tmux_session.h"

namespace appgen::test {
namespace {

class Null_Sink final : public Input_Sink {
 public:
  void Key(std::uint8_t, std::uint8_t) override {}
  void Mouse_Move(int, int) override {}
  void Mouse_Button(int, bool) override {}
};

// The reading end of a pty as a terminal: a screen model, answers to the
// status and device-attributes requests; it reads only while Reading is set,
// a few kilobytes at a time.
class Slow_Terminal {
 public:
  explicit Slow_Terminal(int master) : master_(master) {
    thread_ = std::thread([this] {
      char buffer[4096];
      while (!stop_) {
        if (!reading_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        if (answering_ && withheld_ > 0) {
          std::string answers;
          for (; withheld_ > 0; --withheld_) answers += "\x1b[0n";
          if (write(master_, answers.data(), answers.size()) < 0) break;
        }
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, 10) <= 0) continue;
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        int statuses = model_.status_requests, attributes = model_.attribute_requests;
        model_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        std::string answer;
        withheld_ += model_.status_requests - statuses;
        if (answering_)
          for (; withheld_ > 0; --withheld_) answer += "\x1b[0n";
        for (int i = attributes; i < model_.attribute_requests; ++i) answer += "\x1b[?1;2c";
        if (!answer.empty() && write(master_, answer.data(), answer.size()) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // about 400 KB/s
      }
    });
  }
  ~Slow_Terminal() {
    stop_ = true;
    thread_.join();
  }
  void Read(bool on) { reading_ = on; }
  // Whether status requests are answered; those withheld are answered once
  // it is set again.
  void Answer(bool on) { answering_ = on; }
  Vt_Model Screen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_;
  }

 private:
  int master_;
  std::atomic<bool> reading_{false}, stop_{false}, answering_{true};
  int withheld_ = 0;
  std::mutex mutex_;
  Vt_Model model_{100, 30};
  std::thread thread_;
};

bool Shows(const Vt_Model& vt, const Frame& f) {
  for (int row = 1; row <= Frame::Rows; ++row)
    for (int column = 1; column <= Frame::Columns; ++column)
      if (vt.At(column, row).ch != static_cast<char32_t>(f.Char_At(column, row))) return false;
  return true;
}

// Whole screens in new letters and colours.
Frame Whole_Screen(int i) {
  Frame f = Power_On_Frame();
  for (int cell = 0; cell < Frame::Columns * Frame::Rows; ++cell) {
    f.cells[cell * 2] = static_cast<std::uint8_t>('A' + (i + cell) % 26);
    f.cells[cell * 2 + 1] = static_cast<std::uint8_t>(1 + (i + cell) % 127);
  }
  return f;
}

// A 100x30 pty for a host under test; the terminal's side reads the master.
struct Test_Pty {
  int master = -1, slave = -1;
  Test_Pty() {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) master = slave = -1;
  }
  ~Test_Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Terminal_Options Host_Options() const {
    Terminal_Options options;
    options.input_fd = options.output_fd = slave;
    options.mouse = false;
    return options;
  }
};

TEST(TerminalOutput, ASlowTerminalGetsTheNewestFrameAndNeverHoldsTheProgramBack) {
  Test_Pty pty;
  ASSERT_GE(pty.master, 0);
  {
    Slow_Terminal terminal(pty.master);
    Terminal_Options options = pty.Host_Options();
    Terminal_Host host(options);
    Null_Sink sink;
    // Whole screens in new letters and colours, tens of kilobytes each,
    // while the terminal reads nothing: the first fills the tty's buffer,
    // the others are skipped, and none holds the program back.
    Frame f;
    const int frames = 100;
    for (int i = 0; i < frames; ++i) {
      f = Whole_Screen(i);
      host.Present(f);
    }
    EXPECT_EQ(host.Frames_Skipped(), frames - 2);
    // The terminal reads again: as time passes for the program, the newest
    // frame is drawn whole.
    terminal.Read(true);
    EXPECT_TRUE(Wait_For([&] {
      host.Sleep_Until(host.Now() + Milliseconds(20), sink);
      return Shows(terminal.Screen(), f);
    }));
    Vt_Model screen = terminal.Screen();
    EXPECT_TRUE(screen.errors.empty()) << screen.errors.front();
    EXPECT_GE(screen.status_requests, 1);
    host.Restore();
  }
}

// Nothing of a picture on the screen yet.
bool Blank(const Vt_Model& vt) {
  for (int row = 1; row <= Frame::Rows; ++row)
    for (int column = 1; column <= Frame::Columns; ++column)
      if (vt.At(column, row).ch != U' ' && vt.At(column, row).ch != 0) return false;
  return true;
}

class Key_Counter final : public Input_Sink {
 public:
  void Key(std::uint8_t, std::uint8_t) override { ++keys; }
  void Mouse_Move(int, int) override {}
  void Mouse_Button(int, bool) override {}
  int keys = 0;
};

// The intro skipped: the program's clock runs ahead without waiting, nothing
// it presents is drawn, and a key typed meanwhile is held for the first wait
// for input (the menu's), which draws the newest picture.
TEST(TerminalOutput, SkippedIntroRunsAheadUnseenAndHoldsKeysForTheMenu) {
  Test_Pty pty;
  ASSERT_GE(pty.master, 0);
  {
    Slow_Terminal terminal(pty.master);
    terminal.Read(true);
    Terminal_Options options = pty.Host_Options();
    options.motion.skip_intro = true;
    Terminal_Host host(options);
    Key_Counter sink;
    ASSERT_EQ(write(pty.master, "a", 1), 1);
    auto start = std::chrono::steady_clock::now();
    Nanoseconds until = host.Now() + Milliseconds(10'000);
    for (int i = 0; i < 50; ++i) {
      host.Present(Whole_Screen(i));
      host.Sleep_Until(host.Now() + Milliseconds(200), sink);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));  // the terminal is looked at
    }
    EXPECT_GE(host.Now(), until);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "not waited";
    EXPECT_EQ(sink.keys, 0) << "the key waits for the menu";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Blank(terminal.Screen())) << "nothing drawn";
    ASSERT_EQ(write(pty.master, "b", 1), 1);  // so that a wait for input ends, whatever held "a"
    EXPECT_TRUE(host.Wait_For_Input(sink));
    EXPECT_GE(sink.keys, 1);
    EXPECT_TRUE(Wait_For([&] {
      host.Sleep_Until(host.Now() + Milliseconds(20), sink);
      return Shows(terminal.Screen(), Whole_Screen(49));
    }));
    // From the menu on, time passes in real time again.
    auto before = std::chrono::steady_clock::now();
    host.Sleep_Until(host.Now() + Milliseconds(300), sink);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(250));
    host.Restore();
  }
}

// Motion reduced: a frame in the middle of a fade is never drawn and takes
// no time; the fade's end (black, or the colours the display started with)
// is drawn as ever.
TEST(TerminalOutput, ReducedMotionDrawsOnlyTheEndsOfAFade) {
  Test_Pty pty;
  ASSERT_GE(pty.master, 0);
  {
    Slow_Terminal terminal(pty.master);
    terminal.Read(true);
    Terminal_Options options = pty.Host_Options();
    options.motion.reduced_motion = true;
    Terminal_Host host(options);
    Null_Sink sink;
    Frame black = Whole_Screen(0);
    black.dac.fill(0);
    Frame half = Whole_Screen(1);
    for (std::uint8_t& c : half.dac) c = static_cast<std::uint8_t>(c / 2);
    Frame full = Whole_Screen(2);
    host.Present(black);
    ASSERT_TRUE(Wait_For([&] {
      host.Sleep_Until(host.Now() + Milliseconds(20), sink);
      return Shows(terminal.Screen(), black);
    }));
    auto start = std::chrono::steady_clock::now();
    host.Present(half);
    host.Sleep_Until(host.Now() + Milliseconds(10'000), sink);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "not waited";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Shows(terminal.Screen(), black)) << "the middle of the fade never drawn";
    host.Present(full);
    EXPECT_TRUE(Wait_For([&] {
      host.Sleep_Until(host.Now() + Milliseconds(20), sink);
      return Shows(terminal.Screen(), full);
    }));
    host.Restore();
  }
}

TEST(TerminalOutput, OnlyOneWholeScreenIsOnItsWayBeforeTheTerminalAnswers) {
  Test_Pty pty;
  ASSERT_GE(pty.master, 0);
  {
    Slow_Terminal terminal(pty.master);
    terminal.Read(true);
    terminal.Answer(false);
    Terminal_Options options = pty.Host_Options();
    // Over ssh the terminal is asked how far it got after every kilobyte.
    setenv("SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22", 1);
    Terminal_Host host(options);
    unsetenv("SSH_CONNECTION");
    Null_Sink sink;
    Frame first = Whole_Screen(0);
    host.Present(first);
    ASSERT_TRUE(Wait_For([&] {
      host.Sleep_Until(host.Now() + Milliseconds(5), sink);
      return Shows(terminal.Screen(), first);
    }));
    // The terminal has read it but not answered yet (an ssh link would still
    // hold it): the next whole screen waits for the answer; a typed character
    // does not.
    host.Present(Whole_Screen(1));
    Frame typed = first;
    typed.cells[Frame::Offset(40, 12)] = '!';
    host.Present(typed);
    Frame last = Whole_Screen(2);
    host.Present(last);
    EXPECT_TRUE(Wait_For([&] {
      host.Sleep_Until(host.Now() + Milliseconds(20), sink);
      return Shows(terminal.Screen(), typed);
    }));
    host.Sleep_Until(host.Now() + Milliseconds(100), sink);
    EXPECT_TRUE(Shows(terminal.Screen(), typed));
    EXPECT_EQ(terminal.Screen().status_requests, 1);
    // The answer: the newest picture goes out.
    terminal.Answer(true);
    host.Sleep_Until(host.Now() + Milliseconds(20), sink);
    EXPECT_TRUE(Wait_For([&] {
      host.Sleep_Until(host.Now() + Milliseconds(20), sink);
      return Shows(terminal.Screen(), last);
    }));
    host.Restore();
  }
}

// The scripted body (see scripted_body.cpp) on a pty with APPGEN_PALETTE=1,
// ended by Ending after it is ready; everything it wrote.
std::string Output_Of_Ending(const std::function<void(int master, pid_t child)>& ending,
                             int* exit_status) {
  Scratch_Dir dir;
  int master = -1;
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 30;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("APPGEN_PALETTE", "1", 1);
    setenv("TERM", "xterm-256color", 1);
    std::string self = Self_Path();
    execl(self.c_str(), self.c_str(), "--scripted-body", dir.path.c_str(), nullptr);
    _exit(127);
  }
  std::string shown;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
      // The cursor position asked for at the end: answered as a terminal would.
      if (std::string_view(buffer, static_cast<std::size_t>(n)).find("\x1b[6n") !=
          std::string_view::npos) {
        ssize_t w = write(master, "\x1b[30;1R", 7);
        (void)w;
      }
    }
    done = true;
  });
  bool ready =
      Wait_For([&] { return Read_File(dir.File("log")).find("ready") != std::string::npos; });
  if (ready) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the picture is out
    ending(master, child);
  }
  int status = 0;
  waitpid(child, &status, 0);
  *exit_status = status;
  Wait_For([&] { return done.load(); }, 5);
  close(master);
  reader.join();
  return shown;
}

// Every hand-over saves the user's modes once and puts them back exactly:
// a stop the host did not see (SIGSTOP, then SIGCONT), several of them, or a
// start in the background continued by fg (SIGCONT right after the start)
// never save appgen's own setting over the user's. Mode 1036
// (metaSendsEscape) as the user had it, on and off.
TEST(TerminalOutput, EveryHandOverPutsTheUsersModesBack) {
  const struct {
    const char* what;
    std::vector<std::string> steps;  // "cont": a SIGCONT, then the program's next wait
  } cases[] = {
      {"start and end", {}},
      {"SIGSTOP and SIGCONT", {"cont"}},
      {"three stops", {"cont", "cont", "cont"}},
      {"in the background, then fg", {"cont-now"}},
  };
  for (bool user_on : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (user_on ? ", user's 1036 on" : ", user's 1036 off"));
      Test_Pty pty;
      ASSERT_GE(pty.master, 0);
      // The terminal's side: everything the host writes, and the cursor
      // position it asks for at the end answered.
      std::mutex mutex;
      std::string written;
      std::atomic<bool> stop{false};
      std::thread reader([&] {
        char buffer[4096];
        while (!stop) {
          pollfd fd{pty.master, POLLIN, 0};
          if (poll(&fd, 1, 10) <= 0) continue;
          ssize_t n = read(pty.master, buffer, sizeof buffer);
          if (n <= 0) break;
          std::string_view got(buffer, static_cast<std::size_t>(n));
          std::lock_guard<std::mutex> lock(mutex);
          written += got;
          if (got.find("\x1b[6n") != std::string_view::npos) {
            ssize_t w = write(pty.master, "\x1b[30;1R", 7);
            (void)w;
          }
        }
      });
      auto terminal_now = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Vt_Model vt(100, 30);
        vt.Apply(user_on ? "\x1b[?1036h" : "\x1b[?1036l");
        std::lock_guard<std::mutex> lock(mutex);
        vt.Feed(written);
        return vt;
      };
      {
        Terminal_Host host(pty.Host_Options());
        Null_Sink sink;
        for (const std::string& step : c.steps) {
          raise(SIGCONT);  // caught: the host's continue handler notes it
          if (step == "cont") host.Sleep_Until(host.Now() + Milliseconds(20), sink);
          // The host's bytes reach the reader thread in their own time on a busy machine.
          Vt_Model now = terminal_now();
          Wait_For([&] { return (now = terminal_now()).mode_state[1036] == 1; }, 5);
          EXPECT_EQ(now.mode_state[1036], 1) << "appgen's own setting in force";
        }
        host.Present(Power_On_Frame());
        host.Sleep_Until(host.Now() + Milliseconds(20), sink);
        host.Restore();
      }
      Vt_Model vt = terminal_now();
      Wait_For([&] { return (vt = terminal_now()).mode_state[1036] == (user_on ? 1 : 0); }, 5);
      stop = true;
      reader.join();
      EXPECT_EQ(vt.mode_state[1036], user_on ? 1 : 0);
      EXPECT_EQ(std::count(vt.modes.begin(), vt.modes.end(), "1036s"), 1);
      EXPECT_TRUE(vt.errors.empty()) << vt.errors.front();
    }
  }
}

TEST(TerminalOutput, ThePaletteIsPutBackByEveryEnding) {
  auto type = [](const char* keys) {
    return [keys](int master, pid_t) {
      ssize_t n = write(master, keys, std::strlen(keys));
      (void)n;
    };
  };
  auto signal_of = [](int sig) { return [sig](int, pid_t child) { kill(child, sig); }; };
  const struct {
    const char* what;
    std::function<void(int, pid_t)> ending;
  } endings[] = {
      {"q: the program's own end", type("q")},
      {"Ctrl-C", type("\x03")},
      {"SIGTERM", signal_of(SIGTERM)},
      {"a crash", type("s")},
  };
  for (const auto& e : endings) {
    SCOPED_TRACE(e.what);
    int status = 0;
    std::string shown = Output_Of_Ending(e.ending, &status);
    EXPECT_NE(shown.find("\x1b]4;"), std::string::npos) << "the palette was not set";
    EXPECT_TRUE(shown.ends_with("\x1b]104\x1b\\"))
        << "ends in: "
        << testing::PrintToString(
               shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 80)));
  }
}

std::string Scripted_Command(const Scratch_Dir& dir, const std::string& env) {
  return "env " + env + " " + Quote(Self_Path()) + " --scripted-body " + Quote(dir.path);
}

// A pane whose program starts once everything it writes is being recorded
// (in the file "stream"): the scripted body with Env, or with an empty Env
// an interactive bash.
struct Recorded_Pane {
  explicit Recorded_Pane(const std::string& env)
      : tmux(100, 30,
             "while [ ! -e " + Quote(dir.File("go")) + " ]; do sleep 0.05; done; " +
                 (env.empty() ? "env PS1='$ ' bash --norc --noprofile -i"
                              : Scripted_Command(dir, env) + "; sleep 600")) {
    tmux.Run("pipe-pane -o " + Quote("cat >> " + Quote(dir.File("stream"))));
    Shell_Output("touch " + Quote(dir.File("go")));
  }
  std::string Stream() const { return Read_File(dir.File("stream")); }
  Scratch_Dir dir;
  Tmux_Session tmux;
};

// Palette entries set (not the queries, "ESC ] 4 ; n ; ?").
std::size_t Last_Palette_Set(const std::string& stream) {
  for (std::size_t at = stream.rfind("\x1b]4;"); at != std::string::npos;
       at = at == 0 ? std::string::npos : stream.rfind("\x1b]4;", at - 1)) {
    std::size_t end = stream.find_first_of("\a\x1b", at + 1);
    std::string_view body = std::string_view(stream).substr(at, end - at);
    if (!body.ends_with(";?")) return at;
  }
  return std::string::npos;
}

TEST(TerminalOutput, TmuxThatDoesNotAnswerTheColourQueryKeepsTrueColour) {
  if (!Tmux_Session::Available()) GTEST_SKIP() << "tmux is not installed";
  if (Shell_Output("tmux -V").find("tmux 3.3") != 0) GTEST_SKIP() << "not tmux 3.3";
  Recorded_Pane pane("COLORTERM=truecolor");
  ASSERT_TRUE(Wait_For([&] { return pane.tmux.Capture().find("E2E PICTURE") == 0; }));
  std::string first = pane.tmux.Capture_Lines(true)[0];
  EXPECT_NE(first.find("38;2;255;255;85"), std::string::npos) << first;  // 24-bit yellow
  pane.tmux.Keys("q");
  ASSERT_TRUE(Wait_For([&] { return pane.Stream().find("\x1b[?25h") != std::string::npos; }));
  std::string stream = pane.Stream();
  EXPECT_NE(stream.find("\x1b]4;0;?"), std::string::npos) << "the terminal was not asked";
  EXPECT_EQ(Last_Palette_Set(stream), std::string::npos);
  EXPECT_EQ(stream.find("\x1b]104"), std::string::npos);
}

TEST(TerminalOutput, SuspendHandsThePaletteBackAndResumeSetsItAgain) {
  if (!Tmux_Session::Available()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  Recorded_Pane pane("");
  ASSERT_TRUE(Wait_For([&] { return pane.tmux.Capture().find("$") != std::string::npos; }));
  pane.tmux.Literal(Scripted_Command(pane.dir, "APPGEN_PALETTE=1"));
  pane.tmux.Keys("Enter");
  ASSERT_TRUE(Wait_For([&] { return pane.tmux.Capture().find("E2E PICTURE") == 0; }));
  ASSERT_TRUE(Wait_For([&] { return !Read_File(pane.dir.File("pid")).empty(); }));
  pid_t pid = static_cast<pid_t>(std::stol(Read_File(pane.dir.File("pid"))));

  pane.tmux.Keys("C-z");
  ASSERT_TRUE(Wait_For([&] { return Process_State(pid) == 'T'; }));
  ASSERT_TRUE(Wait_For([&] { return pane.Stream().find("Stopped") != std::string::npos; }));
  std::string stream = pane.Stream();
  std::size_t set = Last_Palette_Set(stream), reset = stream.rfind("\x1b]104\x1b\\");
  ASSERT_NE(set, std::string::npos);
  ASSERT_NE(reset, std::string::npos);
  EXPECT_LT(set, reset);
  EXPECT_LT(reset, stream.find("Stopped"));

  pane.tmux.Literal("fg");
  pane.tmux.Keys("Enter");
  ASSERT_TRUE(Wait_For([&] { return Last_Palette_Set(pane.Stream()) > reset; }));
  pane.tmux.Keys("q");
  ASSERT_TRUE(Wait_For([&] { return Process_Ended(pid); }));
  ASSERT_TRUE(Wait_For([&] {
    std::string s = pane.Stream();
    return s.rfind("\x1b]104\x1b\\") > Last_Palette_Set(s) &&
           s.rfind("\x1b]104\x1b\\") != std::string::npos;
  }));
}

}  // namespace
}  // namespace appgen::test
