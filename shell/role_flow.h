// The role flows: the three forms of an application, the information screen
// and the closing screen. A flow never returns: it ends the program.
#pragma once

namespace appgen {

using Form_Procedure = void (*)();

// The forms a flow runs: the application's own (Application_Forms), or
// stand-ins with which a test runs the shell without filling in forms.
struct Role_Forms {
  Form_Procedure personal_info;
  Form_Procedure musician;
  Form_Procedure artist;
  Form_Procedure coder;
  Form_Procedure other;
  Form_Procedure essay;
};
extern const Role_Forms Application_Forms;

// One flow per menu item: truncates Application_File, runs the personal
// info form, the role's form and the essay of Forms, then the information
// and closing screens, and halts with exit code 0.
[[noreturn]] void Musician_Flow(const Role_Forms& forms);
[[noreturn]] void Artist_Flow(const Role_Forms& forms);
[[noreturn]] void Coder_Flow(const Role_Forms& forms);
[[noreturn]] void Other_Flow(const Role_Forms& forms);

// Info_Screen, then waits for Enter.
void Show_Application_Info();
// Closes the file, shows Thanks_Screen on rows 1-22 with the cursor back at
// column 1 of row 23, and halts with exit code 0.
[[noreturn]] void Finish_Application();

}  // namespace appgen
