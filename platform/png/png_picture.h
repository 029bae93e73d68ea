// Text cells drawn as the VGA draws them (platform/display: 9×16 cells and
// the VGA font) and written to a PNG file with libpng: a picture of an
// application for whoever collects them, or of a whole frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/blink.h"
#include "platform/host.h"

namespace appgen {

// Rows of 80 cells (character, attribute pairs in the VGA's colour numbers),
// in the VGA's standard 16 colours, blinking characters shown, written to
// the open file Descriptor as a PNG 720 pixels wide and 16 a row, one row
// at a time (the memory used does not grow with the rows). Returns an error
// message, or an empty string when the picture was written.
std::string Write_Cells_Png(int descriptor, const std::vector<std::uint8_t>& cells, int rows);

// Frame as the VGA shows it at Phase (its colours, mode and cursor), written
// to Descriptor as a PNG of 720×400. Returns an error message or "".
std::string Write_Frame_Png(int descriptor, const Frame& frame, Blink_Phase phase = {});

}  // namespace appgen
