// The role flows: the three forms of an application, the information screen
// and the closing screen. A flow never returns: it ends the program.
#pragma once

namespace appgen {

using Form_Procedure = void (*)();

// The forms the flows run, the application's own by default. Tests put
// stand-ins here to run a flow without filling in forms.
struct Role_Flow_Forms {
  Form_Procedure personal_info;
  Form_Procedure musician;
  Form_Procedure artist;
  Form_Procedure coder;
  Form_Procedure other;
  Form_Procedure essay;
};
extern const Role_Flow_Forms Application_Forms;
extern Role_Flow_Forms Flow_Forms;

// One flow per menu item: truncates Application_File, runs the personal
// info form, the role's form and the essay, then the information and
// closing screens, and halts with exit code 0.
[[noreturn]] void Musician_Flow();
[[noreturn]] void Artist_Flow();
[[noreturn]] void Coder_Flow();
[[noreturn]] void Other_Flow();

// Info_Screen, then waits for Enter.
void Show_Application_Info();
// Closes the file, shows Thanks_Screen on rows 1-22 with the cursor back at
// column 1 of row 23, and halts with exit code 0.
[[noreturn]] void Finish_Application();

}  // namespace appgen
