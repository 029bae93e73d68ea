/*
 * Plays an application file on a Virtual_Screen and shows the result, either as text with SGR
 * colours on standard output or as a PNG. Show_File reads the file up to Max_Size, plays it, frees
 * the file's bytes, then writes one of the two forms and warns when the screen was cut.
 * Draw_Screen walks each shown row, drops trailing cells that show nothing, and sends an SGR only
 * when the look changes. Screen_Cells packs the screen into character and attribute byte pairs in
 * VGA colour order, for the PNG writer and for Played_Cells.
 */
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
#include <new>
#include <vector>

#include "platform/bounded_read.h"
#ifdef APPGEN_PNG
#include "platform/png/png_picture.h"
#endif
#include "platform/display/colours.h"
#include "platform/terminal/monochrome.h"
#include "platform/terminal/new_file.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/virtual_screen.h"
#include "platform/visible_name.h"

namespace appgen {

namespace {

// 16 << 20 bytes is 16 MiB.
constexpr std::size_t Max_Size = 16 << 20;  // a bound for the file

// ANSI colour number Colour (red is 1, blue 4) as a VGA shows it.
const std::array<int, 3>& Ansi_Rgb(int colour) {
  return Standard_Rgb[Ansi_Colour_Number(colour)];
}

void Append_Colour(std::string& out, int colour, bool background, Colour_Depth depth) {
  const std::array<int, 3>& rgb = Ansi_Rgb(colour);
  switch (depth) {
    case Colour_Depth::True_Colour:
      // Each parameter group begins with ';' because Sgr_For appends it after "\x1b[0".
      out += background ? ";48;2;" : ";38;2;";
      out += std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]);
      return;
    case Colour_Depth::Colours_256:
      out += background ? ";48;5;" : ";38;5;";
      out += std::to_string(Nearest_256(rgb[0], rgb[1], rgb[2]));
      return;
    default:
      out += ';';
      // ANSI 0–7 map to 30–37/40–47 and 8–15 to 90–97/100–107.
      out += std::to_string(colour < 8 ? (background ? 40 : 30) + colour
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
    Monochrome_Look mono = Monochrome_Look_Of(fg, Ansi_Rgb(fg), Ansi_Rgb(bg));
    hidden = !mono.visible;
    if (mono.bold) params += ";1";
    if (mono.reverse) params += ";7";
  } else if (fg != 7 || bg != 0) {
    Append_Colour(params, fg, false, depth);
    Append_Colour(params, bg, true, depth);
  }
  if (look.blink) params += ";5";
  // The leading 0 resets first, so nothing from the previous look carries over; for example, red
  // on blue at 16 colours gives "\x1b[0;31;44m".
  return params.empty() ? "" : "\x1b[0" + params + "m";
}

// ANSI colour numbers (red 1, blue 4) to the VGA's (blue 1, red 4).
std::uint8_t Vga_Colour(int ansi) {
  return static_cast<std::uint8_t>(Ansi_Colour_Number(ansi));
}

std::vector<std::uint8_t> Screen_Cells(const Virtual_Screen& screen, int& rows) {
  rows = screen.Shown_Rows();
  std::vector<std::uint8_t> cells;
  cells.reserve(static_cast<std::size_t>(rows) * Screen_Columns * 2);
  Screen_Row row;
  for (int r = 1; r <= rows; ++r) {
    screen.Copy_Row(r, row);
    for (const Cell& cell : row) {
      cells.push_back(cell.ch);
      // Attribute byte: foreground in the low nibble, background in the high nibble, 0x80 for
      // blink.
      cells.push_back(static_cast<std::uint8_t>(Vga_Colour(cell.look.Shown_Fg()) |
                                                Vga_Colour(cell.look.Shown_Bg()) << 4 |
                                                (cell.look.blink ? 0x80 : 0)));
    }
  }
  return cells;
}

std::string Draw_Screen(const Virtual_Screen& screen, const Show_Options& options) {
  const int last_row = screen.Shown_Rows();
  const int width = std::clamp(options.width, 1, Screen_Columns);
  std::string out;
  Screen_Row row;
  for (int r = 1; r <= last_row; ++r) {
    screen.Copy_Row(r, row);
    int end = width;
    while (end > 0 && !Cell_Shows(row[static_cast<std::size_t>(end - 1)])) --end;
    std::string current;  // the SGR in force on this line
    std::string sgr;      // the SGR of Look, made anew only when the look changes
    bool hidden = false;
    Look look;
    for (int column = 0; column < end; ++column) {
      const Cell& cell = row[static_cast<std::size_t>(column)];
      // Sgr_For runs only when the look differs from the previous cell's.
      if (column == 0 || !(cell.look == look)) {
        look = cell.look;
        sgr = Sgr_For(look, options.depth, hidden);
      }
      // Without escapes the output is plain text, though invisible monochrome text still becomes
      // spaces.
      if (options.escapes && sgr != current) {
        // An empty SGR is the default look, so a reset is sent when another look was in force.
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
    // The line ends with attributes reset, so the line end and the next line start from the
    // default.
    if (!current.empty()) out += "\x1b[0m";
    out += options.line_end;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> Played_Cells(std::string_view file, int& rows) {
  Virtual_Screen screen;
  screen.Play(file);
  return Screen_Cells(screen, rows);
}

std::string Show_Application(std::string_view file, const Show_Options& options) {
  Virtual_Screen screen;
  screen.Play(file);
  return Draw_Screen(screen, options);
}

namespace {

int Write_Png(const Virtual_Screen& screen, const char* png, bool force,
              const struct stat& source) {
#ifdef APPGEN_PNG
  int rows = 0;
  std::vector<std::uint8_t> cells = Screen_Cells(screen, rows);
  New_File_Rules rules{force, true, source.st_dev, source.st_ino};
  std::string error = Write_New_File(
      png, rules, [&](int descriptor) { return Write_Cells_Png(descriptor, cells, rows); });
  if (error.empty()) return 0;
  std::fprintf(stderr, "appgen: cannot write %s: %s\n", Visible_Name(png).c_str(), error.c_str());
#else
  (void)screen, (void)force, (void)source;
  std::fprintf(stderr, "appgen: cannot write %s: this appgen was built without libpng\n",
               Visible_Name(png).c_str());
#endif
  return 1;
}

int Draw_On_Output(const Virtual_Screen& screen) {
  Show_Options options;
  options.charset = Charset_From_Environment();
  const char* term = std::getenv("TERM");
  // Escapes go only to a terminal whose TERM is not dumb; redirected output gets plain text.
  options.escapes = isatty(STDOUT_FILENO) && !Term_Is_Dumb(term ? term : "");
  options.depth = Colour_Depth_From_Environment();
  winsize size{};
  // The terminal's width limits each line; otherwise the width in Show_Options is used.
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    options.width = size.ws_col;
  std::string out = Draw_Screen(screen, options);
  // Both the write and the flush are checked; errno describes whichever failed.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "appgen: cannot write the picture: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int Show_File(const char* path, const char* png, bool force) {
  try {
    std::string file;
    struct stat source {};
    Bounded_Read read = Read_Bounded(path, Max_Size, file, &source);
    if (!read.Read()) {
      std::fprintf(stderr, "appgen: cannot show %s: %s\n", Visible_Name(path).c_str(),
                   read.too_large ? "too large for an application file" : read.reason.c_str());
      return 1;
    }
    Virtual_Screen screen;
    screen.Play(file);
    // The file's bytes are freed before the drawing is made.
    file = std::string();
    int status = png != nullptr ? Write_Png(screen, png, force, source) : Draw_On_Output(screen);
    // The cut warning is given only when the output succeeded.
    if (status == 0 && screen.Cut())
      std::fprintf(stderr, "appgen: %s: only its first %d rows are shown\n",
                   Visible_Name(path).c_str(), Shown_Row_Limit);
    return status;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "appgen: cannot show %s: out of memory\n", Visible_Name(path).c_str());
    return 1;
  }
}

}  // namespace appgen
