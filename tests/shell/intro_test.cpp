#include "shell/intro.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "shell_test.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Intro_Stages;
using test::Level_Of;
using test::Retrace_Wait_End;
using test::Shell_Test;
using test::Stage;
using test::Start_Palette;
using test::Text_At;

struct Shown {
  int level;
  Nanoseconds time;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "{level " << s.level << " at " << s.time << "}";
}

// The palette changes the stages show from Time on, each at the moment its
// step loads it (a step that loads the level already shown shows nothing
// new), and the time they end.
std::vector<Shown> Expected_Changes(Nanoseconds& time) {
  std::vector<Shown> changes;
  int shown_level = 63;
  for (const Stage& stage : Intro_Stages) {
    if (stage.kind == Stage::Pause) {
      time += Milliseconds(stage.ms);
      continue;
    }
    for (int step = 0; step < 64; ++step) {
      time = Retrace_Wait_End(time);
      int level = stage.kind == Stage::In ? step : 63 - step;
      if (level != shown_level) changes.push_back({level, time});
      shown_level = level;
      time += Milliseconds(stage.ms);
    }
  }
  return changes;
}

// The palette changes among the recorded frames, after the first frame.
std::vector<Shown> Recorded_Changes(const std::vector<Frame>& frames) {
  const Palette palette = Start_Palette();
  std::vector<Shown> changes;
  int shown_level = Level_Of(frames.front().dac, palette);
  for (const Frame& frame : frames) {
    int level = Level_Of(frame.dac, palette);
    if (level != shown_level) changes.push_back({level, frame.time});
    shown_level = level;
  }
  return changes;
}

// Runs to the menu and leaves with Esc; Menu_Time gets the moment the menu
// first waits for a key.
Program_Result Run_To_Menu(Headless_Host& host, Nanoseconds& menu_time) {
  host.Then([&menu_time] { menu_time = Machine().Now(); }).Key(27);
  return Run_Program(host, {}, Appgen_Main);
}

TEST_F(Shell_Test, IntroFadesEveryLevelWithItsDelayAndReachesTheMenuOnTime) {
  Headless_Host host;
  Nanoseconds menu_time = -1;
  Program_Result result = Run_To_Menu(host, menu_time);
  ASSERT_EQ(result.error_line, "");
  ASSERT_EQ(result.exit_code, 0);

  const std::vector<Frame>& frames = host.Frames();
  EXPECT_EQ(Level_Of(frames.front().dac, Start_Palette()), 63) << "start-up screen in full colour";
  Nanoseconds end = 0;
  std::vector<Shown> expected = Expected_Changes(end);
  std::vector<Shown> recorded = Recorded_Changes(frames);
  ASSERT_EQ(recorded.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(recorded[i], expected[i]) << "palette change " << i;
  EXPECT_EQ(menu_time, end);

  // The same total as a sum: 64 × (retrace wait + delay) over the fades,
  // plus the two pauses.
  EXPECT_EQ(menu_time, test::Menu_Ready_Time());

  // The DAC at two levels of card 1's fade in: white and light grey.
  std::optional<Frame> level_1, level_32;
  for (const Frame& frame : frames) {
    int level = Level_Of(frame.dac, Start_Palette());
    if (level == 1 && !level_1) level_1 = frame;
    if (level == 32 && !level_32) level_32 = frame;
  }
  ASSERT_TRUE(level_1 && level_32);
  using Rgb = std::array<std::uint8_t, 3>;
  EXPECT_EQ(level_1->Colour_Rgb(15), (Rgb{1, 1, 1}));
  EXPECT_EQ(level_1->Colour_Rgb(7), (Rgb{0, 0, 0}));
  EXPECT_EQ(level_1->Colour_Rgb(5), (Rgb{0, 0, 0}));
  EXPECT_EQ(level_32->Colour_Rgb(15), (Rgb{32, 32, 32}));
  EXPECT_EQ(level_32->Colour_Rgb(7), (Rgb{21, 21, 21}));
  EXPECT_EQ(level_32->Colour_Rgb(5), (Rgb{21, 0, 21}));
  EXPECT_EQ(level_32->Colour_Rgb(13), (Rgb{32, 10, 32}));
}

struct Card_Text {
  int column, row;
  std::string text;
};

TEST_F(Shell_Test, IntroCardsStandAtTheirCellsInWhiteAndAreWrittenWhileBlack) {
  EXPECT_EQ(Intro_Art_Credit.Length(), 26);
  EXPECT_EQ(Intro_Code_Credit.Length(), 28);
  EXPECT_EQ(Intro_Notice.Length(), 38);
  const std::vector<std::vector<Card_Text>> cards = {
      {{30, 12, "Halvoren Productions"}, {24, 13, "1996 Group Application Generator"}},
      {{28, 12, Intro_Art_Credit.Text()}, {27, 13, Intro_Code_Credit.Text()}},
      {{22, 12, Intro_Notice.Text()}},
  };

  Headless_Host host;
  Nanoseconds menu_time = 0;
  ASSERT_EQ(Run_To_Menu(host, menu_time).exit_code, 0);
  const std::vector<Frame>& frames = host.Frames();
  const Palette palette = Start_Palette();
  auto shows = [](const Frame& frame, const Card_Text& t) {
    return Text_At(frame, t.column, t.row, static_cast<int>(t.text.size())) == t.text;
  };

  std::size_t i = 0;
  for (std::size_t card = 0; card < cards.size(); ++card) {
    SCOPED_TRACE("card " + std::to_string(card + 1));
    while (i < frames.size() && !shows(frames[i], cards[card][0])) ++i;
    ASSERT_LT(i, frames.size()) << "never shown";
    EXPECT_EQ(Level_Of(frames[i].dac, palette), 0) << "written while the palette is black";
    while (i < frames.size() && Level_Of(frames[i].dac, palette) != 63) ++i;
    ASSERT_LT(i, frames.size()) << "never faded in";
    const Frame& card_frame = frames[i];
    EXPECT_TRUE(card_frame.Cursor_Hidden());
    // Every cell blank but the card's texts, which are white on black.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        bool in_text = false;
        for (const Card_Text& t : cards[card])
          if (row == t.row && column >= t.column &&
              column < t.column + static_cast<int>(t.text.size())) {
            in_text = true;
            EXPECT_EQ(card_frame.Char_At(column, row),
                      static_cast<std::uint8_t>(t.text[column - t.column]));
            EXPECT_EQ(card_frame.Attr_At(column, row), 0x0F) << column << "," << row;
          }
        if (!in_text) {
          EXPECT_EQ(card_frame.Char_At(column, row), ' ') << column << "," << row;
        }
      }
    // Shown until the palette is black again.
    while (i < frames.size() && Level_Of(frames[i].dac, palette) != 0) {
      for (const Card_Text& t : cards[card]) EXPECT_TRUE(shows(frames[i], t));
      ++i;
    }
  }
}

// A file that cannot be opened for writing ends the program at start-up with
// the run-time error, before anything is faded or written.
void Expect_Ended_Before_The_Intro(const Headless_Host& host) {
  for (const Frame& frame : host.Frames()) {
    EXPECT_EQ(frame.dac, Start_Palette());
    EXPECT_NE(Text_At(frame, 30, 12, 8), "Halvoren");
  }
}

TEST_F(Shell_Test, AFileThatCannotBeOpenedEndsTheProgramBeforeTheIntro) {
  std::filesystem::create_directory("xx-halv.app");
  Headless_Host host;
  host.Key(27);
  Program_Result result = Run_Program(host, {}, Appgen_Main);
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(result.error_line, "Runtime error 5 at BF80:246E.") << "as the manual shows it";
  EXPECT_EQ(host.Events_Left(), 1u) << "no key was read";
  Expect_Ended_Before_The_Intro(host);
}

TEST_F(Shell_Test, AReadOnlyDirectoryEndsTheProgramBeforeTheIntro) {
  std::filesystem::permissions(
      dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  pid_t pid = ::fork();
  if (pid == 0) {
    // As root permissions do not count: run as nobody.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    Headless_Host host;
    host.Key(27);
    Program_Result result = Run_Program(host, {}, Appgen_Main);
    bool clean = result.error_line.starts_with("Runtime error 5 at ") && host.Events_Left() == 1;
    for (const Frame& frame : host.Frames()) clean = clean && frame.dac == Start_Palette();
    ::_exit(clean ? result.exit_code : 99);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_FALSE(File_Exists());
}

}  // namespace
}  // namespace appgen
