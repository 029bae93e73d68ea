// Ended from outside at every stage — SIGTERM, SIGHUP and Ctrl-C — the
// program hands the terminal back as it found it. Each signal meets two
// stages and each stage one signal; the runs go side by side.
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
  std::vector<std::string> keys_in_intro;  // typed ahead; the menu and forms read them later
  int signal;                              // 0: Ctrl-C typed
  std::string status;
  Stage shown;  // the screen left showing
};

// Waits until the run stands at its stage: the intro while it fades; the
// others once they wait for a key.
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

void End_At(const Appgen_Terminal& t, const Ending& e) {
  SCOPED_TRACE(e.where);
  Screen intro;
  ASSERT_TRUE(t.Wait_Screen([](const Screen& s) { return s.Contains("Halvoren Productions"); },
                            Menu_Timeout, &intro))
      << intro.Dump();
  if (!e.keys_in_intro.empty()) t.Keys(e.keys_in_intro);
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
  EXPECT_EQ(t.Error_Output(), "");
  Expect_Terminal_Handed_Back(t);
  if (e.shown != Stage::Unknown) {
    EXPECT_EQ(Stage_Name(Stage_Of(t.Capture())), Stage_Name(e.shown)) << "the last picture stays";
  }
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
  for (std::size_t i = 0; i < endings.size(); ++i)
    runs.push_back(std::make_unique<Appgen_Terminal>());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < endings.size(); ++i)
    threads.emplace_back([&, i] { End_At(*runs[i], endings[i]); });
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace appgen::test
