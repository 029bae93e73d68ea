// File names as this program prints them. On a terminal (Visible_Name):
// every byte that a terminal could take as a control (C0, DEL and C1:
// 00h-1Fh, 7Fh, 80h-9Fh) and every character that changes how the text
// around it reads without being seen (bidirectional embeddings, overrides
// and isolates, zero-width characters, the byte order mark, line and
// paragraph separators, other format characters) is shown as a visible
// escape, so a name can neither act on the terminal nor pass for another
// name. Every message that names a file goes through it. In a sheet or a
// record (Name_Text): the name exactly, as text that leads back to the file.
#pragma once

#include <string>
#include <string_view>

namespace appgen {

// Name with \e, \a, \b, \t, \n, \v, \f, \r for those controls, \xNN for
// the other C0 bytes and DEL, and a backslash doubled (so that what is
// shown reads one way only). In a UTF-8 name (Utf8) the letters whose code
// has a byte in 80h-9Fh stay as they are, and only C1 characters (U+0080 to
// U+009F, bytes C2 80-9F) and bytes outside any UTF-8 character are escaped
// (\xc2\x9b, \x9b), and the invisible characters are shown as \uNNNN
// (\UNNNNNNNN above U+FFFF). Otherwise every byte 80h-9Fh is escaped, and so
// are the bytes of an invisible character's UTF-8 form (a terminal may be
// UTF-8 where the locale does not say so).
std::string Visible_Name(std::string_view name, bool utf8);
// The same for this process's locale (UTF-8 when its codeset says so).
std::string Visible_Name(std::string_view name);

// Name for the File column of a sheet and the file of a JSON record,
// whatever the locale: the name as it is when it is UTF-8 text (no byte
// outside a UTF-8 character, no control character, C0, DEL or C1) in which
// no backslash is followed by "x" or another backslash; otherwise every
// backslash doubled, and every control character and byte outside a UTF-8
// character as \xNN (C1 characters as their two bytes). So a text with "\\"
// or "\x" in it is a name escaped so, and any other is the name itself.
std::string Name_Text(std::string_view name);

// Whether Code is a character that changes how the text around it reads
// without being seen itself (see above): escaped wherever a name is shown.
bool Is_Invisible_Character(char32_t code);

}  // namespace appgen
