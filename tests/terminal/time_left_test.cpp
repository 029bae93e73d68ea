// A door caller's time: when the notice comes and goes, what it says, and
// when the run is over, in virtual time.
#include "platform/terminal/time_left.h"

#include <gtest/gtest.h>

#include "platform/pc.h"

namespace appgen {
namespace {

// Start is well past zero, so every time below is counted from the session's start rather than
// from the clock's zero.
constexpr Nanoseconds Second = Milliseconds(1000);
constexpr Nanoseconds Start = 1000 * Second;

TEST(TimeLeft, NoLimitIsNeverOver) {
  // A limit of 0 means no limit at all: no notice ever shows, the run is never over and there is
  // no deadline to wake for.
  Time_Left time(Start, 0);
  EXPECT_FALSE(time.Notice_Shown(Start + 100'000 * Second));
  EXPECT_FALSE(time.Over(Start + 100'000 * Second));
  EXPECT_EQ(time.Deadline(), std::nullopt);
}

TEST(TimeLeft, TheNoticeComesTwoMinutesBeforeTheEndAndStaysUntilSeen) {
  // A 600-second limit puts the notice at 600 - 120 = 480 seconds after the start.
  Time_Left time(Start, 600 * Second);
  Nanoseconds warning = Start + 480 * Second;
  // Before the notice, the next deadline is when it comes up; once it shows, the deadline moves on
  // to the end itself.
  EXPECT_EQ(time.Deadline(), warning);
  EXPECT_FALSE(time.Notice_Shown(warning - 1));
  time.Key(warning - 1);  // a key before it takes nothing away
  ASSERT_TRUE(time.Notice_Shown(warning));
  EXPECT_EQ(time.Notice_Text(), "Your time on the board ends in 2 minutes.");
  EXPECT_EQ(time.Deadline(), Start + 600 * Second);
  // A key typed as it comes up leaves it; the first after five seconds takes it.
  time.Key(warning + 4 * Second);
  // Four seconds after the notice came up, a key still leaves it on screen.
  EXPECT_TRUE(time.Notice_Shown(warning + 4 * Second));
  time.Key(warning + 5 * Second);
  // Five seconds after it came up, the key takes it away.
  EXPECT_FALSE(time.Notice_Shown(warning + 5 * Second));
  EXPECT_FALSE(time.Notice_Shown(warning + 100 * Second)) << "it does not come back";
  EXPECT_FALSE(time.Over(Start + 600 * Second - 1));
  // The run is over at exactly the limit, not one nanosecond before.
  EXPECT_TRUE(time.Over(Start + 600 * Second));
}

TEST(TimeLeft, LessThanTwoMinutesFromTheStartIsSaidAtOnce) {
  // Limits under two minutes: 100.5 seconds reads as 1 minute 41 seconds, so a part second counts
  // as a whole one, and an even 60 seconds drops the seconds.
  const std::pair<Nanoseconds, const char*> cases[] = {
      {45 * Second, "45 seconds"},
      {100 * Second + Milliseconds(500), "1 minute 41 seconds"},
      {60 * Second, "1 minute"},
      {1 * Second, "1 second"},
  };
  for (const auto& [limit, words] : cases) {
    Time_Left time(Start, limit);
    // The notice is already up at the start itself, with no wait.
    ASSERT_TRUE(time.Notice_Shown(Start));
    EXPECT_EQ(time.Notice_Text(), std::string("Your time on the board ends in ") + words + ".");
  }
}

TEST(TimeLeft, TheNoticeTakesTheBottomRowAlone) {
  Frame frame = Power_On_Frame();
  // Cells hold character and attribute bytes in pairs; filling each pair shows which cells the
  // notice changes.
  for (std::size_t i = 0; i < frame.cells.size(); i += 2) {
    frame.cells[i] = 0xDB;
    frame.cells[i + 1] = 0x1E;
  }
  Frame shown = With_Notice(frame, "Your time on the board ends in 2 minutes.");
  std::string bottom;
  for (int column = 1; column <= Frame::Columns; ++column) {
    bottom += static_cast<char>(shown.Char_At(column, Frame::Rows));
    // Every cell of the bottom row, text or padding, carries attribute 0x70.
    EXPECT_EQ(shown.Attr_At(column, Frame::Rows), 0x70);
  }
  // One leading space, the 41-character text and 38 spaces make up the 80 columns.
  EXPECT_EQ(bottom, " Your time on the board ends in 2 minutes." + std::string(38, ' '));
  // Each row above the last keeps the filler character.
  for (int row = 1; row < Frame::Rows; ++row)
    for (int column = 1; column <= Frame::Columns; ++column)
      ASSERT_EQ(shown.Char_At(column, row), 0xDB);
}

}  // namespace
}  // namespace appgen
