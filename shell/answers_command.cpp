#include "shell/answers_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "forms/answers_sheet.h"
#include "platform/visible_name.h"

namespace appgen {

namespace {

// The file at Path into File, at most one byte more than any application;
// the reason in words when it cannot be read, or is too large to be one.
std::string Read_Bounded(const char* path, std::string& file) {
  // Not blocking: a FIFO in the file's place must not hang the reader.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("cannot read it: ") + std::strerror(errno);
  std::string reason;
  struct stat st {};
  if (fstat(fd, &st) != 0)
    reason = std::string("cannot read it: ") + std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    reason = "cannot read it: Is a directory";
  else if (!S_ISREG(st.st_mode))
    reason = "cannot read it: not a regular file";
  else if (static_cast<std::size_t>(st.st_size) > Max_Application_Size)
    reason = "not an application: larger than any application file";
  char buffer[16384];
  while (reason.empty() && file.size() <= Max_Application_Size) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) reason = std::string("cannot read it: ") + std::strerror(errno);
    if (n <= 0) break;
    file.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return reason;
}

std::string Json_Line(const std::string& name, const Application_Reading& reading) {
  nlohmann::ordered_json answers = nlohmann::ordered_json::object();
  for (const Labelled_Answer& answer : reading.answers) answers[answer.label] = answer.text;
  nlohmann::ordered_json line = {{"file", name}, {"role", reading.role}, {"answers", answers}};
  // A name that is not UTF-8 (the locale's bytes) gets U+FFFD in its place.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool Put(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

int Answers_Command(std::span<const char* const> paths, bool json) {
  bool written = json || Put(Sheet_Header());
  bool refused = false;
  for (const char* path : paths) {
    // Names as a terminal may show them: no control byte gets through.
    std::string name = Visible_Name(path);
    std::string file;
    std::string reason = Read_Bounded(path, file);
    if (!reason.empty()) {
      std::fprintf(stderr, "appgen: %s: %s\n", name.c_str(), reason.c_str());
      refused = true;
      continue;
    }
    Application_Reading reading = Read_Application(file);
    if (!reading.accepted) {
      std::fprintf(stderr, "appgen: %s: %s, at %s\n", name.c_str(), reading.reason.c_str(),
                   reading.place.c_str());
      refused = true;
      continue;
    }
    written = written && Put(json ? Json_Line(name, reading) : Sheet_Row(name, reading));
  }
  if (!written || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "appgen: cannot write the answers: %s\n", std::strerror(errno));
    return 1;
  }
  return refused ? 1 : 0;
}

}  // namespace appgen
