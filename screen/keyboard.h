// Keyboard and mouse input as one-byte key codes. Ordinary keys keep their
// character code; extended keys become scan code + 128 or + 6; the mouse,
// used as a direction device, gives 128 to 133. The named codes of extended
// keys are those of their scan codes in the PC key table.
#pragma once

#include <cstdint>

#include "platform/pc_keys.h"

namespace appgen {

using KeyCode = std::uint8_t;

constexpr KeyCode Key_Backspace = Pc_Key_Stroke(Pc_Key::Backspace, 0).ch;
constexpr KeyCode Key_Tab = Pc_Key_Stroke(Pc_Key::Tab, 0).ch;
constexpr KeyCode Key_Enter = Pc_Key_Stroke(Pc_Key::Enter, 0).ch;
constexpr KeyCode Key_Esc = Pc_Key_Stroke(Pc_Key::Esc, 0).ch;
constexpr KeyCode Mouse_Up = 128;
constexpr KeyCode Mouse_Down = 129;
constexpr KeyCode Mouse_Left = 130;
constexpr KeyCode Mouse_Right = 131;
constexpr KeyCode Mouse_Right_Button = 132;
constexpr KeyCode Mouse_Left_Button = 133;

// The key code of extended scan code S: true and the code, or false when the
// key maps to nothing. These ranges are the program's own, whatever keys the
// hosts know: a scan code outside them is dropped.
constexpr bool Extended_Key_Code(std::uint8_t scan, KeyCode& code) {
  bool plus_128 = (scan >= 15 && scan <= 25) || (scan >= 30 && scan <= 38) ||
                  (scan >= 44 && scan <= 50) || (scan >= 59 && scan <= 68) ||
                  (scan >= 71 && scan <= 73) || scan == 75 || scan == 77 ||
                  (scan >= 79 && scan <= 127);
  if (plus_128) {
    code = static_cast<KeyCode>(scan + 128);
    return true;
  }
  if (scan >= 128 && scan <= 140) {
    code = static_cast<KeyCode>(scan + 6);
    return true;
  }
  return false;
}

// The key code of a scan code of the PC key table (platform/pc_keys.h); one
// that maps to nothing does not compile.
consteval KeyCode Code_Of_Scan(std::uint8_t scan) {
  KeyCode code = 0;
  if (scan == 0 || !Extended_Key_Code(scan, code)) throw "the program reads no such key";
  return code;
}
consteval KeyCode Code_Of(Pc_Key key, unsigned mods = 0) {
  return Code_Of_Scan(Pc_Key_Scan(key, mods));
}

constexpr KeyCode Key_Shift_Tab = Code_Of(Pc_Key::Tab, Mod_Shift);
constexpr KeyCode Key_Alt_E = Code_Of_Scan(Alt_Scan('e'));
constexpr KeyCode Key_Alt_D = Code_Of_Scan(Alt_Scan('d'));
constexpr KeyCode Key_F1 = Code_Of(Pc_Key::F1);
constexpr KeyCode Key_F2 = Code_Of(Pc_Key::F2);
constexpr KeyCode Key_F3 = Code_Of(Pc_Key::F3);
constexpr KeyCode Key_F4 = Code_Of(Pc_Key::F4);
constexpr KeyCode Key_F5 = Code_Of(Pc_Key::F5);
constexpr KeyCode Key_F6 = Code_Of(Pc_Key::F6);
constexpr KeyCode Key_F7 = Code_Of(Pc_Key::F7);
constexpr KeyCode Key_F8 = Code_Of(Pc_Key::F8);
constexpr KeyCode Key_F9 = Code_Of(Pc_Key::F9);
constexpr KeyCode Key_F10 = Code_Of(Pc_Key::F10);
constexpr KeyCode Key_Home = Code_Of(Pc_Key::Home);
constexpr KeyCode Key_Up = Code_Of(Pc_Key::Up);
constexpr KeyCode Key_PgUp = Code_Of(Pc_Key::Page_Up);
constexpr KeyCode Key_Left = Code_Of(Pc_Key::Left);
constexpr KeyCode Key_Right = Code_Of(Pc_Key::Right);
constexpr KeyCode Key_End = Code_Of(Pc_Key::End);
constexpr KeyCode Key_Down = Code_Of(Pc_Key::Down);
constexpr KeyCode Key_PgDn = Code_Of(Pc_Key::Page_Down);
constexpr KeyCode Key_Ins = Code_Of(Pc_Key::Insert);
constexpr KeyCode Key_Del = Code_Of(Pc_Key::Delete);
constexpr KeyCode Key_Ctrl_Left = Code_Of(Pc_Key::Left, Mod_Ctrl);
constexpr KeyCode Key_Ctrl_Right = Code_Of(Pc_Key::Right, Mod_Ctrl);

// The module's state, the running program's (platform/run_owned.h): no
// mouse and a threshold of 0 until Init_Keyboard.
bool& Mouse_Present();
// Horizontal threshold in columns (1 with a mouse); the vertical one is 1.
std::int16_t& Mouse_Sensitivity();

// Waits for the next key or mouse event and returns its code.
KeyCode Next_Key();
// Start-up: mouse detection (the vector word at 0000:00CC first).
void Init_Keyboard();

}  // namespace appgen
