#include "shell/role_flow.h"

#include <gtest/gtest.h>

#include "screen/screen_manager.h"
#include "shell_test.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Form_Names;
using test::Forms_Run;
using test::Level_Of;
using test::Live_Screen;
using test::Shell_Test;
using test::Shows_Image;
using test::Start_Palette;

constexpr std::uint8_t Scan_Down = 80;

TEST_F(Shell_Test, EachRoleFlowRunsItsFormsAndEndsOnTheClosingScreen) {
  struct Case {
    const char* role;
    const ScreenImage* screen;
  };
  const Case cases[] = {{"musician", &Musician_Screen},
                        {"artist", &Artist_Screen},
                        {"coder", &Coder_Screen},
                        {"other", &Other_Screen}};
  for (int downs = 0; downs < 4; ++downs) {
    const Case& c = cases[downs];
    SCOPED_TRACE(c.role);
    Write_File("an earlier application\r\n");
    Use_Stand_In_Forms();
    Headless_Host host;
    for (int i = 0; i < downs; ++i) host.Extended(Scan_Down);
    host.Key(13);
    host.Then([] {
      // The information screen, faded in, waits for Enter; what is typed
      // before it is thrown away.
      Frame screen = Live_Screen();
      EXPECT_TRUE(Shows_Image(screen, Info_Screen));
      EXPECT_EQ(screen.dac, Start_Palette());
      EXPECT_TRUE(screen.Cursor_Hidden());
    });
    host.Keys("no thanks").Key(8).Key(13);
    Program_Result result = Run(host);
    ASSERT_EQ(result.error_line, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(host.Events_Left(), 0u);

    EXPECT_EQ(Form_Names(), (std::vector<std::string>{"personal", c.role, "essay"}));
    ASSERT_EQ(Forms_Run.size(), 3u);
    EXPECT_EQ(Forms_Run[0].file_size, 0u) << "the file is emptied when the flow starts";
    EXPECT_EQ(File_Text(), std::string("[personal][") + c.role + "][essay]");

    // Each form's screen was shown in full colour in turn.
    const ScreenImage* screens[] = {&Personal_Info_Screen, c.screen, &Essay_Screen};
    std::size_t seen = 0;
    for (const Frame& frame : host.Frames())
      if (seen < 3 && Shows_Image(frame, *screens[seen]) && frame.dac == Start_Palette()) ++seen;
    EXPECT_EQ(seen, 3u);

    // The closing screen on rows 1-22, blank rows below in light magenta on
    // black, the cursor back to normal at column 1 of row 23.
    const Frame& last = host.Last_Frame();
    EXPECT_EQ(Thanks_Screen.size, 3520u);
    EXPECT_TRUE(Shows_Image(last, Thanks_Screen));
    for (int row = 23; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(last.Char_At(column, row), ' ') << column << "," << row;
        EXPECT_EQ(last.Attr_At(column, row), 0x0D) << column << "," << row;
      }
    EXPECT_EQ(last.dac, Start_Palette());
    EXPECT_FALSE(last.Cursor_Hidden());
    EXPECT_EQ(last.cursor_start, 6);
    EXPECT_EQ(last.cursor_end, 7);
    EXPECT_EQ(last.cursor_column, 1);
    EXPECT_EQ(last.cursor_row, 23);
  }
}

// The closing screen fades in at 10 ms a step: the last 63 palette changes
// are levels 1 to 63, each one frame after the one before (level 0 was
// already shown by the fade out). The screen is put in while black.
TEST_F(Shell_Test, TheClosingScreenFadesInAtTenMillisecondsAStep) {
  Use_Stand_In_Forms();
  Headless_Host host;
  host.Key(13).Key(13);
  ASSERT_EQ(Run(host).exit_code, 0);
  const Palette palette = Start_Palette();
  std::vector<std::pair<int, Nanoseconds>> changes;
  int shown = 63;
  for (const Frame& frame : host.Frames()) {
    int level = Level_Of(frame.dac, palette);
    ASSERT_NE(level, -1);
    if (level != shown) changes.emplace_back(level, frame.time);
    shown = level;
  }
  ASSERT_GE(changes.size(), 63u);
  for (std::size_t i = changes.size() - 63; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].first, static_cast<int>(i - (changes.size() - 64)));
    if (changes[i].first > 1) {
      EXPECT_EQ(changes[i].second - changes[i - 1].second, Display_Timing::Frame);
    }
  }
  for (const Frame& frame : host.Frames())
    if (Shows_Image(frame, Thanks_Screen)) {
      EXPECT_EQ(Level_Of(frame.dac, palette), 0) << "first shown while black";
      break;
    }
}

// Reaching the closing screen the file is closed: a program run right after
// (with its own start-up) finds it complete and can leave it untouched.
TEST_F(Shell_Test, AnApplicationSurvivesTheNextStartLeftWithEsc) {
  Use_Stand_In_Forms();
  Headless_Host first;
  first.Extended(Scan_Down).Key(13).Key(13);
  ASSERT_EQ(Run(first).exit_code, 0);
  ASSERT_EQ(File_Text(), "[personal][artist][essay]");

  Headless_Host second;
  second.Key(27);
  Program_Result result = Run(second);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.error_line, "");
  EXPECT_EQ(File_Text(), "[personal][artist][essay]");
}

}  // namespace
}  // namespace appgen
