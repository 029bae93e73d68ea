// A program run on a pseudo-terminal for the benchmarks, as a user would run
// it: its output is read (and counted) by a thread of its own, and the moment
// a given byte sequence first appears in it is noted. The reader behaves as a
// terminal: it keeps a model of the screen, answers the device-attributes
// request (and the palette colour query, if asked to), and may read no faster
// than a given rate, as a slow link would. The program is started by the
// benchmarks' launcher (child_launcher.h), so that its resource usage is its
// own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_launcher.h"
#include "terminal/vt_model.h"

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

struct Pty_Options {
  std::string marker;                 // Marker_Seen_Ns() tells when it first came out
  std::string screen_marker;          // ... or when the screen first showed it
  long long bytes_per_second = 0;     // the reader's pace; 0: as fast as it comes
  bool answers_colour_query = false;  // a terminal whose palette can be set
  std::string palette_env;            // APPGEN_PALETTE for the program, if any
};

class Pty_Child {
  static Pty_Options Marker_Only(std::string marker) {
    Pty_Options options;
    options.marker = std::move(marker);
    return options;
  }

 public:
  // Starts Argv[0] with Argv on a 100×30 pty, COLORTERM=truecolor. When
  // Marker is given, Marker_Seen_Ns() tells when it first came out.
  explicit Pty_Child(const std::vector<std::string>& argv, std::string marker = "")
      : Pty_Child(argv, Marker_Only(std::move(marker))) {}
  Pty_Child(const std::vector<std::string>& argv, Pty_Options options)
      : options_(std::move(options)), marker_(options_.marker) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    Launch_Request request;
    request.argv = argv;
    request.env = {"COLORTERM=truecolor", "TERM=xterm-256color"};
    if (!options_.palette_env.empty())
      request.env.push_back("APPGEN_PALETTE=" + options_.palette_env);
    char name[64];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    request.streams[0] = request.streams[1] = request.streams[2] = name;
    request.new_session = true;
    started_ns_ = Now_Ns();
    pid_ = Launch(request);
    close(slave);
    drain_ = std::thread([this] {
      char buffer[65536];
      std::string tail;  // the end of what came so far, for a marker split across reads
      // A slow reader takes small bites, each when its time has come.
      // A link banks no time it stood idle: the next bite is due a bite's
      // time after this one came, or after the last one was due.
      std::size_t bite = options_.bytes_per_second > 0 ? 256 : sizeof buffer;
      long long due = 0;
      for (;;) {
        long long wait = due - Now_Ns();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, 50) == 0) {
          if (shutdown_reader_) break;
          continue;
        }
        ssize_t n = read(master_, buffer, bite);
        if (n <= 0) break;
        long long now = Now_Ns();
        if (options_.bytes_per_second > 0)
          due = std::max(due, now) + n * 1'000'000'000LL / options_.bytes_per_second;
        {
          std::lock_guard<std::mutex> lock(model_mutex_);
          int attributes = model_.attribute_requests, colours = model_.colour_queries,
              statuses = model_.status_requests;
          model_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
          if (!options_.screen_marker.empty() && marker_seen_ns_ == 0)
            for (int row = 1; row <= model_.rows(); ++row)
              if (model_.Row_Text(row).find(options_.screen_marker) != std::string::npos)
                marker_seen_ns_ = now;
          std::string answer;
          if (options_.answers_colour_query)
            for (int i = colours; i < model_.colour_queries; ++i)
              answer += "\x1b]4;0;rgb:0000/0000/0000\x1b\\";
          for (int i = attributes; i < model_.attribute_requests; ++i) answer += "\x1b[?62;22c";
          for (int i = statuses; i < model_.status_requests; ++i) answer += "\x1b[0n";
          Type(answer);
        }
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
    if (master_ >= 0) close(master_);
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
    if (keys.empty()) return;
    ssize_t n = write(master_, keys.data(), keys.size());
    (void)n;
  }
  // The screen as the reader's terminal shows it now.
  test::Vt_Model Screen() {
    std::lock_guard<std::mutex> lock(model_mutex_);
    return model_;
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
  // Writes Total bytes of Byte; stops early if the program takes nothing
  // for Seconds. Returns the bytes written. From then on writes never block
  // (an answer to the program that finds the input full is dropped), so that
  // a program waiting for its output to be read while the input is full
  // cannot hold this and the reader up.
  long long Flood(char byte, long long total, double seconds) {
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::string chunk(65536, byte);
    long long sent = 0, idle_since = Now_Ns();
    while (sent < total && Now_Ns() - idle_since < static_cast<long long>(seconds * 1e9)) {
      pollfd fd{master_, POLLOUT, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      ssize_t n = write(master_, chunk.data(),
                        static_cast<std::size_t>(std::min<long long>(total - sent, 65536)));
      if (n > 0) {
        sent += n;
        idle_since = Now_Ns();
      }
    }
    return sent;
  }
  // The terminal hangs up: its master side is closed, as sshd closes it when
  // the client goes.
  void Hang_Up() {
    if (master_ < 0) return;
    shutdown_reader_ = true;
    if (drain_.joinable()) drain_.join();
    close(master_);
    master_ = -1;
  }
  rusage Wait() {
    reaped_ = true;
    return Wait_For_Program(pid_).usage;
  }

 private:
  Pty_Options options_;
  std::string marker_;
  std::mutex model_mutex_;
  test::Vt_Model model_{100, 30};
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  long long started_ns_ = 0;
  std::thread drain_;
  std::atomic<long long> bytes_{0};
  std::atomic<long long> last_output_ns_{Now_Ns()};
  std::atomic<long long> first_output_ns_{0};
  std::atomic<long long> marker_seen_ns_{0};
  std::atomic<bool> shutdown_reader_{false};
};

}  // namespace appgen
