// The application file's sections: each form redraws itself as a frame of
// 79-column CP437 lines, then moves the cursor back up into the frame with
// ECMA-48 sequences and writes every answer into its bracket.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "forms/answers.h"
#include "platform/text_file.h"

namespace appgen {

// One placement step: cursor up Up lines (0: none), right Right columns, the
// slot's characters and the line end; a step without a slot is an empty line.
// Mask is the picture mask of the slot's field (the form edits the field
// with it) and Label names the answer as the form asks for it: appgen
// --answers reads with both.
struct Placement {
  std::uint8_t up;
  std::uint8_t right;
  CountedString Answers::*slot;
  const char* mask = nullptr;
  const char* label = nullptr;

  // The most characters the slot can hold: its mask's input positions.
  int Capacity() const;
};

struct Section_Layout {
  const char* name;                    // "personal info", "musician", ..., "essay"
  bool clears_screen;                  // ESC[2J ESC[0m first (the first section)
  std::span<const char* const> texts;  // frame lines but the last, from column 3
  std::span<const Placement> steps;
  bool resets_colours;  // ESC[0m last (the last section)
};

// The frame line Index (from 0) of a frame whose texts are Texts: the border
// (B0, B1, B2, then DB) at both ends, a blank, the text padded to 76 columns.
CountedString Frame_Line(std::span<const char* const> texts, int index);
// The frame's last line: DB, 77 × DC, DB.
CountedString Frame_Bottom();

// Appends a section to File, with the I/O check after every write, then makes
// sure the file is still under its name and holds all that was written
// (Text_Check_File).
void Write_Section(Text_File& file, const Section_Layout& layout, const Answers& answers);

// The cursor sequences a step writes in front of its answer.
std::string Placement_Prefix(const Placement& step);

// The same section's bytes, written into memory: reading a file back writes
// its answers again with this and compares.
std::string Section_Text(const Section_Layout& layout, const Answers& answers);

}  // namespace appgen
