// Test helpers: reading text and colours off a frame or the live screen.
#pragma once

#include <string>

#include "platform/host.h"
#include "platform/runtime.h"

namespace appgen::test {

// Count characters of Row from Column, as raw CP437 bytes.
inline std::string Text_At(const Frame& frame, int column, int row, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(frame.Char_At(column + i, row));
  return text;
}

// A whole row, 80 characters.
inline std::string Row_Text(const Frame& frame, int row) {
  return Text_At(frame, 1, row, 80);
}

// The screen as the running program has it now (video memory at B800h).
inline Frame Live_Screen() {
  return Machine().Current_Frame();
}

}  // namespace appgen::test
