#include "shell/appgen.h"

#include "fields/field_editor.h"
#include "forms/answers.h"
#include "forms/application_file.h"
#include "forms/caller_handle.h"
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

void Reset_Program_State() {
  Reset_Application_Answers();
  Reset_Palette();
  Reset_Menu();
  Reset_Application_File();
}

void Appgen_Main() {
  Appgen_Main_For_Caller({});
}

void Appgen_Main_For_Caller(std::string_view alias) {
  Reset_Program_State();
  Application_Answers.Handle = Handle_From_Alias(alias);
  Start_Up_Services();
  Start_Up_Shell();
  Play_Intro();
  Run_Menu();
}

}  // namespace appgen
