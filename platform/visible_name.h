// A file name as it may be printed on a terminal: every byte that a terminal
// could take as a control (C0, DEL and C1: 00h-1Fh, 7Fh, 80h-9Fh) is shown
// as a visible escape, so a name cannot set a title, switch modes or make
// the terminal answer. Every message that names a file goes through it.
#pragma once

#include <string>
#include <string_view>

namespace appgen {

// Name with \e, \a, \b, \t, \n, \v, \f, \r for those controls, \xNN for
// the other C0 bytes and DEL, and a backslash doubled (so that what is
// shown reads one way only). In a UTF-8 name (Utf8) the letters whose code
// has a byte in 80h-9Fh stay as they are, and only C1 characters (U+0080 to
// U+009F, bytes C2 80-9F) and bytes outside any UTF-8 character are escaped
// (\xc2\x9b, \x9b); otherwise every byte 80h-9Fh is.
std::string Visible_Name(std::string_view name, bool utf8);
// The same for this process's locale (UTF-8 when its codeset says so).
std::string Visible_Name(std::string_view name);

}  // namespace appgen
