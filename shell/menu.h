// The main menu: four application types on rows 19 to 22 of Menu_Screen.
#pragma once

#include <cstdint>

namespace appgen {

constexpr std::int16_t First_Menu_Row = 19;
constexpr std::int16_t Last_Menu_Row = 22;

// Screen row of the selected item, 19 to 22.
extern std::int16_t Menu_Row;
// Set by Esc.
extern bool Quit_Requested;

// Writes the four items at column 31 of rows 19-22 in magenta.
void Draw_Menu();
// Writes the item on Menu_Row again in light magenta, leaving the console
// cursor after it and the console colours at light magenta on black.
void Highlight_Menu_Item();
// Shows the menu and reads keys: Up and Down move the selection (no
// wrap-around), Enter starts the flow of the highlighted item, Esc ends the
// program with exit code 0. Never returns.
[[noreturn]] void Run_Menu();

// Start-up of the module.
void Reset_Menu();

}  // namespace appgen
