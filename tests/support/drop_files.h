// Drop files as boards write them, for the door's tests: the lines of each
// format with the values that a test varies as arguments.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace appgen::test {

// Lines ended as DOS boards end them, and as Linux boards often do.
inline std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

inline std::string Lf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// DOOR.SYS, 52 lines, as a board of the DOS era writes it (node 2).
inline std::vector<std::string> Door_Sys(const std::string& port, const std::string& seconds,
                                         const std::string& minutes, const std::string& graphics) {
  std::vector<std::string> lines(52, "0");
  const std::pair<int, std::string> set[] = {
      {1, port},       {2, "38400"},  {3, "8"},
      {4, "2"},        {5, "N"},      {10, "Kestrel Vale"},
      {11, "Bristol"}, {15, "20"},    {17, "12/13/26"},
      {18, seconds},   {19, minutes}, {20, graphics},
      {21, "24"},      {22, "Y"},     {36, "Kes"},
  };
  for (const auto& [line, text] : set) lines[static_cast<std::size_t>(line - 1)] = text;
  return lines;
}

// CHAIN.TXT (WWIV), 32 lines, node 4, with the screen's size and the
// seconds left.
inline std::vector<std::string> Chain(const std::string& columns, const std::string& rows,
                                      const std::string& seconds) {
  return {"17",
          "Kes",
          "Kestrel Vale",
          "",
          "30",
          "M",
          "0",
          "12/13/26",
          columns,
          rows,
          "20",
          "0",
          "0",
          "1",
          "1",
          seconds,
          "gfiles/",
          "data/",
          "sysop.log",
          "38400",
          "1",
          "The Sound Vault",
          "Ada",
          "00:30:00",
          "1800",
          "0",
          "0",
          "0",
          "0",
          "8N1",
          "38400",
          "4"};
}

}  // namespace appgen::test
