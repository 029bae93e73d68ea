// The programs the benchmarks run, started by a small process of their own.
//
// A child's peak resident size (ru_maxrss) counts what the process had
// before its exec: a forked child starts as a copy of its parent, whose heap
// counts as the child's, and posix_spawn's vfork shares the parent's memory
// until the exec, which counts the parent's peak. By the time the benchmarks
// run a program they hold tens of megabytes (10,000 applications in memory),
// so a program they started themselves would report that size, not its own.
// So main starts a launcher first, while the process is still small: it
// forks, execs and waits for every program the benchmarks run, and a
// program's peak is then its own, or the launcher's own small size where
// that is more (BM_Program_Peak_Memory's floor_kb bounds it).
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace appgen {

struct Launch_Request {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // NAME=VALUE, set for the program
  // Paths the program's standard input, output and error are opened on (read
  // and write); an empty one is the benchmark's own.
  std::string streams[3];
  // A session of its own, its terminal the first of the streams that is one
  // (a pty's slave).
  bool new_session = false;
};

// How a program ended: its wait status and its resource usage.
struct Program_End {
  int status = 0;
  rusage usage{};
};

namespace launcher_detail {

inline int socket_fd = -1;
inline pid_t launcher_pid = -1;
inline std::mutex mutex;

inline bool Write_All(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

inline bool Read_All(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A message: the count of its words, then each word's length and bytes.
inline bool Send_Words(int fd, const std::vector<std::string>& words) {
  std::string message;
  auto put = [&message](std::uint64_t n) { message.append(reinterpret_cast<char*>(&n), sizeof n); };
  put(words.size());
  for (const std::string& word : words) {
    put(word.size());
    message += word;
  }
  return Write_All(fd, message.data(), message.size());
}

inline bool Receive_Words(int fd, std::vector<std::string>& words) {
  std::uint64_t count = 0;
  if (!Read_All(fd, &count, sizeof count)) return false;
  words.assign(count, std::string());
  for (std::string& word : words) {
    std::uint64_t size = 0;
    if (!Read_All(fd, &size, sizeof size)) return false;
    word.resize(size);
    if (!Read_All(fd, word.data(), size)) return false;
  }
  return true;
}

// In the forked program: its directory, session, streams and environment,
// then the exec. Status 127 when it cannot be started.
[[noreturn]] inline void Become(const std::vector<std::string>& words) {
  // directory, new session, three streams, argument count, arguments, environment
  std::size_t argc = std::stoul(words[6]);
  if (words[2] == "1") setsid();
  for (int i = 0; i < 3; ++i) {
    const std::string& path = words[3 + static_cast<std::size_t>(i)];
    if (path.empty()) continue;
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) _exit(127);
    if (words[2] == "1" && isatty(fd)) ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, i);
    if (fd > 2) close(fd);
  }
  if (chdir(words[1].c_str()) != 0) _exit(127);
  for (std::size_t i = 7 + argc; i < words.size(); ++i) putenv(const_cast<char*>(words[i].c_str()));
  std::vector<char*> argv;
  for (std::size_t i = 7; i < 7 + argc; ++i) argv.push_back(const_cast<char*>(words[i].c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// The launcher: starts and waits for programs as it is asked, until the
// benchmarks close their end.
[[noreturn]] inline void Serve(int fd) {
  std::vector<std::string> words;
  while (Receive_Words(fd, words) && !words.empty()) {
    std::vector<std::string> reply;
    if (words[0] == "start" && words.size() >= 7) {
      // A pipe closed by the exec: the answer waits until the program has
      // its streams open (a pty's slave stays open when the benchmark closes
      // its own).
      int ready[2];
      if (pipe2(ready, O_CLOEXEC) != 0) _exit(1);
      pid_t pid = fork();
      if (pid == 0) {
        close(fd);
        close(ready[0]);
        Become(words);
      }
      close(ready[1]);
      char byte;
      while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
      }
      close(ready[0]);
      reply = {std::to_string(pid)};
    } else if (words[0] == "wait" && words.size() == 2) {
      Program_End end;
      if (wait4(static_cast<pid_t>(std::stol(words[1])), &end.status, 0, &end.usage) < 0)
        end.status = -1;
      reply = {std::string(reinterpret_cast<const char*>(&end), sizeof end)};
    }
    if (!Send_Words(fd, reply)) break;
  }
  _exit(0);
}

inline std::vector<std::string> Ask(const std::vector<std::string>& words) {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> reply;
  if (socket_fd < 0 || !Send_Words(socket_fd, words) || !Receive_Words(socket_fd, reply) ||
      reply.empty()) {
    std::fprintf(stderr, "the benchmarks' launcher is not running (Start_Launcher in main)\n");
    std::abort();
  }
  return reply;
}

}  // namespace launcher_detail

// Starts the launcher. Called first in main, before anything is allocated.
inline void Start_Launcher() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    launcher_detail::Serve(ends[1]);
  }
  close(ends[1]);
  launcher_detail::socket_fd = ends[0];
  launcher_detail::launcher_pid = pid;
}

inline void Stop_Launcher() {
  if (launcher_detail::socket_fd < 0) return;
  close(launcher_detail::socket_fd);
  launcher_detail::socket_fd = -1;
  waitpid(launcher_detail::launcher_pid, nullptr, 0);
}

// Starts a program; returns its process ID once its streams are open.
inline pid_t Launch(const Launch_Request& request) {
  std::vector<std::string> words = {"start",
                                    std::filesystem::current_path().string(),
                                    request.new_session ? "1" : "0",
                                    request.streams[0],
                                    request.streams[1],
                                    request.streams[2],
                                    std::to_string(request.argv.size())};
  words.insert(words.end(), request.argv.begin(), request.argv.end());
  words.insert(words.end(), request.env.begin(), request.env.end());
  return static_cast<pid_t>(std::stol(launcher_detail::Ask(words)[0]));
}

// Waits for a program Launch started to end (status -1 if it was no such).
inline Program_End Wait_For_Program(pid_t pid) {
  std::string reply = launcher_detail::Ask({"wait", std::to_string(pid)})[0];
  Program_End end;
  if (reply.size() == sizeof end) std::memcpy(&end, reply.data(), sizeof end);
  return end;
}

// Runs Program with Args, its standard streams on /dev/null (or its output
// alone, with Output_Only), and waits for it.
inline Program_End Run_Quietly(const std::string& program, const std::vector<std::string>& args,
                               bool output_only = false) {
  Launch_Request request;
  request.argv = {program};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  for (int i = 0; i < 3; ++i)
    if (!output_only || i == 1) request.streams[i] = "/dev/null";
  return Wait_For_Program(Launch(request));
}

}  // namespace appgen
