// Keyboard and mouse input as one-byte key codes. Ordinary keys keep their
// character code; extended keys become scan code + 128 or + 6; the mouse,
// used as a direction device, gives 128 to 133.
#pragma once

#include <cstdint>

namespace appgen {

using KeyCode = std::uint8_t;

constexpr KeyCode Key_Backspace = 8;
constexpr KeyCode Key_Tab = 9;
constexpr KeyCode Key_Enter = 13;
constexpr KeyCode Key_Esc = 27;
constexpr KeyCode Mouse_Up = 128;
constexpr KeyCode Mouse_Down = 129;
constexpr KeyCode Mouse_Left = 130;
constexpr KeyCode Mouse_Right = 131;
constexpr KeyCode Mouse_Right_Button = 132;
constexpr KeyCode Mouse_Left_Button = 133;
constexpr KeyCode Key_Shift_Tab = 143;
constexpr KeyCode Key_Alt_E = 146;
constexpr KeyCode Key_Alt_D = 160;
constexpr KeyCode Key_F1 = 187;
constexpr KeyCode Key_F2 = 188;
constexpr KeyCode Key_F3 = 189;
constexpr KeyCode Key_F4 = 190;
constexpr KeyCode Key_F5 = 191;
constexpr KeyCode Key_F6 = 192;
constexpr KeyCode Key_F7 = 193;
constexpr KeyCode Key_F8 = 194;
constexpr KeyCode Key_F9 = 195;
constexpr KeyCode Key_F10 = 196;
constexpr KeyCode Key_Home = 199;
constexpr KeyCode Key_Up = 200;
constexpr KeyCode Key_PgUp = 201;
constexpr KeyCode Key_Left = 203;
constexpr KeyCode Key_Right = 205;
constexpr KeyCode Key_End = 207;
constexpr KeyCode Key_Down = 208;
constexpr KeyCode Key_PgDn = 209;
constexpr KeyCode Key_Ins = 210;
constexpr KeyCode Key_Del = 211;
constexpr KeyCode Key_Ctrl_Left = 243;
constexpr KeyCode Key_Ctrl_Right = 244;

extern bool Mouse_Present;
// Horizontal threshold in columns (1 with a mouse); the vertical one is 1.
extern std::int16_t Mouse_Sensitivity;

// The key code of extended scan code S: true and the code, or false when the
// key maps to nothing.
bool Extended_Key_Code(std::uint8_t scan, KeyCode& code);
// Waits for the next key or mouse event and returns its code.
KeyCode Next_Key();
// Start-up: mouse detection (the vector word at 0000:00CC first).
void Init_Keyboard();

}  // namespace appgen
