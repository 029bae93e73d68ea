// The terminal's bell: a refused paste rings once however long it goes on,
// keys typed after it ring as ever, and bells closer than the interval ring
// as one.
#include "platform/terminal/bell_gate.h"

#include <gtest/gtest.h>

#include <deque>

namespace appgen {
namespace {

// A full field: the program takes each key from the keyboard buffer (4,096
// keys, filled by the host as there is room), refuses it and sounds the
// speaker.
struct Full_Field {
  static constexpr std::size_t Buffer_Limit = 4096;

  // Keys from Paste (0: typed), handed over as there is room, each taken Each apart.
  void Input(std::uint32_t paste, std::size_t keys, Nanoseconds each) {
    while (keys > 0) {
      while (keys > 0 && buffer.size() < Buffer_Limit) {
        buffer.push_back(paste);
        gate.Key_Given(paste);
        --keys;
      }
      Take(buffer.size(), each);
    }
  }
  void Take(std::size_t keys, Nanoseconds each) {
    for (; keys > 0 && !buffer.empty(); --keys) {
      buffer.pop_front();
      now += each;
      gate.Keys_Waiting(buffer.size());
      if (gate.Program_Bell(now)) ++bells;
    }
  }

  Bell_Gate gate;
  std::deque<std::uint32_t> buffer;
  Nanoseconds now = 0;
  int bells = 0;
};

TEST(BellGate, ARefusedPasteRingsOnceHoweverLong) {
  Full_Field field;
  field.Input(0, 1, Milliseconds(1));
  EXPECT_EQ(field.bells, 1);
  field.now += Milliseconds(1000);
  // 10^6 refused keys over ten seconds: the bell rings as the first is
  // refused, and never again for this paste.
  field.Input(1, 1'000'000, Milliseconds(1) / 100);
  EXPECT_EQ(field.bells, 2);
  // Typed after it: the key rings as ever (the paste's bell is long past).
  field.Input(0, 1, Milliseconds(1));
  EXPECT_EQ(field.bells, 3);
  field.now += Milliseconds(1000);
  // Another paste has a bell of its own.
  field.Input(2, 10'000, Milliseconds(1) / 100);
  EXPECT_EQ(field.bells, 4);
}

// The program takes several keys between two looks: the bell answers the
// key it took last, a typed one behind the paste's keys included.
TEST(BellGate, TheBellAnswersTheKeyTakenLast) {
  Full_Field field;
  field.Input(1, 1, Milliseconds(1));
  EXPECT_EQ(field.bells, 1);
  field.now += Milliseconds(1000);
  for (std::uint32_t paste : {1u, 1u, 0u, 1u}) {
    field.buffer.push_back(paste);
    field.gate.Key_Given(paste);
  }
  field.buffer.erase(field.buffer.begin(), field.buffer.begin() + 3);
  field.gate.Keys_Waiting(field.buffer.size());
  EXPECT_TRUE(field.gate.Program_Bell(field.now)) << "the typed key";
  field.Take(1, Milliseconds(1000));
  EXPECT_FALSE(field.gate.Program_Bell(field.now)) << "the paste's last key";
}

// Typed keys as ever: bells closer together than the interval ring once.
// The input the host itself refuses follows the same rules.
TEST(BellGate, BellsCloserThanTheIntervalRingAsOne) {
  const Nanoseconds interval = Bell_Gate::Interval;
  Bell_Gate gate;
  EXPECT_TRUE(gate.Ring(0, 0));
  EXPECT_FALSE(gate.Ring(interval - 1, 0));
  EXPECT_TRUE(gate.Ring(interval, 0));
  // A paste whose first bell comes close after another has had its bell.
  EXPECT_FALSE(gate.Ring(interval + 1, 5));
  EXPECT_FALSE(gate.Ring(10 * interval, 5));
  EXPECT_TRUE(gate.Ring(10 * interval, 0));
  EXPECT_FALSE(gate.Ring(20 * interval, 5));
  EXPECT_TRUE(gate.Ring(20 * interval, 6));
  EXPECT_FALSE(gate.Ring(30 * interval, 6));
}

}  // namespace
}  // namespace appgen
