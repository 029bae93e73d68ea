// Blinking: the hardware cursor blinks every 16 frames of the display's
// 70 Hz, characters with the blink bit of their attribute every 32.
#pragma once

#include "platform/host.h"

namespace appgen {

// Where the display is in its blink cycles.
struct Blink_Phase {
  bool cursor_on = true;
  bool characters_on = true;
};
Blink_Phase Blink_Phase_At(Nanoseconds time);

// Whether row Row (1-25) of Frame holds a blinking cell.
bool Row_Blinks(const Frame& frame, int row);

// Whether anything on Frame blinks (the visible cursor, or a blinking cell).
bool Frame_Blinks(const Frame& frame);

// The first moment after Time at which something shown on Frame blinks on
// or off (the cursor counted With_Cursor), or -1 when nothing on it blinks.
Nanoseconds Next_Blink_Change(const Frame& frame, Nanoseconds time, bool with_cursor = true);

}  // namespace appgen
