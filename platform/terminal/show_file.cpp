#include "platform/terminal/show_file.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef APPGEN_PNG
#include "platform/png/png_picture.h"
#endif
#include "platform/terminal/monochrome.h"
#include "platform/terminal/terminal_colours.h"

namespace appgen {

namespace {

constexpr int Columns = 80;
constexpr int Max_Rows = 10000;             // a bound for hostile cursor moves
constexpr std::size_t Max_Size = 16 << 20;  // and for the file
constexpr int Max_Parameter = 9999;

// The 16 colours in ANSI order (red is 1, blue 4), as a VGA shows them.
constexpr std::array<int, 3> Vga[16] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};

struct Look {
  std::uint8_t fg = 7, bg = 0;  // ANSI colour numbers; fg 8-15 bright
  bool bold = false, blink = false, reverse = false;
  std::uint8_t Shown_Fg() const { return reverse ? bg : (bold ? fg | 8 : fg); }
  std::uint8_t Shown_Bg() const { return reverse ? (bold ? fg | 8 : fg) & 7 : bg; }
  bool operator==(const Look&) const = default;
};

struct Cell {
  std::uint8_t ch = ' ';
  Look look;
};

bool Blank(std::uint8_t ch) {
  return ch == 0 || ch == ' ' || ch == 0xFF;
}

// The file played on an 80-column screen as tall as it needs.
class Virtual_Screen {
 public:
  void Play(std::string_view b) {
    for (std::size_t i = 0; i < b.size();) i = Step(b, i);
  }
  const std::vector<std::array<Cell, Columns>>& Rows() const { return rows_; }

 private:
  std::size_t Step(std::string_view b, std::size_t i) {
    auto c = static_cast<std::uint8_t>(b[i]);
    if (c == '\r') {
      column_ = 1;
      wrap_ = false;
    } else if (c == '\n') {
      // As a terminal shows a file: a line feed starts the next line.
      column_ = 1;
      Move_To(column_, row_ + 1);
    } else if (c == 0x1B && i + 1 < b.size() && b[i + 1] == '[') {
      if (std::size_t end = Control_Sequence(b, i + 2)) return end;
      Put(c);  // not one a viewer knows: its bytes shown as they are
    } else {
      Put(c);  // a control byte here shows its CP437 glyph
    }
    return i + 1;
  }

  // The sequence whose parameters start at Start; the index after it, or 0
  // when it is not one the screen plays.
  std::size_t Control_Sequence(std::string_view b, std::size_t start) {
    std::size_t j = start;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
    if (j >= b.size()) return 0;
    char final = b[j];
    if (std::string_view("ABCDHfJKmsu").find(final) == std::string_view::npos) return 0;
    std::vector<int> p;
    int n = 0;
    bool any = false;
    for (std::size_t k = start; k < j; ++k) {
      if (b[k] == ';') {
        p.push_back(n);
        n = 0;
        any = false;
      } else {
        n = std::min(n * 10 + (b[k] - '0'), Max_Parameter);
        any = true;
      }
    }
    if (any || !p.empty()) p.push_back(n);
    auto arg = [&](std::size_t k, int def) { return k < p.size() && p[k] != 0 ? p[k] : def; };
    switch (final) {
      case 'A':
        Move_To(column_, row_ - arg(0, 1));
        break;
      case 'B':
        Move_To(column_, row_ + arg(0, 1));
        break;
      case 'C':
        Move_To(column_ + arg(0, 1), row_);
        break;
      case 'D':
        Move_To(column_ - arg(0, 1), row_);
        break;
      case 'H':
      case 'f':
        Move_To(arg(1, 1), arg(0, 1));
        break;
      case 'J':
        Erase_Display(p.empty() ? 0 : p[0]);
        break;
      case 'K':
        Erase_Line(p.empty() ? 0 : p[0]);
        break;
      case 'm':
        Sgr(p);
        break;
      case 's':
        saved_column_ = column_, saved_row_ = row_;
        break;
      case 'u':
        Move_To(saved_column_, saved_row_);
        break;
    }
    return j + 1;
  }

  void Move_To(int column, int row) {
    column_ = std::clamp(column, 1, Columns);
    row_ = std::clamp(row, 1, Max_Rows);
    wrap_ = false;
  }

  Cell& At(int column, int row) {
    if (static_cast<int>(rows_.size()) < row) rows_.resize(static_cast<std::size_t>(row));
    return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }

  void Put(std::uint8_t ch) {
    if (wrap_) Move_To(1, row_ + 1);
    At(column_, row_) = {ch, look_};
    if (column_ == Columns)
      wrap_ = true;
    else
      ++column_;
  }

  void Erase_Display(int mode) {
    if (mode == 2) {
      // As DOS's ANSI driver does: the screen cleared, the cursor home.
      rows_.clear();
      Move_To(1, 1);
      return;
    }
    int rows = static_cast<int>(rows_.size());
    for (int row = 1; row <= rows; ++row)
      if ((mode == 0 && row > row_) || (mode == 1 && row < row_))
        for (int column = 1; column <= Columns; ++column) At(column, row) = {' ', look_};
    Erase_Line(mode);
  }

  void Erase_Line(int mode) {
    if (row_ > static_cast<int>(rows_.size()) && look_.bg == 0) return;
    for (int column = 1; column <= Columns; ++column)
      if (mode == 2 || (mode == 0 && column >= column_) || (mode == 1 && column <= column_))
        At(column, row_) = {' ', look_};
  }

  void Sgr(const std::vector<int>& p) {
    if (p.empty()) look_ = Look{};
    for (std::size_t k = 0; k < p.size(); ++k) {
      int n = p[k];
      if (n == 0)
        look_ = Look{};
      else if (n == 1 || n == 22)
        look_.bold = n == 1;
      else if (n == 5 || n == 25)
        look_.blink = n == 5;
      else if (n == 7 || n == 27)
        look_.reverse = n == 7;
      else if (n >= 30 && n <= 37)
        look_.fg = static_cast<std::uint8_t>(n - 30);
      else if (n == 39)
        look_.fg = 7;
      else if (n >= 40 && n <= 47)
        look_.bg = static_cast<std::uint8_t>(n - 40);
      else if (n == 49)
        look_.bg = 0;
      else if (n >= 90 && n <= 97)
        look_.fg = static_cast<std::uint8_t>(n - 90 + 8);
      else if (n >= 100 && n <= 107)
        look_.bg = static_cast<std::uint8_t>(n - 100);
      else if (n == 38 || n == 48)
        k = p.size();  // colours beyond 16: the rest is theirs
    }
  }

  std::vector<std::array<Cell, Columns>> rows_;
  int column_ = 1, row_ = 1;
  int saved_column_ = 1, saved_row_ = 1;
  bool wrap_ = false;
  Look look_;
};

void Append_Colour(std::string& out, int colour, bool background, Colour_Depth depth) {
  const std::array<int, 3>& rgb = Vga[colour];
  switch (depth) {
    case Colour_Depth::True_Colour:
      out += background ? ";48;2;" : ";38;2;";
      out += std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]);
      return;
    case Colour_Depth::Colours_256:
      out += background ? ";48;5;" : ";38;5;";
      out += std::to_string(Nearest_256(rgb[0], rgb[1], rgb[2]));
      return;
    default:
      out += ";" + std::to_string(colour < 8 ? (background ? 40 : 30) + colour
                                             : (background ? 100 : 90) + colour - 8);
      return;
  }
}

// The SGR that shows Look (after a reset); empty for the terminal's own
// colours (light grey on black is what the file starts from).
std::string Sgr_For(const Look& look, Colour_Depth depth, bool& hidden) {
  int fg = look.Shown_Fg(), bg = look.Shown_Bg();
  std::string params;
  hidden = false;
  if (depth == Colour_Depth::Monochrome) {
    Monochrome_Look mono = Monochrome_Look_Of(fg, Vga[fg], Vga[bg]);
    hidden = !mono.visible;
    if (mono.bold) params += ";1";
    if (mono.reverse) params += ";7";
  } else if (fg != 7 || bg != 0) {
    Append_Colour(params, fg, false, depth);
    Append_Colour(params, bg, true, depth);
  }
  if (look.blink) params += ";5";
  return params.empty() ? "" : "\x1b[0" + params + "m";
}

bool Shows(const Cell& cell) {
  return !Blank(cell.ch) || cell.look.Shown_Bg() != 0 || cell.look.blink;
}

// The number of rows down to the last that shows something.
std::size_t Used_Rows(const std::vector<std::array<Cell, Columns>>& rows) {
  std::size_t used = rows.size();
  while (used > 0 && std::none_of(rows[used - 1].begin(), rows[used - 1].end(), Shows)) --used;
  return used;
}

// ANSI colour numbers (red 1, blue 4) to the VGA's (blue 1, red 4).
std::uint8_t Vga_Colour(int ansi) {
  return static_cast<std::uint8_t>((ansi & 0xA) | (ansi & 1) << 2 | (ansi & 4) >> 2);
}

}  // namespace

std::vector<std::uint8_t> Played_Cells(std::string_view file, int& rows) {
  Virtual_Screen screen;
  screen.Play(file);
  std::size_t used = Used_Rows(screen.Rows());
  std::vector<std::uint8_t> cells;
  cells.reserve(used * Columns * 2);
  for (std::size_t r = 0; r < used; ++r) {
    for (const Cell& cell : screen.Rows()[r]) {
      cells.push_back(cell.ch);
      cells.push_back(static_cast<std::uint8_t>(Vga_Colour(cell.look.Shown_Fg()) |
                                                Vga_Colour(cell.look.Shown_Bg()) << 4 |
                                                (cell.look.blink ? 0x80 : 0)));
    }
  }
  rows = static_cast<int>(used);
  return cells;
}

std::string Show_Application(std::string_view file, const Show_Options& options) {
  Virtual_Screen screen;
  screen.Play(file);
  const auto& rows = screen.Rows();
  auto shows = Shows;
  std::size_t last_row = Used_Rows(rows);
  const int width = std::clamp(options.width, 1, Columns);
  std::string out;
  for (std::size_t r = 0; r < last_row; ++r) {
    const auto& row = rows[r];
    int end = width;
    while (end > 0 && !shows(row[static_cast<std::size_t>(end - 1)])) --end;
    std::string current;  // the SGR in force on this line
    for (int column = 0; column < end; ++column) {
      const Cell& cell = row[static_cast<std::size_t>(column)];
      bool hidden = false;
      std::string sgr = Sgr_For(cell.look, options.depth, hidden);
      if (options.escapes && sgr != current) {
        out += sgr.empty() ? "\x1b[0m" : sgr;
        current = sgr;
      }
      std::uint8_t ch = hidden ? ' ' : cell.ch;
      // 80h-9Fh are letters in CP437 but C1 controls (CSI, OSC, DCS) to a
      // terminal that takes 8-bit controls; a file never needs them.
      if (options.charset == Charset::Cp437 && ch >= 0x80 && ch < 0xA0)
        out += Cp437_Ascii(ch);
      else
        out += Glyph_Bytes(options.charset, ch);
    }
    if (!current.empty()) out += "\x1b[0m";
    out += options.line_end;
  }
  return out;
}

int Show_File(const char* path, const char* png) {
  // Not blocking: a FIFO in the file's place must not hang the viewer.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  const char* reason = nullptr;
  if (fd < 0)
    reason = std::strerror(errno);
  else if (fstat(fd, &st) != 0)
    reason = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    reason = "Is a directory";
  else if (!S_ISREG(st.st_mode))
    reason = "not a regular file";
  else if (static_cast<std::size_t>(st.st_size) > Max_Size)
    reason = "too large for an application file";
  std::string file;
  while (reason == nullptr) {
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) reason = std::strerror(errno);
    if (n <= 0) break;
    file.append(buffer, static_cast<std::size_t>(n));
    if (file.size() > Max_Size) reason = "too large for an application file";
  }
  if (fd >= 0) close(fd);
  if (reason != nullptr) {
    std::fprintf(stderr, "appgen: cannot show %s: %s\n", path, reason);
    return 1;
  }

  if (png != nullptr) {
#ifdef APPGEN_PNG
    int rows = 0;
    std::vector<std::uint8_t> cells = Played_Cells(file, rows);
    std::string error = Write_Cells_Png(png, cells, rows);
    if (error.empty()) return 0;
    std::fprintf(stderr, "appgen: cannot write %s: %s\n", png, error.c_str());
#else
    std::fprintf(stderr, "appgen: cannot write %s: this appgen was built without libpng\n", png);
#endif
    return 1;
  }

  Show_Options options;
  options.charset = Charset_From_Environment();
  const char* term = std::getenv("TERM");
  options.escapes = isatty(STDOUT_FILENO) && !Term_Is_Dumb(term ? term : "");
  options.depth = Colour_Depth_From_Environment();
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    options.width = size.ws_col;
  std::string out = Show_Application(file, options);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "appgen: cannot write the picture: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace appgen
