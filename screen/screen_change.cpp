#include "screen/screen_change.h"

#include "platform/runtime.h"
#include "screen/palette.h"

namespace appgen {

void Put_Screen_Image(const ScreenImage& image) {
  // Images always go to the colour screen, whatever adapter was found.
  Memory_Copy(image.data, Far_Address(Pc::Colour_Segment, 0), image.size);
}

void Change_Screen(const ScreenImage& image, std::uint16_t delay) {
  Fade_Out(delay);
  Put_Screen_Image(image);
  Fade_In(delay);
}

}  // namespace appgen
