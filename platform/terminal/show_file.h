// appgen --show: an application file drawn in the terminal as it is meant to
// be seen.
//
// The file's CP437 text and the control sequences an ANSI art viewer knows
// (cursor moves and positions, erasing, line breaks, SGR colours) are played
// on a virtual screen 80 columns wide and as tall as the file needs (see
// virtual_screen.h; at most Shown_Row_Limit rows are shown). That
// screen is then drawn anew, line by line, for this terminal: each glyph in
// the terminal's character set, colours at its depth (or as bold and reverse
// video without colour), every line cut to the terminal's width. Anything
// else in the file (other control bytes, OSC, DCS, private-mode and query
// sequences) is drawn as the visible CP437 glyphs of its bytes, so a file
// from a stranger cannot set a title, switch modes or make the terminal
// answer. For the same reason a CP437 terminal gets codes 80h-9Fh (letters
// with accents, never in an application file) as their nearest ASCII: some
// terminals take those bytes as 8-bit control codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/charset.h"
#include "platform/terminal/renderer.h"

namespace appgen {

struct Show_Options {
  int width = 80;
  Charset charset = Charset::Utf8;
  Colour_Depth depth = Colour_Depth::Colours_16;
  bool escapes = true;  // false: plain text, no control sequence at all
  std::string line_end = "\n";
};

// The bytes that draw File.
std::string Show_Application(std::string_view file, const Show_Options& options);

// File played on the 80-column screen: its rows down to the last that shows
// something, as character and attribute pairs (VGA colour numbers, bit 7
// blink); Rows gets their number.
std::vector<std::uint8_t> Played_Cells(std::string_view file, int& rows);

// The --show command: draws the file at Path on standard output for the
// terminal there (plain text when it is not a terminal), or with Png into
// that PNG file (see Write_New_File: never the file shown, a link or a
// locked file; an existing file only with Force). Returns the exit status:
// 0, or 1 after a one-line error when the file cannot be read or the picture
// cannot be written. Rows beyond Shown_Row_Limit are left out, with a notice
// on standard error.
int Show_File(const char* path, const char* png = nullptr, bool force = false);

}  // namespace appgen
