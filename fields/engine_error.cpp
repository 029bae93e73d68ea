#include "fields/engine_error.h"

#include "fields/field_limits.h"
#include "platform/runtime.h"
#include "screen/formatting.h"
#include "screen/video.h"

namespace appgen {

namespace {

constexpr std::uint8_t Error_Row = 12;
constexpr std::uint8_t Error_Fore = 0;  // black
constexpr std::uint8_t Error_Back = 7;  // light grey
// Run-time error address of the wait for a key after the message.
constexpr Code_Address Error_Key_Site{0x7765, 0x0D03};

CountedString Number(double v) {
  return Format_Real(v, 0);
}

}  // namespace

// The texts are the engine's own, kept exactly as users and scripts have
// always seen them (the missing blank in code 1, the doubled "before" in
// code 3, the lower-case starts of codes 5 and 7).
CountedString Engine_Error_Message(std::uint8_t code, double v, std::size_t available) {
  switch (code) {
    case 1:
      return CountedString("Error 1: Invalid value of ") + Number(v) +
             " in Create_Fields with a MaxInputFields of " + Number(MaxInputFields);
    case 2:
      return CountedString("Error 2 : Insufficient Memory on Heap. Available ") +
             Number(static_cast<double>(available)) + ". Required " + Number(v);
    case 3:
      return "Error 3 : Field operation not allowed before before Create_Fields";
    case 4:
      return CountedString("Error 4 : Field ID: ") + Number(v) + " out of range";
    case 5:
      return CountedString("Error 5 : cannot change fields, invalid target field ID: ") + Number(v);
    case 6:
      return CountedString("Error 6 : Invalid X or Y value defined in Add_Field ID: ") + Number(v);
    case 7:
      return "Error 7 : Cannot Add_message before calling Add_Field";
    case 8:
      return CountedString("Error 8 : Cannot Add_Message, invalid Field ID: ") + Number(v);
    case 9:
      return CountedString("Error 9 : Invalid X or Y coordinate defined in Add_Message ID: ") +
             Number(v);
    case 10:
      return "Error 10 : Cannot Dispose_fields, no fields exist";
    case 11:
      return "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields";
    case 12:
      return "Error 12 : Use Create_Tables before Activate_Table";
    case 13:
      return "Error 13 : Cannot Activate_Table - Table outside range";
    default:
      return "Aborting";
  }
}

void Engine_Error(std::uint8_t code, double v) {
  CountedString message = Engine_Error_Message(code, v, Heap_Largest_Free());
  // Video_Write shows the first 80 characters; the rest of the screen and
  // the cursor stay as they are.
  Video_Write(1, Error_Row, Error_Fore, Error_Back, message);
  // Console_Key_Waiting lets time pass until input comes, so this never
  // spins; the key is not read.
  while (!Console_Key_Waiting(Error_Key_Site)) {
  }
  Program_Halt(Engine_Error_Status(code));
}

}  // namespace appgen
