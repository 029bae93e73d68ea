// The cursor and screen manager: cursor position and shapes, saving and
// restoring screen areas, and the one-line prompt.
#pragma once

#include <cstdint>

#include "platform/counted_string.h"
#include "screen/keyboard.h"

namespace appgen {

// Text rows of the screen, fixed at start-up (25); the running program's
// (platform/run_owned.h).
std::uint8_t& Screen_Lines();

void Screen_Goto(std::uint8_t x, std::uint8_t y);
std::uint8_t Screen_Where_Row();
void Set_Cursor_Shape(std::uint8_t top, std::uint8_t bottom);
void Cursor_Block();   // full cell
void Cursor_Normal();  // underline
void Cursor_Off();     // hidden
// Buffer: the rectangle's rows one after another, (X2 - X1 + 1) cells each.
void Save_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t* buffer);
void Restore_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                  const std::uint8_t* buffer);
// Copy Count two-byte cells out of / into video memory.
void Copy_From_Video(const std::uint8_t* source, std::uint8_t* dest, std::uint16_t count);
void Copy_To_Video(const std::uint8_t* source, std::uint8_t* dest, std::uint16_t count);
// Shows Msg (first 80 characters) at X, Y in Fore on Back, waits for one key
// through Next_Key, puts the covered cells back and returns the key.
KeyCode Prompt_Key(std::uint8_t x, std::uint8_t y, std::uint8_t fore, std::uint8_t back,
                   const CountedString& msg);
// Start-up, after Init_Video and Init_Keyboard.
void Init_Screens();

}  // namespace appgen
