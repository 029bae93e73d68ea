// The program body: every start-up in order, then the intro, menu and flows.
#pragma once

#include <string_view>

#include "shell/role_flow.h"

namespace appgen {

// The start-ups below the shell, in their order: console services, video,
// keyboard and mouse, screen manager. (The field engine's module state
// starts with the run, platform/run_owned.h.)
void Start_Up_Services();

// The whole program on the running machine (Run_Program, which gives every
// run its own state): the start-ups, the intro and the menu, whose flows run
// Forms. A door's caller's Alias (UTF-8) starts in the Handle field, as the
// form can hold it (forms/caller_handle.h).
void Appgen_Run(const Role_Forms& forms, std::string_view alias);

// The program: Appgen_Run with the application's forms.
void Appgen_Main();
// The same for a door's caller.
void Appgen_Main_For_Caller(std::string_view alias);

}  // namespace appgen
