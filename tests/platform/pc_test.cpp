/*
 * Tests the emulated PC over a headless host: the DAC ports, retrace timing on the status port,
 * the video BIOS, video memory, the mouse driver, the keyboard buffer and when frames go to the
 * host. Each test makes a Headless_Host and wraps it in a Pc with a config that names the adapter
 * and video mode. It then drives the Pc through ports, interrupts and host events, and checks the
 * Pc's state or the frames and tones the host recorded. Virtual time moves on with Delay and with
 * each read of the status port, which is why the retrace loops end.
 */
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_host.h"

namespace appgen {
namespace {

TEST(Dac, WritesAllEntriesAndReadsThemBack) {
  Headless_Host host;
  Pc pc(host, {});
  // Index 0 on 0x3C8 starts writing at entry 0. Each 0x3C9 write fills one component, three per
  // entry, so 768 writes cover all 256 entries, and 0x3C7 then starts reading at entry 0.
  pc.Port_Out(0x3C8, 0);
  // (i * 7) % 64 keeps each value within 0..63 and makes neighbouring components differ, so a
  // component stored in the wrong place would show.
  for (int i = 0; i < 768; ++i) pc.Port_Out(0x3C9, static_cast<std::uint8_t>((i * 7) % 64));
  pc.Port_Out(0x3C7, 0);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(pc.Port_In(0x3C9), (i * 7) % 64) << "access " << i;
  // Each of the 768 data reads must be counted exactly once.
  EXPECT_EQ(pc.Port_Reads(0x3C9), 768);
}

TEST(Dac, IndexWrapsAfter768AccessesAndStartsAtTheGivenEntry) {
  Headless_Host host;
  Pc pc(host, {});
  // The first three writes fill entry 255, and the next three go to entry 0 because the index
  // wraps.
  pc.Port_Out(0x3C8, 255);
  for (int c : {1, 2, 3, 4, 5, 6})
    pc.Port_Out(0x3C9, static_cast<std::uint8_t>(c));  // entry 255, then 0
  pc.Port_Out(0x3C7, 255);
  // Reading from entry 255 gives 1, 2 and 3, and then entry 0's first component, 4.
  EXPECT_EQ(pc.Port_In(0x3C9), 1);
  EXPECT_EQ(pc.Port_In(0x3C9), 2);
  EXPECT_EQ(pc.Port_In(0x3C9), 3);
  EXPECT_EQ(pc.Port_In(0x3C9), 4);  // wrapped to entry 0
  pc.Port_Out(0x3C8, 9);
  pc.Port_Out(0x3C9, 0xFF);  // six bits only
  // Entry 9's first component lies at 9 * 3 = 27 in Dac(), and 0xFF cut to six bits reads back as
  // 63.
  EXPECT_EQ(pc.Dac()[27], 63);
}

TEST(Dac, StartsWithTheTextModePalette) {
  Headless_Host host;
  Pc pc(host, {});
  // The text colours at power-on use the six-bit levels 0, 21, 42 and 63.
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
  // Counts the rises of bit 3 of 0x3DA over one virtual second, and keeps the time of the first
  // rise and of the last.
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
  // 70 rises span 69 frames, so the gap between the first and the last, divided by 69, must be
  // exactly one frame period.
  EXPECT_EQ((last - first) / 69, Display_Timing::Frame);
  EXPECT_EQ(host.Now(), pc.Now()) << "the host's clock follows the emulated one";
}

TEST(StatusPort, Bit0AlsoMarksEveryHorizontalBlank) {
  // Between two vertical retraces bit 0 rises once per drawn line and once
  // more for the vertical blank.
  Headless_Host host;
  Pc pc(host, {});
  // Waits for a retrace to begin and then to end, so that counting starts just after a vertical
  // retrace.
  while (!(pc.Port_In(0x3DA) & 8)) {
  }
  while (pc.Port_In(0x3DA) & 8) {
  }
  int rising = 0;
  // blank starts true, so a bit 0 that is already set when counting begins is not taken for a
  // rise.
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
  // Each case gives the adapter, the mode set at start, and whether the three functions tried
  // below should answer.
  struct Case {
    Adapter adapter;
    std::uint8_t mode;
    bool answers;
  };
  // The old colour adapter answers none of them. VGA answers in mode 3 and in mode 7 alike.
  for (Case c : {Case{Adapter::Vga, 3, true}, Case{Adapter::Old_Colour, 3, false},
                 Case{Adapter::Vga, 7, true}}) {
    Headless_Host host;
    Pc pc(host, {c.adapter, c.mode});
    Registers r;
    // Function 0Fh returns the current mode in AL.
    r.set_ah(0x0F);
    pc.Interrupt(0x10, r);
    EXPECT_EQ(r.al(), c.mode);

    Registers state;
    // The test takes AL coming back equal to the function number, 1Ch here and 12h next, as the
    // call being answered.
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
    // CX starts at FFFFh, so any change to it shows that the call was answered.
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
  // 0:CCh holds interrupt 33h's vector (33h * 4 = CCh), which is nonzero only when the host has a
  // mouse.
  EXPECT_EQ(plain.Read_Word(0, 0xCC), 0);
  EXPECT_NE(mouse.Read_Word(0, 0xCC), 0);
  *plain.Address(0xB800, 0) = 'A';
  *plain.Address(0xB800, 1) = 0x1F;
  // Offset 0 at B800h is column 1, row 1: the character byte comes first, then its attribute.
  EXPECT_EQ(plain.Current_Frame().Char_At(1, 1), 'A');
  EXPECT_EQ(plain.Current_Frame().Attr_At(1, 1), 0x1F);
  // Offset 8000h lies past the colour text window, and segment A000h is refused as well.
  EXPECT_THROW(plain.Address(0xB800, 0x8000), std::out_of_range);
  EXPECT_THROW(plain.Address(0xA000, 0), std::out_of_range);

  Headless_Host mono_host;
  // In mode 7 the text lives at B000h and the frame is marked monochrome. Offset 2 is the second
  // cell.
  Pc mono(mono_host, {Adapter::Vga, 7});
  *mono.Address(0xB000, 2) = 'M';
  EXPECT_EQ(mono.Current_Frame().Char_At(2, 1), 'M');
  EXPECT_TRUE(mono.Current_Frame().monochrome);
}

TEST(MouseDriver, FunctionsOverHostState) {
  Headless_Host host(true);
  Pc pc(host, {});
  Registers reset;
  // Function 0 resets the driver, with AX left zero by the default Registers, and answers FFFFh
  // when a driver is present.
  pc.Interrupt(0x33, reset);
  EXPECT_EQ(reset.ax, 0xFFFF);

  Registers place;
  // Function 4 places the pointer. Mouse_Move then moves it in steps of 8, so 319 + 2 * 8 = 335
  // and 103 - 8 = 95.
  place.ax = 4;
  place.cx = 319;
  place.dx = 103;
  pc.Interrupt(0x33, place);
  pc.Mouse_Move(2, -1);
  // Press, release, press: the button is left down, and function 5 counts two presses.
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

  // A move that far clamps the position to the screen's edges, 0 and 199.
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
  // Bit 0 is the left button and bit 1 the right.
  return regs.bx;
}

// A press and its release arriving together (one read from the terminal)
// while the program polls the buttons: the press stays down until the
// program has read it once; the changes after it wait their turn, so each
// click is seen exactly once.
TEST(MouseDriver, APressMadeWhileTheProgramPollsIsKeptDownUntilRead) {
  Headless_Host host(true);
  Pc pc(host, {});
  // This read marks the program as polling, so the changes that follow are handed out one read at
  // a time.
  EXPECT_EQ(Buttons_Read(pc), 0);  // the program polls, then waits
  pc.Mouse_Button(0, true);
  pc.Mouse_Button(0, false);
  pc.Mouse_Button(1, true);
  pc.Mouse_Button(1, false);
  pc.Mouse_Button(0, true);
  // The reads step through the changes: left down, then right down, then the last left press,
  // still held.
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
  // Both presses came before either release, so one read shows both bits.
  EXPECT_EQ(Buttons_Read(pc), 3);
  EXPECT_EQ(Buttons_Read(pc), 0);
  // A flood is bounded; no button is left down by it.
  for (int i = 0; i < 1000; ++i) {
    pc.Mouse_Button(0, true);
    pc.Mouse_Button(0, false);
  }
  int downs = 0;
  // The loop stops at the first read of 0, so downs counts how many reads the flood left down, and
  // that count must not exceed Button_Change_Limit.
  for (int i = 0; i < 1000 && Buttons_Read(pc) != 0; ++i) ++downs;
  EXPECT_GT(downs, 0);
  EXPECT_LE(downs, static_cast<int>(Pc::Button_Change_Limit));
  EXPECT_EQ(Buttons_Read(pc), 0);
}

// What the program reads of clicks made while it polls the buttons and while
// it does something else. Steps: "L+" "L-" "R+" "R-" the host's button
// changes; "=N" a button read (function 3) expecting the bits N; "#N" the
// left button's press count (function 5); "delay" time passing in the
// program (a fade, a pause); "key" a key taken (a menu reading the keyboard
// alone); "port" a port written (the palette).
TEST(MouseDriver, WhatEachReadSeesOfTheClicks) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"a click while polling counts once", {"=0", "L+", "L-", "=1", "=0"}},
      {"two clicks while polling count twice", {"=0", "L+", "L-", "L+", "L-", "=1", "=1", "=0"}},
      {"a chord while polling", {"=0", "L+", "R+", "L-", "R-", "=3", "=0"}},
      {"held across the program's pause", {"=0", "L+", "delay", "L-", "=1", "=0"}},
      {"a click before any read is gone", {"L+", "L-", "=0", "#1"}},
      {"a click during a pause is gone", {"=0", "delay", "L+", "L-", "=0"}},
      {"a click after a key was taken is gone", {"=0", "key", "L+", "L-", "=0"}},
      {"a click after a palette write is gone", {"=0", "port", "R+", "R-", "=0"}},
      {"a press not polled, still down, is seen", {"delay", "L+", "=1", "L-", "=0"}},
      {"a press not polled behind a polled click",
       {"=0", "L+", "L-", "delay", "L+", "=1", "=1", "L-", "=0"}},
      {"the count still has every press", {"=0", "delay", "L+", "L-", "L+", "L-", "#2", "#0"}},
  };
  for (const Case& c : cases) {
    Headless_Host host(true);
    // A key is queued before the Pc is made, so a "key" step always has one to take.
    host.Key('k');
    Pc pc(host, {});
    ASSERT_TRUE(pc.Wait_For_Input());  // the key, for "key"
    std::string trace;
    for (const std::string& step : c.steps) {
      trace += step + " ";
      // A two-character step ending in + or - is a button change. L means button 0, and any other
      // letter button 1.
      if (step.size() == 2 && (step[1] == '+' || step[1] == '-')) {
        pc.Mouse_Button(step[0] == 'L' ? 0 : 1, step[1] == '+');
      } else if (step[0] == '=') {
        EXPECT_EQ(Buttons_Read(pc), std::stoi(step.substr(1))) << c.what << ": " << trace;
      } else if (step[0] == '#') {
        Registers regs;
        regs.ax = 5;
        regs.bx = 0;
        pc.Interrupt(0x33, regs);
        EXPECT_EQ(regs.bx, std::stoi(step.substr(1))) << c.what << ": " << trace;
      } else if (step == "delay") {
        // 10 ms of virtual time stands in for the program's pause.
        pc.Delay(Milliseconds(10));
      } else if (step == "key") {
        pc.Take_Key();
      } else if (step == "port") {
        // Writing the DAC index port is enough to count as a port write.
        pc.Port_Out(0x3C8, 0);
      }
    }
  }
}

TEST(MouseDriver, AbsentDriverLeavesRegistersAlone) {
  Headless_Host host(false);
  Pc pc(host, {});
  Registers reset;
  pc.Interrupt(0x33, reset);
  // With no driver, AX keeps the zero it started with. A driver would have set FFFFh.
  EXPECT_EQ(reset.ax, 0);
}

TEST(Keyboard, KeysArriveInOrderAndTimedKeysAtTheirTime) {
  Headless_Host host;
  // 'b' is due at 100 ms of virtual time, while 'a' and extended key 72 are there at once. The
  // extended key comes out with 72 in the high byte.
  host.Key_At(100, 'b').Key('a').Extended(72);
  Pc pc(host, {});
  ASSERT_TRUE(pc.Wait_For_Input());
  EXPECT_EQ(pc.Take_Key(), 'a');
  ASSERT_TRUE(pc.Wait_For_Input());
  EXPECT_EQ(pc.Take_Key(), 72 << 8);
  EXPECT_FALSE(pc.Key_Waiting());
  // 99 ms falls short of b's time, and one more ms reaches it.
  pc.Delay(Milliseconds(99));
  EXPECT_FALSE(pc.Key_Waiting());
  pc.Delay(Milliseconds(1));
  ASSERT_TRUE(pc.Key_Waiting());
  EXPECT_EQ(pc.Take_Key(), 'b');
  // With nothing left, Wait_For_Input returns false and the host reports its input used up.
  EXPECT_FALSE(pc.Wait_For_Input());
  EXPECT_TRUE(host.Input_Exhausted());
}

TEST(Keyboard, AKeyBeyondAFullBufferIsLostWithABeep) {
  Headless_Host host;
  Pc pc(host, {});
  // The speaker at 750 Hz is the first tone recorded.
  pc.Speaker(750);
  for (std::size_t i = 0; i < Pc::Keyboard_Buffer_Limit; ++i) pc.Key('a', 0);
  EXPECT_EQ(host.Tones().size(), 1u) << "no beep while there is room";
  // The extra key is dropped, and it adds two tones: the overflow beep, then the speaker as it
  // was.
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
  // The first frame is presented once, and unchanged frames add none.
  pc.Delay(Milliseconds(10));
  pc.Delay(Milliseconds(10));
  EXPECT_EQ(host.Frames().size(), 1u);
  *pc.Address(0xB800, 0) = 'X';
  // The delay crosses several retraces, yet one change gives only one frame.
  pc.Delay(Milliseconds(100));  // crosses retraces: shown once
  EXPECT_EQ(host.Frames().size(), 2u);
  pc.Port_Out(0x3C8, 1);
  pc.Port_Out(0x3C9, 5);
  // Virtual time runs until a retrace, where the palette change is presented.
  while (!(pc.Port_In(0x3DA) & 8)) {
  }
  EXPECT_EQ(host.Frames().size(), 3u) << "a palette change shows at the next retrace";
}

TEST(Presentation, ACursorShapeAloneIsAChange) {
  Headless_Host host;
  Pc pc(host, {});
  pc.Delay(Milliseconds(10));
  ASSERT_EQ(host.Frames().size(), 1u);
  Registers r;
  r.set_ah(0x01);
  // Start 0 and end 7 differ from the power-on cursor shape.
  r.set_ch(0);
  r.set_cl(7);
  pc.Interrupt(0x10, r);
  pc.Delay(Milliseconds(10));
  ASSERT_EQ(host.Frames().size(), 2u);
  EXPECT_EQ(host.Last_Frame().cursor_start, 0);
}

// Every field of the picture counts in the comparison, the moment does not.
TEST(Presentation, FramesDifferInAnyShownFieldAndNotInTime) {
  const Frame base = Power_On_Frame();
  struct Change {
    const char* field;
    void (*apply)(Frame&);
  } changes[] = {
      {"cells", [](Frame& f) { f.cells[3999] ^= 1; }},
      {"dac", [](Frame& f) { f.dac[767] ^= 1; }},
      {"attribute_palette", [](Frame& f) { f.attribute_palette[15] ^= 1; }},
      {"cursor_column", [](Frame& f) { ++f.cursor_column; }},
      {"cursor_row", [](Frame& f) { ++f.cursor_row; }},
      {"cursor_start", [](Frame& f) { ++f.cursor_start; }},
      {"cursor_end", [](Frame& f) { ++f.cursor_end; }},
      {"monochrome", [](Frame& f) { f.monochrome = !f.monochrome; }},
  };
  // Each change alters one field of a copy, and Same_Picture must tell the copy from the original.
  for (const Change& change : changes) {
    Frame changed = base;
    change.apply(changed);
    EXPECT_FALSE(changed.Same_Picture(base)) << change.field;
  }
  Frame later = base;
  // Time is left out of Same_Picture but counts for ==.
  later.time += Milliseconds(1000);
  EXPECT_TRUE(later.Same_Picture(base));
  EXPECT_FALSE(later == base);
}

}  // namespace
}  // namespace appgen
