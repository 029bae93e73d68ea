// The shell's start-up and the intro of three title cards.
#pragma once

#include "platform/counted_string.h"

namespace appgen {

// Card 2's credit lines (26 and 28 characters) and card 3's notice (38).
extern const CountedString Intro_Art_Credit;
extern const CountedString Intro_Code_Credit;
extern const CountedString Intro_Notice;

// Opens the application file, captures the palette, hides the cursor and
// fades whatever the screen showed to black.
void Start_Up_Shell();
// The three cards, each written while the palette is black and faded in and
// out; ends black. No key cuts it short: keys wait for the menu.
void Play_Intro();

}  // namespace appgen
