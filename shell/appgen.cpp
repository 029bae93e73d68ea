/*
 * Runs every start-up in a fixed order, then the intro and the menu; the two entry points differ
 * only in the alias placed in the Handle answer.
 */
#include "shell/appgen.h"

#include "forms/answers.h"
#include "forms/caller_handle.h"
#include "platform/runtime.h"
#include "screen/keyboard.h"
#include "screen/screen_manager.h"
#include "screen/video.h"
#include "shell/intro.h"
#include "shell/menu.h"

namespace appgen {

void Start_Up_Services() {
  Console_Start();
  // Video comes before the keyboard and screen manager, which Init_Screens requires.
  Init_Video();
  Init_Keyboard();
  Init_Screens();
}

void Appgen_Run(const Role_Forms& forms, std::string_view alias) {
  Application_Answers().Handle = Handle_From_Alias(alias);
  Start_Up_Services();
  Start_Up_Shell();
  Play_Intro();
  // Run_Menu never returns, so the program ends through Program_Halt.
  Run_Menu(forms);
}

void Appgen_Main() {
  Appgen_Run(Application_Forms, {});
}

void Appgen_Main_For_Caller(std::string_view alias) {
  Appgen_Run(Application_Forms, alias);
}

}  // namespace appgen
