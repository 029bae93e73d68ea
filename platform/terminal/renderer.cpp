/*
 * Turns Frames into terminal bytes, remembering what the terminal shows so that only differences
 * are sent. Render chooses the picture or the size notice through Fits, then wraps large output in
 * synchronized-output marks. Render_Picture runs Render_Cells, which compares cells against shown_
 * and emits colours through Colour_Code, Emit_Colour and Move_To. It then runs Render_Cursor and,
 * in palette mode, puts the entry definitions from Render_Palette in front of the cell changes.
 * Invalidate, a size change and the notice reset the tracked state, so the next picture is drawn
 * whole; Leave restores the attributes, the cursor and the palette.
 */
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/display/cell_look.h"
#include "platform/display/colours.h"
#include "platform/display/cursor.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/monochrome.h"
#include "platform/terminal/size_notice.h"

namespace appgen {

namespace {

// A colour code holds its kind in the top byte and its value in the low 24 bits; 0 stands for no
// colour sent (monochrome, or the foreground of a blank cell). A Tag_16 code's low 4 bits are the
// palette entry.
constexpr std::uint32_t Tag_Rgb = 1u << 24, Tag_256 = 2u << 24, Tag_16 = 3u << 24;
constexpr std::uint8_t Flag_Underline = 1, Flag_Blink = 2, Flag_Bold = 4, Flag_Reverse = 8;

// Squared distance is enough for comparing colours, so no square root is taken.
int Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// These three character codes draw no glyph.
bool Blank_Glyph(std::uint8_t ch) {
  return ch == 0 || ch == ' ' || ch == 0xFF;
}

// Row 1 shows nothing: no glyph, black behind (the terminal's own background
// stands in for it when the row is left out).
bool Row_One_Blank(const Frame& frame) {
  // All 80 columns must be blank for row 1 to be left out on a 24-row terminal.
  for (int column = 1; column <= Frame::Columns; ++column) {
    if (!Blank_Glyph(frame.Char_At(column, 1))) return false;
    Cell_Look look = Cell_Look_Of(frame.Attr_At(column, 1), frame.monochrome);
    // Monochrome shows an underline, and reverse video's light background.
    if (look.underline ||
        (frame.monochrome ? look.bg != 0 : Colour_Rgb8(frame, look.bg) != std::array{0, 0, 0}))
      return false;
  }
  return true;  // a cursor there is hidden (Render_Cursor)
}

void Append_Flag_Changes(std::uint8_t from, std::uint8_t to, std::string& out) {
  // XOR keeps only the flags that differ, so an unchanged flag costs nothing; 22, 24, 25 and 27
  // turn bold, underline, blink and reverse off.
  std::uint8_t changed = from ^ to;
  if (changed & (Flag_Bold)) out += (to & Flag_Bold) ? "\x1b[1m" : "\x1b[22m";
  if (changed & Flag_Underline) out += (to & Flag_Underline) ? "\x1b[4m" : "\x1b[24m";
  if (changed & Flag_Blink) out += (to & Flag_Blink) ? "\x1b[5m" : "\x1b[25m";
  if (changed & Flag_Reverse) out += (to & Flag_Reverse) ? "\x1b[7m" : "\x1b[27m";
}

void Append_Number(std::string& out, int n) {
  char buffer[12];
  int length = 0;
  do {
    // Digits come out least significant first and are appended in reverse; for example, 125 is
    // stored as '5','2','1' and written as "125".
    buffer[length++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (length > 0) out += buffer[--length];
}

void Append_Cup(std::string& out, int column, int row) {
  out += "\x1b[";
  // CUP parameters default to 1: (1,1) is ESC[H, row 5 column 1 is ESC[5H, and row 1 column 3 is
  // ESC[1;3H.
  if (row != 1 || column != 1) Append_Number(out, row);
  if (column != 1) {
    out += ';';
    Append_Number(out, column);
  }
  out += 'H';
}

}  // namespace

Colour_Depth Colour_Depth_Of(std::string_view colorterm, std::string_view term) {
  // Only these exact COLORTERM values give 24-bit colour.
  if (colorterm == "truecolor" || colorterm == "24bit") return Colour_Depth::True_Colour;
  // For example, TERM=xterm-256color gives 256 colours.
  if (colorterm.find("256") != std::string_view::npos || term.find("256") != std::string_view::npos)
    return Colour_Depth::Colours_256;
  return Colour_Depth::Colours_16;
}

int Nearest_256(int r, int g, int b) {
  // The xterm cube's six levels per channel.
  static constexpr int Levels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(Levels[i] - v) < std::abs(Levels[best] - v)) best = i;
    return best;
  };
  int ri = level(r), gi = level(g), bi = level(b);
  // Cube index = 16 + 36r + 6g + b; pure red (255,0,0) gives level 5 and index 196.
  int best = 16 + 36 * ri + 6 * gi + bi;
  int best_distance = Distance(r, g, b, Levels[ri], Levels[gi], Levels[bi]);
  // The grey ramp, 232 to 255, has levels 8, 18, … 238 and wins only when strictly closer:
  // (128,128,128) gets cube 135s at distance 147, but grey 244 (level 128) at distance 0.
  for (int i = 0; i < 24; ++i) {
    int v = 8 + 10 * i;
    int d = Distance(r, g, b, v, v, v);
    if (d < best_distance) {
      best_distance = d;
      best = 232 + i;
    }
  }
  return best;
}

int Nearest_16(int r, int g, int b) {
  // The standard colours as a VGA shows them, in ANSI order.
  auto distance = [&](int ansi) {
    const auto& c = Standard_Rgb[Ansi_Colour_Number(ansi)];
    return Distance(r, g, b, c[0], c[1], c[2]);
  };
  int best = 0;
  // On a tie the lower ANSI number is kept.
  for (int i = 1; i < 16; ++i)
    if (distance(i) < distance(best)) best = i;
  return best;
}

Screen_Renderer::Screen_Renderer(Options options) : options_(options) {
  // Palette_Unknown is no 24-bit colour, so the first Render_Palette sends every entry in use.
  palette_shown_.fill(Palette_Unknown);
}

void Screen_Renderer::Set_Terminal_Size(int columns, int rows) {
  if (columns <= 0 || rows <= 0) return;  // size unknown: keep the last one
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  // On exactly 24 rows, frame row 1 lies above the terminal's top.
  row_offset_ = rows_ == Frame::Rows - 1 ? 1 : 0;
  Invalidate(true);
}

bool Screen_Renderer::Fits(const Frame& frame) const {
  if (columns_ < Frame::Columns) return false;
  return rows_ >= Frame::Rows || (rows_ == Frame::Rows - 1 && Row_One_Blank(frame));
}

void Screen_Renderer::Invalidate(bool clear) {
  full_ = true;
  // A clear still pending is kept when a later Invalidate(false) comes first.
  clear_ = clear_ || clear;
  notice_shown_ = false;
  sgr_known_ = fg_known_ = bg_known_ = false;
  cursor_column_ = cursor_row_ = -1;
  cursor_visible_ = -1;
  cursor_shape_ = -1;
  palette_shown_.fill(Palette_Unknown);
}

std::uint32_t Screen_Renderer::Colour_Code(const Frame& frame, int colour) const {
  // In palette mode the code names the entry whatever the depth, since the terminal's palette
  // supplies the actual colour.
  if (options_.palette) return Tag_16 | static_cast<std::uint32_t>(Ansi_Colour_Number(colour));
  auto [r, g, b] = Colour_Rgb8(frame, colour);
  switch (options_.depth) {
    case Colour_Depth::True_Colour:
      return Tag_Rgb | static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    case Colour_Depth::Colours_256:
      return Tag_256 | static_cast<std::uint32_t>(Nearest_256(r, g, b));
    case Colour_Depth::Monochrome:
      return 0;  // no colour is ever sent
    case Colour_Depth::Colours_16:
      break;
  }
  return Tag_16 | static_cast<std::uint32_t>(Nearest_16(r, g, b));
}

void Screen_Renderer::Emit_Colour(std::uint32_t code, bool background, std::string& out) {
  std::uint32_t value = code & 0xFFFFFF;
  out += "\x1b[";
  switch (code & 0xFF000000) {
    case Tag_Rgb:
      out += background ? "48;2;" : "38;2;";
      Append_Number(out, static_cast<int>(value >> 16));
      out += ';';
      Append_Number(out, static_cast<int>((value >> 8) & 0xFF));
      out += ';';
      Append_Number(out, static_cast<int>(value & 0xFF));
      break;
    case Tag_256:
      out += background ? "48;5;" : "38;5;";
      Append_Number(out, static_cast<int>(value));
      break;
    default:
      // ANSI 0–7 use 30–37/40–47 and 8–15 use 90–97/100–107; for example, entry 12 as a background
      // gives 104.
      Append_Number(out, static_cast<int>(value < 8 ? (background ? 40 : 30) + value
                                                    : (background ? 100 : 90) + value - 8));
      break;
  }
  out += 'm';
}

void Screen_Renderer::Move_To(int column, int row, std::string& out) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  std::string cup;
  Append_Cup(cup, column, row);
  // CUF is tried only when moving right on the same row from a known column; for example, a step
  // from column 10 to 11 is ESC[C (3 bytes), shorter than a full CUP.
  if (cursor_row_ == row && cursor_column_ > 0 && column > cursor_column_) {
    std::string cuf = "\x1b[";
    // CUF's count defaults to 1 and is left out.
    if (column - cursor_column_ > 1) Append_Number(cuf, column - cursor_column_);
    cuf += 'C';
    if (cuf.size() < cup.size()) cup = cuf;
  }
  out += cup;
  cursor_column_ = column;
  cursor_row_ = row;
}

void Screen_Renderer::Render(const Frame& frame, std::string& out) {
  std::size_t start = out.size();
  if (Fits(frame))
    Render_Picture(frame, out);
  else
    Render_Notice(out);
  // The check counts only the bytes this call added; mode 2026's marks are inserted around them.
  if (out.size() - start > Bare_Limit) {
    out.insert(start, "\x1b[?2026h");
    out += "\x1b[?2026l";
  }
}

void Screen_Renderer::Render_Picture(const Frame& frame, std::string& out) {
  std::size_t start = out.size();
  // In palette mode a cell's look depends on its character and attribute
  // only: with the same cells (a fade step) only the palette can differ.
  bool same_cells = options_.palette && !full_ && frame.cells == palette_cells_ &&
                    frame.monochrome == palette_cells_monochrome_;
  unsigned used = 0;  // palette mode: the entries the picture shows
  // With the same cells no cell can have changed, so only the palette and the cursor are sent,
  // using the entries recorded last time.
  if (same_cells) {
    used = palette_used_;
  } else {
    used = Render_Cells(frame, out);
    palette_cells_ = frame.cells;
    palette_cells_monochrome_ = frame.monochrome;
    palette_used_ = used;
  }
  Render_Cursor(frame, out);
  if (options_.palette) {
    // The entries go first, so no cell is ever shown in a stale colour.
    std::string entries;
    Render_Palette(frame, used, entries);
    // The entries are put before the cells and the cursor.
    out.insert(start, entries);
  }
}

unsigned Screen_Renderer::Render_Cells(const Frame& frame, std::string& out) {
  // A whole redraw starts from reset attributes, plus a clear when asked for, and forgets the
  // colours in force.
  if (full_) {
    out += "\x1b[0m";
    if (clear_) out += "\x1b[H\x1b[2J";
    sgr_known_ = true;
    fg_known_ = bg_known_ = false;
    flags_ = 0;
    clear_ = false;
  }
  std::array<std::uint32_t, 16> codes;
  // Each of the 16 colours is resolved once per frame, not once per cell.
  for (int i = 0; i < 16; ++i) codes[i] = Colour_Code(frame, i);
  const bool colourless = options_.depth == Colour_Depth::Monochrome;
  unsigned used = 0;

  // On a 24-row terminal drawing starts at frame row 2, which is terminal row 1.
  for (int row = 1 + row_offset_; row <= Frame::Rows; ++row) {
    const int line = row - row_offset_;  // the terminal's row
    for (int column = 1; column <= Frame::Columns; ++column) {
      std::uint8_t ch = frame.Char_At(column, row);
      std::uint8_t attr = frame.Attr_At(column, row);
      Look look;
      const Cell_Look cell = Cell_Look_Of(attr, frame.monochrome);
      const int fg = cell.fg, bg = cell.bg;
      if (cell.underline) look.flags |= Flag_Underline;
      if (cell.blink) look.flags |= Flag_Blink;
      if (colourless) {
        Monochrome_Look mono =
            Monochrome_Look_Of(fg, Colour_Rgb8(frame, fg), Colour_Rgb8(frame, bg));
        // Text the monochrome rules make invisible is drawn as a space.
        if (!mono.visible) ch = ' ';
        if (mono.bold) look.flags |= Flag_Bold;
        if (mono.reverse) look.flags |= Flag_Reverse;
      }
      look.ch = ch == 0 ? ' ' : ch;
      look.bg = codes[bg];
      // A blank cell without underline shows only its background, so its foreground is zeroed for
      // the comparison and bold is dropped; an underline makes even a space show.
      bool blank = Blank_Glyph(ch) && !(look.flags & Flag_Underline);
      if (blank) look.flags &= static_cast<std::uint8_t>(~Flag_Bold);
      look.fg = blank ? 0 : codes[fg];
      // In palette mode the low 4 bits of each code are its entry, giving the set of entries the
      // picture shows.
      used |= 1u << (look.bg & 15) | (blank ? 0u : 1u << (look.fg & 15));
      // shown_ is indexed by frame row, so it spans all frame rows whatever the offset.
      std::size_t index = static_cast<std::size_t>((row - 1) * Frame::Columns + column - 1);
      if (!full_ && look == shown_[index]) continue;
      shown_[index] = look;

      Move_To(column, line, out);
      // After Invalidate the attributes are unknown, so they are reset once before the first
      // change.
      if (!sgr_known_) {
        out += "\x1b[0m";
        sgr_known_ = true;
        fg_known_ = bg_known_ = false;
        flags_ = 0;
      }
      // A blank cell sends no foreground; the one in force stays and does not show.
      if (!colourless && !blank && (!fg_known_ || fg_ != look.fg)) {
        Emit_Colour(look.fg, false, out);
        fg_ = look.fg;
        fg_known_ = true;
      }
      if (!colourless && (!bg_known_ || bg_ != look.bg)) {
        Emit_Colour(look.bg, true, out);
        bg_ = look.bg;
        bg_known_ = true;
      }
      // A blank keeps the bold in force: it does not show.
      std::uint8_t flags =
          blank ? static_cast<std::uint8_t>(look.flags | (flags_ & Flag_Bold)) : look.flags;
      Append_Flag_Changes(flags_, flags, out);
      flags_ = flags;
      out += Glyph_Bytes(options_.charset, ch);
      // Past the last column of an 80-column terminal the cursor waits to wrap.
      cursor_column_ = column == columns_ ? -1 : column + 1;
    }
  }
  full_ = false;
  picture_shown_ = true;
  notice_shown_ = false;
  return used;
}

void Screen_Renderer::Render_Palette(const Frame& frame, unsigned used, std::string& out) {
  static constexpr char Hex[] = "0123456789abcdef";
  bool open = false;
  for (int colour = 0; colour < 16; ++colour) {
    int entry = Ansi_Colour_Number(colour);
    // used has one bit per entry, as Render_Cells built it.
    if (!(used & (1u << entry))) continue;
    auto [r, g, b] = Colour_Rgb8(frame, colour);
    auto rgb = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    // An entry already showing this colour is not sent again.
    if (palette_shown_[entry] == rgb) continue;
    palette_shown_[entry] = rgb;
    // This stays true from now on, so Leave restores the palette.
    palette_changed_ = true;
    if (options_.linux_console) {
      out += "\x1b]P";
      out += Hex[entry];
      // ESC ] P takes one hex digit for the entry and six for the colour.
      for (int shift = 20; shift >= 0; shift -= 4) out += Hex[(rgb >> shift) & 15];
      continue;
    }
    // One OSC 4 with all the entries: ESC ] 4 ; n ; rgb:RR/GG/BB ; n ; ... ST
    out += open ? ";" : "\x1b]4;";
    open = true;
    Append_Number(out, entry);
    out += ";rgb:";
    // For example, 0xaa5500 becomes rgb:aa/55/00.
    for (int shift = 16; shift >= 0; shift -= 8) {
      out += Hex[(rgb >> (shift + 4)) & 15];
      out += Hex[(rgb >> shift) & 15];
      if (shift > 0) out += '/';
    }
  }
  // One ST closes the single OSC that holds every changed entry.
  if (open) out += "\x1b\\";
}

void Screen_Renderer::Render_Cursor(const Frame& frame, std::string& out) {
  int column = std::clamp(frame.cursor_column, 1, static_cast<int>(Frame::Columns));
  // On a 24-row terminal a cursor on frame row 1 maps to row 0 and is hidden below.
  int row = std::clamp(frame.cursor_row, 1, static_cast<int>(Frame::Rows)) - row_offset_;
  last_cursor_column_ = column;
  last_cursor_row_ = row;
  last_cursor_visible_ = !frame.Cursor_Hidden() && row >= 1;
  if (!last_cursor_visible_) {
    if (cursor_visible_ != 0) out += "\x1b[?25l";
    cursor_visible_ = 0;
    return;
  }
  // A block or an underline; both blink, as the hardware cursor does.
  bool block = Cursor_Is_Block(frame);
  // On the Linux console, CSI ? 6 c gives a block and 2 an underline; elsewhere, DECSCUSR 1 gives
  // a blinking block and 3 a blinking underline.
  int shape = options_.linux_console ? (block ? 6 : 2) : (block ? 1 : 3);
  Move_To(column, row, out);
  if (shape != cursor_shape_) {
    out += options_.linux_console ? "\x1b[?" : "\x1b[";
    Append_Number(out, shape);
    out += options_.linux_console ? "c" : " q";
    cursor_shape_ = shape;
  }
  if (cursor_visible_ != 1) out += "\x1b[?25h";
  cursor_visible_ = 1;
}

void Screen_Renderer::Render_Notice(std::string& out) {
  if (notice_shown_) return;
  // At 80 columns and 24 rows only a picture with something on row 1 needs 25.
  int need_rows =
      columns_ >= Frame::Columns && rows_ == Frame::Rows - 1 ? Frame::Rows : Frame::Rows - 1;
  std::vector<std::string> lines =
      Size_Notice_Lines(columns_, rows_, need_rows, options_.charset == Charset::Utf8);
  out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  int count = static_cast<int>(lines.size());
  // Vertical centring: 3 lines on 24 rows start at row (21)/2+1 = 11.
  int first_row = std::max(1, (rows_ - count) / 2 + 1);
  // Lines that would fall below the bottom are left out.
  for (int i = 0; i < count && first_row + i <= rows_; ++i) {
    Append_Cup(out, std::max(1, (columns_ - Text_Width(lines[i])) / 2 + 1), first_row + i);
    out += lines[i];
    notice_last_row_ = first_row + i;
  }
  notice_shown_ = true;
  picture_shown_ = false;
  // The screen now holds the notice, so the picture must be cleared and drawn whole once it fits.
  full_ = true;
  clear_ = true;
  sgr_known_ = true;
  fg_known_ = bg_known_ = false;
  flags_ = 0;
  cursor_column_ = cursor_row_ = -1;
  cursor_visible_ = 0;
}

void Screen_Renderer::Leave(std::string& out, bool below_picture) const {
  out += "\x1b[0m";
  if (notice_shown_) {
    // The row below the notice's last line, kept within the screen.
    Append_Cup(out, 1, std::min(rows_, notice_last_row_ + 1));
  } else if (!picture_shown_) {
    // Nothing drawn: the cursor stays where it is.
  } else if (last_cursor_visible_ && !below_picture) {
    Append_Cup(out, last_cursor_column_, last_cursor_row_);
  } else if (rows_ > Frame::Rows - row_offset_) {
    Append_Cup(out, 1, Frame::Rows - row_offset_ + 1);
  } else {
    // A terminal with no row below the picture gets a newline on its last row, which makes one.
    Append_Cup(out, 1, rows_);
    out += '\n';  // scrolls the picture up by one row to make the row below it
  }
  // Cursor shape back to the default: ESC[?0c on the Linux console, DECSCUSR 0 elsewhere.
  out += options_.linux_console ? "\x1b[?0c" : "\x1b[0 q";
  out += "\x1b[?25h";
  if (palette_changed_) out += options_.linux_console ? "\x1b]R" : palette_restore_;
}

void Screen_Renderer::Set_User_Palette(const std::array<std::string, 16>& colours) {
  std::string set, reset;
  for (int entry = 0; entry < 16; ++entry) {
    const std::string& colour = colours[static_cast<std::size_t>(entry)];
    // For example, with entry 0 known and entry 1 unknown, set gets ";0;rgb:…" and reset gets
    // ";1".
    std::string& list = colour.empty() ? reset : set;
    list += ';' + std::to_string(entry);
    if (!colour.empty()) list += ';' + colour;
  }
  palette_restore_.clear();
  if (!set.empty()) palette_restore_ += "\x1b]4" + set + "\x1b\\";
  // Every entry unknown: the whole palette's reset, which every terminal
  // with OSC 4 knows.
  if (set.empty()) reset.clear();
  // OSC 104 with a list resets only those entries; without one it resets them all. When every
  // entry is known, no 104 is sent.
  if (set.empty() || !reset.empty()) palette_restore_ += "\x1b]104" + reset + "\x1b\\";
}

}  // namespace appgen
