#include "shell/role_flow.h"

#include "forms/application_file.h"
#include "forms/forms.h"
#include "images/images.h"
#include "platform/runtime.h"
#include "screen/palette.h"
#include "screen/screen_change.h"
#include "screen/screen_manager.h"

namespace appgen {

const Role_Forms Application_Forms{Personal_Info_Form, Musician_Form, Artist_Form,
                                   Coder_Form,         Other_Form,    Essay_Form};

namespace {

constexpr std::uint16_t Screen_Fade_Delay = 10;
// Run-time error addresses: emptying the file when a flow begins, Enter on
// the information screen, closing the file at the end.
constexpr Code_Address Empty_File_Site{0x9605, 0x6662};
constexpr Code_Address Info_Enter_Site{0xB005, 0x8F50};
constexpr Code_Address Close_File_Site{0xB905, 0x9D7B};

[[noreturn]] void Role_Flow(const Role_Forms& forms, Form_Procedure role_form) {
  // A new application starts from an empty file.
  Text_Create(Application_File(), Empty_File_Site);
  forms.personal_info();
  role_form();
  forms.essay();
  Show_Application_Info();
  Finish_Application();
}

}  // namespace

void Musician_Flow(const Role_Forms& forms) {
  Role_Flow(forms, forms.musician);
}
void Artist_Flow(const Role_Forms& forms) {
  Role_Flow(forms, forms.artist);
}
void Coder_Flow(const Role_Forms& forms) {
  Role_Flow(forms, forms.coder);
}
void Other_Flow(const Role_Forms& forms) {
  Role_Flow(forms, forms.other);
}

void Show_Application_Info() {
  Change_Screen(Info_Screen, Screen_Fade_Delay);
  Cursor_Off();
  Console_Read_Line(Info_Enter_Site);  // "press enter."; what is typed is discarded
}

void Finish_Application() {
  Cursor_Normal();
  Fade_Out(Screen_Fade_Delay);
  Console_Clear();  // rows 23-25 stay blank under the 22-row closing image
  Text_Close(Application_File(), Close_File_Site);
  Put_Screen_Image(Thanks_Screen);
  Fade_In(Screen_Fade_Delay);
  Console_Set_Background(0);
  Screen_Goto(1, 23);  // the command prompt follows below the closing text
  Program_Halt(0);
}

}  // namespace appgen
