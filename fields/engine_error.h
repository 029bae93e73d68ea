// The field engine's fatal report: one numbered line at column 1 of row 12
// in black on light grey, a wait for a key (left in the keyboard buffer for
// whoever reads next), then the end of the program.
//
// The program ends with a non-zero exit status so that a caller can tell the
// failure from an orderly end: the error's code for codes 1 to 13, and 255
// for any other code (whose message is "Aborting").
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/counted_string.h"

namespace appgen {

// The codes the engine raises.
namespace Engine_Error_Code {
constexpr std::uint8_t Bad_Field_Count = 1;  // Create_Fields count not 1..40
constexpr std::uint8_t No_Memory = 2;        // a block larger than the largest free one
constexpr std::uint8_t No_Fields = 3;        // field operation before Create_Fields
constexpr std::uint8_t Bad_Field_ID = 4;     // field ID 0 or above Field_Count
constexpr std::uint8_t Bad_Target = 5;       // editing a field that was never defined
constexpr std::uint8_t Bad_Position = 6;     // Add_Field X or Y off the screen
constexpr std::uint8_t Nothing_To_Dispose = 10;
constexpr std::uint8_t Fields_Exist = 11;  // Create_Fields twice without Dispose_fields
constexpr std::uint8_t No_Table = 12;      // the current table does not exist
}  // namespace Engine_Error_Code

// Exit status of a program ended by an engine error with Code.
constexpr int Engine_Error_Status(std::uint8_t code) {
  return (code >= 1 && code <= 13) ? code : 255;
}

// The message of Code with the value V; Available is the size of the heap's
// largest free block, which only code 2 shows.
CountedString Engine_Error_Message(std::uint8_t code, double v, std::size_t available);

// Shows the message of Code (with V), waits for a key and halts. Does not return.
[[noreturn]] void Engine_Error(std::uint8_t code, double v);

}  // namespace appgen
