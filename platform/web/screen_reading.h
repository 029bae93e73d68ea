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
#include <vector>

#include "platform/host.h"

namespace appgen {

struct Screen_Reading {
  std::string text;     // the screen's words, a line a row, rows without words left out
  std::string title;    // the first row with words: the title bar's ("personal info")
  std::string place;    // where the focus is: "menu 3", "field 21 41", "question", "info", ""
  std::string focus;    // the focus in words: "apply as coder, 3 of 4", "Handle: Kes"
  std::string content;  // in a field, its content ("" when empty)

  // The same shown large on a phone: a field's label ("Handle", "Address,
  // line 2 of 2"), its expected shape when it is masked ("6 digits as
  // 2/2/2"), its places as the screen shows them (the empty ones "·") with
  // the cursor's place among them; the menu's items and the chosen one (-1:
  // none).
  std::string label;
  std::string shape;
  std::string places;
  int cursor = 0;
  std::vector<std::string> items;
  int chosen = -1;
};

// The screen's words alone (Screen_Reading's text): keys named in words
// ("Enter", "the arrow keys"), the menu's chosen item marked.
std::string Reading_Text(const Frame& frame);
Screen_Reading Read_Screen(const Frame& frame);

}  // namespace appgen
