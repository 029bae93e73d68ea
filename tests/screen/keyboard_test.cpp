#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "start_up.h"

namespace appgen {
namespace {

// The run-time error address the calls below name.
constexpr Code_Address Test_Site{0x0A0B, 0x00CD};

using test::Run_Screen;

// The extended keys as the keyboard documentation lists them: scan codes
// First..Last give codes from Code on.
struct Extended_Range {
  int first, last, code;
};
constexpr Extended_Range Extended_Keys[] = {
    {15, 15, 143},    // Shift-Tab
    {16, 25, 144},    // Alt-Q..P
    {30, 38, 158},    // Alt-A..L
    {44, 50, 172},    // Alt-Z..M
    {59, 68, 187},    // F1-F10
    {71, 73, 199},    // Home, Up, PgUp
    {75, 75, 203},    // Left
    {77, 77, 205},    // Right
    {79, 83, 207},    // End, Down, PgDn, Ins, Del
    {84, 113, 212},   // Shift-, Ctrl-, Alt-F1..F10
    {114, 119, 242},  // Ctrl-PrtSc, Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home
    {120, 127, 248},  // Alt-1..8
    {128, 131, 134},  // Alt-9, Alt-0, Alt-minus, Alt-equals
    {132, 132, 138},  // Ctrl-PgUp
    {133, 136, 139},  // F11, F12, Shift-F11, Shift-F12
    {137, 140, 143},  // Ctrl-F11, Ctrl-F12, Alt-F11, Alt-F12
};

std::optional<int> Expected_Code(int scan) {
  for (const Extended_Range& r : Extended_Keys)
    if (scan >= r.first && scan <= r.last) return r.code + scan - r.first;
  return std::nullopt;
}

TEST(NextKey, EveryExtendedKey) {
  // Each scan code is followed by '#': a key without a code is dropped and
  // Next_Key goes on to the '#'.
  for (bool mouse : {false, true}) {
    Headless_Host host(mouse);
    for (int scan = 0; scan < 256; ++scan) host.Extended(static_cast<std::uint8_t>(scan)).Key('#');
    Program_Result result = Run_Screen(host, [&] {
      for (int scan = 0; scan < 256; ++scan) {
        std::optional<int> expected = Expected_Code(scan);
        KeyCode code = Next_Key();
        if (expected) {
          EXPECT_EQ(code, *expected) << "scan " << scan;
          EXPECT_EQ(Next_Key(), '#') << "scan " << scan;
        } else {
          EXPECT_EQ(code, '#') << "scan " << scan << " maps to nothing";
        }
      }
    });
    EXPECT_EQ(result.error_line, "");
    EXPECT_EQ(host.Events_Left(), 0u);
  }
}

TEST(NextKey, NamedCodesAndCollisions) {
  struct Case {
    int scan;
    KeyCode code;
    const char* name;
  };
  const Case cases[] = {
      {15, Key_Shift_Tab, "Shift-Tab"},
      {18, Key_Alt_E, "Alt-E"},
      {32, Key_Alt_D, "Alt-D"},
      {59, Key_F1, "F1"},
      {60, Key_F2, "F2"},
      {61, Key_F3, "F3"},
      {62, Key_F4, "F4"},
      {63, Key_F5, "F5"},
      {64, Key_F6, "F6"},
      {65, Key_F7, "F7"},
      {66, Key_F8, "F8"},
      {67, Key_F9, "F9"},
      {68, Key_F10, "F10"},
      {71, Key_Home, "Home"},
      {72, Key_Up, "Up"},
      {73, Key_PgUp, "PgUp"},
      {75, Key_Left, "Left"},
      {77, Key_Right, "Right"},
      {79, Key_End, "End"},
      {80, Key_Down, "Down"},
      {81, Key_PgDn, "PgDn"},
      {82, Key_Ins, "Ins"},
      {83, Key_Del, "Del"},
      {115, Key_Ctrl_Left, "Ctrl-Left"},
      {116, Key_Ctrl_Right, "Ctrl-Right"},
      // Collisions of the + 6 range with the + 128 range.
      {137, Key_Shift_Tab, "Ctrl-F11 is Shift-Tab"},
      {138, 144, "Ctrl-F12 is Alt-Q"},
      {139, 145, "Alt-F11 is Alt-W"},
      {140, Key_Alt_E, "Alt-F12 is Alt-E"},
  };
  Headless_Host host;
  for (const Case& c : cases) host.Extended(static_cast<std::uint8_t>(c.scan));
  Run_Screen(host, [&] {
    for (const Case& c : cases) EXPECT_EQ(Next_Key(), c.code) << c.name;
  });
}

TEST(NextKey, OrdinaryKeysKeepTheirCode) {
  const std::vector<std::uint8_t> keys = {Key_Backspace, Key_Tab, Key_Enter, Key_Esc, 'a', 'Z', 1,
                                          128,           133,     200,       255};
  Headless_Host host(true);
  for (std::uint8_t key : keys) host.Key(key);
  Run_Screen(host, [&] {
    for (std::uint8_t key : keys) EXPECT_EQ(Next_Key(), key);
  });
}

// Next_Key after the pointer moved by (Columns, Rows) from rest: the mouse
// code, or nothing (the '#' typed after the move comes through).
KeyCode After_Move(int columns, int rows) {
  Headless_Host host(true);
  host.Move(columns, rows).Key('#');
  KeyCode code = 0;
  Run_Screen(host, [&] { code = Next_Key(); });
  return code;
}

TEST(NextKey, MouseThresholdsAreMeasuredFromTheRestingCell) {
  struct Case {
    int columns, rows;
    KeyCode code;
  };
  const Case cases[] = {
      {0, 0, '#'},         {0, -1, Mouse_Up},                       // one row up already fires
      {0, 1, '#'},         {0, 2, '#'},       {0, 3, Mouse_Down},   // three rows down
      {-1, 0, Mouse_Left},                                          // one column left
      {1, 0, '#'},         {2, 0, '#'},       {3, 0, Mouse_Right},  // three columns right
      {3, 3, Mouse_Down},                                           // the vertical tests come first
      {-3, -1, Mouse_Up},  {2, 2, '#'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(After_Move(c.columns, c.rows), c.code) << c.columns << "," << c.rows;
}

TEST(NextKey, EachCallCentresThePointerAgain) {
  Headless_Host host(true);
  host.Move(0, 2).Key('a').Move(0, 2).Key('b').Move(0, 3);
  Run_Screen(host, [&] {
    EXPECT_EQ(Next_Key(), 'a');
    EXPECT_EQ(Next_Key(), 'b') << "two rows down again, not four";
    EXPECT_EQ(Next_Key(), Mouse_Down);
  });
}

TEST(NextKey, MouseFirstThenTheWaitingKey) {
  // Typed after the move.
  {
    Headless_Host host(true);
    host.Move(0, -1).Key('k');
    Run_Screen(host, [&] {
      EXPECT_EQ(Next_Key(), Mouse_Up);
      EXPECT_EQ(Next_Key(), 'k');
    });
  }
  // Arriving together: the key waits in the buffer while the move is reported.
  {
    Headless_Host host(true);
    host.Move_At(50, -1, 0).Key_At(50, 'k');
    Run_Screen(host, [&] {
      EXPECT_EQ(Next_Key(), Mouse_Left);
      EXPECT_TRUE(Machine().Key_Waiting());
      EXPECT_EQ(Next_Key(), 'k');
    });
  }
}

// The left button's press count, read (and cleared) through the driver.
int Left_Presses() {
  Registers regs;
  regs.ax = 5;
  regs.bx = 0;
  Bios_Interrupt(0x33, regs);
  return regs.bx;
}

TEST(NextKey, ButtonsAndTheirPause) {
  Headless_Host host(true);
  host.Button(0, true)
      .Button_At(300, 0, false)  // during the second pause
      .Key('#')
      .Button(1, true)
      .Button(1, false);
  Run_Screen(host, [&] {
    Nanoseconds start = Machine().Now();
    EXPECT_EQ(Next_Key(), Mouse_Left_Button);
    EXPECT_EQ(Machine().Now() - start, Milliseconds(200));
    EXPECT_EQ(Left_Presses(), 0) << "the press was drained";
    EXPECT_EQ(Next_Key(), Mouse_Left_Button) << "held: again after another pause";
    EXPECT_EQ(Machine().Now() - start, Milliseconds(400));
    EXPECT_EQ(Next_Key(), '#');
    EXPECT_EQ(Next_Key(), Mouse_Right_Button);
  });
}

// Clicks whose press and release reach the driver together, as when both
// come in one read from the terminal, each give their button code once.
TEST(NextKey, EveryClickCountsOnceWhateverItsTiming) {
  Headless_Host host(true);
  const int clicks = 300;
  for (int i = 0; i < clicks; ++i) {
    int button = i % 3 == 2 ? 1 : 0;
    host.Button_At(1000 * i, button, true).Button_At(1000 * i, button, false);
  }
  host.Key_At(1000 * clicks, '#');
  Run_Screen(host, [&] {
    for (int i = 0; i < clicks; ++i)
      ASSERT_EQ(Next_Key(), i % 3 == 2 ? Mouse_Right_Button : Mouse_Left_Button) << "click " << i;
    EXPECT_EQ(Next_Key(), '#');
  });
  // Two clicks in one read: both count, one after the other.
  Headless_Host burst(true);
  burst.Button_At(50, 0, true).Button_At(50, 0, false).Button_At(50, 0, true);
  burst.Button_At(50, 0, false).Key_At(60, '#');
  Run_Screen(burst, [&] {
    EXPECT_EQ(Next_Key(), Mouse_Left_Button);
    EXPECT_EQ(Next_Key(), Mouse_Left_Button);
    EXPECT_EQ(Next_Key(), '#');
  });
}

// Clicks made while the program does not poll the buttons (a pause, a menu
// reading the keyboard alone, the pause after a click) are gone by the time
// Next_Key reads them, unless the button is still down then.
TEST(NextKey, ClicksMadeWhileNothingPollsAreGone) {
  struct Case {
    const char* what;
    std::function<void(Headless_Host&)> script;
    bool menu_first;  // the program first reads a key (13) as the menu does
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {"a click during a pause",
       [](Headless_Host& h) { h.Button_At(10, 0, true).Button_At(10, 0, false).Key_At(100, '#'); },
       false,
       {'#'}},
      {"a click at the menu",
       [](Headless_Host& h) { h.Button(0, true).Button(0, false).Key(13).Key('#'); },
       true,
       {'#'}},
      {"a press at the menu still down at the form",
       [](Headless_Host& h) {
         h.Button(1, true).Key(13).Button_At(100, 1, false).Key_At(300, '#');
       },
       true,
       {Mouse_Right_Button, '#'}},
      {"a second click inside the pause after a click",
       [](Headless_Host& h) {
         h.Button(0, true).Button_At(100, 0, false).Button_At(150, 0, true);
         h.Button_At(180, 0, false).Key_At(300, '#');
       },
       false,
       {Mouse_Left_Button, '#'}},
  };
  for (const Case& c : cases) {
    Headless_Host host(true);
    c.script(host);
    Run_Screen(host, [&] {
      if (c.menu_first) {
        EXPECT_EQ(Console_Read_Key(Test_Site), 13) << c.what;
      } else {
        Delay_Ms(50);
      }
      for (int code : c.codes) EXPECT_EQ(Next_Key(), code) << c.what;
    });
  }
}

TEST(NextKey, ClickAndMoveInOnePass) {
  Headless_Host host(true);
  host.Button_At(50, 0, true).Move_At(50, 0, 3).Key_At(60, '#');
  Run_Screen(host, [&] {
    Nanoseconds start = Machine().Now();
    EXPECT_EQ(Next_Key(), Mouse_Down) << "the move wins";
    EXPECT_GE(Machine().Now() - start, Milliseconds(250)) << "after the button's pause";
    EXPECT_EQ(Left_Presses(), 0) << "the click's presses drained all the same";
  });
}

TEST(NextKey, BothButtonsGiveNoButtonCode) {
  Headless_Host host(true);
  host.Button_At(50, 0, true).Button_At(50, 1, true).Move_At(100, 3, 0);
  Run_Screen(host, [&] { EXPECT_EQ(Next_Key(), Mouse_Right); });
  Headless_Host keys(true);
  keys.Button_At(50, 0, true).Button_At(50, 1, true).Key_At(100, 'x');
  Run_Screen(keys, [&] {
    EXPECT_EQ(Next_Key(), 'x');
    EXPECT_EQ(Machine().Now(), Milliseconds(100)) << "no pause";
  });
}

TEST(InitKeyboard, MouseDetection) {
  {
    Headless_Host host(false);
    host.Key('a').Extended(72);
    Run_Screen(host, [] {
      EXPECT_FALSE(Mouse_Present());
      EXPECT_EQ(Next_Key(), 'a');
      EXPECT_EQ(Next_Key(), Key_Up);
      EXPECT_EQ(Machine().Mouse_Driver_Calls(), 0) << "not even the reset";
    });
  }
  {
    Headless_Host host(true);
    Run_Screen(host, [] {
      EXPECT_TRUE(Mouse_Present());
      EXPECT_EQ(Mouse_Sensitivity(), 1);
    });
  }
  {
    // A driver behind a vector whose offset word is 0 is not called.
    Headless_Host host(true);
    Run_Program(host, {}, [] {
      Console_Start();
      Init_Video();
      Far_Address(0, 0xCC)[0] = 0;
      Far_Address(0, 0xCC)[1] = 0;
      Init_Keyboard();
      EXPECT_FALSE(Mouse_Present());
      EXPECT_EQ(Machine().Mouse_Driver_Calls(), 0);
    });
  }
  {
    // A vector that leads to no driver: the reset is tried and answers nothing.
    Headless_Host host(false);
    Run_Program(host, {}, [] {
      Console_Start();
      Init_Video();
      Far_Address(0, 0xCC)[0] = 0x33;
      Init_Keyboard();
      EXPECT_FALSE(Mouse_Present());
      EXPECT_EQ(Machine().Mouse_Driver_Calls(), 1);
    });
  }
}

}  // namespace
}  // namespace appgen
