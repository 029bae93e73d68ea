// Placeholder images (blank screens) until the drawn art is compiled in.
#include "shell/images/images.h"

#include <array>

namespace appgen {

namespace {
// Builds 2000 cells at compile time, each a space followed by attribute 7 (foreground 7 on
// background 0, as Compose_Attr makes it); 4000 bytes is 25 rows of 160 bytes.
constexpr std::array<std::uint8_t, 4000> Blank = [] {
  std::array<std::uint8_t, 4000> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  return cells;
}();
}  // namespace

// Every image points into the one blank array.
const ScreenImage Menu_Screen{Blank.data(), 4000};
const ScreenImage Personal_Info_Screen{Blank.data(), 4000};
const ScreenImage Musician_Screen{Blank.data(), 4000};
const ScreenImage Artist_Screen{Blank.data(), 4000};
const ScreenImage Coder_Screen{Blank.data(), 4000};
const ScreenImage Other_Screen{Blank.data(), 4000};
const ScreenImage Essay_Screen{Blank.data(), 4000};
const ScreenImage Info_Screen{Blank.data(), 4000};
// 3520 bytes is 22 rows of 160, the rows the closing image covers.
const ScreenImage Thanks_Screen{Blank.data(), 3520};

}  // namespace appgen
