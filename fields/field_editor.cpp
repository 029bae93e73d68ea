#include "fields/field_editor.h"

#include "fields/engine_error.h"
#include "fields/field_masks.h"
#include "fields/field_tables.h"
#include "platform/run_owned.h"
#include "platform/runtime.h"
#include "screen/formatting.h"
#include "screen/screen_manager.h"
#include "screen/video.h"

namespace appgen {

namespace {

struct Editor_State {
  bool Edit_Done = false;
};

constexpr std::uint16_t Beep_Hz = 750;
constexpr std::uint16_t Beep_Ms = 150;
// The beep is cut short as soon as a key waits: refused keys typed ahead (a
// paste into a full field) then cost no time each, and never pile up into a
// backlog that holds back the keys typed after them.
constexpr std::uint16_t Beep_Step_Ms = 10;
constexpr const char* Erase_All_Question = "Erase all entries!  Are you sure? (Y/N)";

Field_Table& Table() {
  return Require_Table();
}

Field_Record& Current() {
  return Field(Table().Current_Field);
}

void Field_Beep() {
  if (Table().Beep_On == 0) return;
  Speaker_On(Beep_Hz);
  for (int ms = 0; ms < Beep_Ms && !Console_Key_Typed_Ahead(); ms += Beep_Step_Ms)
    Delay_Ms(Beep_Step_Ms);
  Speaker_Off();
}

// The field as shown: literals unchanged, the k-th input position showing
// the k-th character of the value, or Fill_Char past its end.
CountedString Build_Field_Image(const Field_Record& field) {
  CountedString image = field.Field_Mask;
  int k = 0;
  for (int position = 1; position <= image.Length(); ++position) {
    if (!Is_Input_Char(image.At(position))) continue;
    ++k;
    image.Set(position,
              k <= field.Field_Value.Length() ? field.Field_Value.At(k) : Table().Fill_Char);
  }
  return image;
}

void Draw_Current_Field(std::uint8_t id) {
  const Field_Record& field = Field(id);
  Video_Write(field.Field_X, field.Field_Y, Table().Current_Fore, Table().Current_Back,
              Build_Field_Image(field));
}

void Draw_Normal_Field(std::uint8_t id) {
  const Field_Record& field = Field(id);
  Video_Write(field.Field_X, field.Field_Y, Table().Normal_Fore, Table().Normal_Back,
              Build_Field_Image(field));
}

void Goto_Cursor(const Field_Record& field) {
  Screen_Goto(field.Cursor_Column, field.Field_Y);
}

void Store_Field_Value(std::uint8_t id) {
  Field_Record& field = Field(id);
  *field.Bound_Variable = String_Copy(field.Field_Value, 1, Max_Value_Length);
}

// Editing runs only on a table whose fields 1..Field_Count are all placed and
// attached; anything else would draw and store through records never set.
void Require_Defined_Fields() {
  Field_Table& table = Table();
  if (table.Fields_Created == 0) Engine_Error(Engine_Error_Code::No_Fields, 0);
  for (int id = 1; id <= table.Field_Count; ++id) {
    const Field_Record& field = Field(static_cast<std::uint8_t>(id));
    if (field.Field_X == 0 || field.Bound_Variable == nullptr)
      Engine_Error(Engine_Error_Code::Bad_Target, id);
  }
}

// --- The cursor --------------------------------------------------------------------

void Cursor_Right() {
  Field_Record& field = Current();
  if (field.Cursor_Index <= field.Field_Value.Length() && field.Cursor_Index < field.Input_Count) {
    ++field.Cursor_Index;
    Place_Cursor_Column(field);  // the next input position, past any literals
  }
  Goto_Cursor(field);
}

void Cursor_Left() {
  Field_Record& field = Current();
  if (field.Cursor_Index > 1) {
    --field.Cursor_Index;
    Place_Cursor_Column(field);
  }
}

void Cursor_Home() {
  Field_Record& field = Current();
  field.Cursor_Index = 1;
  Place_Cursor_Column(field);
}

// --- Changing the value ------------------------------------------------------------

void Insert_Char(std::uint8_t ch) {
  Field_Record& field = Current();
  if (field.Field_Value.Length() >= field.Input_Count) {
    Field_Beep();
    return;
  }
  String_Insert(CountedString(std::string_view(reinterpret_cast<const char*>(&ch), 1)),
                field.Field_Value, field.Cursor_Index);
  field.Field_Value.Set_Length(std::min(field.Field_Value.Length(), Max_Value_Length));
  Cursor_Right();
}

// Overwriting does not test the length: on the last input position of a full
// field it replaces the last character and the cursor stays.
void Overwrite_Char(std::uint8_t ch) {
  Field_Record& field = Current();
  String_Delete(field.Field_Value, field.Cursor_Index, 1);
  String_Insert(CountedString(std::string_view(reinterpret_cast<const char*>(&ch), 1)),
                field.Field_Value, field.Cursor_Index);
  field.Field_Value.Set_Length(std::min(field.Field_Value.Length(), Max_Value_Length));
  Cursor_Right();
}

// The mask's rule (field_masks.h) says what the position under the cursor
// stores for the key; a key it refuses beeps.
void Type_Char(std::uint8_t key) {
  Field_Record& field = Current();
  int position = Mask_Position(field, field.Cursor_Index);
  std::uint8_t mask_char =
      position <= field.Field_Mask.Length() ? field.Field_Mask.At(position) : 0;
  std::uint8_t ch = Typed_Into(mask_char, key);
  if (ch == 0) {
    Field_Beep();
    return;
  }
  if (Table().Insert_Mode != 0)
    Insert_Char(ch);
  else
    Overwrite_Char(ch);
}

void Delete_At_Cursor() {
  Field_Record& field = Current();
  String_Delete(field.Field_Value, field.Cursor_Index, 1);  // nothing past the end
}

void Delete_Before_Cursor() {
  if (Current().Cursor_Index == 1) return;
  Cursor_Left();
  Delete_At_Cursor();
}

void Clear_Field(std::uint8_t id) {
  Field(id).Field_Value = CountedString();
  Cursor_To_End(id);
}

// --- Leaving a field and the loop -----------------------------------------------------

void Change_Field(std::uint8_t target) {
  Field_Table& table = Table();
  Store_Field_Value(table.Current_Field);
  Draw_Normal_Field(table.Current_Field);
  if (target == 0) {
    Edit_Done() = true;
    return;
  }
  // Add_Field records no neighbour beyond the table, so this holds for every
  // table Edit_Fields accepts.
  if (target > table.Field_Count) Engine_Error(Engine_Error_Code::Bad_Target, target);
  table.Current_Field = target;
  Goto_Cursor(Current());
}

void Finish_Editing() {
  Store_Field_Value(Table().Current_Field);
  Edit_Done() = true;
}

void Erase_All_Prompt() {
  Field_Beep();
  Field_Table& table = Table();
  CountedString text = Centre_Text(Erase_All_Question, 80, ' ');
  KeyCode answer = Prompt_Key(1, table.Prompt_Row, table.Message_Fore, table.Message_Back, text);
  if (Char_Upcase(answer) != 'Y') return;
  // Every field is emptied, and so is every variable: F10 right after must
  // not write answers the applicant has just erased.
  for (int id = 1; id <= table.Field_Count; ++id) {
    Clear_Field(static_cast<std::uint8_t>(id));
    Store_Field_Value(static_cast<std::uint8_t>(id));
  }
  Draw_All_Fields();
  table.Current_Field = 1;
}

void Toggle_Insert_Mode() {
  Field_Table& table = Table();
  table.Insert_Mode = table.Insert_Mode == 0 ? 1 : 0;
  if (table.Insert_Mode == 1)
    Cursor_Normal();
  else
    Cursor_Block();
}

void Escape() {
  if (Table().Esc_Exits != 0)
    Edit_Done() = true;  // the field under the cursor is not stored
  else
    Field_Beep();
}

void Key_Action(KeyCode code) {
  if (code >= 32 && code <= 126) {
    Type_Char(code);
    return;
  }
  switch (code) {
    case Key_Esc:
    case Mouse_Right_Button:
      Escape();
      break;
    case Key_Tab:
    case Key_Enter:
    case Key_Ctrl_Right:
    case Mouse_Right:
    case Mouse_Left_Button:
      Change_Field(Current().Right_ID);
      break;
    case Key_Shift_Tab:
    case Key_Ctrl_Left:
    case Mouse_Left:
      Change_Field(Current().Left_ID);
      break;
    case Key_Up:
    case Mouse_Up:
      Change_Field(Current().Up_ID);
      break;
    case Key_Down:
    case Mouse_Down:
      Change_Field(Current().Down_ID);
      break;
    case Key_Backspace:
      Delete_Before_Cursor();
      break;
    case Key_Del:
      Delete_At_Cursor();
      break;
    case Key_Left:
      Cursor_Left();
      break;
    case Key_Right:
      Cursor_Right();
      break;
    case Key_Home:
      Cursor_Home();
      break;
    case Key_End:
      Cursor_To_End(Table().Current_Field);
      break;
    case Key_Alt_D:
      Clear_Field(Table().Current_Field);
      break;
    case Key_Alt_E:
      Erase_All_Prompt();
      break;
    case Key_Ins:
      Toggle_Insert_Mode();
      break;
    default:
      Field_Beep();
      break;
  }
}

}  // namespace

bool& Edit_Done() {
  return Run_Owned<Editor_State>().Edit_Done;
}

void Draw_All_Fields() {
  Require_Defined_Fields();
  Field_Table& table = Table();
  for (int id = 1; id <= table.Field_Count; ++id) Draw_Normal_Field(static_cast<std::uint8_t>(id));
  table.Fields_Drawn = 1;
}

void Handle_Key(KeyCode code) {
  if (code == Table().Finish_Key) Finish_Editing();
  if (code != 0 && !Edit_Done()) Key_Action(code);
  // The field under the cursor is redrawn after every key, the last one too.
  Draw_Current_Field(Table().Current_Field);
  Goto_Cursor(Current());
}

void Process_Key() {
  Handle_Key(Next_Key());
}

void Edit_Fields(std::uint8_t start_id) {
  Require_Defined_Fields();
  Field_Table& table = Table();
  if (table.Fields_Drawn == 0) Draw_All_Fields();
  table.Current_Field = (start_id >= 1 && start_id <= table.Field_Count) ? start_id : 1;
  Draw_Current_Field(table.Current_Field);
  Goto_Cursor(Current());
  Edit_Done() = false;
  Cursor_Normal();
  while (!Edit_Done()) Process_Key();
}

}  // namespace appgen
