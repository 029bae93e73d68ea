// The nine screen images the program carries: full 80×25 screens in the
// text cell layout (character, attribute per cell, row after row), copied
// whole into video memory at B800h:0000. Thanks_Screen holds rows 1-22 only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace appgen {

struct ScreenImage {
  const std::uint8_t* data;
  std::size_t size;  // 4000, or 3520 for Thanks_Screen
};

extern const ScreenImage Menu_Screen;
extern const ScreenImage Personal_Info_Screen;
extern const ScreenImage Musician_Screen;
extern const ScreenImage Artist_Screen;
extern const ScreenImage Coder_Screen;
extern const ScreenImage Other_Screen;
extern const ScreenImage Essay_Screen;
extern const ScreenImage Info_Screen;
extern const ScreenImage Thanks_Screen;

}  // namespace appgen
