// Direct video writing: text straight into the text video memory, with the
// adapter found at start-up (monochrome at B000h; an adapter older than the
// EGA waits for a retrace before every cell so that it shows no snow).
#pragma once

#include <cstdint>

#include "platform/counted_string.h"

namespace appgen {

// The module's state, the running program's (platform/run_owned.h).
// Segment of the visible text screen: B000h in mode 7, else B800h.
std::uint16_t& Video_Base();
// Where Video_Write and the area copies write: Video_Base:0 after start-up.
struct Video_Address {
  std::uint16_t segment;
  std::uint16_t offset;
};
Video_Address& Write_Target();
// True on a colour adapter older than the EGA: every cell access waits.
bool& Snow_Check();

// The attribute for foreground Fore and background Back: (Back << 4) | Fore,
// low 8 bits (a foreground above 15 spills into the background bits).
std::uint8_t Compose_Attr(std::uint8_t fore, std::uint8_t back);
// Writes the first 80 characters of S from column X of row Y on, in Fore on
// Back; no clipping: text past column 80 runs on into the next row.
void Video_Write(std::uint8_t x, std::uint8_t y, std::uint8_t fore, std::uint8_t back,
                 const CountedString& s);
// Returns at a moment when one cell may be accessed without snow.
void Retrace_Wait();
bool Is_EGA_Or_Better();

// Byte offset of column X, row Y (from 1) in the write target: 160 bytes a
// row, whatever the video mode.
long Target_Offset(int x, int y);
// Whole cells from byte Offset of the write target to the end of video
// memory (0 outside it). Writes and copies are cut there: nothing is ever
// stored outside video memory.
int Target_Cells_Left(long offset);
// Start-up: finds the video mode and adapter.
void Init_Video();

}  // namespace appgen
