#include "shell/appgen.h"

#include "fields/field_tables.h"
#include "forms/answers.h"
#include "forms/application_file.h"
#include "platform/runtime.h"
#include "screen/keyboard.h"
#include "screen/palette.h"
#include "screen/screen_manager.h"
#include "screen/video.h"
#include "shell/intro.h"
#include "shell/menu.h"

namespace appgen {

void Start_Up_Services() {
  Console_Start();
  Init_Video();
  Init_Keyboard();
  Init_Screens();
  Init_Field_Engine();
}

void Appgen_Main() {
  Start_Up_Services();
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
