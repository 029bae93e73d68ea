// appgen --door started as a board starts a standard door: on a new
// pseudo-terminal sized to the caller (forkpty), TERM set, the board's own
// UTF-8 locale, in a directory of the board's, its standard error to a file.
// The test is the caller's terminal: it reads the door's output into a
// screen model, answers its status requests and types keys.
#pragma once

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
#include <string>
#include <utility>
#include <vector>

#include "terminal/vt_model.h"
#include "terminal_e2e/tmux_session.h"

namespace appgen::test {

inline std::string Appgen_Binary() {
  const char* path = std::getenv("APPGEN_BINARY");
  return path ? path : "";
}

struct Door_Start {
  std::vector<std::string> args;  // after "appgen"
  int columns = 80, rows = 24;
  const char* term = "ansi";  // null: TERM unset
  std::vector<std::pair<std::string, std::string>> env;
  bool cp437 = true;  // the caller's terminal shows CP437 (else UTF-8)
};

class Door_On_Pty {
 public:
  Door_On_Pty(const std::string& dir, const Door_Start& start)
      : screen_(std::max(start.columns, 80), std::max(start.rows, 24)) {
    screen_.cp437 = start.cp437;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(start.columns);
    size.ws_row = static_cast<unsigned short>(start.rows);
    std::vector<std::string> argv = {Appgen_Binary()};
    argv.insert(argv.end(), start.args.begin(), start.args.end());
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(err, 2);
      if (start.term != nullptr)
        setenv("TERM", start.term, 1);
      else
        unsetenv("TERM");
      setenv("LC_ALL", "C.UTF-8", 1);
      for (const char* name :
           {"APPGEN_CHARSET", "COLORTERM", "BBSDEV_DRP", "SSH_TTY", "SSH_CONNECTION"})
        unsetenv(name);
      for (const auto& [name, value] : start.env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> pointers;
      for (std::string& a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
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
  // On an 80x24 pty with TERM=ansi: appgen Args.
  Door_On_Pty(const std::string& dir, const std::vector<std::string>& args)
      : Door_On_Pty(dir, With_Args(args)) {}
  Door_On_Pty(const Door_On_Pty&) = delete;
  Door_On_Pty& operator=(const Door_On_Pty&) = delete;

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  pid_t Pid() const { return pid_; }

  // Reads the door's output for up to Seconds, answering the status
  // requests a terminal answers, until Done says so.
  template <typename Condition>
  bool Read_Until(Condition done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      if (master_ < 0) break;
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
  // Reads until Text shows, for up to Seconds.
  ::testing::AssertionResult Wait_To_See(const std::string& text, double seconds = 15) {
    if (Read_Until([&] { return Shows(text); }, seconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never saw \"" << text << "\"; the screen:\n"
                                         << Screen_Text();
  }
  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return;
  }
  // The caller's line drops: the board closes its end of the pty.
  void Close_Line() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // The exit status (128 + N for signal N), once it has ended within
  // Seconds; -1 otherwise.
  int Status(double seconds) {
    if (exited_) return status_;
    int status = 0;
    bool ended = Wait_For([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return -1;
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  // Whether any process of the door's session (its process group) is left.
  bool Any_Process_Left() const { return kill(-pid_, 0) == 0 || errno != ESRCH; }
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
  static Door_Start With_Args(const std::vector<std::string>& args) {
    Door_Start start;
    start.args = args;
    return start;
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  Vt_Model screen_;
  std::string bytes_;
};

}  // namespace appgen::test
