// Palette capture and fades through the VGA DAC.
//
// Every change of full screen hides behind a fade: the palette goes to
// black, video memory changes while nothing is visible, and the palette
// captured at start-up comes back. Each step follows the end of a vertical
// retrace, so a fade step lasts at least one display frame.
#pragma once

#include <array>
#include <cstdint>

namespace appgen {

using Palette = std::array<std::uint8_t, 768>;  // 256 × (red, green, blue), 0-63 each

// The module's state, the running program's (platform/run_owned.h).
// The palette in force at start-up; every fade step scales it. All zero
// until captured.
Palette& Saved_Palette();
// Level of the step in progress: 0 (black) to 63 (Saved_Palette), 63 at
// start-up.
std::int16_t& Fade_Level();

// Reads all 256 DAC entries into Buffer.
void Read_Palette(Palette& buffer);
// Returns at the end of a vertical retrace.
void Wait_Retrace();
// Loads all 256 DAC entries from Saved_Palette scaled by Level / 63.
void Set_Palette_Level(std::uint8_t level);
// 64 steps from level 63 down to 0, Delay ms after each; ends black.
void Fade_Out(std::uint16_t delay);
// 64 steps from level 0 up to 63, Delay ms after each; ends with Saved_Palette.
void Fade_In(std::uint16_t delay);

}  // namespace appgen
