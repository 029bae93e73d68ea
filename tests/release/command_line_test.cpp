// The appgen binary's command line: --help and --version answer without a
// terminal, any other argument is a usage error, no argument runs the program
// (which needs a terminal). Also checks the manual page that ships with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace appgen {
namespace {

std::string Binary() {
  const char* path = std::getenv("APPGEN_BINARY");
  return path ? path : "";
}

std::string Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status = -1;  // exit status, or -1 if it did not exit normally
  std::string out, err;
};

// Runs the binary with Args, standard input from /dev/null and standard
// output to Out_Path (a file when empty), so that neither is a terminal.
Outcome Run_Appgen(const std::vector<std::string>& args, const std::string& out_path = "") {
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-release-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  const std::string out_file = out_path.empty() ? dir + "/out" : out_path;
  const std::string err_file = dir + "/err";
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string binary = Binary();
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome o;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (out_path.empty()) o.out = Read_File(out_file);
  o.err = Read_File(err_file);
  std::filesystem::remove_all(dir);
  return o;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  }
};

const std::string Usage = "usage: appgen [--help | --version | --show [FILE [--png OUT.png]]]\n";

TEST_F(CommandLine, HelpGoesToStandardOutputWithoutATerminal) {
  Outcome o = Run_Appgen({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out.rfind(Usage, 0), 0u) << o.out;
  for (const char* mention : {"--version", "xx-halv.app", "F10", "Esc", "appgen(1)"})
    EXPECT_NE(o.out.find(mention), std::string::npos) << mention;
  // Short enough for one screen, and no escape sequences: it is plain text.
  EXPECT_LE(std::count(o.out.begin(), o.out.end(), '\n'), 24);
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(CommandLine, VersionIsTheBuildsVersion) {
  Outcome o = Run_Appgen({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "appgen " APPGEN_VERSION "\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(CommandLine, AnyOtherArgumentIsAUsageErrorThatNamesIt) {
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"-h"}, "unknown argument '-h'"},
      {{"--HELP"}, "unknown argument '--HELP'"},
      {{"help"}, "unknown argument 'help'"},
      {{""}, "unknown argument ''"},
      {{"--"}, "unknown argument '--'"},
      {{"--help=1"}, "unknown argument '--help=1'"},
      {{"--version", "--help"}, "unexpected argument '--help'"},
      {{"--help", "extra"}, "unexpected argument 'extra'"},
      {{"xx-halv.app", "--help"}, "unknown argument 'xx-halv.app'"},
      {{"\x1b]0;title\a"}, "unknown argument '?]0;title?'"},
      {{"--show", "a.app", "b.app"}, "unexpected argument 'b.app'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    Outcome o = Run_Appgen(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "appgen: " + c.complaint + "\n" + Usage);
  }
}

// --show draws a file without a terminal too: plain text, 80 columns.
TEST_F(CommandLine, ShowDrawsAFileOrSaysWhyItCannot) {
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-show-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/xx-halv.app", std::ios::binary)
      << "\x1b[2J\x1b[0m\r\n\xB0 personal info\xB0\r\n\x1b[1A\x1b[3Cabc\x1b]0;t\x07\r\n";
  setenv("APPGEN_CHARSET", "ascii", 1);
  Outcome o = Run_Appgen({"--show", dir + "/xx-halv.app"});
  unsetenv("APPGEN_CHARSET");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "\n: pabc<]0;t.nfo:\n") << "the title sequence only shown";

  for (const std::string& path : {dir + "/missing.app", dir}) {
    SCOPED_TRACE(path);
    Outcome e = Run_Appgen({"--show", path});
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err.rfind("appgen: cannot show " + path + ": ", 0), 0u) << e.err;
    EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(CommandLine, NoArgumentStillNeedsATerminal) {
  Outcome o = Run_Appgen({});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("terminal"), std::string::npos) << o.err;
}

// A failed write of the answer is a failure, not a silent success.
TEST_F(CommandLine, AnAnswerThatCannotBeWrittenFails) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(Run_Appgen({option}, "/dev/full").status, 1);
  }
}

// --- The manual page ------------------------------------------------------------------

std::string Manual_Page() {
  return (std::filesystem::path(__FILE__).parent_path() / "../../doc/appgen.1").string();
}

TEST(ManualPage, NamesTheBuildsVersionAndEverySection) {
  std::string page = Read_File(Manual_Page());
  ASSERT_FALSE(page.empty()) << Manual_Page();
  std::istringstream lines(page);
  std::string th;
  while (std::getline(lines, th) && th.rfind(".TH ", 0) != 0) {
  }
  EXPECT_NE(th.find("\"appgen " APPGEN_VERSION "\""), std::string::npos) << th;
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                              "EXIT STATUS", "ENVIRONMENT", "EXAMPLES"})
    EXPECT_NE(page.find(std::string(".SH ") + section), std::string::npos) << section;
}

TEST(ManualPage, FormatsWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is missing";
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-man-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::string command =
      "groff -man -Tutf8 -ww -z '" + Manual_Page() + "' 2> '" + dir + "/warnings'";
  int status = std::system(command.c_str());
  std::string warnings = Read_File(dir + "/warnings");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(warnings, "");
}

}  // namespace
}  // namespace appgen
