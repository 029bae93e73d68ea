/*
 * Tests the text-mode video layer: how a foreground and background make an attribute byte, where
 * Video_Write puts characters and attributes, which segment and snow check Init_Video picks for
 * each adapter and mode, and how many status-port reads a retrace wait costs. Each screen test
 * runs its body through Run_Screen, captures Live_Screen or port-read counts inside it, and checks
 * them after the run.
 */
#include "screen/video.h"

#include <gtest/gtest.h>

#include <string>

#include "start_up.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Live_Screen;
using test::Run_Screen;
using test::Text_At;

TEST(ComposeAttr, Cases) {
  struct Case {
    int fore, back, attr;
  };
  // The background goes in the high nibble and the foreground in the low one, truncated to a byte:
  // 14 on 9 is 0x90 + 0x0E = 0x9E; 3 on 18 is (0x120 + 3) & 0xFF = 0x23.
  const Case cases[] = {
      {15, 1, 0x1F}, {14, 9, 0x9E},  // a background of 8-15 sets the blink bit
      {17, 0, 0x11},                 // a foreground above 15 spills into the background
      {3, 18, 0x23},                 // background bits above bit 3 are lost
      {0, 7, 0x70},  {7, 0, 0x07},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compose_Attr(static_cast<std::uint8_t>(c.fore), static_cast<std::uint8_t>(c.back)),
              c.attr)
        << c.fore << " on " << c.back;
}

TEST(VideoWrite, WritesCellsInTheComposedAttribute) {
  Headless_Host host;
  Frame screen;
  Run_Screen(host, [&] {
    Video_Write(10, 7, 14, 1, "Hello");
    screen = Live_Screen();
  });
  // Reading from column 9 with width 7 brackets the word by one cell on each side, so stray writes
  // would show; 0x1E is 14 on 1.
  EXPECT_EQ(Text_At(screen, 9, 7, 7), " Hello ");
  for (int column = 10; column < 15; ++column) EXPECT_EQ(screen.Attr_At(column, 7), 0x1E);
  EXPECT_EQ(screen.Attr_At(9, 7), 0x07);
  EXPECT_EQ(screen.Attr_At(15, 7), 0x07);
}

TEST(VideoWrite, UsesOnlyTheFirst80Characters) {
  Headless_Host host;
  Frame screen;
  std::string text;
  // The text cycles A to Z 100 times over; an empty row 6 proves the surplus 20 were dropped
  // rather than wrapped.
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  Run_Screen(host, [&] {
    Video_Write(1, 5, 7, 0, CountedString(text));
    screen = Live_Screen();
  });
  EXPECT_EQ(test::Row_Text(screen, 5), text.substr(0, 80));
  EXPECT_EQ(test::Row_Text(screen, 6), std::string(80, ' '));
}

TEST(VideoWrite, RunsOnIntoTheNextRow) {
  Headless_Host host;
  Frame screen;
  Run_Screen(host, [&] {
    Video_Write(75, 3, 15, 4, "0123456789");
    screen = Live_Screen();
  });
  // From column 75, columns 75 to 80 take six characters and the other four run on to columns 1 to
  // 4 of row 4, where the 0x4F attribute (15 on 4) stops.
  EXPECT_EQ(Text_At(screen, 75, 3, 6), "012345");
  EXPECT_EQ(Text_At(screen, 1, 4, 5), "6789 ");
  EXPECT_EQ(screen.Attr_At(4, 4), 0x4F);
  EXPECT_EQ(screen.Attr_At(5, 4), 0x07);
}

TEST(VideoWrite, EmptyStringTouchesNoCell) {
  Headless_Host host;
  bool unchanged = false;
  long reads = -1;
  Run_Screen(host,
             [&] {
               Frame before = Live_Screen();
               Video_Write(1, 1, 15, 4, "");
               unchanged = Live_Screen().cells == before.cells;
               // On the old colour adapter each wait reads port 0x3DA, so zero reads means no wait
               // began.
               reads = Machine().Port_Reads(0x3DA);
             },
             {Adapter::Old_Colour});
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(reads, 0);
}

TEST(VideoWrite, NothingLandsOutsideVideoMemory) {
  // Rows below the screen are not guarded (they lie in off-screen video
  // memory), but a position past the end of video memory stores nothing.
  Headless_Host host;
  Program_Result result = Run_Screen(host, [&] {
    Video_Write(1, 26, 7, 0, "below");
    // Row 26 starts at (26 - 1) × 160 = 4000 bytes into the colour segment, just past the 25
    // visible rows.
    EXPECT_EQ(Far_Address(0xB800, 4000)[0], 'b');
    Video_Write(200, 255, 7, 0, "far away");
    Video_Write(0, 0, 7, 0, "before");
  });
  // The far and before-origin writes are only checked to end without a run-time error.
  EXPECT_EQ(result.error_line, "");
}

TEST(InitVideo, AdaptersAndModes) {
  struct Case {
    Pc_Config config;
    std::uint16_t base;
    bool snow;
    const char* name;
  };
  // Mode 7 selects the monochrome segment and turns the snow check off even on the old colour
  // adapter.
  const Case cases[] = {
      {{Adapter::Vga, 3}, 0xB800, false, "VGA, colour"},
      {{Adapter::Old_Colour, 3}, 0xB800, true, "old colour adapter"},
      {{Adapter::Vga, 7}, 0xB000, false, "VGA, mode 7"},
      {{Adapter::Old_Colour, 7}, 0xB000, false, "mode 7 never waits, whatever the adapter"},
  };
  for (const Case& c : cases) {
    Headless_Host host;
    Run_Screen(
        host,
        [&] {
          EXPECT_EQ(Video_Base(), c.base) << c.name;
          EXPECT_EQ(Write_Target().segment, c.base) << c.name;
          EXPECT_EQ(Write_Target().offset, 0) << c.name;
          EXPECT_EQ(Snow_Check(), c.snow) << c.name;
          EXPECT_EQ(Is_EGA_Or_Better(), c.config.adapter == Adapter::Vga) << c.name;
        },
        c.config);
  }
}

TEST(VideoWrite, ModeSevenWritesToTheMonochromeSegment) {
  Headless_Host host;
  bool colour_untouched = false;
  long reads = -1;
  Frame screen;
  Run_Screen(host,
             [&] {
               Video_Write(3, 2, 15, 0, "mono");
               // Row 2, column 3 lies at 160 + (3 - 1) × 2 = 164 in the colour segment, which must
               // still hold a blank.
               colour_untouched = Far_Address(0xB800, 160 + 4)[0] == ' ';
               reads = Machine().Port_Reads(0x3DA);
               screen = Live_Screen();
             },
             {Adapter::Old_Colour, 7});
  EXPECT_EQ(Text_At(screen, 3, 2, 4), "mono");
  EXPECT_TRUE(screen.monochrome);
  EXPECT_TRUE(colour_untouched);
  EXPECT_EQ(reads, 0);
}

// Status port reads made by Video_Write of Cells characters.
long Status_Reads_For(Adapter adapter, int cells) {
  Headless_Host host;
  long reads = -1;
  Run_Screen(host,
             [&] {
               long before = Machine().Port_Reads(0x3DA);
               Video_Write(1, 10, 7, 0,
                           CountedString(std::string(static_cast<std::size_t>(cells), '*')));
               // Taking the difference leaves out any reads made during start-up.
               reads = Machine().Port_Reads(0x3DA) - before;
             },
             {adapter});
  return reads;
}

TEST(VideoWrite, EveryCellWaitsOnAnOldColourAdapterAndNoneOnAVga) {
  EXPECT_EQ(Status_Reads_For(Adapter::Vga, 80), 0);
  // Each wait reads the status at least once and, outside the vertical
  // retrace, at least twice; 80 cells cannot all fall into retraces.
  long reads = Status_Reads_For(Adapter::Old_Colour, 80);
  // At two reads per cell, 160 reads, with slack for cells that land in a vertical retrace (one
  // read); three reads, as in a horizontal blank, is the most per cell.
  EXPECT_GE(reads, 80 * 2 - 10);
  EXPECT_LE(reads, 80 * 3);
}

TEST(RetraceWait, ReadsTheStatusUntilASafeMoment) {
  // The wait seen from where it starts in the display's frame.
  using T = Display_Timing;
  struct Case {
    Nanoseconds phase;
    long reads;
    const char* where;
  };
  const Case cases[] = {
      {T::Line / 4, 2, "drawing: waits for the next blank"},
      {T::Line_Drawn + 10, 3, "in a horizontal blank: waits for the one after it"},
      {T::Retrace_First_Line * T::Line + 10, 1, "in the vertical retrace: at once"},
      {405 * T::Line, 2, "in the vertical blank: until the retrace starts"},
  };
  for (const Case& c : cases) {
    Headless_Host host;
    Run_Screen(host,
               [&] {
                 Pc& pc = Machine();
                 // Moving to the next frame boundary plus Phase starts the wait at a known point
                 // in the display frame, whatever the clock showed after start-up.
                 Nanoseconds start = (pc.Now() / T::Frame + 1) * T::Frame + c.phase;
                 pc.Delay(start - pc.Now());
                 long before = pc.Port_Reads(0x3DA);
                 Retrace_Wait();
                 EXPECT_EQ(pc.Port_Reads(0x3DA) - before, c.reads) << c.where;
               },
               {Adapter::Old_Colour});
  }
}

}  // namespace
}  // namespace appgen
