#include "shell/appgen.h"

#include "fields/field_tables.h"
#include "forms/answers.h"
#include "platform/runtime.h"
#include "screen/keyboard.h"
#include "screen/screen_manager.h"
#include "screen/video.h"
#include "shell/application_file.h"
#include "shell/intro.h"
#include "shell/menu.h"
#include "shell/palette.h"

namespace appgen {

void Appgen_Main() {
  Console_Start();
  Init_Video();
  Init_Keyboard();
  Init_Screens();
  Init_Field_Engine();
  Reset_Application_Answers();

  // The shell's own state, fresh for every run.
  Reset_Palette();
  Reset_Menu();
  Application_File = Text_File{};

  Start_Up_Shell();
  Play_Intro();
  Run_Menu();
}

}  // namespace appgen
