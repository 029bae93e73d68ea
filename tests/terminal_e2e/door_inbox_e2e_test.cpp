// appgen --door as boards start it, typed through to the end: every drop-file
// format completes an application (into --inbox, or the working directory
// without it); a caller who hangs up at any point ends the door at once and
// leaves nothing but a finished application; the idle limit counts keys only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/drop_files.h"
#include "support/expected_file.h"
#include "support/files.h"
#include "terminal_e2e/door_pty.h"

namespace appgen::test {
namespace {

#define REQUIRE_BINARY() \
  if (Appgen_Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set"

constexpr const char* F10 = "\x1b[21~";
constexpr const char* Alt_D =
    "\x1b"
    "d";

// The application every run types: the musician's, the Handle cleared of
// the alias and typed anew.
std::string Expected_Application() {
  Answers first;
  first.Handle = "Kestrel";
  first.Full_Name = "Anna Berg";
  Answers rest = first;
  rest.How_Often = "";
  rest.Tracker = "FT2";
  rest.Essay_1 = "I write tunes at night.";
  return Personal_Section(first) + Role_Section(Role::Musician, rest) + Essay_Section(rest);
}

// How far a run is typed.
enum class Stop { Menu, Mid_Form, Info_Screen, Closing_Screen };

// Types the application as a caller does, each screen awaited, up to Stop
// (the closing screen: its text shown); the Handle field is seen to start
// with Alias first.
::testing::AssertionResult Type_Application(Door_On_Pty& door, Stop stop,
                                            const std::string& alias = "") {
  auto ok = ::testing::AssertionSuccess();
  if (auto seen = door.Wait_To_See("apply as musician"); !seen || stop == Stop::Menu) return seen;
  door.Type("\r");
  if (auto seen = door.Wait_To_See("Handle: [" + alias); !seen) return seen;
  door.Type(std::string(Alt_D) + "Kestrel\tAnna Berg");
  if (auto seen = door.Wait_To_See("Anna Berg"); !seen || stop == Stop::Mid_Form) return seen;
  door.Type(F10);
  if (auto seen = door.Wait_To_See("Which tracker do you use"); !seen) return seen;
  door.Type(std::string("FT2") + F10);
  if (auto seen = door.Wait_To_See("press enter."); !seen) return seen;
  door.Type("\r");
  if (auto seen = door.Wait_To_See("Press F10 to save"); !seen) return seen;
  door.Type(std::string("I write tunes at night.") + F10);
  if (auto seen = door.Wait_To_See("Now, all that remains"); !seen) return seen;
  if (stop == Stop::Info_Screen) return ok;
  door.Type("\r");
  return door.Wait_To_See("thanks for applying to halvoren");
}

// Each format as a board writes it, named as Linux boards name it, with the
// caller's alias where the file has one; the door completes the application
// on its pty. DORINFO1.DEF's runs without --inbox: the file is then
// xx-halv.app in the working directory, as it always was.
TEST(DoorInbox, EachDropFileFormatCompletesAnApplication) {
  REQUIRE_BINARY();
  const std::vector<std::string> door_sys = Door_Sys("COM1:", "3600", "60", "GR");
  const std::vector<std::string> chain = Chain("80", "24", "3600.000");
  struct Case {
    const char* name;  // the drop file's; empty: BBSDEV_DRP names it
    std::string content;
    std::string alias_shown;  // the Handle field's start
    std::string record;       // lines the record must hold
    bool inbox = true;
    bool utf8 = false;
  };
  const Case cases[] = {
      {"door32.sys",
       Crlf({"2", "-1", "38400", "Mystic BBS 1.12", "17", "Kestrel Vale", "Kes", "20", "60", "1",
             "3", ""}),
       "Kes", "software: Mystic BBS 1.12\nnode: 3\nalias: Kes\ndrop file: DOOR32.SYS\n"},
      {"door.sys", Crlf(door_sys), "Kes", "node: 2\nalias: Kes\ndrop file: DOOR.SYS\n"},
      {"DORINFO1.DEF",
       Crlf({"The Sound Vault", "Ada", "Sysop", "0", "38400 BAUD,N,8,1", "0", "KES", "VALE",
             "Bristol, UK", "1", "20", "60", "-1"}),
       "KES VALE", "", false},
      {"chain.txt", Crlf(chain), "Kes",
       "board: The Sound Vault\nsoftware: \nnode: 4\nalias: Kes\n"},
      {"",
       Crlf({"1.0", "stdio", "", "K\u00ebs", "u-1f2e", "80", "24", "Y", "N", "", "", "UTF-8",
             "en-GB", "Synchronet 3.20", "The Sound Vault", "Ada", "20", "5", "N"}),
       "Kes",
       "board: The Sound Vault\nsoftware: Synchronet 3.20\nnode: 5\nalias: K\u00ebs\n"
       "drop file: BBSDEV.DRP\n",
       true, true},
  };
  const std::string expected = Expected_Application();
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.name ? c.name : "BBSDEV_DRP");
    Scratch_Dir dir;
    std::filesystem::create_directories(dir.File("inbox"));
    std::filesystem::create_directories(dir.File("tmp"));
    std::string drop = dir.File(*c.name ? c.name : "node5.drp");
    std::ofstream(drop, std::ios::binary) << c.content;
    Door_Start start;
    start.args = {"--door"};
    if (*c.name)
      start.args.push_back(drop);
    else
      start.env.push_back({"BBSDEV_DRP", drop});
    if (c.inbox) start.args.insert(start.args.end(), {"--inbox", "inbox"});
    start.args.insert(start.args.end(), {"--skip-intro", "--reduced-motion"});
    start.env.push_back({"TMPDIR", dir.File("tmp")});
    start.cp437 = !c.utf8;
    Door_On_Pty door(dir.path, start);
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(Type_Application(door, Stop::Closing_Screen, c.alias_shown));
    door.Read_Until([] { return false; }, 10);  // to the end, the pty closing
    EXPECT_EQ(door.Status(5), 0) << Read_File(dir.File("err"));
    if (!c.inbox) {
      EXPECT_EQ(Read_File(dir.File("xx-halv.app")), expected);
      EXPECT_EQ(Read_File(dir.File("err")), "");
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("xx-halv.app")));
    EXPECT_EQ(Read_File(dir.File("err")), "Your application has arrived. Thank you!\n");
    std::vector<std::string> names = Names_In(dir.File("inbox"));
    ASSERT_EQ(names.size(), 2u);
    // 20261214T031500Z-kestrel.app and its record.
    EXPECT_EQ(names[0].size(), std::string("20261214T031500Z-kestrel.app").size()) << names[0];
    EXPECT_EQ(names[0].substr(16), "-kestrel.app");
    EXPECT_EQ(names[1], names[0].substr(0, 24) + ".record");
    EXPECT_EQ(Read_File(dir.File("inbox/" + names[0])), expected);
    std::string record = Read_File(dir.File("inbox/" + names[1]));
    EXPECT_NE(record.find(c.record), std::string::npos) << record;
    EXPECT_EQ(record.rfind("started: 20", 0), 0u) << record;
    EXPECT_NE(record.find("\nterm: ansi\n"), std::string::npos) << record;
    EXPECT_TRUE(Names_In(dir.File("tmp")).empty()) << "the door's working directory is left";
  }
}

// A caller hangs up, as Synchronet ends a standard door: SIGHUP to the door
// (SIGTERM 5 s later if it is still there), or the line itself closed. At
// the menu and mid-form nothing arrives; once the essay is saved the
// application is finished and arrives whole. The door ends within a second
// either way, and no process of its session is left.
struct Hang_Up {
  Stop stop;
  bool signal;  // SIGHUP; else the line closed
  bool delivered;
};

class DoorHangUp : public ::testing::TestWithParam<Hang_Up> {};

TEST_P(DoorHangUp, EndsTheDoorAtOnceAndLeavesOnlyAFinishedApplication) {
  REQUIRE_BINARY();
  const Hang_Up& c = GetParam();
  Scratch_Dir dir;
  std::filesystem::create_directories(dir.File("inbox"));
  std::filesystem::create_directories(dir.File("tmp"));
  // As Synchronet writes it for a standard door: the board's own socket
  // number, which is no socket in the door.
  std::ofstream(dir.File("door32.sys"), std::ios::binary)
      << Crlf({"2", "1234", "115200", "Synchronet BBS for Linux  Version 3.20", "17",
               "Kestrel Vale", "Kes", "50", "60", "1", "3"});
  Door_Start start;
  start.args = {"--door", dir.File("door32.sys"), "--inbox", dir.File("inbox"), "--skip-intro"};
  // The closing screen's fade-in is the moment to hang up in: not flattened.
  if (c.stop != Stop::Closing_Screen) start.args.push_back("--reduced-motion");
  start.rows = 25;
  start.env.push_back({"TMPDIR", dir.File("tmp")});
  Door_On_Pty door(dir.path, start);
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(Type_Application(door, c.stop));
  auto hung_up = std::chrono::steady_clock::now();
  if (c.signal)
    kill(door.Pid(), SIGHUP);
  else
    door.Close_Line();
  int status = door.Status(5);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - hung_up).count();
  if (status < 0) {
    kill(door.Pid(), SIGTERM);
    status = door.Status(5);
  }
  // Hung up while it ran: it dies of the signal, as the board expects.
  if (c.signal) {
    EXPECT_EQ(status, 128 + SIGHUP);
  }
  EXPECT_GE(status, 0) << "still running after SIGTERM";
  EXPECT_LT(took, 1.0);
  EXPECT_FALSE(door.Any_Process_Left());
  std::vector<std::string> names = Names_In(dir.File("inbox"));
  if (c.delivered) {
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(Read_File(dir.File("inbox/" + names[0])), Expected_Application());
  } else {
    EXPECT_TRUE(names.empty()) << names[0];
  }
  EXPECT_TRUE(Names_In(dir.File("tmp")).empty()) << "the door's working directory is left";
}

std::string Hang_Up_Name(const ::testing::TestParamInfo<Hang_Up>& info) {
  const char* stops[] = {"Menu", "MidForm", "InfoScreen", "ClosingScreen"};
  return std::string(info.param.signal ? "Sighup" : "LineClosed") + "At" +
         stops[static_cast<int>(info.param.stop)];
}

INSTANTIATE_TEST_SUITE_P(AtEachStage, DoorHangUp,
                         ::testing::Values(Hang_Up{Stop::Menu, true, false},
                                           Hang_Up{Stop::Menu, false, false},
                                           Hang_Up{Stop::Mid_Form, true, false},
                                           Hang_Up{Stop::Mid_Form, false, false},
                                           Hang_Up{Stop::Info_Screen, true, true},
                                           Hang_Up{Stop::Info_Screen, false, true},
                                           Hang_Up{Stop::Closing_Screen, true, true},
                                           Hang_Up{Stop::Closing_Screen, false, true}),
                         Hang_Up_Name);

// The idle limit counts keys: arrows typed now and then keep the door; the
// terminal's answers to its status requests and the pointer moved over the
// window (no button) do not, and it ends at the limit.
TEST(DoorInbox, IdleTimeCountsKeysOnly) {
  REQUIRE_BINARY();
  Scratch_Dir dir;
  std::ofstream(dir.File("door32.sys"), std::ios::binary)
      << Crlf({"0", "0", "0", "Mystic", "1", "Kes", "Kes", "20", "60", "1", "1"});
  Door_On_Pty door(dir.path, {"--door", dir.File("door32.sys"), "--skip-intro", "--reduced-motion",
                              "--idle-limit", "2"});
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.Wait_To_See("apply as musician"));
  // Sends Bytes (empty: a bare pointer move) every 0.3 s for Seconds, or
  // until the door ends; when the last was sent.
  auto every = [&](const char* bytes, double seconds) {
    auto now = std::chrono::steady_clock::now();
    auto end = now + std::chrono::duration<double>(seconds);
    int x = 10;
    while (std::chrono::steady_clock::now() < end && door.Status(0) < 0) {
      std::string sent = bytes;
      if (sent.empty()) sent = "\x1b[<35;" + std::to_string(x++) + ";5M";
      now = std::chrono::steady_clock::now();
      door.Type(sent);
      door.Read_Until([] { return false; }, 0.3);
    }
    return now;
  };
  every("\x1b[B", 3.5);  // Down, Down, ...: past the limit, kept
  ASSERT_EQ(door.Status(0), -1) << "ended though keys came";
  auto last_key = every("\x1b[B", 0.1);
  every("\x1b[0n", 1.2);  // status answers
  every("", 4);           // pointer moves
  double ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - last_key).count();
  EXPECT_EQ(door.Status(1), 124);
  EXPECT_GE(ended, 2.0);
  EXPECT_LT(ended, 4.0);
  EXPECT_EQ(Read_File(dir.File("err")),
            "appgen: no key for 2 seconds: the form was left unfinished\n");
}

}  // namespace
}  // namespace appgen::test
