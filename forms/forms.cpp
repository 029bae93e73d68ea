// The six forms: each shows its screen, lets the applicant fill in one table
// of fields lying over the screen's brackets, and appends its section to the
// application file.
#include "forms/forms.h"

#include <array>
#include <span>

#include "fields/field_editor.h"
#include "fields/field_tables.h"
#include "forms/answers.h"
#include "forms/application_file.h"
#include "forms/section_layouts.h"
#include "forms/section_writer.h"
#include "images/images.h"
#include "platform/runtime.h"
#include "screen/screen_change.h"
#include "screen/screen_manager.h"

namespace appgen {

namespace {

// A field of a form; its neighbours are the previous and next field in a ring.
// Its mask is its answer's in the form's section table (section_layouts.h).
struct Field_Spec {
  std::uint8_t x, y;
  CountedString Answers::*slot;
};

// Run-time error address of Enter on the essay's instructions.
constexpr Code_Address Essay_Enter_Site{0x1195, 0xA370};

constexpr Field_Spec Personal_Info_Fields[] = {
    {12, 17, &Answers::Handle},     {15, 18, &Answers::Full_Name},
    {19, 19, &Answers::Birth_Date}, {13, 20, &Answers::Address_1},
    {13, 21, &Answers::Address_2},  {13, 22, &Answers::Country},
    {15, 23, &Answers::Time_Zone},  {54, 17, &Answers::Voice_Phone},
    {53, 18, &Answers::Data_Phone}, {56, 19, &Answers::Email_Address},
    {41, 21, &Answers::How_Often},  {41, 23, &Answers::Voice_Hours},
};

constexpr Field_Spec Musician_Fields[] = {
    {4, 18, &Answers::Tracker},     {4, 20, &Answers::Formats},    {4, 23, &Answers::Net_Trouble},
    {41, 18, &Answers::How_Often},  {41, 20, &Answers::Song_Size}, {41, 22, &Answers::Why_Join_1},
    {41, 23, &Answers::Why_Join_2},
};

constexpr Field_Spec Artist_Fields[] = {
    {41, 18, &Answers::Mediums},
    {41, 20, &Answers::How_Often},
    {41, 22, &Answers::Why_Join_1},
    {41, 23, &Answers::Why_Join_2},
};

constexpr Field_Spec Coder_Fields[] = {
    {4, 18, &Answers::Language},        {4, 20, &Answers::Coded_Before},
    {4, 22, &Answers::For_Group_1},     {4, 23, &Answers::For_Group_2},
    {57, 20, &Answers::Source_Consent}, {41, 22, &Answers::Why_Join_1},
    {41, 23, &Answers::Why_Join_2},
};

constexpr Field_Spec Other_Fields[] = {
    {4, 18, &Answers::For_Group_1}, {4, 19, &Answers::For_Group_2}, {4, 20, &Answers::For_Group_3},
    {4, 21, &Answers::For_Group_4}, {4, 22, &Answers::For_Group_5}, {4, 23, &Answers::For_Group_6},
    {41, 18, &Answers::Why_Join_1}, {41, 19, &Answers::Why_Join_2}, {41, 20, &Answers::Why_Join_3},
    {41, 21, &Answers::Why_Join_4}, {41, 22, &Answers::Why_Join_5}, {41, 23, &Answers::Why_Join_6},
};

constexpr Field_Spec Essay_Fields[] = {
    {3, 18, &Answers::Essay_1}, {3, 19, &Answers::Essay_2}, {3, 20, &Answers::Essay_3},
    {3, 21, &Answers::Essay_4}, {3, 22, &Answers::Essay_5}, {3, 23, &Answers::Essay_6},
};

struct Form {
  const ScreenImage& image;
  std::span<const Field_Spec> fields;
  const Section_Layout& section;
};

// Steps of the essay form between its fade-in and its field table: the
// applicant reads the instructions, presses Enter, and the instructions make
// way for the fields.
void Essay_Instructions() {
  Cursor_Off();
  Console_Read_Line(Essay_Enter_Site);
  for (std::uint8_t row = 18; row <= 23; ++row) {
    Screen_Goto(3, row);
    Console_Write(String_Fill(' ', 75));
  }
  Screen_Goto(32, 25);
  Console_Write("Press F10 to save");
  Cursor_Normal();
}

void Run_Form(const Form& form, void (*before_fields)()) {
  Change_Screen(form.image, 10);
  if (before_fields) before_fields();

  auto count = static_cast<std::uint8_t>(form.fields.size());
  Create_Tables(1);
  Create_Fields(count);
  const Colors& colors = Form_Colors();
  Set_Field_Colors(colors.Current_Fore, colors.Current_Back, colors.Normal_Fore, colors.Normal_Back,
                   colors.Message_Fore, colors.Message_Back);
  Allow_Esc_Exit(1);
  for (std::uint8_t id = 1; id <= count; ++id) {
    const Field_Spec& field = form.fields[id - 1];
    std::uint8_t previous = id == 1 ? count : id - 1;
    std::uint8_t next = id == count ? 1 : id + 1;
    Add_Field(id, previous, next, previous, next, field.x, field.y);
    Attach_String_Field(id, Application_Answers().*field.slot,
                        Field_Mask(form.section, field.slot));
  }
  Edit_Fields(1);
  Write_Section(Application_File(), form.section, Application_Answers());
}

void Finish_Form() {
  Dispose_fields();
  Release_Tables();
}

void Set_Form_Colors() {
  Form_Colors() = Colors{15, 0, 15, 0, 7, 0};
}

}  // namespace

void Personal_Info_Form() {
  Run_Form({Personal_Info_Screen, Personal_Info_Fields, Personal_Info_Section}, Set_Form_Colors);
  // The role forms ask their own how-often question into the same slot.
  Application_Answers().How_Often = CountedString();
  Finish_Form();
}

void Musician_Form() {
  Run_Form({Musician_Screen, Musician_Fields, Musician_Section}, nullptr);
  Finish_Form();
}

void Artist_Form() {
  Run_Form({Artist_Screen, Artist_Fields, Artist_Section}, nullptr);
  Finish_Form();
}

void Coder_Form() {
  Run_Form({Coder_Screen, Coder_Fields, Coder_Section}, nullptr);
  Finish_Form();
}

void Other_Form() {
  Run_Form({Other_Screen, Other_Fields, Other_Section}, nullptr);
  Finish_Form();
}

void Essay_Form() {
  Run_Form({Essay_Screen, Essay_Fields, Essay_Section}, Essay_Instructions);
  Finish_Form();
}

}  // namespace appgen
