// Fuzz target: any file through the --show viewer.
//
// Whatever the bytes, the output for every character set and colour depth
// holds no control byte but CR and LF and no escape but the viewer's own SGR
// ("ESC [" digits and semicolons "m"), every line is at most as wide as the
// terminal, and the played cells are whole rows of 80, no more rows than a
// picture shows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/terminal/show_file.h"
#include "platform/terminal/virtual_screen.h"

namespace appgen {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_show_file: %s\n", what);
  std::abort();
}

void Check(const std::string& out, Charset charset, int width) {
  int cells = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1B) {
      std::size_t j = i + 1;
      if (j >= out.size() || out[j] != '[') Fail("an escape other than CSI");
      for (++j; j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';');) ++j;
      if (j >= out.size() || out[j] != 'm') Fail("a control sequence other than SGR");
      i = j;
    } else if (c == '\n') {
      cells = 0;
    } else if (c < 0x20 || c == 0x7F) {
      Fail("a control byte");
    } else {
      if (charset == Charset::Ascii && c >= 0x80) Fail("a byte outside ASCII");
      if (charset == Charset::Cp437 && c >= 0x80 && c < 0xA0) Fail("an 8-bit control");
      if (charset != Charset::Utf8 || (c & 0xC0) != 0x80) ++cells;
      if (cells > width) Fail("a line wider than the terminal");
    }
  }
}

}  // namespace
}  // namespace appgen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace appgen;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  const Charset charsets[] = {Charset::Utf8, Charset::Cp437, Charset::Ascii};
  const Colour_Depth depths[] = {Colour_Depth::True_Colour, Colour_Depth::Colours_256,
                                 Colour_Depth::Colours_16, Colour_Depth::Monochrome};
  // The first two bytes choose the terminal: one drawing an input, not all
  // twelve, since a file reaching far down draws thousands of rows each time.
  const int width = size > 0 ? 20 + data[0] % 61 : 80;
  const int kind = size > 1 ? data[1] % 12 : 0;
  const Charset charset = charsets[kind % 3];
  Check(Show_Application(file, {width, charset, depths[kind / 3], true, "\n"}), charset, width);
  int rows = 0;
  if (Played_Cells(file, rows).size() != static_cast<std::size_t>(rows) * 160)
    appgen::Fail("cells not in whole rows");
  if (rows > Shown_Row_Limit) appgen::Fail("more rows than a picture shows");
  return 0;
}
