// Input that comes faster than it is read, or never ends: a long paste into
// a full field, a paste cut off before its end marker. Nothing of it traps
// the applicant: the keys typed after it act, and Ctrl-C always ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acceptance/acceptance.h"

namespace appgen::test {
namespace {

// Ten thousand characters into the 26 positions of the handle: the refused
// ones ring the bell once for the whole paste, and a Tab typed right after
// the paste moves on without waiting behind them. A key refused after the
// paste rings as ever.
TEST(TypeAhead, LongPasteIntoAFullFieldLeavesNoBacklog) {
  REQUIRE_APPGEN_TERMINAL();
  Run_Options o;
  o.log_output = true;
  Appgen_Terminal t(o);
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Key("Enter");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  std::size_t before = Slurp(t.Scratch_File("output")).size();
  t.Paste(std::string(10'000, 'x'));
  t.Key("Tab");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {std::string(26, 'x')}, 2));
  auto bells = [&] {
    std::string output = Slurp(t.Scratch_File("output")).substr(before);
    return std::count(output.begin(), output.end(), '\a');
  };
  EXPECT_EQ(bells(), 1);
  // The birth date takes only digits; well after the paste's bell.
  t.Key("Tab");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {std::string(26, 'x')}, 3));
  Pause_Ms(200);
  t.Type("x");
  EXPECT_TRUE(Poll_Until([&] { return bells() == 2; }, Step_Timeout)) << bells();
  t.Key("C-c");
  ASSERT_TRUE(t.Wait_End(Step_Timeout));
  EXPECT_EQ(t.Status(), "130");
}

// A paste start whose end marker never comes: the paste ends by itself, so
// keys act again (Down moves to the next field, which a paste would not);
// and inside a paste that is still arriving, Ctrl-C ends the program.
TEST(TypeAhead, CutOffPasteEndsByItselfAndCtrlCAlwaysEnds) {
  REQUIRE_APPGEN_TERMINAL();
  Appgen_Terminal t;
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Key("Enter");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Bytes("\x1b[200~ab");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {"ab"}, 1));
  Pause_Ms(300);  // a person's pause: far longer than the paste's quiet gap
  t.Type("cd");
  t.Key("Down");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {"abcd"}, 2));
  t.Bytes("\x1b[200~ef\x03gh");
  ASSERT_TRUE(t.Wait_End(Step_Timeout)) << t.Capture().Dump();
  EXPECT_EQ(t.Status(), "130");
  Expect_Terminal_Handed_Back(t);
}

// Clicks whose press and release come in one write, as over a slow link:
// each moves on one field (the left button), none is lost.
TEST(TypeAhead, ClicksArrivingWholeCountOnceEach) {
  REQUIRE_APPGEN_TERMINAL();
  Appgen_Terminal t;
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Key("Enter");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  const std::string click = "\x1b[<0;40;13M\x1b[<0;40;13m";
  for (int i = 0; i < 3; ++i) {
    t.Bytes(click);
    Pause_Ms(400);  // past the driver's pause after a click
  }
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 4));
  t.Key("C-c");
  ASSERT_TRUE(t.Wait_End(Step_Timeout));
}

// A click on the menu (which reads the keyboard alone) is gone by the time
// the first form reads the mouse: after Enter the form starts on its first
// field, whether the press and release came apart or in one write.
TEST(TypeAhead, AClickAtTheMenuIsGoneWhenTheFormStarts) {
  REQUIRE_APPGEN_TERMINAL();
  Appgen_Terminal t;
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Mouse(0, 35, 19);
  Pause_Ms(100);
  t.Mouse(0, 35, 19, false);
  t.Bytes("\x1b[<0;35;20M\x1b[<0;35;20m");
  Pause_Ms(100);
  t.Key("Enter");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Type("x");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {"x"}, 1));
  t.Key("C-c");
  ASSERT_TRUE(t.Wait_End(Step_Timeout));
}

}  // namespace
}  // namespace appgen::test
