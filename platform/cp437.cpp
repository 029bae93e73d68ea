/*
 * Maps each of the 256 CP437 codes to a visible code point and to that code point's UTF-8 bytes.
 * Glyph_Rows holds the code points sixteen to a row, and a compile-time check enforces that row
 * length. Build_Utf8_Table encodes every entry once, at static initialisation, into Utf8_Table.
 * Cp437_Utf8 then returns a view into that table without encoding per call, while Cp437_Code_Point
 * indexes the rows directly.
 */
#include "platform/cp437.h"

#include <array>

namespace appgen {

namespace {

// Sixteen codes a row, 00h-0Fh first. Row 0 starts with NUL, drawn as a blank;
// FFh is the no-break space the code page puts there.
constexpr std::u32string_view Glyph_Rows[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  U" !\"#$%&'()*+,-./", U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO", U"PQRSTUVWXYZ[\\]^_", U"`abcdefghijklmno",  U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ", U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  U"áíóúñÑªº¿⌐¬½¼¡«»",  U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  U"αßΓπΣσµτΦΘΩδ∞φε∩",  U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// Each row must hold exactly sixteen code points, or code / 16 and code % 16 would pick a glyph
// from the wrong place.
static_assert(
    [] {
      for (auto row : Glyph_Rows)
        if (row.size() != 16) return false;
      return true;
    }(),
    "sixteen glyphs a row");

struct Utf8_Glyph {
  char bytes[4];
  std::uint8_t length;
};

std::array<Utf8_Glyph, 256> Build_Utf8_Table() {
  std::array<Utf8_Glyph, 256> table{};
  for (int code = 0; code < 256; ++code) {
    char32_t cp = Glyph_Rows[code / 16][code % 16];
    Utf8_Glyph& g = table[code];
    // Every glyph in the rows lies below U+10000, so no four-byte case is needed.
    if (cp < 0x80) {
      g.bytes[0] = static_cast<char>(cp);
      g.length = 1;
    } else if (cp < 0x800) {
      // For example é, U+00E9, gives C3h A9h.
      g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      g.length = 2;
    } else {
      // For example ░, U+2591, gives E2h 96h 91h.
      g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      g.length = 3;
    }
  }
  return table;
}

// Cp437_Utf8 returns views into this table, so they stay valid for the rest of the program.
const std::array<Utf8_Glyph, 256> Utf8_Table = Build_Utf8_Table();

}  // namespace

char32_t Cp437_Code_Point(std::uint8_t code) {
  return Glyph_Rows[code / 16][code % 16];
}

std::string_view Cp437_Utf8(std::uint8_t code) {
  const Utf8_Glyph& g = Utf8_Table[code];
  return {g.bytes, g.length};
}

}  // namespace appgen
