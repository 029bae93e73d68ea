// Helpers for end-to-end tests in a real terminal emulator: a tmux server of
// its own (own socket, no user configuration) with one pane, plus a scratch
// directory and small file and process utilities.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace appgen::test {

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string Shell_Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

inline std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Self_Path() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Polls Condition every 20 ms for up to Seconds.
template <typename Condition>
bool Wait_For(Condition condition, double seconds = 15) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

struct Scratch_Dir {
  Scratch_Dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "appgen-e2e-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~Scratch_Dir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

class Tmux_Session {
 public:
  static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // Runs Command (a shell command line) in a detached pane of Columns × Rows,
  // in a UTF-8 locale (as tmux -u draws) whatever the tests were started with.
  Tmux_Session(int columns, int rows, const std::string& command) {
    static int counter = 0;
    socket_ = "appgen-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    Run("new-session -d -e LC_ALL=C.UTF-8 -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " " + Quote(command));
    socket_path_ = Run("display-message -p '#{socket_path}'");
    while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
  }
  ~Tmux_Session() {
    Run("kill-server");
    // The server leaves its socket file behind.
    if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
  }

  std::string Run(const std::string& arguments) const {
    return Shell_Output("tmux -u -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  std::string Capture(bool escapes = false) const {
    return Run(std::string("capture-pane -p") + (escapes ? " -e" : ""));
  }
  std::vector<std::string> Capture_Lines(bool escapes = false) const {
    std::vector<std::string> lines;
    std::stringstream s(Capture(escapes));
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }
  void Keys(const std::string& keys) const { Run("send-keys " + keys); }
  void Literal(const std::string& text) const { Run("send-keys -l " + Quote(text)); }
  std::string Display(const std::string& format) const {
    std::string out = Run("display-message -p " + Quote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  std::string socket_, socket_path_;
};

// The first child of process Parent, or 0.
inline pid_t Child_Of(pid_t parent) {
  std::string children = Read_File("/proc/" + std::to_string(parent) + "/task/" +
                                   std::to_string(parent) + "/children");
  return children.empty() ? 0 : static_cast<pid_t>(std::stol(children));
}

// The state letter of a process (R, S, T, ...), or 0 when it is gone.
inline char Process_State(pid_t pid) {
  std::string stat = Read_File("/proc/" + std::to_string(pid) + "/stat");
  std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// Whether the process has ended: gone, or a zombie whose parent has not
// collected it yet (an orphan's may never be, where process 1 reaps nothing).
inline bool Process_Ended(pid_t pid) {
  const char state = Process_State(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

}  // namespace appgen::test
