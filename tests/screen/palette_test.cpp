/*
 * Checks the palette module against the headless machine's VGA DAC: reading the DAC into a
 * palette, scaling the saved palette to a brightness level, and fading to black and back. Most
 * tests go through Run_Palette, which starts the console and captures the DAC into Saved_Palette
 * before the body runs, because the level and fade calls work from that saved copy rather than
 * from the live DAC. The timing test rebuilds each fade step's expected moment from the retrace
 * model and compares it with the frames the host recorded.
 */
#include "screen/palette.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "support/palette.h"

namespace appgen {
namespace {

using test::Level_Of;
using test::Retrace_Wait_End;
using test::Scaled;

// Runs Body with the palette module fresh and the machine's palette captured.
Program_Result Run_Palette(Headless_Host& host, const std::function<void()>& body) {
  Program_Result result = Run_Program(host, {}, [&] {
    Console_Start();
    // Captured before the body so that a level or fade call inside it has a full palette to scale.
    Read_Palette(Saved_Palette());
    body();
  });
  // Any run-time error line fails the test here, so callers need not check it themselves.
  EXPECT_EQ(result.error_line, "");
  return result;
}

// A palette unlike the default one, every component 0-63.
Palette Odd_Palette() {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = static_cast<std::uint8_t>((i * 37 + i / 3) % 64);
  return palette;
}

void Load_Dac(const Palette& palette) {
  // Index 0 goes to the DAC write-index port, then every component goes to the data port, which
  // steps through red, green and blue of each entry in turn.
  Machine().Port_Out(0x3C8, 0);
  for (std::uint8_t c : palette) Machine().Port_Out(0x3C9, c);
}

TEST(Palette, ReadPaletteCapturesTheDacAsItIs) {
  Headless_Host host;
  Run_Palette(host, [] {
    Load_Dac(Odd_Palette());
    Palette read{};
    Read_Palette(read);
    EXPECT_EQ(read, Odd_Palette());
  });
}

TEST(Palette, LevelsScaleEveryComponentAndTruncate) {
  Headless_Host host;
  Run_Palette(host, [] {
    // Entry 0 holds 63, 62, 42; entry 1 holds 21, 1, 0.
    Saved_Palette().fill(0);
    // Level 32 shows the truncation: 21 × 32 / 63 is about 10.67 and the DAC gets 10, while 62
    // gives 31.49 and so 31.
    const std::uint8_t components[] = {63, 62, 42, 21, 1, 0};
    std::copy(std::begin(components), std::end(components), Saved_Palette().begin());
    struct Case {
      std::uint8_t level;
      std::array<std::uint8_t, 6> expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0, 0, 0}},      {1, {1, 0, 0, 0, 0, 0}},      {32, {32, 31, 21, 10, 0, 0}},
        {62, {62, 61, 41, 20, 0, 0}}, {63, {63, 62, 42, 21, 1, 0}},
    };
    for (const Case& c : cases) {
      Set_Palette_Level(c.level);
      const Palette& dac = Machine().Dac();
      for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(dac[i], c.expected[i]) << "level " << int(c.level) << ", component " << i;
      // Saved components that are zero must stay zero at every level.
      for (std::size_t i = 6; i < dac.size(); ++i) ASSERT_EQ(dac[i], 0) << "component " << i;
    }
  });
}

TEST(Palette, FadeOutAndInEndWithTheCapturedPaletteWhateverTheDelays) {
  // Whatever the delay, fading out must end black at level 0 and fading in must end with the
  // captured palette at level 63, leaving the saved copy unchanged.
  for (std::uint16_t delay : {0, 10, 50}) {
    Headless_Host host;
    Program_Result result = Run_Program(host, {}, [delay] {
      Console_Start();
      Load_Dac(Odd_Palette());
      Read_Palette(Saved_Palette());
      Fade_Out(delay);
      EXPECT_EQ(Machine().Dac(), Palette{}) << "delay " << delay;
      EXPECT_EQ(Fade_Level(), 0);
      Fade_In(delay);
      EXPECT_EQ(Machine().Dac(), Odd_Palette()) << "delay " << delay;
      EXPECT_EQ(Fade_Level(), 63);
      EXPECT_EQ(Saved_Palette(), Odd_Palette());
    });
    EXPECT_EQ(result.error_line, "");
  }
}

// Each step: the end of the next retrace, the palette of its level, then the
// delay. A frame is shown at the start of every step's delay. Before each fade
// something else changes the DAC: the first step (full palette out, black in)
// undoes it.
TEST(Palette, EveryStepFollowsARetraceAndWaitsItsDelay) {
  struct Case {
    bool in;
    std::uint16_t delay;
    std::int64_t start_ms;  // the fade starts this long after start-up
  };
  const Case cases[] = {{false, 0, 0},  {true, 0, 3},  {true, 10, 0},
                        {false, 20, 7}, {true, 50, 1}, {false, 30, 13}};
  for (const Case& c : cases) {
    Headless_Host host;
    Nanoseconds start = 0, end = 0;
    Run_Palette(host, [&] {
      Palette foreign{};
      foreign.fill(5);
      Load_Dac(foreign);
      // The different start offsets put the fade at different points in the retrace cycle, so the
      // first wait is not always the same length.
      Delay_Ms(static_cast<std::uint16_t>(c.start_ms));
      start = Machine().Now();
      if (c.in)
        Fade_In(c.delay);
      else
        Fade_Out(c.delay);
      end = Machine().Now();
    });
    const Palette palette = test::Start_Palette();
    std::vector<std::pair<int, Nanoseconds>> shown;  // level, time
    for (const Frame& frame : host.Frames())
      if (frame.time > start) shown.emplace_back(Level_Of(frame.dac, palette), frame.time);
    std::vector<std::pair<int, Nanoseconds>> expected;
    Nanoseconds t = start;
    // One step per level: each waits for the end of the next retrace after the time reached so
    // far, then adds the delay; fading out walks the levels from 63 down.
    for (int step = 0; step < 64; ++step) {
      t = Retrace_Wait_End(t);
      expected.emplace_back(c.in ? step : 63 - step, t);
      t += Milliseconds(c.delay);
    }
    EXPECT_EQ(shown, expected) << (c.in ? "in" : "out") << ", delay " << c.delay;
    EXPECT_EQ(end, t);
    // With no delay, consecutive steps fall on consecutive retraces, so 64 steps span 63 frame
    // periods.
    if (c.delay == 0 && shown.size() == 64) {
      EXPECT_EQ(shown.back().second - shown.front().second, 63 * Display_Timing::Frame)
          << "one frame a step";
    }
  }
}

}  // namespace
}  // namespace appgen
