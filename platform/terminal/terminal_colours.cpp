/*
 * Finds the terminal's colour depth. Terminfo_Colours looks up TERM's compiled entry in the
 * ncurses search order, and Terminfo_Colours_In reads the entry's header to find its max_colors
 * number. Colour_Depth_For combines that number with NO_COLOR, TERM and COLORTERM, and
 * Colour_Depth_From_Environment feeds it the process environment.
 */
#include "platform/terminal/terminal_colours.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace appgen {

namespace {

// Tell the entry's two compiled formats apart: numbers 2 bytes wide or 4 bytes wide.
constexpr int Legacy_Magic = 0432, Wide_Magic = 01036;
constexpr int Colors_Index = 13;  // max_colors among the numbers
// A larger file is taken as no entry.
constexpr std::size_t Entry_Limit = 1 << 16;

// Little-endian 16-bit value; the caller checks that both bytes exist.
int Le16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

std::optional<std::string> Read_Entry(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  // The final short read still fails the stream, but its gcount bytes are appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > Entry_Limit) return std::nullopt;
  }
  return bytes;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Example: "vt100" is true, "vt220-color" and "vtx" are false.
bool Dec_Vt_Name(std::string_view term) {
  if (term.size() < 3 || term.substr(0, 2) != "vt" || term[2] < '0' || term[2] > '9') return false;
  return term.find("color") == std::string_view::npos;
}

}  // namespace

bool Term_Is_Dumb(std::string_view term) {
  return term.empty() || term == "dumb";
}

// The header is six 16-bit counts; numbers follow the names and booleans, aligned to an even byte.
// Example, legacy format: names 40, booleans 37 give 89, then 90, and colors sits at 90 + 13 × 2 =
// 116.
std::optional<int> Terminfo_Colours_In(std::string_view entry) {
  if (entry.size() < 12) return std::nullopt;
  int magic = Le16(entry, 0);
  if (magic != Legacy_Magic && magic != Wide_Magic) return std::nullopt;
  std::size_t width = magic == Wide_Magic ? 4 : 2;
  std::size_t names = static_cast<std::size_t>(Le16(entry, 2));
  std::size_t booleans = static_cast<std::size_t>(Le16(entry, 4));
  std::size_t numbers = static_cast<std::size_t>(Le16(entry, 6));
  std::size_t at = 12 + names + booleans;
  at += at % 2;  // the numbers start on an even byte
  // An entry with 13 numbers or fewer has no colors number.
  if (numbers <= Colors_Index) return 0;
  at += Colors_Index * width;
  if (at + width > entry.size()) return std::nullopt;
  long value = Le16(entry, at);
  if (width == 4) {
    value |= static_cast<long>(Le16(entry, at + 2)) << 16;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  } else {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  }
  // Negative values (absent or cancelled) count as 0; the 4-byte form is sign-extended through
  // int32.
  return value < 0 ? 0 : static_cast<int>(value);
}

std::optional<int> Terminfo_Colours(std::string_view term) {
  // A name that could climb out of the directories is no terminal's.
  if (term.empty() || term.find('/') != std::string_view::npos || term[0] == '.')
    return std::nullopt;
  // TERMINFO_DIRS is split at colons and its empty fields are skipped.
  std::vector<std::string> directories;
  if (std::string d = Env("TERMINFO"); !d.empty()) directories.push_back(d);
  if (std::string home = Env("HOME"); !home.empty()) directories.push_back(home + "/.terminfo");
  std::string list = Env("TERMINFO_DIRS");
  for (std::size_t start = 0; !list.empty() && start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) directories.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    directories.push_back(d);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  // Each directory is tried with the first-letter subdirectory, then the hexadecimal one, e.g.
  // "x/xterm" then "78/xterm". The first entry that parses wins, and an unparsable file falls
  // through to the next.
  for (const std::string& directory : directories) {
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      if (auto entry = Read_Entry(directory + "/" + sub + "/" + std::string(term)))
        if (auto colours = Terminfo_Colours_In(*entry)) return colours;
    }
  }
  return std::nullopt;
}

Colour_Depth Colour_Depth_For(std::string_view colorterm, std::string_view term, bool no_color,
                              std::optional<int> terminfo_colours) {
  if (no_color) return Colour_Depth::Monochrome;
  // With an entry its count decides (fewer than 8 is monochrome); without one, only a DEC VT name
  // does.
  if (terminfo_colours ? *terminfo_colours < 8 : Dec_Vt_Name(term)) return Colour_Depth::Monochrome;
  return Colour_Depth_Of(colorterm, term);
}

Colour_Depth Colour_Depth_From_Environment() {
  std::string term = Env("TERM");
  return Colour_Depth_For(Env("COLORTERM"), term, !Env("NO_COLOR").empty(), Terminfo_Colours(term));
}

}  // namespace appgen
