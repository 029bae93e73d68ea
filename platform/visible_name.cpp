#include "platform/visible_name.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace appgen {

namespace {

void Append_Hex(std::string& out, std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  out += text;
}

std::uint8_t Byte(std::string_view text, std::size_t at) {
  return static_cast<std::uint8_t>(text[at]);
}

// The length of the UTF-8 character at Name[At] (2 to 4), or 0 when the
// bytes there are not one (a lone continuation byte, an overlong form, a
// cut character).
std::size_t Utf8_Length(std::string_view name, std::size_t at) {
  std::uint8_t lead = Byte(name, at);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                                                      : 0;
  if (length == 0 || at + length > name.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((Byte(name, at + i) & 0xC0) != 0x80) return 0;
  std::uint8_t second = Byte(name, at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
    return 0;  // overlong, a surrogate, or beyond U+10FFFF
  return length;
}

// The code of the valid UTF-8 character of Length bytes at Name[At].
char32_t Utf8_Code(std::string_view name, std::size_t at, std::size_t length) {
  char32_t code = Byte(name, at) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = code << 6 | (Byte(name, at + i) & 0x3F);
  return code;
}

// The characters that Is_Invisible_Character names: Unicode's format
// characters (category Cf), the default-ignorable ones (shown as nothing
// by a renderer that does not know them: fillers, variation selectors,
// tags) and the line and paragraph separators.
constexpr struct {
  char32_t first, last;
} Invisible_Ranges[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

void Append_Code(std::string& out, char32_t code) {
  char text[12];
  if (code <= 0xFFFF)
    std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(code));
  else
    std::snprintf(text, sizeof text, "\\U%08x", static_cast<unsigned>(code));
  out += text;
}

}  // namespace

bool Is_Invisible_Character(char32_t code) {
  auto range = std::upper_bound(std::begin(Invisible_Ranges), std::end(Invisible_Ranges), code,
                                [](char32_t c, const auto& r) { return c < r.first; });
  return range != std::begin(Invisible_Ranges) && code <= std::prev(range)->last;
}

std::string Visible_Name(std::string_view name, bool utf8) {
  static constexpr char Named[] = "0000000abtnvfr";  // \a (7) to \r (13)
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    auto c = Byte(name, i);
    std::size_t length = c >= 0x80 ? Utf8_Length(name, i) : 0;
    bool invisible = length != 0 && Is_Invisible_Character(Utf8_Code(name, i, length));
    if (utf8 && c >= 0x80) {
      bool c1 = length == 2 && c == 0xC2 && Byte(name, i + 1) < 0xA0;
      if (invisible) {
        Append_Code(out, Utf8_Code(name, i, length));
        i += length;
        continue;
      }
      if (length != 0 && !c1) {
        out.append(name.substr(i, length));
        i += length;
        continue;
      }
      if (c1) {
        Append_Hex(out, c);
        Append_Hex(out, Byte(name, i + 1));
        i += 2;
        continue;
      }
      Append_Hex(out, c);  // a byte of no character: shown, whatever it is
    } else if (invisible) {
      for (std::size_t k = 0; k < length; ++k) Append_Hex(out, Byte(name, i + k));
      i += length;
      continue;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == 0x1B) {
      out += "\\e";
    } else if (c >= 7 && c <= 13) {
      out += '\\';
      out += Named[c];
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      Append_Hex(out, c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::string Visible_Name(std::string_view name) {
  const char* codeset = nl_langinfo(CODESET);
  return Visible_Name(
      name, codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0));
}

std::string Name_Text(std::string_view name) {
  // The name's bytes, each as itself or as \xNN; which is which does not
  // depend on whether the name is escaped.
  std::string escaped;
  bool as_is = true;
  for (std::size_t i = 0; i < name.size();) {
    auto c = Byte(name, i);
    std::size_t length = c >= 0x80 ? Utf8_Length(name, i) : 0;
    bool c1 = length == 2 && c == 0xC2 && Byte(name, i + 1) < 0xA0;
    if (length != 0 && !c1) {
      escaped.append(name.substr(i, length));
      i += length;
      continue;
    }
    if (c1) {
      Append_Hex(escaped, c);
      Append_Hex(escaped, Byte(name, i + 1));
      as_is = false;
      i += 2;
      continue;
    }
    if (c == '\\') {
      escaped += "\\\\";
      if (i + 1 < name.size() && (name[i + 1] == '\\' || name[i + 1] == 'x')) as_is = false;
    } else if (c < 0x20 || c >= 0x7F) {
      Append_Hex(escaped, c);
      as_is = false;
    } else {
      escaped += static_cast<char>(c);
    }
    ++i;
  }
  return as_is ? std::string(name) : escaped;
}

}  // namespace appgen
