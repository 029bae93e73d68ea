// The appgen binary's command line: --help and --version answer without a
// terminal, any other argument is a usage error, no argument runs the program
// (which needs a terminal). Also checks the manual page that ships with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/exec_program.h"
#include "support/files.h"

namespace appgen {
namespace {

using test::Names_In;
using test::Read_File;

std::string Binary() {
  const char* path = std::getenv("APPGEN_BINARY");
  return path ? path : "";
}

struct Outcome {
  int status = -1;  // exit status, or -1 if it did not exit normally
  std::string out, err;
};

// Runs the binary with Args, standard input from /dev/null and standard
// output to Out_Path (a file when empty), so that neither is a terminal.
// Child, when given, runs in the child before the binary starts (limits).
Outcome Run_Appgen(const std::vector<std::string>& args, const std::string& out_path = "",
                   const std::function<void()>& child = {}) {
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
    if (child) child();
    test::Exec_Program(Binary(), args);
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

const std::string Usage =
    "usage: appgen [--help | --version | --show [FILE [--png OUT.png [--force]]] |\n"
    "              --answers [--json] [FILE...] | --door [FILE] [--inbox DIR] |\n"
    "              [--skip-intro] [--reduced-motion] [--idle-limit SECONDS]]\n";

TEST_F(CommandLine, HelpGoesToStandardOutputWithoutATerminal) {
  Outcome o = Run_Appgen({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out.rfind(Usage, 0), 0u) << o.out;
  for (const char* mention :
       {"--version", "--skip-intro", "--reduced-motion", "xx-halv.app", "F10", "Esc", "appgen(1)"})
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
      {{"\x1b]0;title\a"}, "unknown argument '\\e]0;title\\a'"},
      {{"\x9b"
        "31m\x7f\n\\"},
       "unknown argument '\\x9b31m\\x7f\\n\\\\'"},
      {{"--show", "a.app", "b.app"}, "unexpected argument 'b.app'"},
      {{"--show", "f", "--png", "x.png", "extra"}, "unexpected argument 'extra'"},
      {{"--show", "f", "--png", "x.png", "--force", "--force"}, "unexpected argument '--force'"},
      {{"--show", "f", "--png", "x.png", "--png", "y.png"}, "unexpected argument '--png'"},
      {{"--show", "f", "--png"}, "--png needs the name of the picture to write"},
      {{"--show", "f", "--force"}, "--force goes with --png"},
      {{"--idle-limit"}, "--idle-limit needs a number of seconds"},
      {{"--idle-limit", "0"}, "--idle-limit takes whole seconds from 1 to 604800, not '0'"},
      {{"--idle-limit", "-5"}, "--idle-limit takes whole seconds from 1 to 604800, not '-5'"},
      {{"--idle-limit", "9e9"}, "--idle-limit takes whole seconds from 1 to 604800, not '9e9'"},
      {{"--idle-limit", "604801"},
       "--idle-limit takes whole seconds from 1 to 604800, not '604801'"},
      {{"--idle-limit", "60", "x"}, "unexpected argument 'x'"},
      {{"--door"}, "--door needs the drop file, or BBSDEV_DRP set to one"},
      {{"--door", "door32.sys", "x"}, "unexpected argument 'x'"},
      {{"--door", "door32.sys", "--inbox"}, "--inbox needs the inbox's directory"},
      {{"--door", "--inbox", "a", "--inbox", "b"}, "unexpected argument '--inbox'"},
      {{"--door", "door32.sys", "--skip-intro", "--skip-intro"},
       "unexpected argument '--skip-intro'"},
      {{"--door", "door32.sys", "--idle-limit", "0"},
       "--idle-limit takes whole seconds from 1 to 604800, not '0'"},
      {{"--inbox", "a"}, "unknown argument '--inbox'"},
      {{"--idle-limit", "60", "--idle-limit", "60"}, "unexpected argument '--idle-limit'"},
      {{"--skip-intro", "--idle-limit"}, "--idle-limit needs a number of seconds"},
      {{"--skip-intro", "--skip-intro"}, "unexpected argument '--skip-intro'"},
      {{"--reduced-motion", "--show"}, "unexpected argument '--show'"},
      {{"--reduced-motion", "--skip-intro", "--reduced-motion"},
       "unexpected argument '--reduced-motion'"},
      {{"--skip-intro=1"}, "unknown argument '--skip-intro=1'"},
  };
  unsetenv("BBSDEV_DRP");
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

// --door reads the drop file before anything else: a file it cannot take, or
// a connection it cannot serve, is one line naming the file (and the line),
// status 2, nothing written and nothing made.
TEST_F(CommandLine, DoorRefusesADropFileItCannotTakeInOneLine) {
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-door-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir + "/run");
  auto door32 = [&](const std::string& name, const std::string& type, const std::string& handle,
                    const std::string& minutes) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
    std::ofstream(dir + "/" + name, std::ios::binary)
        << type << "\r\n"
        << handle << "\r\n38400\r\nMystic 1.12\r\n1\r\nKestrel Vale\r\nKes\r\n"
        << "20\r\n"
        << minutes << "\r\n1\r\n3\r\n";
    return dir + "/" + name;
  };
  // A socket the board would hand over, as descriptor 7 of the door.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  auto with_socket = [&] {
    dup2(pair[0], 7);
    if (chdir((dir + "/run").c_str()) != 0) _exit(126);
  };
  std::ofstream(dir + "/node1.drp") << "2.0\r\n";
  door32("bad/door32.sys", "2", "-1", "soon");
  struct Case {
    std::vector<std::string> args;
    std::string bbsdev_drp;  // empty: not set
    std::string line;
  };
  const Case cases[] = {
      {{"--door", dir + "/DOOR.SYS"}, "", dir + "/DOOR.SYS: No such file or directory"},
      {{"--door", dir + "/bad/door32.sys"},
       "",
       dir + "/bad/door32.sys, line 9: the minutes left is 'soon', not a number"},
      {{"--door", dir + "/node1.drp"},
       "",
       dir + "/node1.drp: not a drop file appgen reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, "
             "CHAIN.TXT or BBSDEV.DRP, in any case)"},
      {{"--door"},
       dir + "/node1.drp",
       dir + "/node1.drp, line 1: the version is '2.0'; appgen reads version 1"},
      {{"--door", door32("serial/door32.sys", "1", "0", "60")},
       "",
       dir + "/serial/door32.sys: serial doors are not supported; run appgen as a standard door"},
      {{"--door", door32("inbox/door32.sys", "2", "-1", "60"), "--inbox", dir + "/missing"},
       "",
       "--inbox " + dir + "/missing: No such file or directory"},
      {{"--door", door32("inbox/door32.sys", "2", "-1", "60"), "--inbox", dir + "/node1.drp"},
       "",
       "--inbox " + dir + "/node1.drp: not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (!c.bbsdev_drp.empty())
      setenv("BBSDEV_DRP", c.bbsdev_drp.c_str(), 1);
    else
      unsetenv("BBSDEV_DRP");
    Outcome o = Run_Appgen(c.args, "", with_socket);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "appgen: " + c.line + "\n");
    EXPECT_TRUE(Names_In(dir + "/run").empty());
  }
  unsetenv("BBSDEV_DRP");
#if APPGEN_TELNET
  // A socket handed over, as the handle the file names or as standard input,
  // is the caller's telnet connection: one that is gone already ends the
  // door at once as a hang-up, with nothing written.
  close(pair[1]);
  pair[1] = -1;
  for (const char* handle : {"7", "-1"}) {
    SCOPED_TRACE(handle);
    Outcome o = Run_Appgen(
        {"--door", door32(std::string("gone") + handle + "/door32.sys", "2", handle, "60")}, "",
        [&] {
          with_socket();
          dup2(pair[0], 0);
        });
    EXPECT_EQ(o.status, 129);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(Names_In(dir + "/run").empty());
  }
#endif
  // A handle -1, or a number that is no socket here, is the caller on
  // standard input and output: here no terminal, which is said as ever.
  for (const std::string handle : {"-1", "1736"}) {
    Outcome o = Run_Appgen({"--door", door32(handle + "/DOOR32.SYS", "2", handle, "60")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "appgen: needs an interactive terminal (standard input and output)\n");
  }
  close(pair[0]);
  if (pair[1] >= 0) close(pair[1]);
  std::filesystem::remove_all(dir);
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

// A name with control bytes in any message comes out escaped.
TEST_F(CommandLine, NamesInMessagesHaveTheirControlBytesEscaped) {
  const std::string name = "/nonexistent/\x1b]2;X\a\x1b[?1049h\x9b?1000hx";
  const std::string shown = "/nonexistent/\\e]2;X\\a\\e[?1049h\\x9b?1000hx";
  Outcome show = Run_Appgen({"--show", name});
  EXPECT_EQ(show.err, "appgen: cannot show " + shown + ": No such file or directory\n");
  std::string app =
      std::filesystem::temp_directory_path() / ("appgen-name-" + std::to_string(getpid()));
  std::ofstream(app) << "x";
  Outcome png = Run_Appgen({"--show", app, "--png", name});
  std::filesystem::remove(app);
  EXPECT_EQ(png.err.rfind("appgen: cannot write " + shown + ": ", 0), 0u) << png.err;
  for (const Outcome& o : {show, png}) {
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(o.err.find('\x9b'), std::string::npos);
  }
}

// --png writes a new file, whole or not at all: never the file shown, a
// link, a locked file or (without --force) an existing file.
TEST_F(CommandLine, PngWritesOnlyWhereItMay) {
#ifndef APPGEN_PNG
  GTEST_SKIP() << "appgen was built without libpng";
#endif
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-png-" + std::to_string(getpid())))
          .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string app = dir + "/xx-halv.app", precious = dir + "/precious.txt";
  const std::string application = "\x1b[2J\x1b[0m\r\n\x1b[44m personal info \x1b[0m\r\n";
  std::ofstream(app, std::ios::binary) << application;
  std::ofstream(precious, std::ios::binary) << "precious";
  std::filesystem::create_symlink(precious, dir + "/link.png");
  std::ofstream(dir + "/old.png", std::ios::binary) << "old picture";
  std::filesystem::create_hard_link(dir + "/old.png", dir + "/old-link.png");
  struct Case {
    std::vector<std::string> args;
    std::string complaint;  // empty: written
  };
  const Case cases[] = {
      {{app, "--png", app}, "it is the file being shown"},
      {{app, "--png", app, "--force"}, "it is the file being shown"},
      {{dir + "/old.png", "--png", app}, "it exists already (--force replaces it)"},
      {{app, "--png", dir + "/link.png", "--force"}, "it is a symbolic link"},
      {{app, "--png", dir, "--force"}, "it is a directory"},
      {{app, "--png", dir + "/no/such.png"}, "No such file or directory"},
      {{app, "--png", dir + "/new.png"}, ""},
      {{app, "--force", "--png", dir + "/old.png"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    std::vector<std::string> args{"--show"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = Run_Appgen(args);
    EXPECT_EQ(o.status, c.complaint.empty() ? 0 : 1);
    std::string target = c.args[1] == "--force" ? c.args[3] : c.args[2];
    EXPECT_EQ(o.err, c.complaint.empty()
                         ? ""
                         : "appgen: cannot write " + target + ": " + c.complaint + "\n");
  }
  EXPECT_EQ(Read_File(app), application);
  EXPECT_EQ(Read_File(precious), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.png"));
  EXPECT_EQ(Read_File(dir + "/new.png").substr(1, 3), "PNG");
  EXPECT_EQ(Read_File(dir + "/old.png").substr(1, 3), "PNG");
  EXPECT_EQ(Read_File(dir + "/old-link.png"), "old picture") << "the other name keeps its file";
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(std::filesystem::status(dir + "/new.png").permissions(),
            static_cast<std::filesystem::perms>(0666 & ~mask));

  // A running appgen's file (held locked) stays, even with --force.
  int held = open(app.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  Outcome locked = Run_Appgen({"--show", dir + "/old.png", "--png", app, "--force"});
  close(held);
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "appgen: cannot write " + app + ": it is locked by another program\n");
  EXPECT_EQ(Read_File(app), application);

  // A write that fails half-way (a file-size limit, as `ulimit -f` sets it:
  // SIGXFSZ as the shell leaves it) is a one-line error; it leaves neither a
  // piece of picture nor a temporary file, and the old picture as it was.
  std::string before = Read_File(dir + "/old.png");
  for (const std::string& target : {dir + "/old.png", dir + "/cut.png"}) {
    SCOPED_TRACE(target);
    Outcome cut = Run_Appgen({"--show", app, "--png", target, "--force"}, "", [] {
      rlimit limit{100, 100};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "appgen: cannot write " + target + ": File too large\n");
  }
  EXPECT_EQ(Read_File(dir + "/old.png"), before);
  EXPECT_EQ(Names_In(dir), (std::vector<std::string>{"link.png", "new.png", "old-link.png",
                                                     "old.png", "precious.txt", "xx-halv.app"}));
  std::filesystem::remove_all(dir);
}

// Runs appgen with Args, traced up to its first write to a file in Dir (the
// picture), and sends it Signal there. Returns its wait status, or -1 when
// it cannot be traced here or never wrote to Dir.
int Signalled_While_Writing(const std::vector<std::string>& args, const std::string& dir,
                            int signal) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    test::Exec_Program(Binary(), args);
  }
  int status = 0;
  int deliver = 0;
  for (;;) {
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return -1;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write) {
        std::error_code error;
        std::string file =
            std::filesystem::read_symlink(
                "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(info.entry.args[0]), error)
                .string();
        if (file.rfind(dir + "/", 0) == 0) break;
      }
      deliver = 0;
    } else if (WSTOPSIG(status) == SIGTRAP) {
      // Stopped at the start (exec): from now on at each system call.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
      deliver = 0;
    } else {
      deliver = WSTOPSIG(status);
    }
    ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
  }
  // Stopped as the write begins: the signal is pending when it goes on.
  kill(pid, signal);
  ptrace(PTRACE_DETACH, pid, nullptr, 0);
  waitpid(pid, &status, 0);
  return status;
}

// Ended by a signal while the picture is written, --png leaves nothing: not
// the picture, no temporary file, the old picture as it was.
TEST_F(CommandLine, PngEndedWhileWritingLeavesNothing) {
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-kill-" + std::to_string(getpid())))
          .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string app = dir + "/xx-halv.app";
  std::ofstream(app, std::ios::binary) << "\x1b[44m personal info \x1b[0m\x1b[200B.";
  std::ofstream(dir + "/old.png", std::ios::binary) << "old picture";
  const std::vector<std::string> before = Names_In(dir);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGKILL}) {
    for (bool force : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (force ? " with --force" : ""));
      std::vector<std::string> args{"--show", app, "--png",
                                    dir + (force ? "/old.png" : "/new.png")};
      if (force) args.push_back("--force");
      int status = Signalled_While_Writing(args, dir, signal);
      if (status == -1) GTEST_SKIP() << "appgen cannot be traced here";
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(Names_In(dir), before);
      EXPECT_EQ(Read_File(dir + "/old.png"), "old picture");
    }
  }
  std::filesystem::remove_all(dir);
}

// The viewer's memory is bounded: a file that needs more than the machine
// gives is a one-line error, not an abort.
TEST_F(CommandLine, ShowOutOfMemoryIsAOneLineError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address limit and the address sanitizer do not mix";
#endif
  std::string dir =
      (std::filesystem::temp_directory_path() / ("appgen-oom-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/big.app", std::ios::binary) << std::string(16 << 20, 'x');
  Outcome o = Run_Appgen({"--show", dir + "/big.app", "--png", dir + "/big.png"}, "", [] {
    rlimit limit{24 << 20, 24 << 20};
    setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "appgen: cannot show " + dir + "/big.app: out of memory\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/big.png"));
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
