#include "shell/menu.h"

#include <gtest/gtest.h>

#include "screen/screen_manager.h"
#include "shell_test.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Form_Names;
using test::Forms_Run;
using test::Live_Screen;
using test::Shell_Test;
using test::Shows_Image;
using test::Start_Palette;
using test::Text_At;

constexpr std::uint8_t Scan_Up = 72;
constexpr std::uint8_t Scan_Down = 80;

const char* const Items[] = {"\xFE apply as musician", "\xFE apply as artist",
                             "\xFE apply as coder", "\xFE apply as other"};

// The menu as shown: Menu_Screen with the caption and the four items, the
// item on Selected in light magenta and the others in magenta.
void Expect_Menu(const Frame& frame, int selected) {
  EXPECT_EQ(Text_At(frame, 45, 15, 15), "halvoren appgen");
  for (int column = 45; column < 60; ++column) EXPECT_EQ(frame.Attr_At(column, 15), 0x07);
  for (int row = 19; row <= 22; ++row) {
    std::string item = Items[row - 19];
    EXPECT_EQ(Text_At(frame, 31, row, static_cast<int>(item.size())), item);
    for (int column = 31; column < 31 + static_cast<int>(item.size()); ++column)
      EXPECT_EQ(frame.Attr_At(column, row), row == selected ? 0x0D : 0x05)
          << "row " << row << ", selected " << selected;
  }
  // Everywhere else the menu screen as drawn.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      bool written = (row == 15 && column >= 45 && column < 60) ||
                     (row >= 19 && row <= 22 && column >= 31 &&
                      column < 31 + static_cast<int>(std::string(Items[row - 19]).size()));
      int offset = Frame::Offset(column, row);
      if (!written) {
        ASSERT_EQ(frame.Char_At(column, row), Menu_Screen.data[offset]) << column << "," << row;
        ASSERT_EQ(frame.Attr_At(column, row), Menu_Screen.data[offset + 1]) << column << "," << row;
      }
    }
}

// An earlier file (even an empty one) stays as it was; a file this run made
// at start-up and never wrote is gone again.
TEST_F(Shell_Test, EscEndsTheProgramLeavingTheMenuAndTheFileAsTheyWere) {
  const char* const earlier[] = {"an application filled in earlier\r\n", "", nullptr};
  for (const char* text : earlier) {
    SCOPED_TRACE(text ? "file existed" : "no file");
    std::filesystem::remove("xx-halv.app");
    if (text) Write_File(text);
    Headless_Host host;
    host.Key(27);
    // The run's own state, seen as the program halts.
    bool quit_requested = false;
    Program_Result result = Run_Program(host, {}, [&quit_requested] {
      try {
        Appgen_Main();
      } catch (const Program_Halted&) {
        quit_requested = Quit_Requested();
        throw;
      }
    });
    EXPECT_EQ(result.error_line, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(quit_requested);
    const Frame& last = host.Last_Frame();
    Expect_Menu(last, 19);
    EXPECT_EQ(last.dac, Start_Palette());
    EXPECT_TRUE(last.Cursor_Hidden());
    ASSERT_EQ(File_Exists(), text != nullptr);
    if (text) {
      EXPECT_EQ(File_Text(), text);
    }
  }
}

TEST_F(Shell_Test, UpAndDownMoveTheSelectionWithoutWrapAndOtherKeysLeaveIt) {
  struct Step {
    std::uint8_t ch, scan;  // ch 0: an extended key
    int row;                // the selection after it
    const char* what;
  };
  const Step steps[] = {
      {0, Scan_Up, 19, "Up on the first item"},
      {0, Scan_Down, 20, "Down"},
      {0, Scan_Down, 21, "Down"},
      {0, Scan_Down, 22, "Down"},
      {0, Scan_Down, 22, "Down on the last item"},
      {'a', 0, 22, "a letter"},
      {' ', 0, 22, "Space"},
      {9, 0, 22, "Tab"},
      {'H', 0, 22, "H, the character of Up's scan code"},
      {'P', 0, 22, "P, the character of Down's scan code"},
      {0, 75, 22, "Left"},
      {0, Scan_Up, 21, "Up"},
      {0, 71, 21, "Home"},
      {0, 68, 21, "F10"},
  };
  Headless_Host host;
  host.Then([] {
    EXPECT_EQ(Menu_Row(), 19);
    Expect_Menu(Live_Screen(), 19);
  });
  for (const Step& step : steps) {
    if (step.ch == 0)
      host.Extended(step.scan);
    else
      host.Key(step.ch);
    host.Then([&step] {
      SCOPED_TRACE(step.what);
      EXPECT_EQ(Menu_Row(), step.row);
      Expect_Menu(Live_Screen(), step.row);
      // The console cursor stands after the highlighted item.
      EXPECT_EQ(Screen_Where_Row(), step.row);
      EXPECT_EQ(Console_Where_X(), 31 + static_cast<int>(std::string(Items[step.row - 19]).size()));
    });
  }
  host.Key(27);
  Program_Result result = Run(host);
  EXPECT_EQ(result.error_line, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(host.Events_Left(), 0u);
}

TEST_F(Shell_Test, EnterStartsTheFlowOfTheHighlightedItem) {
  const char* const roles[] = {"musician", "artist", "coder", "other"};
  for (int downs = 0; downs < 4; ++downs) {
    SCOPED_TRACE(roles[downs]);
    Use_Stand_In_Forms();
    Headless_Host host;
    host.Extended(Scan_Up);
    for (int i = 0; i < downs; ++i) host.Extended(Scan_Down);
    host.Key(13).Key(13);  // the menu, then the information screen
    Program_Result result = Run(host);
    EXPECT_EQ(result.error_line, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(Form_Names(), (std::vector<std::string>{"personal", roles[downs], "essay"}));
  }
}

TEST_F(Shell_Test, KeysTypedDuringTheIntroAreReadAsSoonAsTheMenuStarts) {
  ASSERT_GT(test::Menu_Ready_Time(), Milliseconds(2500)) << "the keys below fall in the intro";
  struct Case {
    const char* role;
    std::function<void(Headless_Host&)> type;
  };
  const Case cases[] = {
      {"musician", [](Headless_Host& host) { host.Key_At(1000, 13); }},
      {"artist",
       [](Headless_Host& host) {
         host.Extended_At(500, Scan_Down).Key_At(2000, 'x').Key_At(2500, 13);
       }},
      {"other",
       [](Headless_Host& host) {
         for (int i = 0; i < 5; ++i) host.Extended_At(100 + i, Scan_Down);
         host.Key_At(200, 13);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    Use_Stand_In_Forms();
    Headless_Host host;
    c.type(host);
    host.Key(13);  // for the information screen
    Program_Result result = Run(host);
    EXPECT_EQ(result.error_line, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(Form_Names(), (std::vector<std::string>{"personal", c.role, "essay"}));
    ASSERT_FALSE(Forms_Run.empty());
    EXPECT_EQ(Forms_Run[0].time, test::Menu_Ready_Time()) << "the menu waited for no key";
  }
}

// Clicks made where nothing reads the mouse (during the intro, at the menu,
// which reads the keyboard alone) are gone by the time the first form reads
// it: the form starts on its first field. A click while the form waits acts
// once: the next field.
TEST_F(Shell_Test, ClicksBeforeTheFormAreGoneAndTheFormStartsOnItsFirstField) {
  Headless_Host host(true);
  host.Button_At(100, 0, true).Button_At(100, 0, false);  // during the intro
  host.Button(0, true).Button(0, false);                  // at the menu, whole
  host.Key(13);
  host.Key('x');
  host.Then([] {
    Frame f = Machine().Current_Frame();
    EXPECT_EQ(f.Char_At(12, 17), 'x') << "typed into the first field";
    EXPECT_EQ(f.cursor_column, 13);
    EXPECT_EQ(f.cursor_row, 17);
  });
  // Press and release in one read, as a terminal often sends them.
  host.Then([] {
        Machine().Mouse_Button(0, true);
        Machine().Mouse_Button(0, false);
      })
      .Key('y');
  host.Then([] {
    Frame f = Machine().Current_Frame();
    EXPECT_EQ(f.Char_At(15, 18), 'y') << "one click, one field on";
  });
  host.Key(27);
  Run(host);
  EXPECT_EQ(host.Events_Left(), 0u);
}

}  // namespace
}  // namespace appgen
