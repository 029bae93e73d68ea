#include "shell/appgen.h"

#include "platform/runtime.h"

namespace appgen {

// Placeholder body until the shell lands: a blank screen that Esc ends.
void Appgen_Main() {
  Console_Start();
  Console_Clear();
  Console_Goto(30, 12);
  Console_Write("appgen: press Esc to leave");
  while (Console_Read_Key() != 27) {
  }
  Program_Halt(0);
}

}  // namespace appgen
