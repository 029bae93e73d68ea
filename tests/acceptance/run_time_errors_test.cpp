// The application file cannot be written: the program ends with its
// run-time error line and the error code as exit status, and hands the
// terminal back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "acceptance/acceptance.h"

namespace appgen::test {
namespace {

// The error line, then the line that says in words what failed and why.
bool Is_Error_Report(const std::string& text, int code, const std::string& reason) {
  return std::regex_match(text, std::regex("Runtime error " + std::to_string(code) +
                                           " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"
                                           "appgen: " +
                                           reason + "\n"));
}

void Expect_Run_Time_Error(const Appgen_Terminal& t, int code, double seconds,
                           const std::string& reason) {
  ASSERT_TRUE(t.Wait_End(seconds)) << t.Capture().Dump();
  EXPECT_EQ(t.Status(), std::to_string(code));
  EXPECT_TRUE(Is_Error_Report(t.Error_Output(), code, reason)) << t.Error_Output();
  Expect_Terminal_Handed_Back(t);
}

// Through the menu into the personal form; types Handle and finishes the form.
void Finish_Personal_Form(const Appgen_Terminal& t, const std::string& handle) {
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Key("Enter");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Type(handle);
  t.Key("F10");
}

bool Private_Tmpfs_Possible() {
  Scratch probe;
  return Trimmed(Output_Of({"unshare", "-m", "sh", "-c",
                            "mount -t tmpfs -o size=4k tmpfs " + Shell_Quote(probe.path) +
                                " && echo mounted"})) == "mounted";
}

// Waits until the bottom row asks for room, Why first.
void Expect_Room_Asked(const Appgen_Terminal& t, const std::string& why) {
  Screen s;
  EXPECT_TRUE(t.Wait_Screen(
      [&](const Screen& sc) {
        return sc.Row_Contains(25, why + ": your answers are kept. Enter: try again, Esc: give up");
      },
      Step_Timeout, &s))
      << s.Dump();
}

// A full disk (a one-page tmpfs, already filled, in a mount namespace of the
// run's own) and a file-size limit the file reaches in the role form (the
// limit's signal left at its default, as a shell leaves it): the bottom row
// asks for room and says the answers are kept. On the full disk Esc gives
// up: a write error, 101, the file left as the last finished form left it
// (empty). Under the limit, raised from outside, Enter goes on: the role
// form's section is written whole and the run goes on to the essay. The two
// runs go side by side.
TEST(RunTimeErrors, FullDiskAndFileSizeLimitAskForRoom) {
  REQUIRE_APPGEN_TERMINAL();
  bool tmpfs = Private_Tmpfs_Possible();
  bool limit = !Output_Of({"prlimit", "--version"}).empty();
  if (!tmpfs && !limit) GTEST_SKIP() << "neither a private tmpfs nor prlimit is available";

  std::unique_ptr<Appgen_Terminal> full_disk, size_limit;
  if (tmpfs) {
    Run_Options o;
    o.rows = 26;  // the error leaves the cursor below the picture, on a row of its own
    o.wrapper = "unshare -m sh -c";
    o.setup = "mount -t tmpfs -o size=4k tmpfs work && head -c 1 /dev/zero > work/filler";
    o.after = "cp xx-halv.app ../kept";
    full_disk = std::make_unique<Appgen_Terminal>(o);
  }
  if (limit) {
    Run_Options o;
    o.launcher = "prlimit --fsize=1000:unlimited";
    size_limit = std::make_unique<Appgen_Terminal>(o);
  }

  std::thread disk_run([&] {
    if (!full_disk) return;
    SCOPED_TRACE("full disk");
    const Appgen_Terminal& t = *full_disk;
    ASSERT_NO_FATAL_FAILURE(Finish_Personal_Form(t, "me"));
    ASSERT_NO_FATAL_FAILURE(Expect_Room_Asked(t, "The disk is full"));
    t.Key("Escape");
    ASSERT_NO_FATAL_FAILURE(Expect_Run_Time_Error(
        t, 101, Step_Timeout,
        "cannot write xx-halv.app: No space left on device; given up waiting for room, it is "
        "left empty"));
    ASSERT_TRUE(Poll_Until([&] { return std::filesystem::exists(t.Scratch_File("kept")); }, 10));
    EXPECT_EQ(Slurp(t.Scratch_File("kept")), "") << "the very first write failed";
    EXPECT_EQ(Stage_Of(t.Capture()), Stage::Personal) << "the last picture stays, its row back";
  });
  std::thread limit_run([&] {
    if (!size_limit) return;
    SCOPED_TRACE("file-size limit");
    const Appgen_Terminal& t = *size_limit;
    ASSERT_NO_FATAL_FAILURE(Finish_Personal_Form(t, "me"));
    ASSERT_TRUE(Form_Shows(t, Stage::Musician, {}, 1)) << "the personal section fits";
    t.Key("F10");
    ASSERT_NO_FATAL_FAILURE(Expect_Room_Asked(t, "File size limit reached"));
    std::string expected = Expected_Application(Role::Musician, {"me"}, {}, {});
    EXPECT_EQ(t.Application_File(), expected.substr(0, 1000))
        << "what was written before the limit stays";
    pid_t pid = t.Pid();
    ASSERT_GT(pid, 0);
    Output_Of({"prlimit", "--pid", std::to_string(pid), "--fsize=unlimited:unlimited"});
    t.Key("Enter");
    ASSERT_TRUE(Reaches(t, Stage::Essay_Instructions, Step_Timeout));
    Answers personal = Personal_Answers({"me"});
    EXPECT_EQ(
        t.Application_File(),
        Personal_Section(personal) +
            Role_Section(Role::Musician, With_Role_And_Essay(personal, Role::Musician, {}, {})))
        << "the role form's section written whole";
    t.Key("C-c");
  });
  disk_run.join();
  limit_run.join();
}

// The file cannot be opened at start-up: access denied (5), at once, before
// the intro, with the reason on the next line. The intro is not skipped, so
// that a run that got as far as it would show it.
void Expect_Access_Denied_At_Start_Up(Run_Options options, const std::string& reason) {
  options.arguments = "";
  Appgen_Terminal t(options);
  ASSERT_NO_FATAL_FAILURE(Expect_Run_Time_Error(t, 5, 20, "cannot create xx-halv.app: " + reason));
  EXPECT_FALSE(t.Capture().Contains("Halvoren Productions")) << "no intro";
}

// Something that is not a regular file is in the way: a directory, or a
// FIFO (which would hang an open that waits for a reader).
TEST(RunTimeErrors, DirectoryOrFifoInTheWayGives5AtStartUp) {
  REQUIRE_APPGEN_TERMINAL();
  Run_Options directory, fifo;
  directory.setup = "mkdir work/xx-halv.app";
  fifo.setup = "mkfifo work/xx-halv.app";
  Expect_Access_Denied_At_Start_Up(directory, "Is a directory");
  Expect_Access_Denied_At_Start_Up(fifo, "Is a named pipe");
}

// A second run in the directory of a run that holds the file is refused and
// leaves that run's file alone. The pane's shell holds the lock here, on a
// descriptor the program inherits, as another appgen holds it.
TEST(RunTimeErrors, SecondRunOnAHeldFileGives5) {
  REQUIRE_APPGEN_TERMINAL();
  if (Output_Of({"flock", "--version"}).empty()) GTEST_SKIP() << "no flock(1) here";
  Run_Options o;
  o.setup =
      "printf 'an earlier application' > work/xx-halv.app && exec 9< work/xx-halv.app && "
      "flock -x 9";
  Appgen_Terminal t(o);
  ASSERT_NO_FATAL_FAILURE(Expect_Run_Time_Error(
      t, 5, 20, "cannot create xx-halv.app: Is locked by another program \\(another appgen\\?\\)"));
  EXPECT_EQ(t.Application_File(), "an earlier application");
}

// A hard link named xx-halv.app is refused at once: writing it would empty
// and overwrite the file under its other name.
TEST(RunTimeErrors, HardLinkedFileGives5AtStartUp) {
  REQUIRE_APPGEN_TERMINAL();
  Run_Options o;
  o.setup = "printf 'precious' > precious.txt && ln precious.txt work/xx-halv.app";
  o.arguments = "";  // the intro not skipped: it would show if the run got that far
  Appgen_Terminal t(o);
  ASSERT_NO_FATAL_FAILURE(
      Expect_Run_Time_Error(t, 5, 20, "cannot create xx-halv.app: Has other hard links"));
  EXPECT_FALSE(t.Capture().Contains("Halvoren Productions")) << "no intro";
  EXPECT_EQ(t.Application_File(), "precious") << "the other name's file as it was";
}

// The file meddled with while a screen waits: removed, it is made again
// whole; emptied, it is put back whole; either way the run ends as usual. A
// file or a FIFO put in its place ends the run with error 5 and no thank-you
// screen, stays as it was, and all that was written is in the file the
// reason names. The runs go side by side.
TEST(RunTimeErrors, FileMeddledWithWhileTheFormsAreFilledIn) {
  REQUIRE_APPGEN_TERMINAL();
  struct Case {
    const char* what;
    bool on_info_screen;  // else while the role form is open
    std::function<void(const std::string& path)> meddle;
    bool ends_well;
  };
  const std::string expected = Expected_Application(Role::Musician, {}, {}, {});
  const Case cases[] = {
      {"removed", false, [](const std::string& p) { std::filesystem::remove(p); }, true},
      {"emptied", false, [](const std::string& p) { std::filesystem::resize_file(p, 0); }, true},
      {"replaced", false,
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::ofstream(p) << "someone else's";
       },
       false},
      {"a FIFO in its place", true,
       [](const std::string& p) {
         std::filesystem::remove(p);
         ::mkfifo(p.c_str(), 0600);
       },
       false},
  };
  std::vector<std::unique_ptr<Appgen_Terminal>> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    runs.push_back(std::make_unique<Appgen_Terminal>());
  auto run = [&](const Case& c, const Appgen_Terminal& t) {
    SCOPED_TRACE(c.what);
    const std::string path = t.Work_File("xx-halv.app");
    ASSERT_TRUE(Reaches_Menu(t, 19));
    t.Key("Enter");
    ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
    t.Key("F10");
    ASSERT_TRUE(Form_Shows(t, Stage::Musician, {}, 1));
    if (!c.on_info_screen) c.meddle(path);
    t.Key("F10");
    if (c.on_info_screen || c.ends_well) {
      ASSERT_TRUE(Reaches(t, Stage::Essay_Instructions));
      t.Key("Enter");
      ASSERT_TRUE(Form_Shows(t, Stage::Essay, {}, 1));
      t.Key("F10");
      ASSERT_TRUE(Reaches(t, Stage::Info));
      if (c.on_info_screen) c.meddle(path);
      t.Key("Enter");
    }
    if (c.ends_well) {
      ASSERT_NO_FATAL_FAILURE(Expect_Closing(t));
      EXPECT_EQ(t.Application_File(), expected) << First_Difference(t.Application_File(), expected);
      return;
    }
    ASSERT_NO_FATAL_FAILURE(Expect_Run_Time_Error(
        t, 5, Step_Timeout,
        "cannot write xx-halv.app: another file took its name while it was being written; "
        "what was written is saved in xx-halv-1.app"));
    EXPECT_FALSE(t.Capture().Contains("thank")) << t.Capture().Dump();
    std::string copy = Slurp(t.Work_File("xx-halv-1.app"));
    if (c.on_info_screen) {
      EXPECT_TRUE(std::filesystem::is_fifo(path));
      EXPECT_EQ(copy, expected) << First_Difference(copy, expected);
    } else {
      EXPECT_EQ(t.Application_File(), "someone else's");
      EXPECT_EQ(copy, Personal_Section({}) + Role_Section(Role::Musician, {}));
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    threads.emplace_back([&, i] { run(cases[i], *runs[i]); });
  for (std::thread& thread : threads) thread.join();
}

// Root may write anywhere, so the read-only directory is tried as an
// unprivileged user, who must be able to reach the binary: one built under a
// private directory is run from a copy in a directory open to all.
TEST(RunTimeErrors, ReadOnlyDirectoryGives5AtStartUp) {
  REQUIRE_APPGEN_TERMINAL();
  const std::string drop = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  auto reachable = [&](const std::string& binary) {
    return geteuid() != 0 ||
           !Output_Of({"sh", "-c", drop + " test -x " + Shell_Quote(binary) + " && echo ok"})
                .empty();
  };
  std::string binary = Appgen_Binary();
  Scratch shared;
  if (!reachable(binary) && !shared.path.empty()) {
    std::filesystem::permissions(
        shared.path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
    std::filesystem::copy_file(binary, shared.File("appgen"));
    binary = shared.File("appgen");
  }
  if (!reachable(binary)) GTEST_SKIP() << "cannot run appgen as an unprivileged user here";
  Run_Options o;
  o.work = "read-only";
  o.setup = "chmod 0555 read-only";
  o.program = Shell_Quote(binary);
  if (geteuid() == 0) o.launcher = drop;
  Expect_Access_Denied_At_Start_Up(o, "Permission denied");
}

}  // namespace
}  // namespace appgen::test
