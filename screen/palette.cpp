/*
 * Reads the VGA palette and fades the screen through the DAC: Set_Palette_Level scales
 * Saved_Palette by a level over 63, and the fades step Fade_Level between 0 and 63, one write
 * after each retrace end.
 */
#include "screen/palette.h"

#include "platform/run_owned.h"
#include "platform/runtime.h"

namespace appgen {

namespace {

struct Palette_State {
  Palette Saved_Palette{};
  std::int16_t Fade_Level = 63;
};

constexpr std::uint16_t Dac_Read_Index = 0x3C7;
constexpr std::uint16_t Dac_Write_Index = 0x3C8;
constexpr std::uint16_t Dac_Data = 0x3C9;
constexpr std::uint16_t Input_Status = 0x3DA;
constexpr std::uint8_t Vertical_Retrace = 0x08;

std::uint8_t Port_In(std::uint16_t port) {
  return Machine().Port_In(port);
}
void Port_Out(std::uint16_t port, std::uint8_t value) {
  Machine().Port_Out(port, value);
}

}  // namespace

Palette& Saved_Palette() {
  return Run_Owned<Palette_State>().Saved_Palette;
}

std::int16_t& Fade_Level() {
  return Run_Owned<Palette_State>().Fade_Level;
}

void Read_Palette(Palette& buffer) {
  Port_Out(Dac_Read_Index, 0);
  for (std::uint8_t& component : buffer) component = Port_In(Dac_Data);
}

void Wait_Retrace() {
  // Waits for a retrace to begin, then for it to end, so a call made during a retrace still waits
  // for the next one's end.
  while ((Port_In(Input_Status) & Vertical_Retrace) == 0) {
  }
  while ((Port_In(Input_Status) & Vertical_Retrace) != 0) {
  }
}

void Set_Palette_Level(std::uint8_t level) {
  Port_Out(Dac_Write_Index, 0);
  for (std::uint8_t component : Saved_Palette()) {
    // At most 63 × 63: fits 16 bits; the division truncates.
    auto scaled = static_cast<std::uint16_t>(level * component);
    // Example: level 32 with component 63 gives 2016 / 63 = 32, but with component 1 gives 32 / 63
    // = 0.
    Port_Out(Dac_Data, static_cast<std::uint8_t>(scaled / 63));
  }
}

void Fade_Out(std::uint16_t delay) {
  std::int16_t& level = Fade_Level();
  level = 63;
  for (;;) {
    Wait_Retrace();
    Set_Palette_Level(static_cast<std::uint8_t>(level));
    Delay_Ms(delay);
    // The check comes after the write, so level 0 itself is shown before returning, and Fade_Level
    // is left at 0.
    if (level == 0) return;
    --level;
  }
}

void Fade_In(std::uint16_t delay) {
  std::int16_t& level = Fade_Level();
  level = 0;
  for (;;) {
    Wait_Retrace();
    Set_Palette_Level(static_cast<std::uint8_t>(level));
    Delay_Ms(delay);
    if (level == 63) return;
    ++level;
  }
}

}  // namespace appgen
