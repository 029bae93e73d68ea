// The program body: every start-up in order, then the intro, menu and flows.
#pragma once

namespace appgen {

void Appgen_Main();

}  // namespace appgen
