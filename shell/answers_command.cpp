#include "shell/answers_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "forms/answers_sheet.h"
#include "platform/bounded_read.h"
#include "platform/visible_name.h"

namespace appgen {

namespace {

// The file at Path into File; the reason in words when it cannot be read,
// or is too large to be an application.
std::string Load_Application(const char* path, std::string& file) {
  Bounded_Read read = Read_Bounded(path, Max_Application_Size, file);
  if (read.too_large) return "not an application: larger than any application file";
  return read.reason.empty() ? "" : "cannot read it: " + read.reason;
}

std::string Json_Line(const std::string& name, const Application_Reading& reading) {
  nlohmann::ordered_json answers = nlohmann::ordered_json::object();
  for (const Labelled_Answer& answer : reading.answers) answers[answer.label] = answer.text;
  nlohmann::ordered_json line = {{"file", name}, {"role", reading.role}, {"answers", answers}};
  // Name_Text and the answers are UTF-8 always; were a byte not, it would be
  // U+FFFD rather than an exception.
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
    // Names as a terminal may show them on standard error: no control byte
    // or invisible character gets through; in the output the name itself.
    std::string shown = Visible_Name(path);
    std::string name = Name_Text(path);
    std::string file;
    std::string reason = Load_Application(path, file);
    if (!reason.empty()) {
      std::fprintf(stderr, "appgen: %s: %s\n", shown.c_str(), reason.c_str());
      refused = true;
      continue;
    }
    Application_Reading reading = Read_Application(file);
    if (!reading.accepted) {
      std::fprintf(stderr, "appgen: %s: %s, at %s\n", shown.c_str(), reading.reason.c_str(),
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
