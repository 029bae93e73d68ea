// Ended from outside at every stage — SIGTERM, SIGHUP and Ctrl-C — or by a
// run-time error inside a form, the program hands the terminal back as it
// found it, with the picture intact and the cursor below it: the shell's
// prompt (here a marker the pane prints after the program) stands on its own
// line under the picture. Each signal meets two stages and each stage one
// signal; the runs go side by side, in panes one row taller than the picture.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acceptance/acceptance.h"

namespace appgen::test {
namespace {

struct Ending {
  const char* where;
  std::vector<std::string> keys_at_menu;  // typed ahead; the menu and forms read them later
  int signal;                             // 0: Ctrl-C typed
  std::string status;
  Stage shown;  // the screen left showing
};

// Waits until the run stands at its stage: the intro while it fades (that
// run alone sits through it); the others once they wait for a key.
::testing::AssertionResult At_Stage(const Appgen_Terminal& t, const std::string& where) {
  if (where == "intro") return ::testing::AssertionSuccess();
  if (where == "menu") return Reaches_Menu(t, 19);
  if (where == "personal form") return Form_Shows(t, Stage::Personal, {}, 1, Menu_Timeout);
  if (where == "role form") return Form_Shows(t, Stage::Artist, {}, 1, Menu_Timeout);
  Stage stage = where == "info screen" ? Stage::Info : Stage::Essay_Instructions;
  ::testing::AssertionResult reached = Reaches(t, stage, Menu_Timeout);
  if (!reached) return reached;
  if (!Cursor_Hidden(t)) return ::testing::AssertionFailure() << "cursor never hidden";
  return ::testing::AssertionSuccess();
}

constexpr const char* Prompt = "PROMPT$";

Run_Options With_Prompt() {
  Run_Options o;
  o.rows = 26;
  o.after = std::string("printf '") + Prompt + "'";
  o.wrapper = "sh -c";  // dash: reports no signal deaths in the pane, as bash would
  return o;
}

// The picture stays as Shown, and the prompt comes at column 1 of row 26.
void Expect_Prompt_Below_Picture(const Appgen_Terminal& t, Stage shown) {
  Screen s;
  EXPECT_TRUE(t.Wait_Screen([](const Screen& sc) { return sc.Row_Contains(26, Prompt); }, 20, &s))
      << s.Dump();
  EXPECT_EQ(s.Row(26).rfind(Prompt, 0), 0u) << s.Dump();
  if (shown != Stage::Unknown) {
    EXPECT_EQ(Stage_Name(Stage_Of(s)), Stage_Name(shown)) << "the last picture stays\n" << s.Dump();
  }
}

void End_At(const Appgen_Terminal& t, const Ending& e) {
  SCOPED_TRACE(e.where);
  if (std::string(e.where) == "intro") {
    Screen intro;
    ASSERT_TRUE(t.Wait_Screen([](const Screen& s) { return s.Contains("Halvoren Productions"); },
                              Menu_Timeout, &intro))
        << intro.Dump();
  } else {
    ASSERT_TRUE(Reaches_Menu(t, 19));
  }
  if (!e.keys_at_menu.empty()) t.Keys(e.keys_at_menu);
  ASSERT_TRUE(At_Stage(t, e.where));
  if (e.signal != 0) {
    pid_t pid = t.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, e.signal), 0);
  } else {
    t.Key("C-c");
  }
  ASSERT_TRUE(t.Wait_End(Step_Timeout)) << t.Capture().Dump();
  EXPECT_EQ(t.Status(), e.status);
  // Nothing from the program; the shell may name the signal (dash does).
  std::string errors = t.Error_Output();
  for (const char* report : {"Hangup\n", "Terminated\n"})
    if (errors == report) errors.clear();
  EXPECT_EQ(errors, "");
  Expect_Terminal_Handed_Back(t);
  Expect_Prompt_Below_Picture(t, e.shown);
}

TEST(Endings, SignalsAndCtrlCAtEveryStageHandTheTerminalBack) {
  REQUIRE_APPGEN_TERMINAL();
  const std::vector<Ending> endings = {
      {"intro", {}, SIGTERM, "143", Stage::Unknown},
      {"menu", {}, 0, "130", Stage::Menu},
      {"personal form", {"Enter"}, SIGHUP, "129", Stage::Personal},
      {"role form", {"Down", "Enter", "F10"}, SIGTERM, "143", Stage::Artist},
      {"essay instructions", {"Enter", "F10", "F10"}, 0, "130", Stage::Essay_Instructions},
      {"info screen", {"Enter", "F10", "F10", "Enter", "F10"}, SIGHUP, "129", Stage::Info},
  };
  std::vector<std::unique_ptr<Appgen_Terminal>> runs;
  for (const Ending& e : endings) {
    Run_Options o = With_Prompt();
    // The intro in real time for the signal that comes during it.
    if (std::string(e.where) == "intro") o.arguments = "";
    runs.push_back(std::make_unique<Appgen_Terminal>(o));
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < endings.size(); ++i)
    threads.emplace_back([&, i] { End_At(*runs[i], endings[i]); });
  for (std::thread& thread : threads) thread.join();
}

// A file-size limit the file reaches when the role form is saved: run-time
// error 101 with the cursor in the form's field, which must not be where the
// error line and the prompt go.
TEST(Endings, RunTimeErrorInAFormLeavesTheLinesBelowThePicture) {
  REQUIRE_APPGEN_TERMINAL();
  if (Output_Of({"prlimit", "--version"}).empty()) GTEST_SKIP() << "needs prlimit";
  Run_Options o = With_Prompt();
  o.launcher = "prlimit --fsize=1000:1000";
  Appgen_Terminal t(o);
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Key("Enter");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Key("F10");
  ASSERT_TRUE(Form_Shows(t, Stage::Musician, {}, 1));
  t.Key("F10");
  // The limit reached: the bottom row asks for room, and Esc gives up.
  ASSERT_TRUE(t.Wait_Screen(
      [](const Screen& s) { return s.Row_Contains(25, "File size limit reached"); }, Step_Timeout))
      << t.Capture().Dump();
  t.Key("Escape");
  ASSERT_TRUE(t.Wait_End(Step_Timeout)) << t.Capture().Dump();
  EXPECT_EQ(t.Status(), "101");
  Expect_Terminal_Handed_Back(t);
  Expect_Prompt_Below_Picture(t, Stage::Musician);
}

}  // namespace
}  // namespace appgen::test
