// What the terminal can show: whether it can be drawn on at all, and its
// colours, from TERM, COLORTERM, NO_COLOR and the terminal's terminfo entry.
//
// The terminfo entry is read directly (the compiled file's "colors" number,
// found where ncurses looks: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS, then
// /etc/terminfo, /lib/terminfo, /usr/share/terminfo), so no curses library
// is needed. Without an entry the name decides: the DEC VT terminals (vt52,
// vt100 to vt520) have no colour unless the name says "color".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/renderer.h"

namespace appgen {

// No TERM, or TERM=dumb: a terminal that cannot move its cursor.
bool Term_Is_Dumb(std::string_view term);

// The "colors" number of a compiled terminfo entry (either number format):
// 0 when the entry has none, nothing when Entry is not a terminfo file.
std::optional<int> Terminfo_Colours_In(std::string_view entry);
// The "colors" number of Term's entry, nothing when no entry was found.
// Home is $HOME; the directories searched are as described above.
std::optional<int> Terminfo_Colours(std::string_view term);

// The colours to use: monochrome when NO_COLOR is set (not empty), when the
// terminfo entry has fewer than 8 colours, or without an entry for a DEC VT
// name; otherwise Colour_Depth_Of(COLORTERM, TERM).
Colour_Depth Colour_Depth_For(std::string_view colorterm, std::string_view term, bool no_color,
                              std::optional<int> terminfo_colours);
Colour_Depth Colour_Depth_From_Environment();

}  // namespace appgen
