// The screen read as words, for screen readers: pure functions of a Frame.
//
// The program's screens are art with words and fields on them, and what is
// chosen or being edited shows only by colour. Here the art is left out (rows
// of block and shade characters, and such characters inside a row of words),
// fields read as their contents without the filler dots, and the focus is
// found from the colours and the cursor: the menu item drawn in its own
// colour, the field under the cursor with the label the screen gives it, a
// yes/no question, or the words of a screen that only tells something.
#pragma once

#include <string>

#include "platform/host.h"

namespace appgen {

struct Screen_Reading {
  std::string text;     // the screen's words, a line a row, rows without words left out
  std::string title;    // the first row with words: the title bar's ("personal info")
  std::string place;    // where the focus is: "menu 3", "field 21 41", "question", "info", ""
  std::string focus;    // the focus in words: "apply as coder, 3 of 4", "Handle: Kes"
  std::string content;  // in a field, its content ("" when empty)
};

// The screen's words alone (Screen_Reading's text).
std::string Reading_Text(const Frame& frame);
Screen_Reading Read_Screen(const Frame& frame);

}  // namespace appgen
