// The change from one full screen to the next: fade to black, put the new
// image into the colour text video memory, fade in again.
#pragma once

#include <cstdint>

#include "images/images.h"

namespace appgen {

// Copies Image byte for byte to B800h:0000 (a 22-row image leaves rows 23-25).
void Put_Screen_Image(const ScreenImage& image);
// Fade_Out, Put_Screen_Image, Fade_In, with Delay ms per fade step.
void Change_Screen(const ScreenImage& image, std::uint16_t delay);

}  // namespace appgen
