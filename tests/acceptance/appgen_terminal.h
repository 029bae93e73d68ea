// The real appgen binary in a real terminal emulator: a tmux server of its own
// (private socket, no configuration) whose one pane runs the program in a
// scratch directory, between two readings of the terminal's modes. Keys go in
// as a person types them (send-keys), the screen comes out of capture-pane
// with its colours, and the files the pane leaves behind tell how it ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace appgen::test {

inline std::string Appgen_Binary() {
  const char* path = std::getenv("APPGEN_BINARY");
  return path ? path : "";
}

inline std::string Shell_Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Runs Argv (no shell in between) and returns what it wrote to standard output.
inline std::string Output_Of(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[8192];
    for (;;) {
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(out[0]);
  return text;
}

// Polls Condition every Period until it holds or Seconds have passed.
inline bool Poll_Until(const std::function<bool()>& condition, double seconds,
                       std::chrono::milliseconds period = std::chrono::milliseconds(100)) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(period);
  }
}

inline void Pause_Ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// --- The screen as capture-pane shows it ---------------------------------------------

// A colour as the terminal got it: 0xRRGGBB, or Default_Colour.
constexpr int Default_Colour = -1;
constexpr int Rgb(int r, int g, int b) {
  return r << 16 | g << 8 | b;
}
// The standard text palette, as 24-bit colour.
constexpr int Black = Rgb(0, 0, 0);
constexpr int Magenta = Rgb(170, 0, 170);
constexpr int Light_Grey = Rgb(170, 170, 170);
constexpr int Light_Magenta = Rgb(255, 85, 255);
constexpr int White = Rgb(255, 255, 255);

struct Cell {
  std::string glyph = " ";  // one character, UTF-8
  int fg = Default_Colour, bg = Default_Colour;
};

struct Screen {
  std::vector<std::vector<Cell>> rows;

  // Column and Row count from 1; cells outside the capture are blank.
  const Cell& At(int column, int row) const {
    static const Cell blank;
    if (row < 1 || row > static_cast<int>(rows.size())) return blank;
    const std::vector<Cell>& r = rows[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return blank;
    return r[static_cast<std::size_t>(column - 1)];
  }
  std::string Text(int column, int row, int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text += At(column + i, row).glyph;
    return text;
  }
  std::string Row(int row, int width = 80) const { return Text(1, row, width); }
  bool Contains(const std::string& text) const {
    for (int row = 1; row <= static_cast<int>(rows.size()); ++row)
      if (Row(row, static_cast<int>(rows[static_cast<std::size_t>(row - 1)].size())).find(text) !=
          std::string::npos)
        return true;
    return false;
  }
  bool Row_Contains(int row, const std::string& text) const {
    return Row(row).find(text) != std::string::npos;
  }
  // Every non-blank cell of the span in Fg (blanks carry no visible colour),
  // every cell on Bg.
  bool Coloured(int column, int row, int count, int fg, int bg) const {
    for (int i = 0; i < count; ++i) {
      const Cell& c = At(column + i, row);
      if (c.bg != bg) return false;
      if (c.glyph != " " && c.fg != fg) return false;
    }
    return true;
  }
  std::string Dump() const {
    std::string text;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (row + 1 < 10) text += ' ';
      text += std::to_string(row + 1) + "|";
      text += Row(static_cast<int>(row + 1), static_cast<int>(rows[row].size())) + "|\n";
    }
    return text;
  }
};

// Applies one SGR parameter list to the colours in force.
inline void Apply_Sgr(const std::string& parameters, int& fg, int& bg) {
  std::vector<int> p;
  std::stringstream s(parameters);
  for (std::string item; std::getline(s, item, ';');)
    p.push_back(item.empty() ? 0 : std::stoi(item));
  if (p.empty()) p.push_back(0);
  static const int basic[8] = {Rgb(0, 0, 0),     Rgb(205, 0, 0),    Rgb(0, 205, 0),
                               Rgb(205, 205, 0), Rgb(0, 0, 238),    Rgb(205, 0, 205),
                               Rgb(0, 205, 205), Rgb(229, 229, 229)};
  for (std::size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      fg = bg = Default_Colour;
    } else if (v == 39) {
      fg = Default_Colour;
    } else if (v == 49) {
      bg = Default_Colour;
    } else if (v >= 30 && v <= 37) {
      fg = basic[v - 30];
    } else if (v >= 40 && v <= 47) {
      bg = basic[v - 40];
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      int colour = Default_Colour;
      if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = Rgb(p[i + 2], p[i + 3], p[i + 4]);
        i += 4;
      } else if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = 0x1000000 | p[i + 2];  // an indexed colour; not used by these tests
        i += 2;
      }
      (v == 38 ? fg : bg) = colour;
    }
  }
}

// capture-pane -p -e -N output → cells. The colours in force carry over from
// one line to the next, as tmux writes them.
inline Screen Parse_Capture(const std::string& capture) {
  Screen screen;
  int fg = Default_Colour, bg = Default_Colour;
  std::vector<Cell> row;
  for (std::size_t i = 0; i < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      screen.rows.push_back(row);
      row.clear();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm')
        Apply_Sgr(capture.substr(i + 2, end - i - 2), fg, bg);
      i = end + 1;
    } else {
      std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      row.push_back(Cell{capture.substr(i, length), fg, bg});
      i += length;
    }
  }
  if (!row.empty()) screen.rows.push_back(row);
  return screen;
}

// --- The terminal with appgen in it ------------------------------------------------

struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "appgen-acc-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~Scratch() {
    if (path.empty()) return;
    std::error_code ignored;
    // Read-only directories inside must become writable again to go.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      if (it->is_directory(ignored)) chmod(it->path().c_str(), 0755);
    std::filesystem::remove_all(path, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

struct Cursor {
  int column = 0, row = 0;  // from 1
  bool visible = false;
  bool operator==(const Cursor&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Cursor& c) {
  return out << "(" << c.column << "," << c.row << (c.visible ? ", visible)" : ", hidden)");
}

// The program's options for a run that tests neither the intro nor the
// fades: it starts at the menu and shows each fade at its end, so that the
// run takes only as long as its typing.
constexpr const char* Fast_Start = "--skip-intro --reduced-motion";

struct Run_Options {
  int columns = 80, rows = 25;
  // Words after the program's name (none: the intro and the fades in real time).
  std::string arguments = Fast_Start;
  std::string env = "COLORTERM=truecolor";
  // Shell commands run in the pane first (in the scratch directory).
  std::string setup;
  // Where the program starts, relative to the scratch directory.
  std::string work = "work";
  // Words put before the program (e.g. a command that changes its user).
  std::string launcher;
  // Shell commands run in the work directory after the program.
  std::string after;
  // Wraps the whole pane command: Wrapper + the command quoted (e.g. "unshare -m sh -c").
  std::string wrapper;
  // A shell command run instead of appgen.
  std::string program;
  // Logs everything the program writes to the terminal (file "output").
  bool log_output = false;
  // Rows and the cursor counted as the picture counts them: while the
  // terminal has 24 rows it shows the picture's rows 2 to 25.
  bool picture_rows = false;
};

class Appgen_Terminal {
 public:
  static bool Usable() { return !Appgen_Binary().empty() && !Output_Of({"tmux", "-V"}).empty(); }

  explicit Appgen_Terminal(const Run_Options& options = {}) : options_(options) {
    static std::atomic<int> counter{0};
    socket_ = "appgen-acc-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::filesystem::create_directories(Work());
    const std::string d = Shell_Quote(scratch_.path);
    const std::string inner =
        "echo $$ > " + d + "/pid; exec " + options.launcher + " env " + options.env + " " +
        (options.program.empty() ? Shell_Quote(Appgen_Binary()) + " " + options.arguments
                                 : options.program);
    std::string command = "ulimit -c 0; cd " + d + " || exit; " +
                          (options.setup.empty() ? "" : options.setup + "; ") + "cd " +
                          Shell_Quote(Work()) + " || exit; stty -g > " + d + "/before; sh -c " +
                          Shell_Quote(inner) + " 2> " + d + "/err; echo $? > " + d +
                          "/status; stty -g > " + d + "/after; " +
                          (options.after.empty() ? "" : options.after + "; ") + "sleep 600";
    if (!options.wrapper.empty()) command = options.wrapper + " " + Shell_Quote(command);
    // A UTF-8 locale in the pane (tmux -u draws UTF-8), whatever the tests
    // were started with; Env may set another.
    Tmux({"new-session", "-d", "-e", "LC_ALL=C.UTF-8", "-x", std::to_string(options.columns), "-y",
          std::to_string(options.rows), command});
    socket_path_ = Display("#{socket_path}");
    if (options.log_output)
      Tmux({"pipe-pane", "-o", "cat >> " + Shell_Quote(scratch_.File("output"))});
  }
  ~Appgen_Terminal() {
    Tmux({"kill-server"});
    // The server leaves its socket behind.
    if (!socket_path_.empty()) unlink(socket_path_.c_str());
  }
  Appgen_Terminal(const Appgen_Terminal&) = delete;
  Appgen_Terminal& operator=(const Appgen_Terminal&) = delete;

  std::string Tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
    return Output_Of(arguments);
  }

  // --- What the person does ---
  // Keys by tmux's names: "Enter", "Tab", "BTab", "F10", "M-e", "Up", "IC", "DC", ...
  void Keys(const std::vector<std::string>& names) const {
    std::vector<std::string> args = {"send-keys", "-t", "0"};
    args.insert(args.end(), names.begin(), names.end());
    Tmux(args);
  }
  void Key(const std::string& name) const { Keys({name}); }
  void Type(const std::string& text) const { Tmux({"send-keys", "-t", "0", "-l", "--", text}); }
  // Raw bytes, as a terminal would send them.
  void Bytes(const std::string& bytes) const {
    std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
    char hex[4];
    for (unsigned char c : bytes) {
      std::snprintf(hex, sizeof hex, "%02x", c);
      args.push_back(hex);
    }
    Tmux(args);
  }
  // A mouse report in the SGR form; Press false is a release.
  void Mouse(int button, int column, int row, bool press = true) const {
    Bytes("\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
          std::to_string(row) + (press ? "M" : "m"));
  }
  // Pastes Text as the terminal does when it was asked for bracketed paste.
  void Paste(const std::string& text) const {
    Tmux({"set-buffer", "-b", "acceptance", "--", text});
    Tmux({"paste-buffer", "-p", "-b", "acceptance", "-t", "0"});
  }

  // --- What the terminal shows ---
  // The screen, and with History the lines scrolled off above it too.
  Screen Capture(int history = 0) const {
    Screen screen = Terminal_Screen(history);
    if (options_.picture_rows && history == 0 && screen.rows.size() == 24)
      screen.rows.insert(screen.rows.begin(), std::vector<Cell>(80));
    return screen;
  }
  // The terminal's rows as they are, whatever Picture_Rows says.
  Screen Terminal_Screen(int history = 0) const {
    std::vector<std::string> args = {"capture-pane", "-p", "-e", "-N", "-t", "0"};
    if (history > 0) args.insert(args.end(), {"-S", std::to_string(-history)});
    return Parse_Capture(Tmux(args));
  }
  // Changes the terminal's size, as a person dragging its window does.
  void Resize(int columns, int rows) const {
    Tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

  std::string Display(const std::string& format) const {
    return Trimmed(Tmux({"display-message", "-p", "-t", "0", format}));
  }
  Cursor Cursor_Now() const {
    std::stringstream s(Display("#{cursor_x} #{cursor_y} #{cursor_flag} #{pane_height}"));
    Cursor c;
    int visible = 0, height = 0;
    s >> c.column >> c.row >> visible >> height;
    ++c.column;
    ++c.row;
    if (options_.picture_rows && height == 24) ++c.row;
    c.visible = visible == 1;
    return c;
  }
  // Waits until the screen satisfies Condition; Last gets the last capture.
  bool Wait_Screen(const std::function<bool(const Screen&)>& condition, double seconds,
                   Screen* last = nullptr) const {
    Screen screen;
    bool ok = Poll_Until(
        [&] {
          screen = Capture();
          return condition(screen);
        },
        seconds);
    if (last) *last = screen;
    return ok;
  }
  bool Wait_Cursor(const Cursor& expected, double seconds = 30) const {
    return Poll_Until([&] { return Cursor_Now() == expected; }, seconds);
  }

  // --- How it ended ---
  pid_t Pid() const {
    std::string text;
    Poll_Until([&] { return !(text = Trimmed(Slurp(scratch_.File("pid")))).empty(); }, 30);
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
  }
  bool Ended() const { return !Slurp(scratch_.File("after")).empty(); }
  bool Wait_End(double seconds = 60) const {
    return Poll_Until([&] { return Ended(); }, seconds, std::chrono::milliseconds(200));
  }
  // The exit status as the shell reports it (128 + N after signal N).
  std::string Status() const { return Trimmed(Slurp(scratch_.File("status"))); }
  std::string Error_Output() const { return Slurp(scratch_.File("err")); }
  std::string Modes_Before() const { return Slurp(scratch_.File("before")); }
  std::string Modes_After() const { return Slurp(scratch_.File("after")); }
  // The terminal's modes the program may change: mouse reporting (any, SGR,
  // button, standard), cursor keys mode and cursor visibility.
  std::string Terminal_Flags() const {
    return Display(
        "#{mouse_any_flag}#{mouse_sgr_flag}#{mouse_button_flag}#{mouse_standard_flag}"
        "#{keypad_cursor_flag}#{cursor_flag}");
  }
  static constexpr const char* Flags_As_Found = "000001";

  // Bytes the program has written so far (with Log_Output).
  std::size_t Output_Size() const {
    struct stat st {};
    return stat(scratch_.File("output").c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size)
                                                           : 0;
  }
  // Waits until the program has written nothing for Quiet_Ms (with Log_Output).
  bool Wait_Quiet(int quiet_ms, double seconds) const {
    std::size_t size = Output_Size();
    auto since = std::chrono::steady_clock::now();
    return Poll_Until(
        [&] {
          std::size_t now = Output_Size();
          if (now != size) {
            size = now;
            since = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(quiet_ms);
        },
        seconds, std::chrono::milliseconds(50));
  }

  std::string Work() const { return scratch_.path + "/" + options_.work; }
  std::string Work_File(const std::string& name) const { return Work() + "/" + name; }
  std::string Scratch_File(const std::string& name) const { return scratch_.File(name); }
  std::string Application_File() const { return Slurp(Work_File("xx-halv.app")); }

 private:
  Scratch scratch_;
  Run_Options options_;
  std::string socket_, socket_path_;
};

}  // namespace appgen::test
