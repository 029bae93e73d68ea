#include "platform/terminal/charset.h"

#include <langinfo.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"

namespace appgen {

namespace {

// Sixteen codes a row, as in the CP437 table: the nearest ASCII of each glyph.
// Lines are "|" "-" "=", corners and crossings "+", shades ":" "%" "#", the
// lower half block "_" (the bottom edge of a frame), the fill dots ".".
constexpr std::string_view Ascii_Rows =
    " oo****.#o#++dd*"
    "><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_||\""
    "aBGpSsutFTOd8pen"
    "=+><()/~o..vn2* ";
static_assert(Ascii_Rows.size() == 256, "one ASCII character a code");

std::string Normalised(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != '-' && c != '_') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The codeset part of a locale name: "de_DE.UTF-8@euro" → "UTF-8".
std::string_view Codeset_In_Name(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = name.substr(dot + 1);
  return codeset.substr(0, codeset.find('@'));
}

}  // namespace

Charset Charset_Of_Codeset(std::string_view codeset) {
  std::string name = Normalised(codeset);
  if (name == "UTF8") return Charset::Utf8;
  if (name == "CP437" || name == "IBM437" || name == "437" || name == "CSPC8CODEPAGE437")
    return Charset::Cp437;
  return Charset::Ascii;
}

std::optional<Charset> Charset_Named(std::string_view name) {
  std::string n = Normalised(name);
  if (n == "UTF8") return Charset::Utf8;
  if (n == "CP437") return Charset::Cp437;
  if (n == "ASCII") return Charset::Ascii;
  return std::nullopt;
}

Charset Charset_From_Environment(std::optional<Charset> door) {
  if (const char* forced = std::getenv("APPGEN_CHARSET"))
    if (auto set = Charset_Named(forced)) return *set;
  if (door) return *door;
  std::string_view codeset = nl_langinfo(CODESET);
  if (Charset_Of_Codeset(codeset) == Charset::Ascii) {
    // The locale the environment names may not be installed, leaving the C
    // locale: its name still says what the terminal was set up for.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      std::string_view in_name = Codeset_In_Name(value);
      return in_name.empty() ? Charset::Ascii : Charset_Of_Codeset(in_name);
    }
  }
  return Charset_Of_Codeset(codeset);
}

char Cp437_Ascii(std::uint8_t code) {
  return Ascii_Rows[code];
}

std::string_view Glyph_Bytes(Charset set, std::uint8_t code) {
  static const std::array<char, 256> raw = [] {
    std::array<char, 256> bytes{};
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    return bytes;
  }();
  bool control = code < 0x20 || code == 0x7F;
  switch (set) {
    case Charset::Utf8:
      return Cp437_Utf8(code);
    case Charset::Cp437:
      if (!control) return {&raw[code], 1};
      break;
    case Charset::Ascii:
      break;
  }
  return Ascii_Rows.substr(code, 1);
}

}  // namespace appgen
