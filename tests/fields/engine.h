// Test helpers for the field engine: start-up, small forms and key scripts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fields/field_editor.h"
#include "fields/field_tables.h"
#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "screen/keyboard.h"
#include "screen/screen_manager.h"
#include "screen/video.h"
#include "shell/appgen.h"

namespace appgen::test {

// Runs Body after the start-ups the engine relies on, as the program does.
inline Program_Result Run_Engine(Headless_Host& host, const std::function<void()>& body,
                                 Pc_Config config = {}) {
  return Run_Program(host, config, [&] {
    Start_Up_Services();
    body();
  });
}

struct Field_Layout {
  std::uint8_t up, down, left, right, x, y;
  std::string mask;
};

// Builds a table the way the forms do, binding field I to Slots[I - 1].
inline void Build_Form(const std::vector<Field_Layout>& fields, CountedString* slots,
                       std::uint8_t esc_exits = 1) {
  Create_Tables(1);
  Create_Fields(static_cast<std::uint8_t>(fields.size()));
  Set_Field_Colors(15, 1, 0, 7, 14, 4);
  Allow_Esc_Exit(esc_exits);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field_Layout& f = fields[i];
    auto id = static_cast<std::uint8_t>(i + 1);
    Add_Field(id, f.up, f.down, f.left, f.right, f.x, f.y);
    Attach_String_Field(id, slots[i], CountedString(f.mask));
  }
}

// Queues Code as the keyboard delivers it: mapped extended keys as 0 and
// their scan code, every other code as that character (codes 128 to 133 come
// back unchanged, as the mouse's would).
inline void Press(Headless_Host& host, KeyCode code) {
  for (int scan : {code - 128, code - 6}) {
    KeyCode mapped = 0;
    if (scan >= 0 && scan <= 255 && Extended_Key_Code(static_cast<std::uint8_t>(scan), mapped) &&
        mapped == code) {
      host.Extended(static_cast<std::uint8_t>(scan));
      return;
    }
  }
  host.Key(code);
}

inline void Press(Headless_Host& host, const std::vector<KeyCode>& codes) {
  for (KeyCode code : codes) Press(host, code);
}

// Number of 750 Hz beeps the speaker gave.
inline int Beeps(const Headless_Host& host) {
  int beeps = 0;
  for (const auto& [time, hz] : host.Tones())
    if (hz == 750) ++beeps;
  return beeps;
}

inline std::string Text(const CountedString& s) {
  return s.Text();
}

}  // namespace appgen::test
