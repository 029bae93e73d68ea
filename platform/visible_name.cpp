#include "platform/visible_name.h"

#include <langinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace appgen {

namespace {

void Append_Hex(std::string& out, std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  out += text;
}

// The length of the UTF-8 character at Name[At] (2 to 4), or 0 when the
// bytes there are not one (a lone continuation byte, an overlong form, a
// cut character).
std::size_t Utf8_Length(std::string_view name, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(name[i]); };
  std::uint8_t lead = byte(at);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                                                      : 0;
  if (length == 0 || at + length > name.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  std::uint8_t second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
    return 0;  // overlong, a surrogate, or beyond U+10FFFF
  return length;
}

}  // namespace

std::string Visible_Name(std::string_view name, bool utf8) {
  static constexpr char Named[] = "0000000abtnvfr";  // \a (7) to \r (13)
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    auto c = static_cast<std::uint8_t>(name[i]);
    if (utf8 && c >= 0x80) {
      std::size_t length = Utf8_Length(name, i);
      bool c1 = length == 2 && c == 0xC2 && static_cast<std::uint8_t>(name[i + 1]) < 0xA0;
      if (length != 0 && !c1) {
        out.append(name.substr(i, length));
        i += length;
        continue;
      }
      if (c1) {
        Append_Hex(out, c);
        Append_Hex(out, static_cast<std::uint8_t>(name[i + 1]));
        i += 2;
        continue;
      }
      Append_Hex(out, c);  // a byte of no character: shown, whatever it is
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

}  // namespace appgen
