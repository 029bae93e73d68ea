// The program body: every start-up in order, then the intro, menu and flows.
#pragma once

namespace appgen {

// The start-ups below the shell, in their order: console services, video,
// keyboard and mouse, screen manager, field engine.
void Start_Up_Services();

void Appgen_Main();

}  // namespace appgen
