#include "platform/pc.h"

#include <gtest/gtest.h>

#include "platform/headless_host.h"

namespace appgen {
namespace {

TEST(Dac, WritesAllEntriesAndReadsThemBack) {
  Headless_Host host;
  Pc pc(host, {});
  pc.Port_Out(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc.Port_Out(0x3C9, static_cast<std::uint8_t>((i * 7) % 64));
  pc.Port_Out(0x3C7, 0);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(pc.Port_In(0x3C9), (i * 7) % 64) << "access " << i;
  EXPECT_EQ(pc.Port_Reads(0x3C9), 768);
}

TEST(Dac, IndexWrapsAfter768AccessesAndStartsAtTheGivenEntry) {
  Headless_Host host;
  Pc pc(host, {});
  pc.Port_Out(0x3C8, 255);
  for (int c : {1, 2, 3, 4, 5, 6})
    pc.Port_Out(0x3C9, static_cast<std::uint8_t>(c));  // entry 255, then 0
  pc.Port_Out(0x3C7, 255);
  EXPECT_EQ(pc.Port_In(0x3C9), 1);
  EXPECT_EQ(pc.Port_In(0x3C9), 2);
  EXPECT_EQ(pc.Port_In(0x3C9), 3);
  EXPECT_EQ(pc.Port_In(0x3C9), 4);  // wrapped to entry 0
  pc.Port_Out(0x3C8, 9);
  pc.Port_Out(0x3C9, 0xFF);  // six bits only
  EXPECT_EQ(pc.Dac()[27], 63);
}

TEST(Dac, StartsWithTheTextModePalette) {
  Headless_Host host;
  Pc pc(host, {});
  Frame frame = pc.Current_Frame();
  using Rgb = std::array<std::uint8_t, 3>;
  EXPECT_EQ(frame.Colour_Rgb(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(frame.Colour_Rgb(1), (Rgb{0, 0, 42}));
  EXPECT_EQ(frame.Colour_Rgb(5), (Rgb{42, 0, 42}));
  EXPECT_EQ(frame.Colour_Rgb(6), (Rgb{42, 21, 0}));  // brown from entry 20
  EXPECT_EQ(frame.Colour_Rgb(7), (Rgb{42, 42, 42}));
  EXPECT_EQ(frame.Colour_Rgb(8), (Rgb{21, 21, 21}));
  EXPECT_EQ(frame.Colour_Rgb(13), (Rgb{63, 21, 63}));
  EXPECT_EQ(frame.Colour_Rgb(15), (Rgb{63, 63, 63}));
}

TEST(StatusPort, VerticalRetraceComes70TimesASecondInVirtualTime) {
  Headless_Host host;
  Pc pc(host, {});
  int rising = 0;
  bool in_retrace = false;
  Nanoseconds first = -1, last = -1;
  while (pc.Now() < Milliseconds(1000)) {
    Nanoseconds when = pc.Now();
    std::uint8_t status = pc.Port_In(0x3DA);
    bool retrace = (status & 8) != 0;
    if (retrace) {
      EXPECT_TRUE(status & 1) << "a vertical retrace is a retrace";
    }
    if (retrace && !in_retrace) {
      ++rising;
      if (first < 0) first = when;
      last = when;
    }
    in_retrace = retrace;
  }
  EXPECT_EQ(rising, 70);
  EXPECT_EQ((last - first) / 69, Display_Timing::Frame);
  EXPECT_EQ(host.Now(), pc.Now()) << "the host's clock follows the emulated one";
}

TEST(StatusPort, Bit0AlsoMarksEveryHorizontalBlank) {
  // Between two vertical retraces bit 0 rises once per drawn line and once
  // more for the vertical blank.
  Headless_Host host;
  Pc pc(host, {});
  while (!(pc.Port_In(0x3DA) & 8)) {
  }
  while (pc.Port_In(0x3DA) & 8) {
  }
  int rising = 0;
  bool blank = true;
  for (;;) {
    std::uint8_t status = pc.Port_In(0x3DA);
    if (status & 8) break;
    if ((status & 1) && !blank) ++rising;
    blank = status & 1;
  }
  EXPECT_EQ(rising, Display_Timing::Drawn_Lines);
}

TEST(VideoBios, ModeAndAdapterTests) {
  struct Case {
    Adapter adapter;
    std::uint8_t mode;
    bool answers;
  };
  for (Case c : {Case{Adapter::Vga, 3, true}, Case{Adapter::Old_Colour, 3, false},
                 Case{Adapter::Vga, 7, true}}) {
    Headless_Host host;
    Pc pc(host, {c.adapter, c.mode});
    Registers r;
    r.set_ah(0x0F);
    pc.Interrupt(0x10, r);
    EXPECT_EQ(r.al(), c.mode);

    Registers state;
    state.ax = 0x1C00;
    state.cx = 7;
    pc.Interrupt(0x10, state);
    EXPECT_EQ(state.al() == 0x1C, c.answers);

    Registers addressing;
    addressing.ax = 0x1200;
    addressing.set_bl(0x32);
    pc.Interrupt(0x10, addressing);
    EXPECT_EQ(addressing.al() == 0x12, c.answers);

    Registers info;
    info.set_ah(0x12);
    info.set_bl(0x10);
    info.cx = 0xFFFF;
    pc.Interrupt(0x10, info);
    EXPECT_EQ(info.cx != 0xFFFF, c.answers);
  }
}

TEST(VideoBios, CursorShapeIsKeptForTheDisplay) {
  Headless_Host host;
  Pc pc(host, {});
  Registers r;
  r.set_ah(0x01);
  r.set_ch(14);
  r.set_cl(0);
  pc.Interrupt(0x10, r);
  Frame frame = pc.Current_Frame();
  EXPECT_EQ(frame.cursor_start, 14);
  EXPECT_EQ(frame.cursor_end, 0);
  EXPECT_TRUE(frame.Cursor_Hidden());
}

TEST(Memory, VideoSegmentsAndTheMouseVector) {
  Headless_Host no_mouse(false), with_mouse(true);
  Pc plain(no_mouse, {}), mouse(with_mouse, {});
  EXPECT_EQ(plain.Read_Word(0, 0xCC), 0);
  EXPECT_NE(mouse.Read_Word(0, 0xCC), 0);
  *plain.Address(0xB800, 0) = 'A';
  *plain.Address(0xB800, 1) = 0x1F;
  EXPECT_EQ(plain.Current_Frame().Char_At(1, 1), 'A');
  EXPECT_EQ(plain.Current_Frame().Attr_At(1, 1), 0x1F);
  EXPECT_THROW(plain.Address(0xB800, 0x8000), std::out_of_range);
  EXPECT_THROW(plain.Address(0xA000, 0), std::out_of_range);

  Headless_Host mono_host;
  Pc mono(mono_host, {Adapter::Vga, 7});
  *mono.Address(0xB000, 2) = 'M';
  EXPECT_EQ(mono.Current_Frame().Char_At(2, 1), 'M');
  EXPECT_TRUE(mono.Current_Frame().monochrome);
}

TEST(MouseDriver, FunctionsOverHostState) {
  Headless_Host host(true);
  Pc pc(host, {});
  Registers reset;
  pc.Interrupt(0x33, reset);
  EXPECT_EQ(reset.ax, 0xFFFF);

  Registers place;
  place.ax = 4;
  place.cx = 319;
  place.dx = 103;
  pc.Interrupt(0x33, place);
  pc.Mouse_Move(2, -1);
  pc.Mouse_Button(0, true);
  pc.Mouse_Button(0, false);
  pc.Mouse_Button(0, true);

  Registers where;
  where.ax = 3;
  pc.Interrupt(0x33, where);
  EXPECT_EQ(where.cx, 335);
  EXPECT_EQ(where.dx, 95);
  EXPECT_EQ(where.bx, 1);

  Registers presses;
  presses.ax = 5;
  presses.bx = 0;
  pc.Interrupt(0x33, presses);
  EXPECT_EQ(presses.bx, 2);
  presses.ax = 5;
  presses.bx = 0;
  pc.Interrupt(0x33, presses);
  EXPECT_EQ(presses.bx, 0) << "the count is cleared on read";

  pc.Mouse_Move(-100, 100);
  where.ax = 3;
  pc.Interrupt(0x33, where);
  EXPECT_EQ(where.cx, 0);
  EXPECT_EQ(where.dx, 199);
}

// Function 3's button bits, as the program reads them.
int Buttons_Read(Pc& pc) {
  Registers regs;
  regs.ax = 3;
  pc.Interrupt(0x33, regs);
  return regs.bx;
}

// A press and its release arriving together (one read from the terminal):
// the press stays down until the program has read it once; the changes after
// it wait their turn, so each click is seen exactly once.
TEST(MouseDriver, APressIsKeptDownUntilTheProgramHasSeenIt) {
  Headless_Host host(true);
  Pc pc(host, {});
  pc.Mouse_Button(0, true);
  pc.Mouse_Button(0, false);
  pc.Mouse_Button(1, true);
  pc.Mouse_Button(1, false);
  pc.Mouse_Button(0, true);
  EXPECT_EQ(Buttons_Read(pc), 1);
  EXPECT_EQ(Buttons_Read(pc), 2);
  EXPECT_EQ(Buttons_Read(pc), 1) << "the last press, still held";
  pc.Mouse_Button(0, false);
  EXPECT_EQ(Buttons_Read(pc), 0);
  // A chord: both presses come before either release.
  pc.Mouse_Button(0, true);
  pc.Mouse_Button(1, true);
  pc.Mouse_Button(0, false);
  pc.Mouse_Button(1, false);
  EXPECT_EQ(Buttons_Read(pc), 3);
  EXPECT_EQ(Buttons_Read(pc), 0);
  // A flood is bounded; no button is left down by it.
  for (int i = 0; i < 1000; ++i) {
    pc.Mouse_Button(0, true);
    pc.Mouse_Button(0, false);
  }
  int downs = 0;
  for (int i = 0; i < 1000 && Buttons_Read(pc) != 0; ++i) ++downs;
  EXPECT_GT(downs, 0);
  EXPECT_LE(downs, static_cast<int>(Pc::Button_Change_Limit));
  EXPECT_EQ(Buttons_Read(pc), 0);
}

TEST(MouseDriver, AbsentDriverLeavesRegistersAlone) {
  Headless_Host host(false);
  Pc pc(host, {});
  Registers reset;
  pc.Interrupt(0x33, reset);
  EXPECT_EQ(reset.ax, 0);
}

TEST(Keyboard, KeysArriveInOrderAndTimedKeysAtTheirTime) {
  Headless_Host host;
  host.Key_At(100, 'b').Key('a').Extended(72);
  Pc pc(host, {});
  ASSERT_TRUE(pc.Wait_For_Input());
  EXPECT_EQ(pc.Take_Key(), 'a');
  ASSERT_TRUE(pc.Wait_For_Input());
  EXPECT_EQ(pc.Take_Key(), 72 << 8);
  EXPECT_FALSE(pc.Key_Waiting());
  pc.Delay(Milliseconds(99));
  EXPECT_FALSE(pc.Key_Waiting());
  pc.Delay(Milliseconds(1));
  ASSERT_TRUE(pc.Key_Waiting());
  EXPECT_EQ(pc.Take_Key(), 'b');
  EXPECT_FALSE(pc.Wait_For_Input());
  EXPECT_TRUE(host.Input_Exhausted());
}

TEST(Keyboard, AKeyBeyondAFullBufferIsLostWithABeep) {
  Headless_Host host;
  Pc pc(host, {});
  pc.Speaker(750);
  for (std::size_t i = 0; i < Pc::Keyboard_Buffer_Limit; ++i) pc.Key('a', 0);
  EXPECT_EQ(host.Tones().size(), 1u) << "no beep while there is room";
  pc.Key('b', 0);
  ASSERT_EQ(host.Tones().size(), 3u);
  EXPECT_EQ(host.Tones()[1].second, Pc::Overflow_Beep_Hz);
  EXPECT_EQ(host.Tones()[2].second, 750u) << "the speaker as it was";
  for (std::size_t i = 0; i < Pc::Keyboard_Buffer_Limit; ++i) EXPECT_EQ(pc.Take_Key(), 'a');
  EXPECT_FALSE(pc.Key_Waiting());
}

TEST(Presentation, FramesArePresentedOnlyWhenTheyChange) {
  Headless_Host host;
  Pc pc(host, {});
  pc.Delay(Milliseconds(10));
  pc.Delay(Milliseconds(10));
  EXPECT_EQ(host.Frames().size(), 1u);
  *pc.Address(0xB800, 0) = 'X';
  pc.Delay(Milliseconds(100));  // crosses retraces: shown once
  EXPECT_EQ(host.Frames().size(), 2u);
  pc.Port_Out(0x3C8, 1);
  pc.Port_Out(0x3C9, 5);
  while (!(pc.Port_In(0x3DA) & 8)) {
  }
  EXPECT_EQ(host.Frames().size(), 3u) << "a palette change shows at the next retrace";
}

}  // namespace
}  // namespace appgen
