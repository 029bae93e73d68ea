// Shared steps of the acceptance tests: waiting for a screen with a useful
// report when it does not come, the closing checks, and the answers record
// filled from what was typed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acceptance/appgen_terminal.h"
#include "acceptance/screens.h"
#include "forms/answers.h"
#include "support/expected_file.h"

namespace appgen::test {

#define REQUIRE_APPGEN_TERMINAL() \
  if (!Appgen_Terminal::Usable()) \
  GTEST_SKIP() << "needs tmux and APPGEN_BINARY (the path of the built appgen)"

// Generous: the machine may be busy with other builds and tests.
constexpr double Menu_Timeout = 90;
constexpr double Step_Timeout = 45;

inline ::testing::AssertionResult Reaches_Menu(const Appgen_Terminal& t, int highlighted_row) {
  Screen s;
  if (t.Wait_Screen([&](const Screen& sc) { return Menu_Shown(sc, highlighted_row); }, Menu_Timeout,
                    &s))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no menu with row " << highlighted_row << " highlighted:\n"
         << s.Dump();
}

inline ::testing::AssertionResult Reaches(const Appgen_Terminal& t, Stage stage,
                                          double seconds = Step_Timeout) {
  Screen s;
  if (t.Wait_Screen([&](const Screen& sc) { return Stage_Of(sc) == stage; }, seconds, &s))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never reached the " << Stage_Name(stage) << " screen:\n"
                                       << s.Dump();
}

// The form shows Values with field Current being edited.
inline ::testing::AssertionResult Form_Shows(const Appgen_Terminal& t, Stage stage,
                                             const std::vector<std::string>& values, int current,
                                             double seconds = Step_Timeout) {
  Screen s;
  if (t.Wait_Screen(
          [&](const Screen& sc) { return Form_Mismatch(sc, stage, values, current).empty(); },
          seconds, &s))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << Stage_Name(stage) << " form, field " << current << " current:\n"
         << Form_Mismatch(s, stage, values, current) << s.Dump();
}

inline ::testing::AssertionResult Cursor_Is(const Appgen_Terminal& t, const Cursor& expected,
                                            double seconds = Step_Timeout) {
  if (t.Wait_Cursor(expected, seconds)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "cursor at " << t.Cursor_Now() << ", expected " << expected;
}

// The cursor of a form standing after Typed characters of field ID.
inline Cursor Field_Cursor(Stage stage, int id, std::size_t typed) {
  Field f = Fields_Of(stage)[static_cast<std::size_t>(id - 1)];
  return {Cursor_Column(f, typed), f.y, true};
}

inline bool Cursor_Hidden(const Appgen_Terminal& t, double seconds = Step_Timeout) {
  return Poll_Until([&] { return !t.Cursor_Now().visible; }, seconds);
}

// Where two byte strings first differ, for failure messages.
inline std::string First_Difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "none";
  auto around = [&](const std::string& s) {
    std::string part = s.substr(i < 20 ? 0 : i - 20, 60);
    std::string shown;
    for (unsigned char c : part) {
      if (c >= 32 && c < 127) {
        shown += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += hex;
      }
    }
    return shown;
  };
  return "at byte " + std::to_string(i) + " (sizes " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + "):\n  got      " + around(a) + "\n  expected " + around(b);
}

// The terminal is as the program found it: the same line discipline and
// modes, no mouse reporting, the cursor shown.
inline void Expect_Terminal_Handed_Back(const Appgen_Terminal& t) {
  EXPECT_FALSE(t.Modes_Before().empty());
  EXPECT_EQ(t.Modes_After(), t.Modes_Before()) << "stty -g differs";
  EXPECT_EQ(t.Terminal_Flags(), Appgen_Terminal::Flags_As_Found)
      << "mouse any/sgr/button/standard, cursor keys mode, cursor shown";
}

// The end of a completed application: exit 0, the closing screen on rows 1
// to 22, blank rows below it and the cursor at column 1 of row 23.
inline void Expect_Closing(const Appgen_Terminal& t) {
  ASSERT_TRUE(t.Wait_End(Step_Timeout)) << t.Capture().Dump();
  EXPECT_EQ(t.Status(), "0");
  EXPECT_EQ(t.Error_Output(), "");
  Screen s = t.Capture();
  EXPECT_EQ(Stage_Of(s), Stage::Thanks) << s.Dump();
  bool text_above_23 = false;
  for (int row = 1; row <= 22; ++row)
    text_above_23 = text_above_23 || s.Row_Contains(row, "thanks for applying to halvoren");
  EXPECT_TRUE(text_above_23) << s.Dump();
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(s.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(t.Cursor_Now(), (Cursor{1, 23, true}));
  Expect_Terminal_Handed_Back(t);
}

// --- The answers typed, as the forms store them ----------------------------------

inline Answers Personal_Answers(const std::vector<std::string>& v) {
  auto at = [&](std::size_t i) { return i < v.size() ? v[i] : std::string(); };
  Answers a;
  a.Handle = at(0);
  a.Full_Name = at(1);
  a.Birth_Date = at(2);
  a.Address_1 = at(3);
  a.Address_2 = at(4);
  a.Country = at(5);
  a.Time_Zone = at(6);
  a.Voice_Phone = at(7);
  a.Data_Phone = at(8);
  a.Email_Address = at(9);
  a.How_Often = at(10);
  a.Voice_Hours = at(11);
  return a;
}

// Adds the role form's and the essay's answers to A (How_Often is the role's).
inline Answers With_Role_And_Essay(Answers a, Role role, const std::vector<std::string>& r,
                                   const std::vector<std::string>& essay) {
  auto at = [](const std::vector<std::string>& v, std::size_t i) {
    return i < v.size() ? v[i] : std::string();
  };
  a.How_Often = "";
  switch (role) {
    case Role::Musician:
      a.Tracker = at(r, 0);
      a.Formats = at(r, 1);
      a.Net_Trouble = at(r, 2);
      a.How_Often = at(r, 3);
      a.Song_Size = at(r, 4);
      a.Why_Join_1 = at(r, 5);
      a.Why_Join_2 = at(r, 6);
      break;
    case Role::Artist:
      a.Mediums = at(r, 0);
      a.How_Often = at(r, 1);
      a.Why_Join_1 = at(r, 2);
      a.Why_Join_2 = at(r, 3);
      break;
    case Role::Coder:
      a.Language = at(r, 0);
      a.Coded_Before = at(r, 1);
      a.For_Group_1 = at(r, 2);
      a.For_Group_2 = at(r, 3);
      a.Source_Consent = at(r, 4);
      a.Why_Join_1 = at(r, 5);
      a.Why_Join_2 = at(r, 6);
      break;
    case Role::Other:
      a.For_Group_1 = at(r, 0);
      a.For_Group_2 = at(r, 1);
      a.For_Group_3 = at(r, 2);
      a.For_Group_4 = at(r, 3);
      a.For_Group_5 = at(r, 4);
      a.For_Group_6 = at(r, 5);
      a.Why_Join_1 = at(r, 6);
      a.Why_Join_2 = at(r, 7);
      a.Why_Join_3 = at(r, 8);
      a.Why_Join_4 = at(r, 9);
      a.Why_Join_5 = at(r, 10);
      a.Why_Join_6 = at(r, 11);
      break;
  }
  a.Essay_1 = at(essay, 0);
  a.Essay_2 = at(essay, 1);
  a.Essay_3 = at(essay, 2);
  a.Essay_4 = at(essay, 3);
  a.Essay_5 = at(essay, 4);
  a.Essay_6 = at(essay, 5);
  return a;
}

// The file for these answers: the personal section with the personal form's
// how-often answer, the role section with the role form's.
inline std::string Expected_Application(Role role, const std::vector<std::string>& personal,
                                        const std::vector<std::string>& role_answers,
                                        const std::vector<std::string>& essay) {
  Answers first = Personal_Answers(personal);
  Answers rest = With_Role_And_Essay(first, role, role_answers, essay);
  return Personal_Section(first) + Role_Section(role, rest) + Essay_Section(rest);
}

}  // namespace appgen::test
