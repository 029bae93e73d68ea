#include "platform/terminal/palette_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/output_pacing.h"

namespace appgen {
namespace {

constexpr std::string_view Colour_St = "\x1b]4;0;rgb:0000/0000/0000\x1b\\";
constexpr std::string_view Colour_Bel = "\x1b]4;0;rgb:2e2e/3434/3636\a";
constexpr std::string_view Attributes = "\x1b[?62;22c";
constexpr std::string_view Tmux_Attributes = "\x1b[?1;2c";

struct Probe_Case {
  const char* what;
  std::string replies;  // as the terminal sends them, keys typed among them
  bool done;
  bool palette;
  std::string other;  // what goes on to the key decoder
};

// Each case fed whole and split at every byte.
TEST(PaletteProbe, TakesOutTheRepliesAndKeepsTheKeys) {
  const std::string st(Colour_St), bel(Colour_Bel), da(Attributes), tmux(Tmux_Attributes);
  const Probe_Case cases[] = {
      {"xterm", st + da, true, true, ""},
      {"BEL-terminated colour", bel + da, true, true, ""},
      {"tmux 3.3: attributes only", tmux, true, false, ""},
      {"keys around the replies", "a" + st + "\x1b[A" + da + "q", true, true, "a\x1b[Aq"},
      {"Esc typed before the replies", "\x1b" + st + da, true, true, "\x1b"},
      {"colour answered after the attributes", da + st, true, false, st},
      {"no answer at all", "x", false, false, "x"},
      {"an Alt key that looks like a reply's start", "\x1b]x" + da, true, false, "\x1b]x"},
      {"a cursor key that looks like an attributes reply", "\x1b[?1A" + da, true, false,
       "\x1b[?1A"},
  };
  for (const Probe_Case& c : cases) {
    for (std::size_t split = 0; split <= c.replies.size(); ++split) {
      SCOPED_TRACE(std::string(c.what) + ", split at " + std::to_string(split));
      Palette_Probe probe;
      probe.Feed(std::string_view(c.replies).substr(0, split));
      std::string other = probe.Take_Other_Bytes();
      probe.Feed(std::string_view(c.replies).substr(split));
      EXPECT_EQ(probe.Done(), c.done);
      probe.Finish();
      other += probe.Take_Other_Bytes();
      EXPECT_EQ(probe.Palette_Answered(), c.palette);
      EXPECT_EQ(other, c.other);
    }
  }
  // A reply cut off by the end of the wait is handed on as it is.
  Palette_Probe probe;
  probe.Feed("\x1b]4;0;rgb:00");
  probe.Finish();
  EXPECT_FALSE(probe.Palette_Answered());
  EXPECT_EQ(probe.Take_Other_Bytes(), "\x1b]4;0;rgb:00");
}

TEST(PaletteProbe, ChoiceFromTheEnvironment) {
  EXPECT_EQ(Palette_Choice_Of("", Terminal_Family::Xterm), Palette_Choice::Ask);
  EXPECT_EQ(Palette_Choice_Of("", Terminal_Family::Rxvt), Palette_Choice::Ask);
  EXPECT_EQ(Palette_Choice_Of("", Terminal_Family::Linux), Palette_Choice::Linux_Console);
  EXPECT_EQ(Palette_Choice_Of("1", Terminal_Family::Xterm), Palette_Choice::Force);
  EXPECT_EQ(Palette_Choice_Of("0", Terminal_Family::Linux), Palette_Choice::Refuse);
  EXPECT_EQ(Palette_Choice_Of("yes", Terminal_Family::Xterm), Palette_Choice::Ask);
}

TEST(OutputPacing, BigFramesWaitForTheTerminalsAnswer) {
  Output_Pacing pacing;
  pacing.Set_Always(true);
  Nanoseconds now = 0;
  std::string frame(3000, 'x');
  ASSERT_TRUE(pacing.Frame_Allowed(now));
  pacing.Sending(frame, now);
  EXPECT_TRUE(frame.ends_with(Output_Pacing::Request));
  // The answer is outstanding: a big frame does not fit, small frames still
  // go, a kilobyte of them.
  now += Milliseconds(14);
  EXPECT_FALSE(pacing.Fits(Output_Pacing::Window + 1, now));
  EXPECT_TRUE(pacing.Fits(Output_Pacing::Window, now));
  std::string typed = "o";
  for (int i = 0; i < 1024; ++i) {
    ASSERT_TRUE(pacing.Frame_Allowed(now)) << i;
    typed = "o";
    pacing.Sending(typed, now);
    EXPECT_EQ(typed, "o");
  }
  EXPECT_FALSE(pacing.Frame_Allowed(now));
  EXPECT_FALSE(pacing.Fits(1, now));
  ASSERT_TRUE(pacing.Deadline());
  EXPECT_EQ(*pacing.Deadline(), Output_Pacing::Reply_Timeout);
  // The answer, split across two reads, among keys.
  pacing.Input("a\x1b[");
  EXPECT_FALSE(pacing.Frame_Allowed(now));
  pacing.Input("0nb");
  EXPECT_TRUE(pacing.Frame_Allowed(now));
  EXPECT_TRUE(pacing.Fits(frame.size(), now));
  EXPECT_FALSE(pacing.Deadline());
  // The key decoder drops the answer.
  EXPECT_EQ(Decode_Input(Output_Pacing::Reply, Terminal_Family::Xterm, false).status,
            Decode_Result::Status::Dropped);
}

TEST(OutputPacing, ATerminalThatNeverAnswersIsNotWaitedFor) {
  Output_Pacing pacing;
  pacing.Set_Always(true);
  Nanoseconds now = 0;
  for (int miss = 0; miss < Output_Pacing::Misses_Before_Giving_Up; ++miss) {
    std::string frame(2000, 'x');
    ASSERT_TRUE(pacing.Frame_Allowed(now));
    pacing.Sending(frame, now);
    ASSERT_TRUE(frame.ends_with(Output_Pacing::Request)) << miss;
    std::string more(2000, 'y');
    pacing.Sending(more, now);
    EXPECT_FALSE(pacing.Frame_Allowed(now + Output_Pacing::Reply_Timeout - 1));
    now += Output_Pacing::Reply_Timeout;
  }
  EXPECT_TRUE(pacing.Frame_Allowed(now));
  std::string frame(5000, 'x');
  pacing.Sending(frame, now);
  EXPECT_FALSE(frame.ends_with(Output_Pacing::Request));
  EXPECT_TRUE(pacing.Frame_Allowed(now));
}

// Away from ssh the terminal is asked only while the tty's buffer has lately
// been found full.
TEST(OutputPacing, LocallyOnlyAfterTheTtyWasFull) {
  Output_Pacing pacing;
  std::string frame(5000, 'x');
  pacing.Sending(frame, 0);
  EXPECT_FALSE(frame.ends_with(Output_Pacing::Request));
  pacing.Congested(Milliseconds(10));
  frame.assign(5000, 'x');
  pacing.Sending(frame, Milliseconds(20));
  EXPECT_TRUE(frame.ends_with(Output_Pacing::Request));
  pacing.Input(Output_Pacing::Reply);
  Nanoseconds later = Milliseconds(10) + Output_Pacing::Congestion_Memory;
  frame.assign(5000, 'x');
  pacing.Sending(frame, later);
  EXPECT_FALSE(frame.ends_with(Output_Pacing::Request));
}

}  // namespace
}  // namespace appgen
