/*
 * Tests three terminal helpers. Palette_Probe separates the terminal's colour and attributes
 * replies from typed bytes, however the reads split them. It keeps the colours answered, so the
 * renderer's Leave restores exactly those and resets the rest. Palette_Choice_Of turns an
 * environment value and a terminal family into a choice. Output_Pacing adds a request to big
 * frames and holds later big ones until the reply or a timeout. The probe is used in order: Feed,
 * Take_Other_Bytes as wanted, then Finish and a last Take_Other_Bytes.
 */
#include "platform/terminal/palette_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/terminal/output_pacing.h"
#include "platform/terminal/renderer.h"
#include "terminal/vt_model.h"

namespace appgen {
namespace {

// Colour_St and Colour_Bel are the same kind of palette-entry answer with the two endings a
// terminal may use. Attributes is the reply that ends the probe; Tmux_Attributes is one that comes
// with no colour answer before it.
constexpr std::string_view Colour_St = "\x1b]4;0;rgb:0000/0000/0000\x1b\\";
constexpr std::string_view Colour_Bel = "\x1b]4;0;rgb:2e2e/3434/3636\a";
constexpr std::string_view Attributes = "\x1b[?62;22c";
constexpr std::string_view Tmux_Attributes = "\x1b[?1;2c";

// done says whether the attributes reply was seen, palette whether a colour answer came before it,
// and other the bytes left over, in their order.
struct Probe_Case {
  const char* what;
  std::string replies;  // as the terminal sends them, keys typed among them
  bool done;
  bool palette;
  std::string other;  // what goes on to the key decoder
};

// Each case fed whole and split at every byte.
TEST(PaletteProbe, TakesOutTheRepliesAndKeepsTheKeys) {
  // A colour answer after the attributes reply is not taken as a palette answer and passes on as
  // other bytes.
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
    // split runs up to the size inclusive, so an empty first feed and an empty second feed are
    // both tried.
    for (std::size_t split = 0; split <= c.replies.size(); ++split) {
      SCOPED_TRACE(std::string(c.what) + ", split at " + std::to_string(split));
      Palette_Probe probe;
      probe.Feed(std::string_view(c.replies).substr(0, split));
      // Bytes are taken between the feeds, so a reply cut at the split must be held back rather
      // than leaked, and the two parts must still join to c.other.
      std::string other = probe.Take_Other_Bytes();
      probe.Feed(std::string_view(c.replies).substr(split));
      EXPECT_EQ(probe.Done(), c.done);
      // Done is checked before Finish, so it reflects the replies alone; Finish then releases
      // whatever the probe still holds.
      probe.Finish();
      other += probe.Take_Other_Bytes();
      EXPECT_EQ(probe.Palette_Answered(), c.palette);
      EXPECT_EQ(other, c.other);
    }
  }
  // A reply cut off by the end of the wait is handed on as it is.
  Palette_Probe probe;
  // Finish stands for the end of the wait: a half-received answer is neither counted nor dropped.
  probe.Feed("\x1b]4;0;rgb:00");
  probe.Finish();
  EXPECT_FALSE(probe.Palette_Answered());
  EXPECT_EQ(probe.Take_Other_Bytes(), "\x1b]4;0;rgb:00");
}

// The user's colours as the terminal answers them, and what leaving the
// terminal sends to put them back: exactly the colours answered, a reset
// only for the entries not known.
TEST(PaletteProbe, TheColoursAnsweredArePutBackExactly) {
  auto answer = [](int entry, const std::string& colour, const char* end = "\x1b\\") {
    return "\x1b]4;" + std::to_string(entry) + ";" + colour + end;
  };
  std::string all, all_set;
  for (int entry = 0; entry < 16; ++entry) {
    // Each entry gets its own red made of its hex digit four times, e.g. entry 10 gives
    // rgb:aaaa/0000/ffff; odd entries end with BEL so both endings are mixed.
    std::string colour = "rgb:" + std::string(4, "0123456789abcdef"[entry]) + "/0000/ffff";
    all += answer(entry, colour, entry % 2 ? "\a" : "\x1b\\");
    all_set += ";" + std::to_string(entry) + ";" + colour;
  }
  const std::string da(Attributes);
  // As the cases show, Leave sets known entries in one sequence ordered by entry number, with the
  // colour text as answered, so 0, 15, 7 comes back as 0, 7, 15. Unknown entries are listed in one
  // reset, and a reset with no list is used when none are known.
  const struct {
    const char* what;
    std::string replies;
    std::string restore;  // the bytes Leave ends with
  } cases[] = {
      {"all 16 answered", all + da, "\x1b]4" + all_set + "\x1b\\"},
      {"none answered", std::string(Tmux_Attributes), "\x1b]104\x1b\\"},
      {"some answered, in short forms",
       answer(0, "rgb:0/1/2") + answer(15, "rgb:abc/de/f") + answer(7, "rgb:AA/bb/CC") + da,
       "\x1b]4;0;rgb:0/1/2;7;rgb:AA/bb/CC;15;rgb:abc/de/f\x1b\\"
       "\x1b]104;1;2;3;4;5;6;8;9;10;11;12;13;14\x1b\\"},
      {"malformed answers are unknown",
       answer(0, "rgb:12345/00/00") + answer(1, "rgb:00/00") + answer(2, "#ff0000") +
           answer(3, "rgb:00/00/00/00") + answer(16, "rgb:00/00/00") + answer(4, "rgb:0g/00/00") +
           answer(5, "rgb:00/00/00\x1b[1m") + answer(6, "rgb:11/22/33") + da,
       "\x1b]4;6;rgb:11/22/33\x1b\\\x1b]104;0;1;2;3;4;5;7;8;9;10;11;12;13;14;15\x1b\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Palette_Probe probe;
    // Byte by byte is the finest split the probe can get.
    for (char b : c.replies) probe.Feed(std::string_view(&b, 1));
    probe.Finish();
    EXPECT_TRUE(probe.Done());
    // The frame is rendered and its output thrown away, so only Leave's bytes are checked;
    // Vt_Model then shows they parse without errors.
    Screen_Renderer renderer({Colour_Depth::True_Colour, false, Charset::Utf8, true});
    renderer.Set_User_Palette(probe.Colours());
    Frame f = Power_On_Frame();
    f.cells[0] = 'x';
    std::string out;
    renderer.Render(f, out);
    out.clear();
    renderer.Leave(out);
    EXPECT_TRUE(out.ends_with(c.restore)) << testing::PrintToString(out);
    test::Vt_Model vt(80, 25);
    vt.Apply(out);
    EXPECT_TRUE(vt.errors.empty()) << vt.errors.front();
  }
}

// An empty value asks, except on the Linux family. "1" forces and "0" refuses, and an unrecognised
// value like "yes" falls back to asking.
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
  // Set_Always makes pacing apply without the tty first being found full, unlike the last test.
  pacing.Set_Always(true);
  Nanoseconds now = 0;
  std::string frame(3000, 'x');
  ASSERT_TRUE(pacing.Frame_Allowed(now));
  pacing.Sending(frame, now);
  EXPECT_TRUE(frame.ends_with(Output_Pacing::Request));
  // The answer is outstanding: a big frame does not fit, small frames still
  // go, a kilobyte of them.
  now += Milliseconds(14);
  // While the answer is outstanding, Fits allows at most Window bytes.
  EXPECT_FALSE(pacing.Fits(Output_Pacing::Window + 1, now));
  EXPECT_TRUE(pacing.Fits(Output_Pacing::Window, now));
  std::string typed = "o";
  // Small frames carry no request but count against the same allowance; after a kilobyte of them
  // nothing more goes until the answer.
  for (int i = 0; i < 1024; ++i) {
    ASSERT_TRUE(pacing.Frame_Allowed(now)) << i;
    typed = "o";
    pacing.Sending(typed, now);
    EXPECT_EQ(typed, "o");
  }
  EXPECT_FALSE(pacing.Frame_Allowed(now));
  EXPECT_FALSE(pacing.Fits(1, now));
  ASSERT_TRUE(pacing.Deadline());
  // The send was at time 0, so the deadline equals Reply_Timeout itself.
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
  // For each miss, a request goes out and a second big frame is refused until the timeout. After
  // Misses_Before_Giving_Up such timeouts, big frames carry no request and nothing waits.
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
  // The tty is marked full at 10 ms, so the next big frame carries the request. Once
  // Congestion_Memory has passed since then, requests stop again.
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
