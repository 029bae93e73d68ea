// The hardware cursor: where it shows and in which shape. Its start and end
// scan lines are those the program set; the 16-line VGA cell fits shapes
// given in 8-line terms to itself, and a terminal, which knows a block and
// an underline only, shows whichever is nearer.
#pragma once

#include "platform/display/colours.h"
#include "platform/host.h"

namespace appgen {

// Whether the cursor shows at all: not hidden, and on the screen.
bool Cursor_Shown(const Frame& frame);

// The cursor as the VGA shows it in its on phase: scan lines First to Last
// of its 16-line cell, in Colour (the foreground of the cell it stands on).
struct Cursor_Look {
  bool shown = false;
  int first_line = 0, last_line = -1;
  Rgba colour = 0;
};
Cursor_Look Cursor_Look_Of(const Frame& frame);

// Whether the cursor fills more than half its cell (a block), taking its
// lines in the terms the BIOS sets them in: 8 lines a cell in colour, 14 in
// monochrome. Less shows as an underline.
bool Cursor_Is_Block(const Frame& frame);

}  // namespace appgen
