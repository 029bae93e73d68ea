// Input held for the program: within its bound whatever comes, a flood of
// Ctrl-Z (or Ctrl-C) waiting as one, and nothing but the extra copies lost.
#include "platform/terminal/held_events.h"

#include <gtest/gtest.h>

#include <string>

namespace appgen {
namespace {

// Decodes Bytes (typed) into Held and takes them in; what the bell is for.
std::optional<std::uint32_t> Type(Held_Events& held, const std::string& bytes) {
  Input_Decoder decoder(Terminal_Family::Xterm);
  decoder.Feed(bytes, 0, held.Incoming());
  return held.Admit();
}

// The events waiting, oldest first: a key as its character, Z a suspend, C
// an interrupt.
std::string Kinds(Held_Events& held) {
  std::string kinds;
  while (!held.Empty()) {
    switch (held.Front().kind) {
      case Input_Event::Kind::Suspend:
        kinds += 'Z';
        break;
      case Input_Event::Kind::Interrupt:
        kinds += 'C';
        break;
      default:
        kinds += static_cast<char>(held.Front().ch);
        break;
    }
    held.Pop();
  }
  return kinds;
}

TEST(HeldEvents, AFloodOfCtrlZWaitsAsOneSuspend) {
  Held_Events held;
  // Megabytes of it in reads of 4 KiB, none acted on meanwhile.
  for (int read = 0; read < 1000; ++read)
    EXPECT_FALSE(Type(held, std::string(4096, '\x1a')).has_value());
  EXPECT_EQ(held.Size(), 1u);
  EXPECT_EQ(Kinds(held), "Z");
  // Once acted on, the next Ctrl-Z suspends again.
  Type(held,
       "a\x1a"
       "b\x1a\x1a");
  EXPECT_EQ(Kinds(held), "aZb");
  Type(held, "\x1a");
  EXPECT_EQ(Kinds(held), "Z");
}

TEST(HeldEvents, CtrlCWaitsOnceAndIsSeenAheadOfTheKeys) {
  Held_Events held;
  Type(held,
       "ab\x03"
       "cd\x03\x03");
  EXPECT_TRUE(held.Interrupt_Waiting());
  EXPECT_EQ(held.Size(), 5u);
  held.Clear();
  EXPECT_FALSE(held.Interrupt_Waiting());
  EXPECT_TRUE(held.Empty());
}

// Past the bound ordinary keys are lost (the bell says so, for the paste
// they came from); a Ctrl-Z or Ctrl-C among them is not.
TEST(HeldEvents, KeysPastTheBoundAreLostButNotCtrlZOrCtrlC) {
  Held_Events held(4);
  EXPECT_FALSE(Type(held, "abc").has_value());
  std::optional<std::uint32_t> lost = Type(held,
                                           "de\x1a"
                                           "f\x03g\x1a");
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(*lost, 0u);
  EXPECT_EQ(Kinds(held), "abcdZC");
  // Pasted text lost: the bell names its paste.
  Type(held, "wxyz");
  lost = Type(held, "\x1b[200~pasted\x1b[201~");
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(*lost, 1u);
  EXPECT_EQ(Kinds(held), "wxyz");
}

// The idle limit's question: was anything typed? Keys, pastes, mouse
// buttons, the wheel and drags are; the terminal's answers (dropped by the
// decoder, so never held) and the bare pointer moving over the window are not.
TEST(HeldEvents, TellsWhetherAPersonTyped) {
  struct Case {
    const char* bytes;
    bool typed;
  };
  const Case cases[] = {
      {"a", true},
      {"\x1b[A", true},                              // Up
      {"\x1b[200~x\x1b[201~", true},                 // a paste
      {"\x03", true},                                // Ctrl-C
      {"\xe2\x82\xac", true},                        // a character no PC key types
      {"\x1b[<0;10;5M", true},                       // left button down
      {"\x1b[<64;10;5M", true},                      // the wheel
      {"\x1b[<32;11;5M", true},                      // a drag
      {"\x1b[<35;12;5M", false},                     // the pointer moved, no button
      {"\x1b[0n", false},                            // the status answer
      {"\x1b]4;1;rgb:aaaa/0000/0000\x1b\\", false},  // a palette answer
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Held_Events held;
    Type(held, c.bytes);
    EXPECT_EQ(held.Take_Typed(), c.typed);
    EXPECT_FALSE(held.Take_Typed()) << "asked again";
  }
  // Keys lost past the bound were typed all the same.
  Held_Events full(1);
  Type(full, "a");
  full.Take_Typed();
  EXPECT_TRUE(Type(full, "b").has_value()) << "lost";
  EXPECT_TRUE(full.Take_Typed());
}

// Held keys handed over one by one over a long run: the memory of those
// handed over is given back, and the order is kept.
TEST(HeldEvents, KeepsOrderAcrossALongRun) {
  Held_Events held;
  std::string typed, taken;
  for (int round = 0; round < 50; ++round) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + (round * 1000 + i) % 26);
    typed += bytes;
    Type(held, bytes);
    for (int i = 0; i < 700 && !held.Empty(); ++i) {
      taken += static_cast<char>(held.Front().ch);
      held.Pop();
    }
  }
  taken += Kinds(held);
  EXPECT_EQ(taken, typed);
}

}  // namespace
}  // namespace appgen
