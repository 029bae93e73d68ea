// A whole application (the artist's, Handle "me") with its file meddled with
// from outside while a screen waits for a key: the closing screen and status
// 0 come only with the whole application in xx-halv.app, and a run that
// cannot finish it there saves all of it beside it and says where.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "shell_test.h"
#include "support/expected_file.h"
#include "support/files.h"

namespace appgen {
namespace {

using test::Read_File;
using test::Role;
using test::Shell_Test;

constexpr std::uint8_t Scan_F10 = 68;
constexpr std::uint8_t Scan_Down = 80;

// The screen that waits for a key while the file is meddled with.
enum class When { Personal_Form, Role_Form, Essay_Instructions, Info_Screen };

struct Outcome {
  int status = -1;
  bool closing = false;  // the closing screen was shown
  std::string error_line;
  std::string reason;
};

// Runs the application in a child process, so that a file-size limit a case
// sets dies with it; Meddle runs at When.
Outcome Run_Meddled(When when, const std::function<void()>& meddle) {
  int report[2];
  if (::pipe(report) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    Headless_Host host;
    auto at = [&](When stage) {
      if (stage == when) host.Then(meddle);
    };
    host.Extended(Scan_Down).Key('\r');
    at(When::Personal_Form);
    host.Keys("me").Extended(Scan_F10);
    at(When::Role_Form);
    host.Extended(Scan_F10);
    at(When::Essay_Instructions);
    host.Key('\r').Extended(Scan_F10);
    at(When::Info_Screen);
    host.Key('\r');
    Program_Result result = Run_Program(host, {}, Appgen_Main);
    std::string told = std::to_string(result.exit_code) + "\n" +
                       (test::Shows_Image(host.Last_Frame(), Thanks_Screen) ? "1" : "0") + "\n" +
                       result.error_line + "\n" + result.error_reason;
    bool sent = ::write(report[1], told.data(), told.size()) == static_cast<ssize_t>(told.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(report[1]);
  std::string told;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    told.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  Outcome outcome;
  std::istringstream lines(told);
  std::string status, closing;
  if (!std::getline(lines, status) || !std::getline(lines, closing) ||
      !std::getline(lines, outcome.error_line))
    return outcome;
  outcome.status = std::stoi(status);
  outcome.closing = closing == "1";
  std::getline(lines, outcome.reason);
  return outcome;
}

const char* const Name = "xx-halv.app";

void Empty_It() {
  std::filesystem::resize_file(Name, 0);
}

TEST_F(Shell_Test, TheFileIsWhatTheRunWroteOrTheRunSaysSo) {
  Answers a;
  a.Handle = "me";
  const std::string personal = test::Personal_Section(a),
                    artist = test::Role_Section(Role::Artist, a),
                    whole = test::Expected_File(Role::Artist, a);
  const std::string taken = "another file took its name while it was being written";

  struct Case {
    const char* what;
    When when;
    std::function<void()> meddle;
    int status;
    std::string reason;               // after "cannot write xx-halv.app: "
    std::optional<std::string> file;  // xx-halv.app afterwards; none: a FIFO
    std::string copy_name, copy;      // the copy beside it, if any
    const char* error_line = "";      // where set: the error line as the manual shows it
  };
  const Case cases[] = {
      {"emptied in the role form", When::Role_Form, Empty_It, 0, "", whole, "", ""},
      {"written over in the role form, the same size", When::Role_Form,
       [] {
         std::string other(std::filesystem::file_size(Name), 'x');
         std::fstream(Name, std::ios::in | std::ios::out | std::ios::binary) << other;
       },
       0, "", whole, "", ""},
      {"added to on the info screen", When::Info_Screen,
       [] { std::ofstream(Name, std::ios::app) << "\r\nP.S. more"; }, 0, "", whole, "", ""},
      {"emptied on the info screen", When::Info_Screen, Empty_It, 0, "", whole, "", ""},
      {"emptied on the info screen, and may not grow again", When::Info_Screen,
       [] {
         Empty_It();
         rlimit limit{1000, 1000};
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       5,
       "it was changed while it was being written and cannot be written again: File too large; "
       "what was written could not be saved in xx-halv-1.app: File too large",
       whole.substr(0, 1000), "", ""},
      {"hard link made in the personal form", When::Personal_Form,
       [] { std::filesystem::create_hard_link(Name, "other.app"); }, 5,
       "Has other hard links; what was written is saved in xx-halv-1.app", personal,
       "xx-halv-1.app", personal},
      {"FIFO in its place on the info screen", When::Info_Screen,
       [] {
         std::filesystem::remove(Name);
         ::mkfifo(Name, 0600);
       },
       5, taken + "; what was written is saved in xx-halv-1.app", std::nullopt, "xx-halv-1.app",
       whole, "Runtime error 5 at B905:9D7B."},
      {"another file in its place in the role form, with a copy of before", When::Role_Form,
       [] {
         std::filesystem::remove(Name);
         std::ofstream(Name) << "someone else's";
         std::ofstream("xx-halv-1.app") << "an earlier copy";
       },
       5, taken + "; what was written is saved in xx-halv-2.app", "someone else's", "xx-halv-2.app",
       personal + artist},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove(entry.path());
    Outcome outcome = Run_Meddled(c.when, c.meddle);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.reason,
              c.reason.empty() ? "" : std::string("cannot write ") + Name + ": " + c.reason);
    EXPECT_EQ(outcome.closing, c.status == 0);
    if (*c.error_line) {
      EXPECT_EQ(outcome.error_line, c.error_line);
    }
    if (c.file) {
      EXPECT_EQ(Read_File(Name), *c.file);
    } else {
      EXPECT_TRUE(std::filesystem::is_fifo(Name)) << "left as it was";
    }
    if (c.copy_name.empty()) {
      EXPECT_FALSE(std::filesystem::exists("xx-halv-1.app")) << "no copy, not even half of one";
    } else {
      EXPECT_EQ(Read_File(c.copy_name), c.copy);
    }
  }
}

}  // namespace
}  // namespace appgen
