/*
 * Holds the field engine's tables and field records in heap blocks and lets a form define its
 * fields. All module state sits in one run-owned Table_State behind four accessors. The other
 * operations reach the table numbered Current_Table through Require_Table, which raises error 12
 * when its slot is empty. Records are allocated by Create_Fields, filled in by Add_Field and
 * Attach_String_Field, and given back by Dispose_fields or Release_Tables.
 */
#include "fields/field_tables.h"

#include <new>

#include "fields/engine_error.h"
#include "platform/run_owned.h"
#include "screen/keyboard.h"
#include "screen/screen_manager.h"

namespace appgen {

namespace {

// Index 0 of Table_Slots is never filled, because Create_Tables uses 1..count; a slot value of 0
// means no table.
struct Table_State {
  std::array<Heap_Pointer, Max_Tables + 1> Table_Slots{};
  std::uint8_t Table_Count = 0;
  bool Tables_Created = false;
  std::uint8_t Current_Table = 1;
};

using namespace Engine_Error_Code;

// Takes a heap block of Size after checking that it fits (error 2 otherwise).
Heap_Pointer Checked_Block(std::size_t size) {
  if (size > Heap_Largest_Free()) Engine_Error(No_Memory, static_cast<double>(size));
  return Heap_Get(size);
}

Field_Table& Table_At(Heap_Pointer block) {
  return *Heap_Object<Field_Table>(block);
}

// The table's field records back to the heap, and its slots emptied.
void Free_Field_Records(Field_Table& table) {
  // Slot 0 holds a record too, since Create_Fields allocates slots 0..count, so the walk starts
  // there. After Reset_Table_Settings, Field_Count is MaxInputFields, and slots already zeroed are
  // skipped rather than freed twice.
  for (int i = 0; i <= table.Field_Count && i <= MaxInputFields; ++i) {
    if (table.Field_Slots[i] != 0) Heap_Free(table.Field_Slots[i], Field_Block_Size);
    table.Field_Slots[i] = 0;
  }
}

}  // namespace

std::array<Heap_Pointer, Max_Tables + 1>& Table_Slots() {
  return Run_Owned<Table_State>().Table_Slots;
}

std::uint8_t& Table_Count() {
  return Run_Owned<Table_State>().Table_Count;
}

bool& Tables_Created() {
  return Run_Owned<Table_State>().Tables_Created;
}

std::uint8_t& Current_Table() {
  return Run_Owned<Table_State>().Current_Table;
}

Field_Table* Active_Table() {
  // This is also null after Release_Tables, which sets Table_Count to 0 while Current_Table keeps
  // its value.
  if (Current_Table() < 1 || Current_Table() > Table_Count()) return nullptr;
  Heap_Pointer block = Table_Slots()[Current_Table()];
  return block == 0 ? nullptr : &Table_At(block);
}

Field_Table& Require_Table() {
  Field_Table* table = Active_Table();
  if (!table) Engine_Error(Engine_Error_Code::No_Table, 0);
  return *table;
}

Field_Record& Field(std::uint8_t id) {
  // Id is not range-checked here; Add_Field and Attach_String_Field run Check_Field_ID before
  // calling it.
  return *Heap_Object<Field_Record>(Require_Table().Field_Slots[id]);
}

bool Is_Input_Char(std::uint8_t mask_char) {
  return Char_In_Set(mask_char, Input_Mask_Chars);
}

int Mask_Position(const Field_Record& field, int index) {
  int seen = 0;
  // Example: with mask "(###)" and Index 2, '(' is a literal and positions 2 and 3 are the first
  // and second '#', so the result is 3.
  for (int position = 1; position <= field.Field_Mask.Length(); ++position) {
    if (Is_Input_Char(field.Field_Mask.At(position)) && ++seen == index) return position;
  }
  return 1;
}

void Place_Cursor_Column(Field_Record& field) {
  // With Field_X 10 and mask position 3, the column is 10 - 1 + 3 = 12, because mask position 1
  // sits on column Field_X.
  field.Cursor_Column =
      static_cast<std::uint8_t>(field.Field_X - 1 + Mask_Position(field, field.Cursor_Index));
}

void Reset_Table_Settings(Field_Table& table) {
  table.Current_Fore = 15;
  table.Current_Back = 1;
  table.Normal_Fore = 1;
  table.Normal_Back = 7;
  table.Message_Fore = 14;
  table.Message_Back = 4;
  // Field_Count at the maximum with Fields_Created 0 describes a table with no records yet;
  // Free_Field_Records relies on the former to reach every slot.
  table.Field_Count = MaxInputFields;
  table.Current_Field = 1;
  table.Esc_Exits = 0;
  table.Fields_Created = 0;
  table.Fields_Drawn = 0;
  table.Beep_On = 1;
  table.Fill_Char = 250;  // middle dot
  table.Prompt_Row = 24;
  table.Insert_Mode = 1;
  table.Finish_Key = Key_F10;
}

void Create_Tables(std::uint8_t count) {
  if (count >= 1 && count <= Max_Tables) {
    for (int i = 1; i <= count; ++i) {
      Heap_Pointer block = Checked_Block(Table_Block_Size);
      Field_Table* table = new (Heap_Address(block)) Field_Table{};
      Table_Slots()[i] = block;
      Reset_Table_Settings(*table);
    }
    Table_Count() = count;
  }
  // This is set even when Count is out of range, so Create_Fields does not call Create_Tables
  // again and Require_Table reports error 12 instead.
  Tables_Created() = true;
}

void Create_Fields(std::uint8_t count) {
  if (!Tables_Created()) Create_Tables(1);
  Field_Table& table = Require_Table();
  if (count == 0 || count > MaxInputFields) Engine_Error(Bad_Field_Count, count);
  if (table.Fields_Created != 0) Engine_Error(Fields_Exist, 0);
  for (int i = 0; i <= count; ++i) {
    Heap_Pointer block = Checked_Block(Field_Block_Size);
    // A new record: no neighbours (0 ends editing), not placed, not attached.
    new (Heap_Address(block)) Field_Record{0, 0, 0, 0, 0, 0, 0, 1, 0, {}, {}, nullptr};
    table.Field_Slots[i] = block;
  }
  table.Field_Count = count;
  table.Fields_Created = 1;
}

void Set_Field_Colors(std::uint8_t current_fore, std::uint8_t current_back,
                      std::uint8_t normal_fore, std::uint8_t normal_back, std::uint8_t message_fore,
                      std::uint8_t message_back) {
  Field_Table& table = Require_Table();
  table.Current_Fore = current_fore;
  table.Current_Back = current_back;
  table.Normal_Fore = normal_fore;
  table.Normal_Back = normal_back;
  table.Message_Fore = message_fore;
  table.Message_Back = message_back;
}

void Allow_Esc_Exit(std::uint8_t flag) {
  Require_Table().Esc_Exits = flag;
}

void Check_Field_ID(std::uint8_t id) {
  Field_Table& table = Require_Table();
  if (table.Fields_Created == 0) Engine_Error(No_Fields, 0);
  if (id == 0 || id > table.Field_Count) Engine_Error(Bad_Field_ID, id);
}

void Add_Field(std::uint8_t id, std::uint8_t up, std::uint8_t down, std::uint8_t left,
               std::uint8_t right, std::uint8_t x, std::uint8_t y) {
  Check_Field_ID(id);
  // Columns are limited to 80 and rows to the screen's current line count.
  if (x == 0 || x > 80 || y == 0 || y > Screen_Lines()) Engine_Error(Bad_Position, id);
  Field_Table& table = Require_Table();
  Field_Record& field = Field(id);
  // A neighbour beyond the table is not recorded; the member keeps its value.
  if (up <= table.Field_Count) field.Up_ID = up;
  if (down <= table.Field_Count) field.Down_ID = down;
  if (left <= table.Field_Count) field.Left_ID = left;
  if (right <= table.Field_Count) field.Right_ID = right;
  field.Field_X = x;
  field.Field_Y = y;
  // Keeps the cursor column in step when the field was attached first.
  Place_Cursor_Column(field);
}

void Attach_String_Field(std::uint8_t id, CountedString& variable, CountedString mask) {
  Check_Field_ID(id);
  Field_Record& field = Field(id);
  field.Bound_Variable = &variable;
  // Keeps at most Max_Value_Length characters of the variable, taken from position 1.
  field.Field_Value = String_Copy(variable, 1, Max_Value_Length);
  field.Field_Mask = mask;
  field.Input_Count = Count_Input_Positions(mask);
  // Input_Count must already be set on the line before, since Cursor_To_End clamps the cursor to
  // it.
  Cursor_To_End(id);
}

void Dispose_fields() {
  Field_Table& table = Require_Table();
  if (table.Fields_Created == 0) Engine_Error(Nothing_To_Dispose, 0);
  Free_Field_Records(table);
  Reset_Table_Settings(table);
}

void Release_Tables() {
  for (int i = 1; i <= Table_Count(); ++i) {
    if (Table_Slots()[i] == 0) continue;
    Field_Table& table = Table_At(Table_Slots()[i]);
    // Records a caller did not dispose of go back to the heap with their table.
    if (table.Fields_Created != 0) Free_Field_Records(table);
    Heap_Free(Table_Slots()[i], Table_Block_Size);
    Table_Slots()[i] = 0;
  }
  // Current_Table and Tables_Created are left as they are, so later operations find no table and
  // raise error 12 until Create_Tables runs again.
  Table_Count() = 0;
}

std::uint8_t Count_Input_Positions(const CountedString& mask) {
  int count = 0;
  for (int position = 1; position <= mask.Length(); ++position)
    if (Is_Input_Char(mask.At(position))) ++count;
  return static_cast<std::uint8_t>(count);
}

void Cursor_To_End(std::uint8_t id) {
  Field_Record& field = Field(id);
  // Examples with Input_Count 5: a value "abc" gives 4, a full value "abcde" gives 6 clamped to 5,
  // and an empty value gives 1.
  int index = field.Field_Value.Length() + 1;
  if (field.Field_Value.Empty()) index = 1;
  if (index > field.Input_Count) index = field.Input_Count;
  if (index < 1) index = 1;  // a mask without input positions
  field.Cursor_Index = static_cast<std::uint8_t>(index);
  Place_Cursor_Column(field);
}

}  // namespace appgen
