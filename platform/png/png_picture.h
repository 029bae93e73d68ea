// Text cells drawn as the VGA draws them (the web edition's 9×16 cells and
// font) and written to a PNG file with libpng: a picture of an application
// for whoever collects them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace appgen {

// Rows of 80 cells (character, attribute pairs in the VGA's colour numbers),
// in the VGA's standard 16 colours, blinking characters shown, written to
// the open file Descriptor as a PNG 720 pixels wide and 16 a row, one row
// at a time (the memory used does not grow with the rows). Returns an error
// message, or an empty string when the picture was written.
std::string Write_Cells_Png(int descriptor, const std::vector<std::uint8_t>& cells, int rows);

}  // namespace appgen
