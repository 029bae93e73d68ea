// The PC keys the hosts know: one table for every host.
//
// Each key has what the PC's BIOS puts in the keyboard buffer for it, plain
// and with Shift, Ctrl or Alt (a character, or 0 and a scan code), how a
// terminal sends it and what a browser calls it; below it, the sequences
// that are no key's regular form (the keypad's, rxvt's). The terminal's
// decoder reads its sequences here; screen/keyboard.h takes its key codes
// from the scan codes here; the web page's key table is written from this
// one when the page is built (platform/web/tools/keys_js.cpp makes
// pc_keys.js, which keys.js reads). A key the hosts should know is one more
// row here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace appgen {

// Modifier bits; a key with several takes the first of Alt, Ctrl, Shift.
constexpr unsigned Mod_Shift = 1;
constexpr unsigned Mod_Alt = 2;
constexpr unsigned Mod_Ctrl = 4;

enum class Pc_Key : std::uint8_t {
  None,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Page_Up,
  Page_Down,
  Insert,
  Delete,
  Tab,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Enter,
  Esc,
  Backspace,
  Keypad_5,
};

// What a key puts in the keyboard buffer: a character, or 0 and a scan
// code; both 0 where the PC has no such key.
struct Pc_Stroke {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  constexpr bool operator==(const Pc_Stroke&) const = default;
};

struct Pc_Key_Row {
  Pc_Key key;
  std::string_view name;  // as the documentation writes it
  Pc_Stroke plain, shift, ctrl, alt;
  // A terminal: the final byte of CSI x and SS3 x (with xterm's modifiers
  // as CSI 1;m x), the numbers of CSI n ~, and the Linux console's CSI [ x;
  // 0 where it sends none of them.
  char final;
  std::uint8_t tilde[2];
  char linux_final;
  // A browser: the key's KeyboardEvent.key; empty where the page leaves the
  // key to the browser (F5 reloads, F11 is the full screen, F12 the
  // developer tools, keypad 5 without Num Lock does nothing).
  std::string_view browser;
};

// In Pc_Key's order. Plain Tab, Enter, Esc and Backspace are characters; a
// terminal sends them as those bytes, which its decoder reads as such. Keypad
// 5 (Num Lock off) reaches the program as 76 whatever the modifiers.
inline constexpr Pc_Key_Row Pc_Keys[] = {
    // clang-format off
    //                   name          plain      Shift      Ctrl       Alt        final CSI n ~  [x    browser
    {Pc_Key::None,       "",           {},        {},        {},        {},        0,    {},      0,    ""},
    {Pc_Key::Up,         "Up",         {0, 72},   {0, 72},   {0, 141},  {0, 152},  'A',  {},      0,    "ArrowUp"},
    {Pc_Key::Down,       "Down",       {0, 80},   {0, 80},   {0, 145},  {0, 160},  'B',  {},      0,    "ArrowDown"},
    {Pc_Key::Left,       "Left",       {0, 75},   {0, 75},   {0, 115},  {0, 155},  'D',  {},      0,    "ArrowLeft"},
    {Pc_Key::Right,      "Right",      {0, 77},   {0, 77},   {0, 116},  {0, 157},  'C',  {},      0,    "ArrowRight"},
    {Pc_Key::Home,       "Home",       {0, 71},   {0, 71},   {0, 119},  {0, 151},  'H',  {1, 7},  0,    "Home"},
    {Pc_Key::End,        "End",        {0, 79},   {0, 79},   {0, 117},  {0, 159},  'F',  {4, 8},  0,    "End"},
    {Pc_Key::Page_Up,    "PgUp",       {0, 73},   {0, 73},   {0, 132},  {0, 153},  0,    {5},     0,    "PageUp"},
    {Pc_Key::Page_Down,  "PgDn",       {0, 81},   {0, 81},   {0, 118},  {0, 161},  0,    {6},     0,    "PageDown"},
    {Pc_Key::Insert,     "Ins",        {0, 82},   {0, 82},   {0, 146},  {0, 162},  0,    {2},     0,    "Insert"},
    {Pc_Key::Delete,     "Del",        {0, 83},   {0, 83},   {0, 147},  {0, 163},  0,    {3},     0,    "Delete"},
    {Pc_Key::Tab,        "Tab",        {9, 0},    {0, 15},   {0, 148},  {0, 165},  0,    {},      0,    "Tab"},
    {Pc_Key::F1,         "F1",         {0, 59},   {0, 84},   {0, 94},   {0, 104},  'P',  {11},    'A',  "F1"},
    {Pc_Key::F2,         "F2",         {0, 60},   {0, 85},   {0, 95},   {0, 105},  'Q',  {12},    'B',  "F2"},
    {Pc_Key::F3,         "F3",         {0, 61},   {0, 86},   {0, 96},   {0, 106},  'R',  {13},    'C',  "F3"},
    {Pc_Key::F4,         "F4",         {0, 62},   {0, 87},   {0, 97},   {0, 107},  'S',  {14},    'D',  "F4"},
    {Pc_Key::F5,         "F5",         {0, 63},   {0, 88},   {0, 98},   {0, 108},  0,    {15},    'E',  ""},
    {Pc_Key::F6,         "F6",         {0, 64},   {0, 89},   {0, 99},   {0, 109},  0,    {17},    0,    "F6"},
    {Pc_Key::F7,         "F7",         {0, 65},   {0, 90},   {0, 100},  {0, 110},  0,    {18},    0,    "F7"},
    {Pc_Key::F8,         "F8",         {0, 66},   {0, 91},   {0, 101},  {0, 111},  0,    {19},    0,    "F8"},
    {Pc_Key::F9,         "F9",         {0, 67},   {0, 92},   {0, 102},  {0, 112},  0,    {20},    0,    "F9"},
    {Pc_Key::F10,        "F10",        {0, 68},   {0, 93},   {0, 103},  {0, 113},  0,    {21},    0,    "F10"},
    {Pc_Key::F11,        "F11",        {0, 133},  {0, 135},  {0, 137},  {0, 139},  0,    {23},    0,    ""},
    {Pc_Key::F12,        "F12",        {0, 134},  {0, 136},  {0, 138},  {0, 140},  0,    {24},    0,    ""},
    {Pc_Key::Enter,      "Enter",      {13, 0},   {13, 0},   {10, 0},   {0, 28},   0,    {},      0,    "Enter"},
    {Pc_Key::Esc,        "Esc",        {27, 0},   {27, 0},   {27, 0},   {0, 1},    0,    {},      0,    "Escape"},
    {Pc_Key::Backspace,  "Backspace",  {8, 0},    {8, 0},    {127, 0},  {0, 14},   0,    {},      0,    "Backspace"},
    {Pc_Key::Keypad_5,   "keypad 5",   {0, 76},   {0, 76},   {0, 76},   {0, 76},   0,    {},      0,    ""},
    // clang-format on
};

constexpr bool Pc_Keys_In_Order() {
  for (std::size_t i = 0; i < std::size(Pc_Keys); ++i)
    if (static_cast<std::size_t>(Pc_Keys[i].key) != i) return false;
  return true;
}
static_assert(Pc_Keys_In_Order(), "Pc_Keys has a row for each Pc_Key, in its order");

// No two keys share a sequence or a browser name: the hosts take the first.
constexpr bool Pc_Keys_Apart() {
  for (const Pc_Key_Row& a : Pc_Keys) {
    for (const Pc_Key_Row& b : Pc_Keys) {
      if (&a == &b) continue;
      if (a.final != 0 && a.final == b.final) return false;
      if (a.linux_final != 0 && a.linux_final == b.linux_final) return false;
      if (!a.browser.empty() && a.browser == b.browser) return false;
      for (std::uint8_t n : a.tilde)
        if (n != 0 && (n == b.tilde[0] || n == b.tilde[1])) return false;
    }
  }
  return true;
}
static_assert(Pc_Keys_Apart(), "a sequence or browser name in two rows of Pc_Keys");

constexpr const Pc_Key_Row& Pc_Key_Of(Pc_Key key) {
  return Pc_Keys[static_cast<int>(key)];
}

// What Key with Mods puts in the keyboard buffer.
constexpr Pc_Stroke Pc_Key_Stroke(Pc_Key key, unsigned mods) {
  const Pc_Key_Row& row = Pc_Key_Of(key);
  if (mods & Mod_Alt) return row.alt;
  if (mods & Mod_Ctrl) return row.ctrl;
  if (mods & Mod_Shift) return row.shift;
  return row.plain;
}

// The scan code of Key with Mods, or 0 when it gives a character or nothing.
constexpr std::uint8_t Pc_Key_Scan(Pc_Key key, unsigned mods) {
  return Pc_Key_Stroke(key, mods).scan;
}

// Sequences that are no key's regular form above, by their introducer (CSI
// or SS3) and final byte; whatever parameters they carry are left aside.
// Each gives a key with modifiers (an ESC before it adds Alt, as before any
// key's sequence), or else a fixed stroke, which an ESC before it does not
// change: the application keypad types its characters (Num Lock on) and
// keypad 5 (Num Lock off), Shift-Tab is CSI Z, and rxvt sends its arrows
// with Shift as CSI a..d (no parameters: then it is no key) and with Ctrl as
// SS3 a..d.
enum class Sequence_Introducer : std::uint8_t { Csi, Ss3 };

struct Pc_Key_Sequence {
  Sequence_Introducer introducer;
  char final;
  Pc_Key key;  // the key with Mods, or None: the Stroke
  unsigned mods;
  Pc_Stroke stroke;
  bool bare = false;  // a key only without parameters
};

constexpr Pc_Key_Sequence Keypad_Sequence(char final, std::uint8_t ch) {
  return {Sequence_Introducer::Ss3, final, Pc_Key::None, 0, {ch, 0}};
}

inline constexpr Pc_Key_Sequence Pc_Key_Sequences[] = {
    {Sequence_Introducer::Csi, 'Z', Pc_Key::Tab, Mod_Shift, {}},
    {Sequence_Introducer::Csi, 'E', Pc_Key::None, 0, Pc_Key_Of(Pc_Key::Keypad_5).plain},
    {Sequence_Introducer::Csi, 'G', Pc_Key::None, 0, Pc_Key_Of(Pc_Key::Keypad_5).plain},
    {Sequence_Introducer::Ss3, 'E', Pc_Key::None, 0, Pc_Key_Of(Pc_Key::Keypad_5).plain},
    {Sequence_Introducer::Csi, 'a', Pc_Key::Up, Mod_Shift, {}, true},
    {Sequence_Introducer::Csi, 'b', Pc_Key::Down, Mod_Shift, {}, true},
    {Sequence_Introducer::Csi, 'c', Pc_Key::Right, Mod_Shift, {}, true},
    {Sequence_Introducer::Csi, 'd', Pc_Key::Left, Mod_Shift, {}, true},
    {Sequence_Introducer::Ss3, 'a', Pc_Key::Up, Mod_Ctrl, {}},
    {Sequence_Introducer::Ss3, 'b', Pc_Key::Down, Mod_Ctrl, {}},
    {Sequence_Introducer::Ss3, 'c', Pc_Key::Right, Mod_Ctrl, {}},
    {Sequence_Introducer::Ss3, 'd', Pc_Key::Left, Mod_Ctrl, {}},
    {Sequence_Introducer::Ss3, 'M', Pc_Key::None, 0, Pc_Key_Of(Pc_Key::Enter).plain},
    Keypad_Sequence('j', '*'),
    Keypad_Sequence('k', '+'),
    Keypad_Sequence('l', ','),
    Keypad_Sequence('m', '-'),
    Keypad_Sequence('n', '.'),
    Keypad_Sequence('o', '/'),
    Keypad_Sequence('X', '='),
    Keypad_Sequence('p', '0'),
    Keypad_Sequence('q', '1'),
    Keypad_Sequence('r', '2'),
    Keypad_Sequence('s', '3'),
    Keypad_Sequence('t', '4'),
    Keypad_Sequence('u', '5'),
    Keypad_Sequence('v', '6'),
    Keypad_Sequence('w', '7'),
    Keypad_Sequence('x', '8'),
    Keypad_Sequence('y', '9'),
};

// No sequence in two rows, nor one that is a key's regular CSI x or SS3 x.
constexpr bool Pc_Key_Sequences_Apart() {
  for (const Pc_Key_Sequence& a : Pc_Key_Sequences) {
    for (const Pc_Key_Row& row : Pc_Keys)
      if (row.final != 0 && row.final == a.final) return false;
    for (const Pc_Key_Sequence& b : Pc_Key_Sequences)
      if (&a != &b && a.introducer == b.introducer && a.final == b.final) return false;
  }
  return true;
}
static_assert(Pc_Key_Sequences_Apart(), "a sequence in two rows of Pc_Key_Sequences or Pc_Keys");

// The row of the sequence Introducer Final, or null.
constexpr const Pc_Key_Sequence* Pc_Key_Sequence_Of(Sequence_Introducer introducer, char final) {
  for (const Pc_Key_Sequence& row : Pc_Key_Sequences)
    if (row.introducer == introducer && row.final == final) return &row;
  return nullptr;
}

// The final bytes of CSI n ~ and of rxvt's forms of it that carry
// modifiers: CSI n $ with Shift, CSI n ^ with Ctrl, CSI n @ with both.
struct Tilde_Final {
  char final;
  unsigned mods;
};
inline constexpr Tilde_Final Tilde_Finals[] = {
    {'~', 0}, {'$', Mod_Shift}, {'^', Mod_Ctrl}, {'@', Mod_Ctrl | Mod_Shift}};

// CSI n ~ past F12 are Shift with a function key: rxvt and the VT220
// convention number Shift-F3..F10 from 25 (Shift-F1 and F2 being F11 and
// F12), the Linux console Shift-F1..F8.
struct Shifted_Function {
  std::uint8_t tilde;
  Pc_Key key;        // rxvt, xterm
  Pc_Key linux_key;  // the Linux console
};
inline constexpr Shifted_Function Shifted_Functions[] = {
    {25, Pc_Key::F3, Pc_Key::F1}, {26, Pc_Key::F4, Pc_Key::F2},  {28, Pc_Key::F5, Pc_Key::F3},
    {29, Pc_Key::F6, Pc_Key::F4}, {31, Pc_Key::F7, Pc_Key::F5},  {32, Pc_Key::F8, Pc_Key::F6},
    {33, Pc_Key::F9, Pc_Key::F7}, {34, Pc_Key::F10, Pc_Key::F8},
};

// Ctrl-@ (Ctrl with the 2 key) gives no character: the BIOS puts 0 and the
// key's scan code in the buffer.
inline constexpr Pc_Stroke Ctrl_At_Stroke{0, 3};

// Alt with a character's key, by rows of the PC keyboard: the BIOS gives
// the digit row codes from 120 on, the letter rows the key's place.
struct Alt_Row {
  std::string_view keys;
  std::uint8_t first_scan;
};
inline constexpr Alt_Row Alt_Rows[] = {
    {"1234567890-=", 120}, {"qwertyuiop[]", 16}, {"asdfghjkl;'`", 30}, {"\\zxcvbnm,./", 43}};

// The scan code of Alt with the ASCII character Ch (a capital as its small
// letter), or 0 when the PC has none.
constexpr std::uint8_t Alt_Scan(std::uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  for (const Alt_Row& row : Alt_Rows) {
    std::size_t i = row.keys.find(static_cast<char>(ch));
    if (i != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan + i);
  }
  return 0;
}

}  // namespace appgen
