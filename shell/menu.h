// The main menu: four application types on rows 19 to 22 of Menu_Screen.
#pragma once

#include <cstdint>

#include "shell/role_flow.h"

namespace appgen {

constexpr std::int16_t First_Menu_Row = 19;
constexpr std::int16_t Last_Menu_Row = 22;

// The module's state, the running program's (platform/run_owned.h).
// Screen row of the selected item, 19 to 22.
std::int16_t& Menu_Row();
// Set by Esc.
bool& Quit_Requested();

// Writes the four items at column 31 of rows 19-22 in magenta.
void Draw_Menu();
// Writes the item on Menu_Row again in light magenta, leaving the console
// cursor after it and the console colours at light magenta on black.
void Highlight_Menu_Item();
// Shows the menu and reads keys: Up and Down move the selection (no
// wrap-around), Enter starts the flow of the highlighted item with Forms,
// Esc ends the program with exit code 0. Never returns.
[[noreturn]] void Run_Menu(const Role_Forms& forms);

}  // namespace appgen
