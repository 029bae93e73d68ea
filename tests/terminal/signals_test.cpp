// The signal module: what each signal means is recorded for the host's loop,
// the actions found are put back, and the endings that cannot wait hand the
// terminal back, remove the file being written and die of their signal.
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace appgen {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(SignalHandlers, RecordWhatEachSignalMeansAndWakeTheLoop) {
  Signal_Handlers signals;
  EXPECT_FALSE(Readable(signals.Wake_Fd()));
  struct Case {
    int sig;
    bool (Signal_Handlers::*taken)();
  } cases[] = {{SIGTSTP, &Signal_Handlers::Take_Suspend},
               {SIGCONT, &Signal_Handlers::Take_Continue},
               {SIGWINCH, &Signal_Handlers::Take_Window_Change}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    ::raise(c.sig);
    ::raise(c.sig);  // twice before the loop looked: one event
    EXPECT_TRUE(Readable(signals.Wake_Fd()));
    signals.Drain_Wake();
    EXPECT_FALSE(Readable(signals.Wake_Fd()));
    for (const Case& other : cases)
      EXPECT_EQ((signals.*other.taken)(), &other == &c) << strsignal(other.sig);
    EXPECT_FALSE((signals.*c.taken)());
  }
  ::raise(SIGTSTP);
  signals.Forget_Suspend();
  EXPECT_FALSE(signals.Take_Suspend());
  EXPECT_EQ(signals.Ending(), 0);
  // The first ending signal is recorded, and stays recorded; it ends nothing.
  ::raise(SIGHUP);
  EXPECT_EQ(signals.Ending(), SIGHUP);
  EXPECT_TRUE(Readable(signals.Wake_Fd()));
  EXPECT_EQ(signals.Ending(), SIGHUP);
}

void Mark(int) {}

TEST(SignalHandlers, PutBackTheActionsTheyFound) {
  struct sigaction mark {
  }, ignore{}, seen{};
  mark.sa_handler = Mark;
  ignore.sa_handler = SIG_IGN;
  struct sigaction before_term {
  }, before_winch{};
  sigaction(SIGTERM, &mark, &before_term);
  sigaction(SIGWINCH, &ignore, &before_winch);
  // The others as found: the default, or a sanitizer's own handler (SIGSEGV
  // under AddressSanitizer).
  const int others[] = {SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGSEGV, SIGXFSZ};
  std::map<int, void (*)(int)> found;
  for (int sig : others) {
    sigaction(sig, nullptr, &seen);
    found[sig] = seen.sa_handler;
  }
  {
    Signal_Handlers signals;
    sigaction(SIGXFSZ, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &seen);
    EXPECT_NE(seen.sa_handler, Mark);
    signals.Remove();
    signals.Remove();
    sigaction(SIGTERM, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, Mark);
  }
  sigaction(SIGWINCH, nullptr, &seen);
  EXPECT_EQ(seen.sa_handler, SIG_IGN);
  for (int sig : others) {
    sigaction(sig, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, found[sig]) << strsignal(sig);
  }
  sigaction(SIGTERM, &before_term, nullptr);
  sigaction(SIGWINCH, &before_winch, nullptr);
}

// The endings that cannot wait for the host's loop, each in a child whose
// terminal is a pipe: what the terminal got back, and what the child died of.
TEST(SignalHandlers, EndingsThatCannotWaitHandTheTerminalBackAndDie) {
  struct Case {
    const char* name;
    bool host;          // a Signal_Handlers listens
    bool taken;         // the terminal is taken
    int first, then;    // sent in turn (0: none)
    bool file_removed;  // the file being written goes
  } cases[] = {
      {"a second ending signal", true, true, SIGTERM, SIGINT, true},
      {"a crash", true, true, SIGSEGV, 0, false},
      {"a second one, the terminal not taken", true, false, SIGHUP, SIGHUP, true},
      {"an ending signal, no host", false, false, SIGQUIT, 0, true},
  };
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-signals-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir + "/being-written";
    std::ofstream(file) << "half";
    int terminal[2];
    ASSERT_EQ(::pipe(terminal), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::close(terminal[0]);
      std::optional<Signal_Handlers> signals;
      if (c.host) {
        signals.emplace();
        signals->Set_Terminal(-1, terminal[1], termios{});
        signals->Set_Restore_Bytes("old bytes");
        signals->Set_Restore_Bytes("handed back");
        signals->Terminal_Taken(c.taken);
      }
      Removed_If_Ended removed(file.c_str());
      ::raise(c.first);
      if (c.then != 0) ::raise(c.then);
      ::_exit(0);
    }
    ::close(terminal[1]);
    std::string got;
    char buffer[64];
    for (ssize_t n; (n = ::read(terminal[0], buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
    ::close(terminal[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.then != 0 ? c.then : c.first);
    EXPECT_EQ(got, c.taken ? "handed back" : "");
    EXPECT_EQ(std::filesystem::exists(file), !c.file_removed);
  }
  std::filesystem::remove_all(dir);
}

// Stop() stops the process group as Ctrl-Z would and says whether it was
// continued; a group no shell can continue is not stopped at all.
TEST(SignalHandlers, StopReturnsOnceContinued) {
  for (bool job_control : {true, false}) {
    SCOPED_TRACE(job_control ? "in a group of its own" : "in a session of its own");
    pid_t pid = ::fork();
    if (pid == 0) {
      if (job_control ? ::setpgid(0, 0) != 0 : ::setsid() < 0) ::_exit(3);
      Signal_Handlers signals;
      ::_exit(signals.Stop() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    if (job_control) {
      ASSERT_TRUE(WIFSTOPPED(status)) << status;
      ::kill(pid, SIGCONT);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), job_control ? 0 : 1);
  }
}

}  // namespace
}  // namespace appgen
