// Field tables and field definition: the field input engine's data and the
// operations with which a form builds a table of input fields before editing
// and releases it afterwards.
//
// All state is module-level: up to ten tables, of which table Current_Table
// (always 1) is the one every operation acts on. A form calls, in order:
// Create_Tables(1), Create_Fields(n), Set_Field_Colors, Allow_Esc_Exit,
// Add_Field and Attach_String_Field for each ID 1..n, Edit_Fields,
// Dispose_fields, Release_Tables.
//
// The table and its field records live on the heap, in blocks of 180 and 610
// bytes; before each allocation the block size is compared with the largest
// free block and a block that does not fit is reported as error 2.
//
// Misuse is fatal and goes through Engine_Error. Beyond the numbered checks
// (1, 2, 3, 4, 6, 10) the engine refuses, rather than acting on memory that
// is not there:
//  - any operation on a table that does not exist (before Create_Tables,
//    after a Create_Tables count outside 1..10, after Release_Tables without
//    a new Create_Tables): error 12;
//  - Create_Fields on a table that already has fields: error 11 (Dispose_fields
//    first), instead of losing the earlier records;
//  - Edit_Fields or Draw_All_Fields while a field 1..Field_Count has not been
//    both placed (Add_Field) and attached (Attach_String_Field): error 5 with
//    that field's ID.
// Two misuses pass silently, as they always have: a Create_Tables count
// outside 1..10 makes no table, and a neighbour ID above Field_Count given to
// Add_Field is not recorded.
//
// A mask without any input position is accepted: the field shows its
// literals, its cursor stays on the field's first column and every typed
// character is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fields/field_limits.h"
#include "platform/counted_string.h"
#include "platform/heap.h"

namespace appgen {

constexpr std::size_t Table_Block_Size = 180;
constexpr std::size_t Field_Block_Size = 610;
constexpr int Max_Value_Length = 80;  // capacity of a field's value

// Mask characters that are input positions; every other one is a literal.
constexpr std::string_view Input_Mask_Chars = "!#*@";

// One input field, on the heap.
struct Field_Record {
  std::uint8_t Up_ID;  // neighbours: 0 ends editing
  std::uint8_t Down_ID;
  std::uint8_t Left_ID;
  std::uint8_t Right_ID;
  std::uint8_t Field_X;  // column of the first mask character; 0 until Add_Field
  std::uint8_t Field_Y;
  std::uint8_t Cursor_Column;
  std::uint8_t Cursor_Index;  // input position under the cursor, from 1
  std::uint8_t Input_Count;   // input positions in the mask
  CountedString Field_Value;  // at most Max_Value_Length characters
  CountedString Field_Mask;
  CountedString* Bound_Variable;  // the caller's variable; null until attached
};
static_assert(sizeof(Field_Record) <= Field_Block_Size);

// One table, on the heap: the field slots 0..40 and sixteen settings.
struct Field_Table {
  std::array<Heap_Pointer, MaxInputFields + 1> Field_Slots;
  std::uint8_t Current_Fore;
  std::uint8_t Current_Back;
  std::uint8_t Normal_Fore;
  std::uint8_t Normal_Back;
  std::uint8_t Message_Fore;
  std::uint8_t Message_Back;
  std::uint8_t Field_Count;
  std::uint8_t Current_Field;
  std::uint8_t Esc_Exits;
  std::uint8_t Fields_Created;
  std::uint8_t Fields_Drawn;
  std::uint8_t Beep_On;
  std::uint8_t Fill_Char;
  std::uint8_t Prompt_Row;
  std::uint8_t Insert_Mode;
  std::uint8_t Finish_Key;
};
static_assert(sizeof(Field_Table) == Table_Block_Size);

// Module state, the running program's (platform/run_owned.h): at start-up no
// tables and Current_Table 1. Table_Slots[1..10]; index 0 is unused, 0 means
// no table.
std::array<Heap_Pointer, Max_Tables + 1>& Table_Slots();
std::uint8_t& Table_Count();
bool& Tables_Created();
std::uint8_t& Current_Table();

void Create_Tables(std::uint8_t count);
void Create_Fields(std::uint8_t count);
void Set_Field_Colors(std::uint8_t current_fore, std::uint8_t current_back,
                      std::uint8_t normal_fore, std::uint8_t normal_back, std::uint8_t message_fore,
                      std::uint8_t message_back);
void Allow_Esc_Exit(std::uint8_t flag);
void Add_Field(std::uint8_t id, std::uint8_t up, std::uint8_t down, std::uint8_t left,
               std::uint8_t right, std::uint8_t x, std::uint8_t y);
// Binds Variable (kept by reference until Dispose_fields) and takes its
// content, cut to 80 characters, as the field's value.
void Attach_String_Field(std::uint8_t id, CountedString& variable, CountedString mask);
void Dispose_fields();
void Release_Tables();

void Check_Field_ID(std::uint8_t id);
std::uint8_t Count_Input_Positions(const CountedString& mask);
// Puts a field's cursor after its value (on its last input position when full).
void Cursor_To_End(std::uint8_t id);
void Reset_Table_Settings(Field_Table& table);

// --- For the editing loop (and tests) ---
// The current table, or null when it does not exist.
Field_Table* Active_Table();
// The current table; error 12 when it does not exist.
Field_Table& Require_Table();
// Record ID (0..Field_Count) of the current table; the table must have fields.
Field_Record& Field(std::uint8_t id);
bool Is_Input_Char(std::uint8_t mask_char);
// The position within the mask of input position Index (1 when the mask has
// no input position at all).
int Mask_Position(const Field_Record& field, int index);
// Cursor_Column for the field's Cursor_Index.
void Place_Cursor_Column(Field_Record& field);

}  // namespace appgen
