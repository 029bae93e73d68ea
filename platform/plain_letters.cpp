#include "platform/plain_letters.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace appgen {

namespace {

// Printable ASCII, for views of one character.
constexpr std::string_view Ascii =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

std::string_view Ascii_Char(char c) {
  return Ascii.substr(static_cast<std::size_t>(c - ' '), 1);
}

// Dense blocks: one plain letter per code point from First on; '*' marks a
// code point whose plain text is longer (found in Sparse) and '#' one with
// no plain form.
struct Block {
  char32_t first;
  std::string_view letters;
};
constexpr Block Blocks[] = {
    // U+00C0-U+00FF: À..ÿ (Æ, Þ, ß, æ, þ are two letters; × is x, ÷ none).
    {0x00C0, "AAAAAA*CEEEEIIIIDNOOOOOxOUUUUY**aaaaaa*ceeeeiiiidnooooo#ouuuuy*y"},
    // U+0100-U+017F: Latin Extended-A (Ĳ, ĳ, ŉ, Œ, œ are two letters).
    {0x0100,
     "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlLlLlNnNnNn*NnOoOoOo**"
     "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"},
    // U+01CD-U+01DC: the pinyin vowels with carons, and ü with its tones.
    {0x01CD, "AaIiOoUuUuUuUuUu"},
    // U+0218-U+021B: Romanian Ș ș Ț ț.
    {0x0218, "SsTt"},
    // U+1E00-U+1EFF: Latin Extended Additional, letters with dots, rings,
    // lines below and the Vietnamese tones (ẞ is two letters).
    {0x1E00,
     "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMmMmMmNnNnNnNnOoOoOoOoPpPp"
     "RrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVvWwWwWwWwWwXxXxYyZzZzZz"
     "htwyasss*#"
     "AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEeEeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy"
     "**VvYy"},
};

// Single code points, sorted: the letters longer than one, the spacing
// marks, the punctuation and symbols with a plain form, and the spaces.
struct Entry {
  char32_t code;
  std::string_view plain;
};
constexpr Entry Sparse[] = {
    {0x00A0, " "},   {0x00A1, "!"},   {0x00A6, "|"},   {0x00A9, "(C)"}, {0x00AA, "a"},
    {0x00AB, "\""},  {0x00AD, ""},    {0x00AE, "(R)"}, {0x00B1, "+-"},  {0x00B2, "2"},
    {0x00B3, "3"},   {0x00B4, "'"},   {0x00B7, "."},   {0x00B9, "1"},   {0x00BA, "o"},
    {0x00BB, "\""},  {0x00BC, "1/4"}, {0x00BD, "1/2"}, {0x00BE, "3/4"}, {0x00BF, "?"},
    {0x00C6, "AE"},  {0x00DE, "TH"},  {0x00DF, "ss"},  {0x00E6, "ae"},  {0x00FE, "th"},
    {0x0132, "IJ"},  {0x0133, "ij"},  {0x0149, "'n"},  {0x0152, "OE"},  {0x0153, "oe"},
    {0x0180, "b"},   {0x0192, "f"},   {0x01A0, "O"},   {0x01A1, "o"},   {0x01AF, "U"},
    {0x01B0, "u"},   {0x01E6, "G"},   {0x01E7, "g"},   {0x01F4, "G"},   {0x01F5, "g"},
    {0x01F8, "N"},   {0x01F9, "n"},   {0x02B9, "'"},   {0x02BA, "\""},  {0x02BB, "'"},
    {0x02BC, "'"},   {0x02BD, "'"},   {0x02C6, "^"},   {0x02C8, "'"},   {0x02CB, "`"},
    {0x02DC, "~"},   {0x1E9E, "SS"},  {0x1EFA, "LL"},  {0x1EFB, "ll"},  {0x2010, "-"},
    {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},   {0x2015, "-"},
    {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},   {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},  {0x2024, "."},   {0x2025, ".."},
    {0x2026, "..."}, {0x202F, " "},   {0x2032, "'"},   {0x2033, "\""},  {0x2035, "`"},
    {0x2039, "'"},   {0x203A, "'"},   {0x2044, "/"},   {0x205F, " "},   {0x2122, "TM"},
    {0x2212, "-"},   {0x3000, " "},
};

// Ranges that all type as one text: the spaces of other widths, and what
// takes no room (combining marks, zero-width and direction characters,
// variation selectors, the byte order mark).
struct Range {
  char32_t first, last;
  std::string_view plain;
};
constexpr Range Ranges[] = {
    {0x0300, 0x036F, ""},  // combining diacritical marks
    {0x1AB0, 0x1AFF, ""}, {0x1DC0, 0x1DFF, ""}, {0x2000, 0x200A, " "},
    {0x200B, 0x200F, ""},  // zero-width space, joiners, direction marks
    {0x2060, 0x2064, ""}, {0x20D0, 0x20FF, ""}, {0xFE00, 0xFE0F, ""},
    {0xFE20, 0xFE2F, ""}, {0xFEFF, 0xFEFF, ""},
};

constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(Sparse); ++i)
    if (Sparse[i - 1].code >= Sparse[i].code) return false;
  return true;
}
static_assert(Sorted(), "the single code points are looked up by halves");

std::optional<std::string_view> Sparse_Plain(char32_t code) {
  const Entry* end = std::end(Sparse);
  const Entry* at = std::lower_bound(std::begin(Sparse), end, code,
                                     [](const Entry& e, char32_t c) { return e.code < c; });
  if (at != end && at->code == code) return at->plain;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> Plain_Letters(char32_t code) {
  if (code >= 0x20 && code < 0x7F) return Ascii_Char(static_cast<char>(code));
  if (code < 0xA0) return std::nullopt;  // the controls, C0 and C1
  for (const Block& block : Blocks) {
    if (code < block.first || code - block.first >= block.letters.size()) continue;
    char letter = block.letters[code - block.first];
    if (letter == '#') return std::nullopt;
    if (letter != '*') return Ascii_Char(letter);
  }
  if (auto plain = Sparse_Plain(code)) return plain;
  for (const Range& range : Ranges)
    if (code >= range.first && code <= range.last) return range.plain;
  // Fullwidth forms, as East Asian keyboards type them: U+FF01-U+FF5E.
  if (code >= 0xFF01 && code <= 0xFF5E) return Ascii_Char(static_cast<char>(code - 0xFEE0));
  return std::nullopt;
}

std::optional<char32_t> Utf8_Code_Point(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 4) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::uint8_t lead = byte(0);
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length != bytes.size()) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no characters.
  static constexpr std::array<char32_t, 5> Least = {0, 0, 0x80, 0x800, 0x10000};
  if (code < Least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return std::nullopt;
  return code;
}

}  // namespace appgen
