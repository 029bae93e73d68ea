// Test helpers for the palette fades: the palette a machine starts with,
// fade levels read off a DAC, and where a retrace wait ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "screen/palette.h"

namespace appgen::test {

// The palette a machine starts with (the VGA's default), which the program
// captures at start-up.
inline Palette Start_Palette() {
  Headless_Host host;
  Pc pc(host, {});
  return pc.Dac();
}

inline Palette Scaled(const Palette& palette, int level) {
  Palette scaled{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    scaled[i] = static_cast<std::uint8_t>(level * palette[i] / 63);
  return scaled;
}

// The fade level a DAC shows: 0-63, or -1 when it is no level of Palette.
inline int Level_Of(const Palette& dac, const Palette& palette) {
  for (int level = 0; level <= 63; ++level)
    if (dac == Scaled(palette, level)) return level;
  return -1;
}

// Where a fade step's wait ends when it starts at Time: the status register
// shows the end of the next vertical retrace to a poll that began before it;
// that read lasts until the register next changes, the start of the next
// frame (the rest of the frame after the retrace is blank, with no change).
inline Nanoseconds Retrace_Wait_End(Nanoseconds time) {
  const Nanoseconds frame = Display_Timing::Frame;
  const Nanoseconds retrace_end =
      (Display_Timing::Retrace_First_Line + Display_Timing::Retrace_Lines) * Display_Timing::Line;
  Nanoseconds start = time - time % frame;
  return time % frame < retrace_end ? start + frame : start + 2 * frame;
}

}  // namespace appgen::test
