/*
 * Exercises the screen manager on the headless machine: the cursor's position and shape, saving
 * and restoring a rectangle of text cells, the raw copies between memory and video memory, and
 * Prompt_Key's temporary message. Most tests fill the screen with Fill_Pattern, take a Live_Screen
 * frame before the call and compare a later frame with it cell by cell. Tests that loop over the
 * VGA and the older colour adapter expect the same result from both, while the copy test counts
 * status-port reads to see when the code waits for the retrace.
 */
#include "screen/screen_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "start_up.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Live_Screen;
using test::Run_Screen;
using test::Text_At;

// Fills the visible screen with a pattern in which every cell differs from
// its neighbours in character and attribute.
void Fill_Pattern() {
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      // Frame::Offset gives a cell's byte offset; the character byte comes first and its attribute
      // second.
      std::uint8_t* cell =
          Far_Address(Video_Base(), static_cast<std::uint16_t>(Frame::Offset(column, row)));
      // Mixing row and column into both bytes makes every cell differ from its neighbours, so a
      // copy shifted by one cell or one row would be caught.
      cell[0] = static_cast<std::uint8_t>('a' + (row + column) % 26);
      cell[1] = static_cast<std::uint8_t>((row * 7 + column) % 128);
    }
}

TEST(ScreenManager, StartUpAndCursorPosition) {
  Headless_Host host;
  Run_Screen(host, [] {
    EXPECT_EQ(Screen_Lines(), 25);
    // Column comes first and row second, as the frame's cursor fields confirm.
    Screen_Goto(10, 7);
    EXPECT_EQ(Screen_Where_Row(), 7);
    EXPECT_EQ(Live_Screen().cursor_column, 10);
    EXPECT_EQ(Live_Screen().cursor_row, 7);
  });
}

TEST(ScreenManager, CursorShapesForColourAndMonochrome) {
  struct Case {
    std::uint8_t mode;
    // Each case calls one shape function and expects the scan lines it sets: mode 3 uses a 0-7
    // cell, mode 7 a 0-13 one, and start 14 with end 0 counts as hidden.
    void (*shape)();
    int start, end;
    bool hidden;
    const char* name;
  };
  const Case cases[] = {
      {3, Cursor_Block, 0, 7, false, "colour block"},
      {3, Cursor_Normal, 6, 7, false, "colour underline"},
      {3, Cursor_Off, 14, 0, true, "colour off"},
      {7, Cursor_Block, 0, 13, false, "mono block"},
      {7, Cursor_Normal, 12, 13, false, "mono underline"},
      {7, Cursor_Off, 14, 0, true, "mono off"},
  };
  for (const Case& c : cases) {
    Headless_Host host;
    Run_Screen(host,
               [&] {
                 Set_Cursor_Shape(3, 4);  // something else first
                 c.shape();
                 Frame frame = Live_Screen();
                 EXPECT_EQ(frame.cursor_start, c.start) << c.name;
                 EXPECT_EQ(frame.cursor_end, c.end) << c.name;
                 EXPECT_EQ(frame.Cursor_Hidden(), c.hidden) << c.name;
               },
               {Adapter::Vga, c.mode});
  }
}

TEST(ScreenManager, SaveAndRestoreARectangle) {
  for (Adapter adapter : {Adapter::Vga, Adapter::Old_Colour}) {
    Headless_Host host;
    Run_Screen(
        host,
        [&] {
          Fill_Pattern();
          Frame before = Live_Screen();
          // Three rows of four cells at two bytes each fill 24 bytes; the two extra bytes keep
          // 0xEE to show that saving stops at the area's end.
          std::vector<std::uint8_t> buffer(3 * 4 * 2 + 2, 0xEE);
          Save_Area(3, 2, 6, 4, buffer.data());
          for (int row = 2; row <= 4; ++row)  // rows one after another, 4 cells each
            for (int column = 3; column <= 6; ++column) {
              std::size_t at = static_cast<std::size_t>(((row - 2) * 4 + (column - 3)) * 2);
              EXPECT_EQ(buffer[at], before.Char_At(column, row));
              EXPECT_EQ(buffer[at + 1], before.Attr_At(column, row));
            }
          EXPECT_EQ(buffer[24], 0xEE) << "nothing past the area";
          for (int row = 1; row <= 25; ++row)
            Video_Write(1, static_cast<std::uint8_t>(row), 0, 0,
                        CountedString(std::string(80, '#')));
          Restore_Area(3, 2, 6, 4, buffer.data());
          Frame after = Live_Screen();
          for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
              bool inside = row >= 2 && row <= 4 && column >= 3 && column <= 6;
              EXPECT_EQ(after.Char_At(column, row), inside ? before.Char_At(column, row) : '#')
                  << column << "," << row;
            }
        },
        {adapter});
  }
}

TEST(ScreenManager, EmptyAreasCopyNothing) {
  struct Case {
    int x1, y1, x2, y2;
    const char* name;
  };
  // Each case gives a rectangle with no cells, or one starting beyond video memory; saving must
  // leave all 600 buffer bytes at 0xEE and restoring must leave the screen unchanged.
  const Case cases[] = {
      {3, 5, 6, 4, "Y1 > Y2"},
      {3, 2, 2, 4, "X2 = X1 - 1"},
      {10, 2, 5, 2, "X2 well left of X1"},
      {1, 250, 80, 250, "past the end of video memory"},
  };
  for (const Case& c : cases) {
    Headless_Host host;
    Run_Screen(host, [&] {
      Fill_Pattern();
      Frame before = Live_Screen();
      std::array<std::uint8_t, 600> buffer;
      buffer.fill(0xEE);
      auto b = [](int v) { return static_cast<std::uint8_t>(v); };
      Save_Area(b(c.x1), b(c.y1), b(c.x2), b(c.y2), buffer.data());
      for (std::uint8_t byte : buffer) ASSERT_EQ(byte, 0xEE) << c.name;
      Restore_Area(b(c.x1), b(c.y1), b(c.x2), b(c.y2), buffer.data());
      EXPECT_EQ(Live_Screen().cells, before.cells) << c.name;
    });
  }
}

TEST(ScreenManager, CopiesWaitOncePerCellOnlyWhenSnowIsChecked) {
  for (Adapter adapter : {Adapter::Vga, Adapter::Old_Colour}) {
    Headless_Host host;
    Run_Screen(host,
               [&] {
                 std::array<std::uint8_t, 40> cells{};
                 // Forty bytes make 20 cells, their bytes running from 'A' on.
                 for (std::size_t i = 0; i < cells.size(); ++i)
                   cells[i] = static_cast<std::uint8_t>('A' + i);
                 std::uint8_t* video = Far_Address(Video_Base(), 0);
                 // Port 0x3DA is the colour adapter's status port; counting reads of it shows
                 // whether the copies waited for the retrace.
                 long reads = Machine().Port_Reads(0x3DA);
                 Copy_To_Video(cells.data(), video, 0);
                 Copy_From_Video(video, cells.data(), 0);
                 EXPECT_EQ(Machine().Port_Reads(0x3DA), reads) << "a count of 0 copies nothing";
                 // The zero-count copy left the first cell untouched, still a blank.
                 EXPECT_EQ(video[0], ' ');
                 Copy_To_Video(cells.data(), video, 20);
                 std::array<std::uint8_t, 40> back{};
                 Copy_From_Video(video, back.data(), 20);
                 EXPECT_EQ(back, cells);
                 // Writing 20 cells and reading 20 back makes 40 waits on the older adapter; the
                 // lower bound of 74 allows two reads a wait, less a few for waits that found the
                 // retrace already running, while on VGA the port is not read at all.
                 long waits_reads = Machine().Port_Reads(0x3DA) - reads;
                 if (adapter == Adapter::Vga)
                   EXPECT_EQ(waits_reads, 0);
                 else
                   EXPECT_GE(waits_reads, 40 * 2 - 6);  // 40 waits, almost all outside the retrace
               },
               {adapter});
  }
}

TEST(PromptKey, ShowsTheMessageAndRestoresTheCellsItCovered) {
  struct Case {
    int x, y;
    int length;
    const char* name;
  };
  const Case cases[] = {
      {1, 24, 80, "a whole row, as the erase-all question"},
      {60, 5, 30, "runs on into columns 1-9 of the next row"},
      {1, 10, 100, "only the first 80 characters"},
      {5, 25, 10, "the bottom row"},
  };
  for (Adapter adapter : {Adapter::Vga, Adapter::Old_Colour})
    for (const Case& c : cases) {
      std::string message;
      for (int i = 0; i < c.length; ++i) message += static_cast<char>('0' + i % 10);
      // Messages longer than a row are cut to 80 characters.
      const int shown = std::min(c.length, 80);
      Headless_Host host;
      Frame before, during, after;
      KeyCode key = 0;
      // The callback is queued ahead of the 'y', so during holds the screen as Prompt_Key waits
      // for that key.
      host.Then([&] { during = Live_Screen(); }).Key('y');
      Run_Screen(host,
                 [&] {
                   Fill_Pattern();
                   Screen_Goto(33, 3);
                   before = Live_Screen();
                   key = Prompt_Key(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y),
                                    15, 4, CountedString(message));
                   after = Live_Screen();
                 },
                 {adapter});
      EXPECT_EQ(key, 'y') << c.name;
      // While waiting: the message in white on red from (X, Y) on, the rest as before.
      int start = Frame::Offset(c.x, c.y) / 2;
      for (int cell = 0; cell < 80 * 25; ++cell) {
        int column = cell % 80 + 1, row = cell / 80 + 1;
        bool covered = cell >= start && cell < start + shown;
        if (covered) {
          EXPECT_EQ(during.Char_At(column, row), message[static_cast<std::size_t>(cell - start)])
              << c.name;
          // Foreground 15 and background 4 combine as 4 × 16 + 15 = 0x4F.
          EXPECT_EQ(during.Attr_At(column, row), 0x4F) << c.name;
        } else {
          EXPECT_EQ(during.Char_At(column, row), before.Char_At(column, row)) << c.name;
          EXPECT_EQ(during.Attr_At(column, row), before.Attr_At(column, row)) << c.name;
        }
      }
      EXPECT_EQ(after.cells, before.cells) << c.name << ": every covered cell put back";
      EXPECT_EQ(after.cursor_column, 33) << "the cursor is not moved";
      EXPECT_EQ(after.cursor_row, 3);
    }
}

TEST(PromptKey, EmptyMessageStillReadsAKey) {
  Headless_Host host;
  Frame before, during;
  KeyCode key = 0;
  host.Then([&] { during = Live_Screen(); }).Extended(68);
  Run_Screen(host, [&] {
    Fill_Pattern();
    before = Live_Screen();
    // An empty message covers no cells, yet Prompt_Key must still wait and return the extended F10
    // key, leaving no host events unread.
    key = Prompt_Key(1, 24, 15, 0, "");
  });
  EXPECT_EQ(key, Key_F10);
  EXPECT_EQ(during.cells, before.cells);
  EXPECT_EQ(host.Events_Left(), 0u);
}

}  // namespace
}  // namespace appgen
