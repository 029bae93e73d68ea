// appgen: the halvoren application generator in a terminal.
//
// Without arguments, or with the run's options (--idle-limit, --skip-intro,
// --reduced-motion), it runs the application form; --door runs it for a
// bulletin board's caller (with the run's options too), and with --inbox
// delivers a finished application into a group's inbox. --help, --version, --show
// and --answers answer on standard output without a terminal; anything else
// is a usage error.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "forms/application_file.h"
#include "forms/application_reader.h"
#include "platform/bounded_read.h"
#include "platform/door/drop_file.h"
#include "platform/runtime.h"
#if APPGEN_TELNET
#include "platform/telnet/telnet_session.h"
#endif
#include "platform/terminal/charset.h"
#include "platform/terminal/inbox.h"
#include "platform/terminal/show_file.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_host.h"
#include "platform/visible_name.h"
#include "shell/answers_command.h"
#include "shell/appgen.h"

namespace {

constexpr const char* Usage_Line =
    "usage: appgen [--help | --version | --show [FILE [--png OUT.png [--force]]] |\n"
    "              --answers [--json] [FILE...] | --door [FILE] [--inbox DIR] |\n"
    "              [--skip-intro] [--reduced-motion] [--idle-limit SECONDS]]\n";

constexpr const char* Help_Text =
    "The halvoren application generator: apply to join halvoren, a music\n"
    "production group, in three full-screen forms. The answers go to xx-halv.app\n"
    "in the current directory, an ANSI file that shows them: appgen --show.\n"
    "\n"
    "In a terminal of at least 80x24. Menu: Up and Down choose, Enter applies,\n"
    "Esc leaves. Forms: Tab and Shift-Tab move between fields, F10 saves the\n"
    "form and goes on, Esc leaves it, Alt-E erases it; Ctrl-C quits at any time.\n"
    "\n"
    "  --skip-intro      run the form from the menu, the intro passed unseen\n"
    "  --reduced-motion  show each fade at its end at once (kind to a slow line)\n"
    "  --idle-limit N    run the form, ended when no key comes for N seconds\n"
    "  --door [FILE] [--inbox DIR]  the form as a BBS door; the application to DIR\n"
    "  --help, --version show this text, or the version, and exit\n"
    "  --show [FILE]     draw an application file (xx-halv.app) and exit\n"
    "  --show FILE --png OUT.png [--force]\n"
    "                    write its picture to a new PNG file (--force: may replace)\n"
    "  --answers [--json] [FILE...]\n"
    "                    print the answers of application files: CSV, or JSON Lines\n"
    "\n"
    "See appgen(1) for the keys, the environment and the exit statuses.\n";

// Writes Text to Stream; false when it could not be written whole (a closed
// pipe, a full disk), which the caller reports through the exit status.
bool Put(std::FILE* stream, const char* text) {
  return std::fputs(text, stream) >= 0 && std::fflush(stream) == 0;
}

// A usage error: Message (naming the argument refused, shown with its
// control bytes escaped) and the usage line.
int Usage_Error(const std::string& message) {
  std::fprintf(stderr, "appgen: %s\n%s", message.c_str(), Usage_Line);
  return 2;
}

std::string Quoted(const char* argument) {
  return "'" + appgen::Visible_Name(argument) + "'";
}

// appgen --show [FILE [--png OUT.png [--force]]]; the options after the file
// in either order.
int Show_Command(int argc, char** argv) {
  const char* file = argc >= 3 ? argv[2] : appgen::Application_File_Name;
  const char* png = nullptr;
  bool force = false;
  for (int i = 3; i < argc; ++i) {
    if (png == nullptr && std::strcmp(argv[i], "--png") == 0) {
      if (i + 1 == argc) return Usage_Error("--png needs the name of the picture to write");
      png = argv[++i];
    } else if (!force && std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else {
      return Usage_Error("unexpected argument " + Quoted(argv[i]));
    }
  }
  if (force && png == nullptr) return Usage_Error("--force goes with --png");
  return appgen::Show_File(file, png, force);
}

// appgen --answers [--json] [FILE...]: --json anywhere, "--" ends the
// options (a file named like one follows it).
int Answers_Command(int argc, char** argv) {
  bool json = false;
  bool options = true;
  std::vector<const char*> paths;
  for (int i = 2; i < argc; ++i) {
    if (options && std::strcmp(argv[i], "--") == 0) {
      options = false;
    } else if (options && !json && std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (options && argv[i][0] == '-' && argv[i][1] != '\0') {
      return Usage_Error("unexpected argument " + Quoted(argv[i]));
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.empty()) paths.push_back(appgen::Application_File_Name);
  return appgen::Answers_Command(paths, json);
}

// "15 minutes", "90 seconds".
std::string Duration_Words(long seconds) {
  if (seconds % 60 == 0) {
    long minutes = seconds / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// What a door's drop file says of the caller, for the run.
struct Door_Caller {
  std::string alias;
  appgen::Charset charset = appgen::Charset::Cp437;
  int columns = 0, rows = 0;
  long seconds_left = 0;  // 0: no limit
};

// The door's settings for the terminal host: the caller's characters (the
// charset's own choice, which APPGEN_CHARSET still overrides), the screen
// (the drop file's, else the pty's, else 80x24) and the time left.
void Set_Door_Options(const Door_Caller& door, appgen::Terminal_Options& options) {
  options.charset = appgen::Charset_From_Environment(door.charset);
  options.columns = door.columns;
  options.rows = door.rows;
  options.fallback_columns = 80;
  options.fallback_rows = 24;
  options.time_limit = appgen::Milliseconds(door.seconds_left * 1000);
}

appgen::Charset Door_Charset(appgen::Door_Characters characters) {
  switch (characters) {
    case appgen::Door_Characters::Utf8:
      return appgen::Charset::Utf8;
    case appgen::Door_Characters::Ascii:
      return appgen::Charset::Ascii;
    case appgen::Door_Characters::Cp437:
      break;
  }
  return appgen::Charset::Cp437;
}

// How the form is to run: the run's options.
struct Run_Choice {
  long idle_seconds = 0;  // 0: no limit
  appgen::Motion_Choice motion;
};

// How a run ended, for the report and a door's delivery.
struct Run_Ending {
  int status = 0;  // the exit status when it is not from a signal
  appgen::Program_Result result;
  int signal = 0;  // the signal that ended it, else 0
  bool idle = false, time = false;
  bool hung_up = false;  // the terminal's input ended or a write to it failed
};

// Whether the run may be handed the terminal: a terminal that can move its
// cursor; else the one line that says why, status 1.
bool Terminal_Usable() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "appgen: needs an interactive terminal (standard input and output)\n");
    return false;
  }
  const char* term = std::getenv("TERM");
  if (appgen::Term_Is_Dumb(term ? term : "")) {
    std::fprintf(stderr, "appgen: needs a terminal that can move its cursor (TERM is %s)\n",
                 term ? "dumb" : "not set");
    return false;
  }
  return true;
}

// Runs the form in the terminal and hands the terminal back.
Run_Ending Run_Form(const Run_Choice& choice, const Door_Caller* door = nullptr) {
  Run_Ending ending;
  appgen::Terminal_Options options = appgen::Terminal_Options_From_Environment();
  options.idle_limit = appgen::Milliseconds(choice.idle_seconds * 1000);
  options.motion = choice.motion;
  if (door != nullptr) Set_Door_Options(*door, options);
  appgen::Terminal_Host host(options);
  try {
    std::function<void()> body = appgen::Appgen_Main;
    if (door != nullptr) body = [door] { appgen::Appgen_Main_For_Caller(door->alias); };
    ending.result = appgen::Run_Program(host, appgen::Pc_Config{}, body);
  } catch (const std::exception& error) {
    host.Restore(true);
    std::fprintf(stderr, "appgen: internal error: %s\n", error.what());
    ending.status = 70;
    return ending;
  }
  ending.status = ending.result.exit_code;
  ending.signal = host.Ending_Signal();
  ending.idle = host.Idle_Ended();
  ending.time = host.Time_Ended();
  ending.hung_up = host.Hung_Up();
  // The program's own endings leave the cursor where it put it (the closing
  // screen's row 23); any other ending puts it below the picture, so the
  // error line and the shell's prompt stand on their own lines.
  bool chosen =
      ending.result.exit_code == 0 && ending.result.error_line.empty() && ending.signal == 0;
  host.Restore(!chosen);
  return ending;
}

// Ends the process by Sig, as without a handler, so that whoever started us
// sees that.
void Die_Of(int sig) {
  std::fflush(stderr);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Says how the run ended and gives its status; a run ended by a signal dies
// of it.
int Report_Ending(const Run_Ending& ending, long idle_seconds) {
  const appgen::Program_Result& result = ending.result;
  if (!result.error_line.empty()) std::fprintf(stderr, "%s\n", result.error_line.c_str());
  if (!result.error_reason.empty())
    std::fprintf(stderr, "appgen: %s\n", result.error_reason.c_str());
  if (ending.time) {
    std::fprintf(stderr, "appgen: your time on the board is up: the form was left unfinished\n");
    return appgen::Idle_Limit_Status;
  }
  if (ending.idle) {
    std::fprintf(stderr, "appgen: no key for %s: the form was left unfinished\n",
                 Duration_Words(idle_seconds).c_str());
    return appgen::Idle_Limit_Status;
  }
  if (ending.signal != 0) Die_Of(ending.signal);
  return ending.status;
}

int Run_In_Terminal(const Run_Choice& choice) {
  if (!Terminal_Usable()) return 1;
  return Report_Ending(Run_Form(choice), choice.idle_seconds);
}

// --- A door's inbox -----------------------------------------------------------------

std::string Utc_Stamp(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Where a door with --inbox runs: a private directory of its own, so that
// any number of nodes share one inbox, and nothing but a finished
// application ever reaches it.
struct Door_Work {
  std::string dir;
  // Makes the directory (in TMPDIR, else /tmp) and enters it; false with a
  // line said when it cannot.
  bool Enter() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string name = base + "/appgen-door.XXXXXX";
    if (mkdtemp(name.data()) == nullptr || chdir(name.c_str()) != 0) {
      std::fprintf(stderr, "appgen: no working directory in %s: %s\n",
                   appgen::Visible_Name(base).c_str(), std::strerror(errno));
      return false;
    }
    dir = name;
    return true;
  }
  // Removes what the run left there, and the directory.
  void Remove() {
    for (const char* file : {appgen::Application_File_Name, "xx-halv-1.app"})
      unlink((dir + "/" + file).c_str());
    if (chdir("/") == 0) rmdir(dir.c_str());
  }
};

// After the run of a door with --inbox: a finished application (one the
// reader accepts, after the program's own end or a hang-up, as the host's
// ssh sessions take it) goes into the inbox with its record; the ending
// signals wait meanwhile, so that a board's SIGTERM after its SIGHUP cannot
// cut a delivery in two. Returns the status: Status, or 1 when a finished
// application could not be delivered (it is then kept, and the line says
// where).
int Deliver_Door_Application(const Run_Ending& ending, const appgen::Drop_File& caller,
                             const std::string& inbox, Door_Work& work, std::time_t started,
                             int status) {
  bool program_end = ending.status == 0 && ending.result.error_line.empty() && ending.signal == 0 &&
                     !ending.idle && !ending.time;
  bool hang_up = ending.signal == SIGHUP || (ending.hung_up && !ending.idle && !ending.time);
  std::string file;
  const std::string path = work.dir + "/" + appgen::Application_File_Name;
  appgen::Application_Reading reading;
  if ((program_end || hang_up) &&
      appgen::Read_Bounded(path.c_str(), appgen::Max_Application_Size, file).Read())
    reading = appgen::Read_Application(file);
  if (!reading.accepted) {
    work.Remove();
    return status;
  }
  std::string handle;
  for (const appgen::Labelled_Answer& answer : reading.answers)
    if (std::strcmp(answer.label, "Handle") == 0) handle = answer.text;
  std::time_t finished = std::time(nullptr);
  const char* term = std::getenv("TERM");
  std::string record = appgen::Inbox_Record({
      {"started", Utc_Stamp(started)},
      {"finished", Utc_Stamp(finished)},
      {"duration", std::to_string(static_cast<long>(finished - started)) + " s"},
      {"board", caller.board_name},
      {"software", caller.board_software},
      {"node", caller.node > 0 ? std::to_string(caller.node) : ""},
      {"alias", caller.alias},
      {"drop file", caller.format},
      {"term", term != nullptr ? term : ""},
  });
  sigset_t ending_signals, saved;
  sigemptyset(&ending_signals);
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&ending_signals, sig);
  sigprocmask(SIG_BLOCK, &ending_signals, &saved);
  appgen::Inbox_Delivery delivery =
      appgen::Deliver_To_Inbox(inbox, appgen::Inbox_Stem(finished, handle), record, file);
  if (delivery.error.empty()) {
    work.Remove();
    if (!hang_up) std::fprintf(stderr, "Your application has arrived. Thank you!\n");
  } else {
    std::fprintf(stderr,
                 "appgen: the application could not be delivered to %s: %s; it is kept in %s\n",
                 appgen::Visible_Name(inbox).c_str(), delivery.error.c_str(),
                 appgen::Visible_Name(path).c_str());
    status = 1;
  }
  std::fflush(stderr);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return status;
}

// Whether Dir can be an inbox: a directory this user may add files to. Its
// full path goes to Full, as the run works in a directory of its own.
bool Inbox_Usable(const std::string& dir, std::string& full) {
  struct stat status {};
  const char* reason = nullptr;
  char* resolved = nullptr;
  if (stat(dir.c_str(), &status) != 0)
    reason = std::strerror(errno);
  else if (!S_ISDIR(status.st_mode))
    reason = "not a directory";
  else if (access(dir.c_str(), W_OK | X_OK) != 0 ||
           (resolved = realpath(dir.c_str(), nullptr)) == nullptr)
    reason = std::strerror(errno);
  if (reason == nullptr) {
    full = resolved;
    std::free(resolved);
    return true;
  }
  std::fprintf(stderr, "appgen: --inbox %s: %s\n", appgen::Visible_Name(dir).c_str(), reason);
  return false;
}

// Takes the run option at Argv[I] into Choice (and the value after it,
// moving I on): 0 if taken, -1 if it is no run option, or the status of
// the usage error it is.
int Take_Run_Option(int argc, char** argv, int& i, Run_Choice& choice, bool& idle_given) {
  if (!idle_given && std::strcmp(argv[i], "--idle-limit") == 0) {
    if (i + 1 == argc) return Usage_Error("--idle-limit needs a number of seconds");
    const char* text = argv[++i];
    char* end = nullptr;
    errno = 0;
    long seconds = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || seconds < 1 ||
        seconds > 7 * 24 * 3600)
      return Usage_Error("--idle-limit takes whole seconds from 1 to 604800, not " + Quoted(text));
    choice.idle_seconds = seconds;
    idle_given = true;
  } else if (!choice.motion.skip_intro && std::strcmp(argv[i], "--skip-intro") == 0) {
    choice.motion.skip_intro = true;
  } else if (!choice.motion.reduced_motion && std::strcmp(argv[i], "--reduced-motion") == 0) {
    choice.motion.reduced_motion = true;
  } else {
    return -1;
  }
  return 0;
}

// A socket door: the caller's telnet connection is Socket (the board's, lent
// for the call), and the door (Run) runs on a pty of its own that this
// process relays to it. The caller's terminal gives TERM and the size where the drop
// file has none; the characters are CP437 unless the drop file says
// otherwise or the caller's terminal shows UTF-8.
int Socket_Door(int socket, const std::string& name, Door_Caller& door,
                appgen::Door_Characters characters, const std::function<int()>& run) {
#if APPGEN_TELNET
  std::string error;
  int status = appgen::Run_Telnet_Session(
      socket,
      [&](const appgen::Telnet_Caller& caller) {
        setenv("TERM", caller.term.c_str(), 1);
        if (characters == appgen::Door_Characters::Cp437 && caller.utf8)
          door.charset = appgen::Charset::Utf8;
        return run();
      },
      &error);
  if (!error.empty()) std::fprintf(stderr, "appgen: %s: %s\n", name.c_str(), error.c_str());
  return status;
#else
  (void)socket, (void)door, (void)characters, (void)run;
  std::fprintf(stderr,
               "appgen: %s: this appgen was built without telnet (libtelnet), so it cannot "
               "take a socket; run it as a standard door\n",
               name.c_str());
  return 2;
#endif
}

// appgen --door [FILE] [--inbox DIR] [RUN-OPTIONS]: the form for a bulletin
// board's caller, from the board's drop file (FILE, else the BBSDEV.DRP that
// BBSDEV_DRP names). The file is read, the connection and the inbox checked,
// before the terminal is touched.
int Door_Command(int argc, char** argv) {
  std::string path;
  std::string_view format;
  int i = 2;
  if (i < argc && std::strncmp(argv[i], "--", 2) != 0) path = argv[i++];
  Run_Choice choice;
  bool idle_given = false;
  const char* inbox = nullptr;
  for (; i < argc; ++i) {
    if (inbox == nullptr && std::strcmp(argv[i], "--inbox") == 0) {
      if (i + 1 == argc) return Usage_Error("--inbox needs the inbox's directory");
      inbox = argv[++i];
      continue;
    }
    int taken = Take_Run_Option(argc, argv, i, choice, idle_given);
    if (taken > 0) return taken;
    if (taken < 0) return Usage_Error("unexpected argument " + Quoted(argv[i]));
  }
  if (path.empty()) {
    const char* named = std::getenv("BBSDEV_DRP");
    if (named == nullptr || *named == '\0')
      return Usage_Error("--door needs the drop file, or BBSDEV_DRP set to one");
    path = named;
    format = "BBSDEV.DRP";
  }
  appgen::Drop_File_Result read = appgen::Read_Drop_File(path, format);
  if (!read.file) {
    std::fprintf(stderr, "appgen: %s\n", read.error.c_str());
    return 2;
  }
  const appgen::Drop_File& file = *read.file;
  const std::string name = appgen::Visible_Name(path);
  if (file.connection == appgen::Door_Connection::Serial) {
    std::fprintf(stderr,
                 "appgen: %s: serial doors are not supported; run appgen as a standard door\n",
                 name.c_str());
    return 2;
  }
  // The handle the file gives is trusted only as what it really is: a
  // number that is no open socket here (another system's handle, a pty)
  // leaves the caller on standard input and output, which a board may have
  // made the socket itself.
  auto is_socket = [](long fd) {
    struct stat status {};
    return fd >= 0 && fd <= INT_MAX && fstat(static_cast<int>(fd), &status) == 0 &&
           S_ISSOCK(status.st_mode);
  };
  int socket = -1;
  if (file.connection == appgen::Door_Connection::Socket && is_socket(file.handle))
    socket = static_cast<int>(file.handle);
  else if (is_socket(STDIN_FILENO))
    socket = STDIN_FILENO;
  // Not every board sets TERM for its doors; its callers' terminals are
  // ANSI terminals, and the drop file says which characters they show.
  if (const char* term = std::getenv("TERM"); term == nullptr || *term == '\0')
    setenv("TERM", "ansi", 1);
  std::string inbox_path;
  if (inbox != nullptr && !Inbox_Usable(inbox, inbox_path)) return 2;
  Door_Caller door;
  door.alias = file.alias;
  door.charset = Door_Charset(file.characters);
  door.columns = file.columns;
  door.rows = file.rows;
  // No time left at all still gets a moment: the run ends at its first wait.
  if (file.seconds_left) door.seconds_left = std::max(*file.seconds_left, 1L);
  // The door's run, on this terminal or, for a socket door, on the pty
  // that relays to the caller.
  auto run = [&]() -> int {
    if (!Terminal_Usable()) return 1;
    if (inbox == nullptr) return Report_Ending(Run_Form(choice, &door), choice.idle_seconds);
    Door_Work work;
    if (!work.Enter()) return 1;
    std::time_t started = std::time(nullptr);
    Run_Ending ending = Run_Form(choice, &door);
    // The status and the lines first as they would be, the signal kept for last.
    Run_Ending reported = ending;
    reported.signal = 0;
    int status = Report_Ending(reported, choice.idle_seconds);
    status = Deliver_Door_Application(ending, file, inbox_path, work, started, status);
    if (ending.signal != 0) Die_Of(ending.signal);
    return status;
  };
  if (socket >= 0) return Socket_Door(socket, name, door, file.characters, run);
  return run();
}

bool Is_Run_Option(const char* argument) {
  return std::strcmp(argument, "--idle-limit") == 0 || std::strcmp(argument, "--skip-intro") == 0 ||
         std::strcmp(argument, "--reduced-motion") == 0;
}

// appgen [--skip-intro] [--reduced-motion] [--idle-limit SECONDS]: in any
// order, each at most once.
int Run_Command(int argc, char** argv) {
  Run_Choice choice;
  bool idle_given = false;
  for (int i = 1; i < argc; ++i) {
    int taken = Take_Run_Option(argc, argv, i, choice, idle_given);
    if (taken > 0) return taken;
    if (taken < 0) return Usage_Error("unexpected argument " + Quoted(argv[i]));
  }
  return Run_In_Terminal(choice);
}

}  // namespace

int main(int argc, char** argv) {
  // The terminal's character set, as curses programs take it.
  std::setlocale(LC_CTYPE, "");
  if (argc <= 1 || Is_Run_Option(argv[1])) return Run_Command(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    return Put(stdout, Usage_Line) && Put(stdout, "\n") && Put(stdout, Help_Text) ? 0 : 1;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return Put(stdout, "appgen " APPGEN_VERSION "\n") ? 0 : 1;
  if (std::strcmp(argv[1], "--show") == 0) return Show_Command(argc, argv);
  if (std::strcmp(argv[1], "--answers") == 0) return Answers_Command(argc, argv);
  if (std::strcmp(argv[1], "--door") == 0) return Door_Command(argc, argv);
  bool known = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
  return Usage_Error(known ? "unexpected argument " + Quoted(argv[2])
                           : "unknown argument " + Quoted(argv[1]));
}
