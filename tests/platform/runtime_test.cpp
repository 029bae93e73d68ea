#include "platform/runtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "platform/headless_host.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Text_At;

Program_Result Run_Body(Headless_Host& host, const std::function<void()>& body,
                        Pc_Config config = {}) {
  return Run_Program(host, config, [&] {
    Console_Start();
    body();
  });
}

TEST(Console, WrapsAtColumn80AndScrollsAtTheBottomRow) {
  Headless_Host host;
  Frame screen;
  Run_Body(host, [&] {
    Console_Set_Foreground(14);
    Console_Set_Background(1);
    Console_Goto(76, 3);
    Console_Write("abcdefgh");
    EXPECT_EQ(Console_Where_X(), 4);
    EXPECT_EQ(Console_Where_Y(), 4);
    Console_Goto(1, 25);
    Console_Write("bottom");
    Console_Goto(79, 25);
    Console_Write("YZ");  // the last cell written: the window scrolls up
    EXPECT_EQ(Console_Where_X(), 1);
    EXPECT_EQ(Console_Where_Y(), 25);
    screen = test::Live_Screen();
  });
  EXPECT_EQ(Text_At(screen, 76, 2, 5), "abcde");
  EXPECT_EQ(Text_At(screen, 1, 3, 3), "fgh");
  EXPECT_EQ(screen.Attr_At(1, 3), 0x1E);
  EXPECT_EQ(Text_At(screen, 1, 24, 6), "bottom");
  EXPECT_EQ(Text_At(screen, 79, 24, 2), "YZ");
  EXPECT_EQ(Text_At(screen, 1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(screen.Attr_At(1, 25), 0x1E) << "the new row is blank in the current colours";
  EXPECT_EQ(screen.cursor_row, 25);
}

TEST(Console, ClearAndColours) {
  Headless_Host host;
  Run_Body(host, [] {
    Console_Set_Foreground(13);
    Console_Set_Background(0);
    EXPECT_EQ(Console_Text_Attr(), 0x0D);
    Console_Set_Background(4);
    EXPECT_EQ(Console_Text_Attr(), 0x4D);
    Console_Goto(10, 10);
    Console_Clear();
    EXPECT_EQ(Console_Where_X(), 1);
    EXPECT_EQ(Console_Where_Y(), 1);
    Frame screen = test::Live_Screen();
    EXPECT_EQ(screen.Char_At(80, 25), ' ');
    EXPECT_EQ(screen.Attr_At(80, 25), 0x4D);
    EXPECT_EQ(Console_Rows(), 25);
  });
}

TEST(Console, ReadLineEchoesAndDiscards) {
  Headless_Host host;
  host.Keys("ab").Key(8).Key('c').Extended(72).Keys("\r").Key('z');
  Frame screen;
  Run_Body(host, [&] {
    Console_Goto(5, 7);
    Console_Read_Line();
    screen = test::Live_Screen();
    EXPECT_EQ(Console_Read_Key(), 'z') << "only the line is consumed";
  });
  EXPECT_EQ(Text_At(screen, 5, 7, 3), "ac ");
  EXPECT_EQ(screen.cursor_column, 1);
  EXPECT_EQ(screen.cursor_row, 8);
}

TEST(Console, ReadKeyGivesZeroThenTheScanCode) {
  Headless_Host host;
  host.Extended(59).Key('x');
  Run_Body(host, [] {
    EXPECT_TRUE(Console_Key_Waiting());
    EXPECT_EQ(Console_Read_Key(), 0);
    EXPECT_TRUE(Console_Key_Waiting()) << "the scan code is still to come";
    EXPECT_EQ(Console_Read_Key(), 59);
    EXPECT_EQ(Console_Read_Key(), 'x');
  });
}

TEST(Console, EndOfInputIsAReadError) {
  Headless_Host host;
  Program_Result result = Run_Body(host, [] { Console_Read_Key(); });
  EXPECT_EQ(result.exit_code, 100);
  EXPECT_TRUE(std::regex_match(result.error_line,
                               std::regex(R"(Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.)")))
      << result.error_line;
}

TEST(Time, DelayPassesVirtualTime) {
  Headless_Host host;
  Run_Body(host, [] {
    Nanoseconds start = Machine().Now();
    Delay_Ms(800);
    EXPECT_EQ(Machine().Now() - start, Milliseconds(800));
    Speaker_On(750);
    Delay_Ms(150);
    Speaker_Off();
  });
  ASSERT_EQ(host.Tones().size(), 2u);
  EXPECT_EQ(host.Tones()[0].second, 750u);
  EXPECT_EQ(host.Tones()[1].first - host.Tones()[0].first, Milliseconds(150));
}

TEST(RealToText, Examples) {
  struct Case {
    double r;
    int width, decimals;
    const char* text;
  };
  for (Case c :
       {Case{40, 0, 0, "40"}, Case{610, 0, 0, "610"}, Case{-3, 0, 0, "-3"}, Case{2.25, 0, 1, "2.3"},
        Case{0, 0, 0, "0"}, Case{-0.04, 0, 1, "0.0"}, Case{9.96, 0, 1, "10.0"},
        Case{41, 20, 0, "                  41"}, Case{1.5, 0, 200, "1.50000000000"},
        Case{0.5, 0, 0, "1"}, Case{1e25, 20, 0, "10000000000000000905969664"}}) {
    EXPECT_EQ(Real_To_Text(c.r, c.width, c.decimals).Text(), c.text)
        << c.r << ":" << c.width << ":" << c.decimals;
  }
}

TEST(Heap, LargestFreeBlockAfterFrees) {
  Headless_Host host;
  Program_Result result = Run_Body(
      host,
      [] {
        EXPECT_EQ(Heap_Largest_Free(), 4096u);
        Heap_Pointer a = Heap_Get(180);
        Heap_Pointer b = Heap_Get(610);
        Heap_Pointer c = Heap_Get(610);
        EXPECT_NE(a, 0u);
        EXPECT_EQ(Heap_Largest_Free(), 4096u - 184 - 616 - 616);
        Heap_Free(b, 610);
        EXPECT_EQ(Heap_Largest_Free(), 4096u - 184 - 616 - 616)
            << "the hole is smaller than the rest";
        Heap_Free(c, 610);
        EXPECT_EQ(Heap_Largest_Free(), 4096u - 184) << "freed neighbours join";
        Heap_Free(a, 180);
        EXPECT_EQ(Heap_Largest_Free(), 4096u);
        Heap_Pointer d = Heap_Get(10);
        *Heap_Object<std::uint8_t>(d) = 7;
        Heap_Get(5000);
      },
      Pc_Config{Adapter::Vga, 3, 4096});
  EXPECT_EQ(result.exit_code, 203) << "a block larger than the heap";
}

TEST(Halt, ExitCodeAndUnwinding) {
  Headless_Host host;
  bool after = false;
  Program_Result result = Run_Body(host, [&] {
    Program_Halt(7);
    after = true;
  });
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_TRUE(result.error_line.empty());
  EXPECT_FALSE(after);
}

// --- Text files -------------------------------------------------------------

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("appgen-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  Program_Result Create_And_Write(const std::string& path, bool truncate = true) {
    Headless_Host host;
    return Run_Body(host, [&] {
      Text_File file;
      Text_Bind(file, path);
      if (truncate)
        Text_Create(file);
      else
        Text_Open_Write(file);
      Text_Write(file, "line\xDB");
      Text_Write_Line(file);
      Text_Close(file);
    });
  }
  std::filesystem::path dir_;
};

TEST_F(TextFiles, WritesBytesUnchangedWithCrLf) {
  EXPECT_EQ(Create_And_Write(Path("a.app")).exit_code, 0);
  EXPECT_EQ(Read(Path("a.app")), "line\xDB\r\n");
}

TEST_F(TextFiles, CreateTruncatesAndOpenWriteDoesNot) {
  std::ofstream(Path("keep.app")) << "0123456789abc";
  Headless_Host host;
  Run_Body(host, [&] {
    Text_File file;
    Text_Bind(file, Path("keep.app"));
    Text_Open_Write(file);
    Text_Close(file);
  });
  EXPECT_EQ(Read(Path("keep.app")), "0123456789abc");
  Create_And_Write(Path("keep.app"));
  EXPECT_EQ(Read(Path("keep.app")), "line\xDB\r\n");
}

TEST_F(TextFiles, OpenFailuresGiveTheirCodes) {
  std::filesystem::create_directory(Path("xx-halv.app"));
  EXPECT_EQ(Create_And_Write(Path("missing/xx-halv.app")).exit_code, 3);
  EXPECT_EQ(Create_And_Write(Path("xx-halv.app")).exit_code, 5) << "a directory in the way";
  EXPECT_EQ(Create_And_Write("/sys/xx-halv.app").exit_code, 5);
  Program_Result full = Create_And_Write("/dev/full", false);
  EXPECT_EQ(full.exit_code, 101);
  EXPECT_TRUE(full.error_line.starts_with("Runtime error 101 at ")) << full.error_line;
}

// Runs Body in a child process (as an unprivileged user when we are root, so
// that permissions count) and returns its exit status, or -1 if it could not.
int In_Child(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(TextFiles, ReadOnlyDirectoryOrFileIsAccessDenied) {
  // A read-only file inside, and the directory itself read-only: neither may
  // be written by anyone but root, so the check runs as an unprivileged user.
  std::ofstream(Path("kept.app")) << "earlier";
  std::filesystem::permissions(
      Path("kept.app"), std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  std::filesystem::permissions(
      dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  int code = In_Child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
    int new_file = Create_And_Write(Path("xx-halv.app")).exit_code;
    int read_only_file = Create_And_Write(Path("kept.app"), false).exit_code;
    return new_file == read_only_file ? new_file : 99;
  });
  if (code == 77) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(code, 5);
  EXPECT_EQ(Read(Path("kept.app")), "earlier");
}

TEST_F(TextFiles, ReadOnlyFileSystemIsWriteProtected) {
  std::string mount_point = Path("ro");
  std::filesystem::create_directory(mount_point);
  int code = In_Child([&] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("none", mount_point.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) return 77;
    return Create_And_Write(mount_point + "/xx-halv.app").exit_code;
  });
  if (code == 77) GTEST_SKIP() << "cannot mount a read-only file system here";
  EXPECT_EQ(code, 150);
}

TEST(RunTimeError, SiteAddressIsStablePerCallSite) {
  auto here = [] { return Site_Address(std::source_location::current()); };
  EXPECT_EQ(here(), here());
  EXPECT_NE(Site_Address(std::source_location::current()), here());
  EXPECT_TRUE(std::regex_match(here(), std::regex("[0-9A-F]{4}:[0-9A-F]{4}")));
}

}  // namespace
}  // namespace appgen
