// Frames → terminal output.
//
// The renderer keeps what it last sent: the look of each of the 2000 cells
// (glyph, resolved colours, underline, blink), the colours and attributes in
// force on the terminal, where the terminal's cursor stands, and the cursor's
// shape and visibility. Render() compares a new frame against that and emits
// only the differences, moving the cursor by the shortest of CUP and CUF, and
// sending a colour only when it differs from the one in force. A blank cell
// needs only its background compared. Colours are resolved from the DAC
// through the attribute palette at the colour depth of the terminal, so a
// palette change repaints just the cells whose shown colour changed.
//
// In palette mode the cells name the 16 colours as palette entries instead
// (SGR 30-37, 90-97, 40-47) and the terminal's palette is redefined to the
// colours the DAC gives them (OSC 4, or ESC ] P on the Linux console): a fade
// step then costs the entries that changed, not the cells. Only the entries
// the picture uses are sent; the user's palette is put back on leaving.
//
// A frame that takes more than a few hundred bytes is wrapped in
// synchronized-output marks for one tear-free update; a smaller one goes out
// bare, as one write that a terminal does not tear.
//
// What a cell and the cursor look like (mode 7's attributes included) is
// platform/display's; glyphs go out in the terminal's character set
// (charset.h), and on a terminal without colour, attributes show as on a
// monochrome adapter (monochrome.h).
//
// A terminal of exactly 24 rows shows rows 2 to 25 of the picture while row 1
// is blank (black, no glyph), as it is in every picture of the program; a
// terminal smaller than that, or a row 1 that holds something on 24 rows,
// gets a centred notice instead (size_notice.h); the picture is drawn whole
// again once it fits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/terminal/charset.h"

namespace appgen {

enum class Colour_Depth { True_Colour, Colours_256, Colours_16, Monochrome };

// From COLORTERM and TERM: 24-bit when COLORTERM says truecolor or 24bit,
// 256 when either names 256 colours, else 16.
Colour_Depth Colour_Depth_Of(std::string_view colorterm, std::string_view term);

// The nearest colour of the xterm 256-colour cube and grey ramp (16-255) and
// of the 16 standard colours (as ANSI numbers 0-15) to an 8-bit RGB colour.
int Nearest_256(int r, int g, int b);
int Nearest_16(int r, int g, int b);

class Screen_Renderer {
 public:
  struct Options {
    Colour_Depth depth = Colour_Depth::True_Colour;
    bool linux_console = false;  // cursor shapes as CSI ? n c, palette as ESC ] P
    Charset charset = Charset::Utf8;
    bool palette = false;  // palette mode (see above)
  };
  // Frames up to this size go out without synchronized-output marks.
  static constexpr std::size_t Bare_Limit = 256;

  explicit Screen_Renderer(Options options);

  // The terminal's size; a change invalidates what it shows.
  void Set_Terminal_Size(int columns, int rows);
  int Terminal_Rows() const { return rows_; }
  // Whether Frame can be shown whole (else the notice stands in its place).
  bool Fits(const Frame& frame) const;
  // The notice stands in the picture's place (keys typed now go unseen).
  bool Notice_Shown() const { return notice_shown_; }
  // The terminal's content is unknown: the next frame is drawn whole, after a
  // clear of the screen when Clear.
  void Invalidate(bool clear);
  // Appends the bytes that turn the terminal's picture into Frame.
  void Render(const Frame& frame, std::string& out);
  bool Palette_Mode() const { return options_.palette; }
  // Palette mode on or off; the next frame is drawn whole.
  void Set_Palette_Mode(bool on) {
    options_.palette = on;
    Invalidate(false);
  }
  // The user's palette colours as the terminal gave them ("rgb:…", empty
  // where unknown): Leave sets those back and resets only the unknown ones.
  void Set_User_Palette(const std::array<std::string, 16>& colours);
  // Appends the bytes that leave the terminal as it was found, with the
  // cursor where the program's cursor stood if it was visible, otherwise at
  // column 1 of the row below the picture (or the notice); always there with
  // Below_Picture (a suspension, so the shell writes under the picture).
  // Taking the terminal over again needs Invalidate(true). The palette's
  // reset, if the palette was changed, comes last.
  void Leave(std::string& out, bool below_picture = false) const;

 private:
  struct Look {
    std::uint8_t ch = 0;
    std::uint8_t flags = 0;  // underline, blink, bold, reverse
    std::uint32_t fg = 0, bg = 0;
    bool operator==(const Look&) const = default;
  };
  std::uint32_t Colour_Code(const Frame& frame, int colour) const;
  void Emit_Colour(std::uint32_t code, bool background, std::string& out);
  void Move_To(int column, int row, std::string& out);
  void Render_Notice(std::string& out);
  void Render_Cursor(const Frame& frame, std::string& out);
  void Render_Picture(const Frame& frame, std::string& out);
  // The cells that changed; returns the palette entries the picture uses.
  unsigned Render_Cells(const Frame& frame, std::string& out);
  void Render_Palette(const Frame& frame, unsigned used, std::string& out);

  Options options_;
  int columns_ = Frame::Columns, rows_ = Frame::Rows;
  // Frame rows above the terminal's top: 1 on a terminal of 24 rows.
  int row_offset_ = 0;
  bool full_ = true;
  bool clear_ = false;
  bool notice_shown_ = false;
  int notice_last_row_ = 0;
  bool picture_shown_ = false;
  std::array<Look, Frame::Columns * Frame::Rows> shown_{};
  // The terminal's state as last set; -1 or a false *_known_ when unknown.
  bool sgr_known_ = false;
  std::uint32_t fg_ = 0, bg_ = 0;
  std::uint8_t flags_ = 0;
  bool fg_known_ = false, bg_known_ = false;
  int cursor_column_ = -1, cursor_row_ = -1;
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int cursor_shape_ = -1;    // the shape parameter in force
  // Palette mode: each entry's colour as last set (0xRRGGBB), or unknown.
  static constexpr std::uint32_t Palette_Unknown = 0xFFFFFFFF;
  std::array<std::uint32_t, 16> palette_shown_{};
  bool palette_changed_ = false;                    // some entry differs from the user's
  std::string palette_restore_ = "\x1b]104\x1b\\";  // puts the user's palette back
  // The cells last drawn in palette mode and the entries they use.
  std::array<std::uint8_t, Frame::Columns * Frame::Rows * 2> palette_cells_{};
  bool palette_cells_monochrome_ = false;
  unsigned palette_used_ = 0;
  // For Leave: the program's cursor in the last frame shown.
  bool last_cursor_visible_ = false;
  int last_cursor_column_ = 1, last_cursor_row_ = 1;
};

}  // namespace appgen
