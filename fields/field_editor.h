// The field editing loop: draws the fields of the current table, then reads
// one key code after another, edits the field under the cursor under its
// mask or moves to a neighbour field, until F10 (or Esc, when the table
// allows it) or a move to neighbour 0 ends it.
//
// A field's value reaches its bound variable when the field is left, when F10
// finishes editing, and when an erase-all is confirmed (every field is then
// emptied and so is every variable, so that what the screen shows and what
// F10 stores agree). Esc stores nothing of the field under the cursor, and
// Alt+D (clear this field) stores nothing until the field is left.
#pragma once

#include <cstdint>

#include "screen/keyboard.h"

namespace appgen {

// Set when the loop is to end (the running program's, platform/run_owned.h).
bool& Edit_Done();

// Edits the current table, starting on field Start_ID (field 1 when Start_ID
// is not a field of the table). Every field must be placed and attached.
void Edit_Fields(std::uint8_t start_id);
// Draws every field in the normal colours.
void Draw_All_Fields();
// One pass of the loop: reads a key with Next_Key and handles it.
void Process_Key();
// Handles one key code as the loop does (its action, then the current field
// redrawn and the cursor placed).
void Handle_Key(KeyCode code);

}  // namespace appgen
