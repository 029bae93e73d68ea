// A program run on a pseudo-terminal for the benchmarks, as a user would run
// it: its output is read (and counted) by a thread of its own, and the moment
// a given byte sequence first appears in it is noted.
#pragma once

#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace appgen {

// CPU time the process has used so far, in nanoseconds.
inline long long Cpu_Ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return ns;
}

// This executable, and the appgen binary built next to it.
inline std::string Self_Path() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}
inline std::string Appgen_Path() {
  return (std::filesystem::path(Self_Path()).parent_path() / "appgen").string();
}

inline long long Now_Ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Pty_Child {
 public:
  // Starts Argv[0] with Argv on a 100×30 pty, COLORTERM=truecolor. When
  // Marker is given, Marker_Seen_Ns() tells when it first came out.
  explicit Pty_Child(const std::vector<std::string>& argv, std::string marker = "")
      : marker_(std::move(marker)) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    started_ns_ = Now_Ns();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("COLORTERM", "truecolor", 1);
      setenv("TERM", "xterm-256color", 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    drain_ = std::thread([this] {
      char buffer[65536];
      std::string tail;  // the end of what came so far, for a marker split across reads
      for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        long long now = Now_Ns();
        if (bytes_ == 0) first_output_ns_ = now;
        bytes_ += n;
        last_output_ns_ = now;
        if (!marker_.empty() && marker_seen_ns_ == 0) {
          tail.append(buffer, static_cast<std::size_t>(n));
          if (tail.find(marker_) != std::string::npos)
            marker_seen_ns_ = now;
          else if (tail.size() > marker_.size())
            tail.erase(0, tail.size() - marker_.size());
        }
      }
    });
  }
  ~Pty_Child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    close(master_);
    if (drain_.joinable()) drain_.join();
  }
  Pty_Child(const Pty_Child&) = delete;
  Pty_Child& operator=(const Pty_Child&) = delete;

  pid_t pid() const { return pid_; }
  long long Bytes() const { return bytes_; }
  long long Started_Ns() const { return started_ns_; }
  long long First_Output_Ns() const { return first_output_ns_; }
  long long Marker_Seen_Ns() const { return marker_seen_ns_; }
  void Type(const std::string& keys) {
    ssize_t n = write(master_, keys.data(), keys.size());
    (void)n;
  }
  // Waits until the output has been quiet for Quiet_Ms.
  void Settle(int quiet_ms) {
    while (Now_Ns() - last_output_ns_ < quiet_ms * 1'000'000LL)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Waits (up to Seconds) until the marker has come out; false if it did not.
  bool Wait_For_Marker(double seconds) {
    long long end = Now_Ns() + static_cast<long long>(seconds * 1e9);
    while (marker_seen_ns_ == 0 && Now_Ns() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return marker_seen_ns_ != 0;
  }
  rusage Wait() {
    rusage usage{};
    int status = 0;
    wait4(pid_, &status, 0, &usage);
    reaped_ = true;
    return usage;
  }

 private:
  std::string marker_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  long long started_ns_ = 0;
  std::thread drain_;
  std::atomic<long long> bytes_{0};
  std::atomic<long long> last_output_ns_{Now_Ns()};
  std::atomic<long long> first_output_ns_{0};
  std::atomic<long long> marker_seen_ns_{0};
};

}  // namespace appgen
