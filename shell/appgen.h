// The program body: every start-up in order, then the intro, menu and flows.
#pragma once

#include <string_view>

namespace appgen {

// The start-ups below the shell, in their order: console services, video,
// keyboard and mouse, screen manager, field engine.
void Start_Up_Services();

// Sets back what a run leaves behind in this process, so that the next run
// (the web page's Start again) starts as a fresh process does. Run_Program
// gives every run a new machine, heap and file table, and Start_Up_Services
// sets the video, keyboard and mouse, screen and field-engine variables from
// that machine; this sets back the rest, each module's through its own reset:
// the answers and form colours, the palette and fade level, the menu's
// selection and Esc, and the application file's variable.
void Reset_Program_State();

// The whole program: the reset above, the start-ups, the intro and the menu.
void Appgen_Main();
// The same for a door's caller: the Handle field starts with their Alias
// (UTF-8), as the form can hold it (forms/caller_handle.h).
void Appgen_Main_For_Caller(std::string_view alias);

}  // namespace appgen
