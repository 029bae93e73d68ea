// The character set the terminal shows, and each CP437 code's bytes in it.
//
// UTF-8 shows every glyph of the code page; a CP437 terminal (a BBS terminal
// such as SyncTERM, a console with a CP437 font) gets the codes as they are;
// any other terminal gets one ASCII character per cell, chosen to keep the
// picture's layout (shades and blocks as the nearest ASCII, the fill dots as
// "."). In every set the control codes 0-31 and 127 come out as a printable
// glyph, so nothing drawn can reach the terminal as a control byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace appgen {

enum class Charset { Utf8, Cp437, Ascii };

// The set named by a locale's codeset (nl_langinfo(CODESET)): UTF-8, a CP437
// name, or ASCII for anything else.
Charset Charset_Of_Codeset(std::string_view codeset);
// APPGEN_CHARSET's value: "utf-8", "cp437" or "ascii" (case and the dash
// do not matter); nothing for anything else.
std::optional<Charset> Charset_Named(std::string_view name);
// What the program uses: APPGEN_CHARSET when it names a set, else the set a
// door's drop file gives for the caller's terminal (Door: a board does not
// set the locale for its callers), else the locale's codeset as curses
// programs take it (setlocale(LC_CTYPE, "") must have been called). When the
// locale named by the environment is not installed, the codeset in its name
// (".UTF-8") is taken instead.
Charset Charset_From_Environment(std::optional<Charset> door = std::nullopt);

// The bytes that show CP437 Code in Set (1 to 3 bytes, never a control byte).
std::string_view Glyph_Bytes(Charset set, std::uint8_t code);
// The nearest printable ASCII character to CP437 Code.
char Cp437_Ascii(std::uint8_t code);

}  // namespace appgen
