#include "screen/keyboard.h"

#include "platform/run_owned.h"
#include "platform/runtime.h"

namespace appgen {

namespace {

struct Mouse_State {
  bool Mouse_Present = false;
  std::int16_t Mouse_Sensitivity = 0;
};

constexpr std::uint8_t Mouse_Interrupt = 0x33;
constexpr std::uint16_t Mouse_Vector_Offset = 0x33 * 4;  // 0000:00CC
// The resting pointer: the middle of the screen, read back as column 39, row 12.
constexpr std::uint16_t Rest_X = 40 * 8 - 1;
constexpr std::uint16_t Rest_Y = 13 * 8 - 1;
constexpr int Vertical_Threshold = 1;
constexpr std::uint16_t Button_Pause_Ms = 200;
// Run-time error addresses of Next_Key's waits and reads.
constexpr Code_Address Key_Wait_Site{0x9261, 0x3885};
constexpr Code_Address Key_Read_Site{0x8D61, 0x30A6};
constexpr Code_Address Scan_Read_Site{0x8B61, 0x2D80};

Registers Mouse_Call(std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                     std::uint16_t dx = 0) {
  Registers regs;
  regs.ax = function;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  Bios_Interrupt(Mouse_Interrupt, regs);
  return regs;
}

// Empties the driver's press count of Button (0 left, 1 right): presses made
// during the pause belong to the click already reported.
void Drain_Presses(std::uint16_t button) {
  while (Mouse_Call(5, button).bx != 0) {
  }
}

// One look at the mouse: true and Code when a button or a movement past a
// threshold is seen. A movement replaces a button code of the same look.
bool Poll_Mouse(KeyCode& code) {
  bool found = false;
  Registers state = Mouse_Call(3);
  int column = state.cx / 8;
  int row = state.dx / 8;
  bool left = (state.bx & 1) != 0;
  bool right = (state.bx & 2) != 0;
  if (left != right) {
    code = left ? Mouse_Left_Button : Mouse_Right_Button;
    found = true;
    Delay_Ms(Button_Pause_Ms);
    Drain_Presses(left ? 0 : 1);
  }
  if (row - 13 > Vertical_Threshold) {
    code = Mouse_Down;
    found = true;
  } else if (13 - row > Vertical_Threshold) {
    code = Mouse_Up;
    found = true;
  } else if (column - 40 > Mouse_Sensitivity()) {
    code = Mouse_Right;
    found = true;
  } else if (40 - column > Mouse_Sensitivity()) {
    code = Mouse_Left;
    found = true;
  }
  return found;
}

}  // namespace

bool& Mouse_Present() {
  return Run_Owned<Mouse_State>().Mouse_Present;
}

std::int16_t& Mouse_Sensitivity() {
  return Run_Owned<Mouse_State>().Mouse_Sensitivity;
}

KeyCode Next_Key() {
  KeyCode code = 0;
  bool mouse_event = false;
  if (Mouse_Present()) Mouse_Call(4, 0, Rest_X, Rest_Y);

  // Console_Key_Waiting returns at once while a key waits; otherwise it waits
  // for the next input event, which may bring a mouse movement and a key
  // together. So a key seen there ends the loop only after one more look at
  // the mouse: a movement that came with it wins, as it would in a busy loop
  // that read the mouse first, and the key stays in the buffer.
  bool key_seen = false;
  for (;;) {
    if (Mouse_Present() && Poll_Mouse(code)) {
      mouse_event = true;
      break;
    }
    if (key_seen) break;
    key_seen = Console_Key_Waiting(Key_Wait_Site);
  }
  if (mouse_event) return code;

  for (;;) {
    std::uint8_t c = Console_Read_Key(Key_Read_Site);
    if (c != 0) return c;
    std::uint8_t scan = Console_Read_Key(Scan_Read_Site);
    if (Extended_Key_Code(scan, code)) return code;
    // An extended key without a code: dropped; the next key is read from
    // the keyboard alone.
  }
}

void Init_Keyboard() {
  // No driver call at all when nothing is installed behind interrupt 33h.
  const std::uint8_t* vector = Far_Address(0, Mouse_Vector_Offset);
  std::uint16_t vector_offset = static_cast<std::uint16_t>(vector[0] | (vector[1] << 8));
  Mouse_Present() = vector_offset != 0 && Mouse_Call(0).ax != 0;
  if (Mouse_Present()) Mouse_Sensitivity() = 1;
}

}  // namespace appgen
