#include "platform/runtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/headless_host.h"
#include "platform/text_file.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Text_At;

// The run-time error address the calls below name.
constexpr Code_Address Test_Site{0x0A0B, 0x00CD};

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
    Console_Read_Line(Test_Site);
    screen = test::Live_Screen();
    EXPECT_EQ(Console_Read_Key(Test_Site), 'z') << "only the line is consumed";
  });
  EXPECT_EQ(Text_At(screen, 5, 7, 3), "ac ");
  EXPECT_EQ(screen.cursor_column, 1);
  EXPECT_EQ(screen.cursor_row, 8);
}

TEST(Console, ReadKeyGivesZeroThenTheScanCode) {
  Headless_Host host;
  host.Extended(59).Key('x');
  Run_Body(host, [] {
    EXPECT_TRUE(Console_Key_Waiting(Test_Site));
    EXPECT_EQ(Console_Read_Key(Test_Site), 0);
    EXPECT_TRUE(Console_Key_Waiting(Test_Site)) << "the scan code is still to come";
    EXPECT_EQ(Console_Read_Key(Test_Site), 59);
    EXPECT_EQ(Console_Read_Key(Test_Site), 'x');
  });
}

TEST(Console, EndOfInputIsAReadError) {
  Headless_Host host;
  Program_Result result = Run_Body(host, [] { Console_Read_Key(Test_Site); });
  EXPECT_EQ(result.exit_code, 100);
  EXPECT_EQ(result.error_line, "Runtime error 100 at 0A0B:00CD.") << "the caller's address";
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
        Case{0, 0, 0, "0"}, Case{-0.04, 0, 1, "-0.0"}, Case{9.96, 0, 1, "10.0"},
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

// Whether anyone holds the lock on Path: a fresh open file description
// conflicts with every other one, in this process too.
bool Locked(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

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
        Text_Create(file, Test_Site);
      else
        Text_Open_Write(file, Test_Site);
      Text_Write(file, "line\xDB", Test_Site);
      Text_Write_Line(file, Test_Site);
      Text_Close(file, Test_Site);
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
    Text_Open_Write(file, Test_Site);
    Text_Close(file, Test_Site);
  });
  EXPECT_EQ(Read(Path("keep.app")), "0123456789abc");
  Create_And_Write(Path("keep.app"));
  EXPECT_EQ(Read(Path("keep.app")), "line\xDB\r\n");
}

TEST_F(TextFiles, OpenFailuresGiveTheirCodesAndReasons) {
  std::filesystem::create_directory(Path("dir"));
  struct Case {
    std::string path;
    int code;
    std::string reason;
  };
  const Case cases[] = {
      {Path("missing/x.app"), 3,
       "cannot create " + Path("missing/x.app") + ": No such file or directory"},
      {Path("dir"), 5, "cannot create " + Path("dir") + ": Is a directory"},
      {"/sys/x.app", 5, "cannot create /sys/x.app: Permission denied"},
      {"/dev/full", 5, "cannot create /dev/full: Is a device"},
  };
  for (const Case& c : cases) {
    Program_Result result = Create_And_Write(c.path);
    EXPECT_EQ(result.exit_code, c.code) << c.path;
    EXPECT_TRUE(result.error_line.starts_with("Runtime error " + std::to_string(c.code) + " at "))
        << result.error_line;
    EXPECT_EQ(result.error_reason, c.reason);
  }
}

// A write that fails for another reason than room ends the run at once,
// with the system's reason (here the file open for reading only: access
// denied, 5).
TEST_F(TextFiles, AWriteFailingForAnotherReasonEndsTheRun) {
  Headless_Host host;
  Program_Result result = Run_Body(host, [&] {
    Text_File file;
    Text_Bind(file, Path("ro.app"));
    Text_Create(file, Test_Site);
    int read_only = ::open(Path("ro.app").c_str(), O_RDONLY | O_CLOEXEC);
    ::dup2(read_only, file.descriptor);
    ::close(read_only);
    Text_Write(file, "x", Test_Site);
  });
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(result.error_reason, "cannot write " + Path("ro.app") + ": Bad file descriptor");
}

// The file-size limit for the life of the object (soft: it can be raised
// again), with SIGXFSZ ignored as the terminal host ignores it, so that the
// write past it fails with EFBIG, as on a full disk.
class File_Size_Limit {
 public:
  explicit File_Size_Limit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    Set(bytes);
  }
  ~File_Size_Limit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_signal_);
  }
  void Set(rlim_t bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  void Lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  void (*previous_signal_)(int) = SIG_DFL;
};

// A write that finds no room (here the file-size limit, as a full disk or a
// used-up quota) does not end the run: the bottom row says so and that the
// answers are kept, keys other than Enter and Esc do nothing, and Enter
// tries again once there is room, the run going on with the file whole and
// the row as it was. Esc, or the end of the input, gives up: run-time error
// 101 with the reason, and the file cut back to the last finished piece.
TEST_F(TextFiles, AWriteThatFindsNoRoomWaitsForIt) {
  const std::string first = "first piece\r\n", second = "second piece, which does not fit\r\n";
  struct Case {
    const char* keys;  // typed at the notice; after the first Enter, room is made
    int code;
    std::string reason;  // after "cannot write NAME: File too large"
    std::string file;
  };
  const Case cases[] = {
      {"x\r", 0, "", first + second},
      {"\r\r", 0, "", first + second},  // Enter with no room yet: asked again
      {"x\x1b", 101, "; given up waiting for room, it holds what was saved before", first},
      {"", 101, "; the input ended while waiting for room, it holds what was saved before", first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    File_Size_Limit limit(first.size() + 4);
    std::string notice =
        " File size limit reached: your answers are kept. Enter: try again, Esc: give up";
    notice.resize(80, ' ');
    std::string shown;
    Headless_Host host;
    bool room_made = false;
    std::string keys = c.keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      host.Then([&, i] {
        if (i == 0) shown = test::Row_Text(test::Live_Screen(), 25);
        // The second of two Enters finds room; a lone Enter does too.
        if (keys[i] == '\r' && (i + 1 == keys.size() || keys[i + 1] != '\r')) {
          limit.Lift();
          room_made = true;
        }
      });
      host.Key(static_cast<std::uint8_t>(keys[i]));
    }
    std::string row_after;
    Program_Result result = Run_Body(host, [&] {
      Console_Goto(1, 25);
      Console_Write("the form's bottom row");
      Text_File file;
      Text_Bind(file, Path("limit.app"));
      Text_Create(file, Test_Site);
      Text_Write(file, CountedString(first), Test_Site);
      Text_Check_File(file, Test_Site);
      Text_Write(file, CountedString(second), Test_Site);
      Text_Check_File(file, Test_Site);
      row_after = test::Row_Text(test::Live_Screen(), 25);
      Text_Close(file, Test_Site);
    });
    limit.Lift();
    if (!keys.empty()) {
      EXPECT_EQ(shown, notice);
    }
    EXPECT_EQ(result.exit_code, c.code);
    EXPECT_EQ(room_made, c.code == 0);
    if (c.code == 0) {
      EXPECT_EQ(row_after.rfind("the form's bottom row", 0), 0u) << row_after;
    } else {
      EXPECT_EQ(result.error_reason,
                "cannot write " + Path("limit.app") + ": File too large" + c.reason);
      EXPECT_EQ(test::Row_Text(host.Last_Frame(), 25).rfind("the form's bottom row", 0), 0u);
    }
    EXPECT_EQ(Read(Path("limit.app")), c.file);
  }
}

// Nothing finished before the write that found no room: the file is left
// empty.
TEST_F(TextFiles, AFirstWriteThatFindsNoRoomLeavesTheFileEmpty) {
  File_Size_Limit limit(3);
  Program_Result result = Create_And_Write(Path("big.app"));
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.error_reason, "cannot write " + Path("big.app") +
                                     ": File too large; the input ended while waiting for room, "
                                     "it is left empty");
  EXPECT_EQ(Read(Path("big.app")), "");
}

// What lies under the name is never written through or waited on: a link
// (even one to a file of the user's or to nowhere), a FIFO with or without a
// reader, a socket. Each is refused at once and left as it was.
TEST_F(TextFiles, OnlyARegularFileIsWritten) {
  std::ofstream(Path("precious")) << "the user's own file";
  std::filesystem::create_symlink(Path("precious"), Path("link.app"));
  std::filesystem::create_symlink(Path("nowhere"), Path("dangling.app"));
  ASSERT_EQ(::mkfifo(Path("fifo.app").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Path("read-fifo.app").c_str(), 0600), 0);
  int reader = ::open(Path("read-fifo.app").c_str(), O_RDONLY | O_NONBLOCK);
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socket_path = Path("socket.app");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const std::pair<std::string, std::string> cases[] = {
      {"link.app", "Is a symbolic link"}, {"dangling.app", "Is a symbolic link"},
      {"fifo.app", "Is a named pipe"},    {"read-fifo.app", "Is a named pipe"},
      {"socket.app", "Is a socket"},
  };
  for (const auto& [name, reason] : cases) {
    for (bool truncate : {true, false}) {
      Program_Result result = Create_And_Write(Path(name), truncate);
      EXPECT_EQ(result.exit_code, 5) << name;
      EXPECT_EQ(result.error_reason, "cannot create " + Path(name) + ": " + reason);
    }
  }
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
  ::close(reader);
  ::close(listener);
  EXPECT_EQ(Read(Path("precious")), "the user's own file");
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
}

// The start-up open and the truncation at a role flow keep one locked file;
// a file removed or replaced meanwhile gives way to what is under the name
// now, which must again be a regular file.
TEST_F(TextFiles, TruncationKeepsTheLockedFileOrFollowsTheName) {
  const std::string path = Path("xx-halv.app");
  Headless_Host host;
  Program_Result result = Run_Body(host, [&] {
    Text_File file;
    Text_Bind(file, path);
    Text_Open_Write(file, Test_Site);
    EXPECT_TRUE(Locked(path));
    Text_Write(file, "earlier", Test_Site);
    Text_Create(file, Test_Site);
    EXPECT_TRUE(Locked(path)) << "truncated in place and still held";
    Text_Write(file, "one", Test_Site);
    std::filesystem::remove(path);
    Text_Create(file, Test_Site);
    EXPECT_TRUE(Locked(path)) << "the new file under the name is held";
    Text_Write(file, "two", Test_Site);
    Text_Close(file, Test_Site);
    EXPECT_FALSE(Locked(path));
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(Read(path), "two");

  std::ofstream(Path("precious")) << "the user's own file";
  Headless_Host planted;
  result = Run_Body(planted, [&] {
    Text_File file;
    Text_Bind(file, path);
    Text_Open_Write(file, Test_Site);
    std::filesystem::remove(path);
    std::filesystem::create_symlink(Path("precious"), path);
    Text_Create(file, Test_Site);
  });
  EXPECT_EQ(result.exit_code, 5) << "a link planted after start-up";
  EXPECT_EQ(result.error_reason, "cannot create " + path + ": Is a symbolic link");
  EXPECT_EQ(Read(Path("precious")), "the user's own file");
}

// A second run is refused while the first holds the file, whether it opens
// or creates it, and the first run's file stays whole; the lock dies with
// the process that held it.
TEST_F(TextFiles, AFileHeldByAnotherRunIsRefusedAndKept) {
  const std::string path = Path("xx-halv.app");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t first = ::fork();
  if (first == 0) {
    Headless_Host host;
    Run_Body(host, [&] {
      Text_File file;
      Text_Bind(file, path);
      Text_Open_Write(file, Test_Site);
      Text_Create(file, Test_Site);
      Text_Write(file, "first", Test_Site);
      if (::write(ready[1], "x", 1) == 1)
        for (;;) ::pause();
    });
    ::_exit(1);
  }
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the first run did not get going";
  ::close(ready[0]);
  const std::string held =
      "cannot create " + path + ": Is locked by another program (another appgen?)";
  for (bool truncate : {false, true}) {
    Program_Result second = Create_And_Write(path, truncate);
    EXPECT_EQ(second.exit_code, 5);
    EXPECT_EQ(second.error_reason, held);
  }
  EXPECT_EQ(Read(path), "first");
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  EXPECT_EQ(Create_And_Write(path).exit_code, 0) << "the lock died with its process";
  EXPECT_EQ(Read(path), "line\xDB\r\n");
  // Any other program's lock is told the same way: who holds it is unknown.
  int other = ::open(path.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(Create_And_Write(path).error_reason, held);
  ::close(other);
}

// A file with another name (a hard link) is never written: what is written
// would land in the other name's file too. Refused whether it was there at
// start-up or got its other name before the truncation.
TEST_F(TextFiles, AFileWithOtherHardLinksIsRefused) {
  const std::string path = Path("xx-halv.app");
  std::ofstream(Path("precious.txt")) << "the user's own file";
  std::filesystem::create_hard_link(Path("precious.txt"), path);
  for (bool truncate : {true, false}) {
    Program_Result result = Create_And_Write(path, truncate);
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_EQ(result.error_reason, "cannot create " + path + ": Has other hard links");
  }
  EXPECT_EQ(Read(Path("precious.txt")), "the user's own file");
  std::filesystem::remove(path);

  std::ofstream(path) << "an earlier application";
  Headless_Host host;
  Program_Result result = Run_Body(host, [&] {
    Text_File file;
    Text_Bind(file, path);
    Text_Open_Write(file, Test_Site);
    std::filesystem::create_hard_link(path, Path("copy.app"));
    Text_Create(file, Test_Site);
  });
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(result.error_reason, "cannot create " + path + ": Has other hard links");
  EXPECT_EQ(Read(Path("copy.app")), "an earlier application");
}

// The name looked at again after a piece is written and at the close: a file
// removed or renamed meanwhile is made again whole under its name; a name
// taken by another file or a link ends the program, leaves that alone and
// saves what was written beside it, in the first free numbered name.
TEST_F(TextFiles, AFileThatLosesItsNameIsPutBackOrTheRunFails) {
  const std::string path = Path("xx-halv.app"), other = Path("other.txt");
  struct Case {
    const char* what;
    std::function<void()> meddle;
    bool at_close;  // the name looked at by the close, not Text_Check_File
    int code;
    std::string reason;  // after "cannot write PATH: "
  };
  auto remove = [&] { std::filesystem::remove(path); };
  auto rename = [&] { std::filesystem::rename(path, Path("renamed.app")); };
  auto replace = [&] {
    std::filesystem::remove(path);
    std::ofstream(path) << "someone else's";
  };
  auto link = [&] {
    std::filesystem::remove(path);
    std::filesystem::create_symlink(other, path);
  };
  const std::string taken = "another file took its name while it was being written",
                    saved = "; what was written is saved in " + Path("xx-halv-1.app");
  const Case cases[] = {
      {"removed", remove, false, 0, ""},
      {"removed before the close", remove, true, 0, ""},
      {"renamed", rename, false, 0, ""},
      {"replaced", replace, false, 5, taken + saved},
      {"replaced before the close", replace, true, 5, taken + saved},
      {"a link put there", link, false, 5, taken + saved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    std::filesystem::remove(Path("renamed.app"));
    std::filesystem::remove(Path("xx-halv-1.app"));
    std::ofstream(other) << "the user's own file";
    Headless_Host host;
    Program_Result result = Run_Body(host, [&] {
      Text_File file;
      Text_Bind(file, path);
      Text_Create(file, Test_Site);
      Text_Write(file, "first part", Test_Site);
      Text_Write_Line(file, Test_Site);
      c.meddle();
      if (!c.at_close) {
        Text_Check_File(file, Test_Site);
        EXPECT_TRUE(Locked(path)) << "the file made again is held";
        Text_Write(file, "second part", Test_Site);
      }
      Text_Close(file, Test_Site);
    });
    EXPECT_EQ(result.exit_code, c.code);
    EXPECT_EQ(result.error_reason,
              c.reason.empty() ? "" : "cannot write " + path + ": " + c.reason);
    if (c.code == 0) {
      EXPECT_EQ(Read(path), c.at_close ? "first part\r\n" : "first part\r\nsecond part");
    } else {
      EXPECT_EQ(Read(Path("xx-halv-1.app")), "first part\r\n");
    }
    EXPECT_EQ(Read(other), "the user's own file");
  }
  EXPECT_EQ(Read(path), "the user's own file") << "the link was left as it was";
}

// The file changed in place meanwhile (by anyone: the lock binds only those
// who ask for it) is put back as written, and the next write goes on at its
// end, with no gap; at the close too. What cannot be put back ends the run,
// and a copy that cannot be made whole is not left behind.
TEST_F(TextFiles, AFileChangedInPlaceIsPutBack) {
  const std::string path = Path("xx-halv.app");
  struct Case {
    const char* what;
    void (*meddle)(const std::string& path);
    bool at_close;
  };
  auto empty = [](const std::string& p) { std::filesystem::resize_file(p, 0); };
  auto cut = [](const std::string& p) { std::filesystem::resize_file(p, 3); };
  auto write_over = [](const std::string& p) {
    std::fstream(p, std::ios::in | std::ios::out | std::ios::binary) << "FIRST";
  };
  auto add_to = [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; };
  const Case cases[] = {
      {"emptied", empty, false},
      {"cut short", cut, false},
      {"written over", write_over, false},
      {"added to", add_to, false},
      {"emptied before the close", empty, true},
      {"added to before the close", add_to, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Headless_Host host;
    Program_Result result = Run_Body(host, [&] {
      Text_File file;
      Text_Bind(file, path);
      Text_Create(file, Test_Site);
      Text_Write(file, "first part", Test_Site);
      Text_Write_Line(file, Test_Site);
      c.meddle(path);
      if (!c.at_close) {
        Text_Check_File(file, Test_Site);
        EXPECT_EQ(Read(path), "first part\r\n");
        Text_Write(file, "second part", Test_Site);
      }
      Text_Close(file, Test_Site);
    });
    EXPECT_EQ(result.exit_code, 0) << result.error_reason;
    EXPECT_EQ(Read(path), c.at_close ? "first part\r\n" : "first part\r\nsecond part");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("xx-halv-1.app")));

  // Emptied, and then the file may not grow past 5 bytes.
  int code = In_Child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    Headless_Host host;
    Program_Result result = Run_Body(host, [&] {
      Text_File file;
      Text_Bind(file, path);
      Text_Create(file, Test_Site);
      Text_Write(file, "first part", Test_Site);
      std::filesystem::resize_file(path, 0);
      rlimit limit{5, 5};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) Program_Halt(77);
      Text_Close(file, Test_Site);
    });
    bool told = result.error_reason ==
                "cannot write " + path +
                    ": it was changed while it was being written and cannot be written again: "
                    "File too large; what was written could not be saved in " +
                    Path("xx-halv-1.app") + ": File too large";
    return told ? result.exit_code : 99;
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(Read(path), "first");
  EXPECT_FALSE(std::filesystem::exists(Path("xx-halv-1.app"))) << "no half copy";

  // A file its user may write but not read cannot be compared: it is put
  // back all the same.
  const std::string write_only = Path("write-only.app");
  std::ofstream(write_only) << "earlier";
  ASSERT_EQ(::chown(write_only.c_str(), 65534, 65534), 0);
  std::filesystem::permissions(write_only, std::filesystem::perms::owner_write);
  code = In_Child([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 77;
    Headless_Host host;
    return Run_Body(host,
                    [&] {
                      Text_File file;
                      Text_Bind(file, write_only);
                      Text_Create(file, Test_Site);
                      Text_Write(file, "first part", Test_Site);
                      std::filesystem::resize_file(write_only, 0);
                      Text_Close(file, Test_Site);
                    })
        .exit_code;
  });
  if (code == 77) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(write_only), "first part");
}

// A second name given to the file at any time ends the run at the next
// check, as one found at the start does; what was written is saved in a new
// file (the first numbered name that is free), and both names stay as they
// were.
TEST_F(TextFiles, AHardLinkMadeWhileWritingEndsTheRunWithACopy) {
  const std::string path = Path("xx-halv.app");
  std::ofstream(Path("xx-halv-1.app")) << "an earlier copy";
  for (bool at_close : {false, true}) {
    SCOPED_TRACE(at_close ? "at the close" : "after a piece");
    std::filesystem::remove(Path("other.app"));
    std::filesystem::remove(Path("xx-halv-2.app"));
    Headless_Host host;
    Program_Result result = Run_Body(host, [&] {
      Text_File file;
      Text_Bind(file, path);
      Text_Create(file, Test_Site);
      Text_Write(file, "first part", Test_Site);
      std::filesystem::create_hard_link(path, Path("other.app"));
      if (!at_close) Text_Check_File(file, Test_Site);
      Text_Close(file, Test_Site);
    });
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_EQ(result.error_reason, "cannot write " + path +
                                       ": Has other hard links; what was written is saved in " +
                                       Path("xx-halv-2.app"));
    EXPECT_EQ(Read(Path("xx-halv-2.app")), "first part");
    EXPECT_EQ(Read(Path("other.app")), "first part");
    EXPECT_EQ(Read(Path("xx-halv-1.app")), "an earlier copy");
    std::filesystem::remove(path);
  }
}

// A run that created the file and wrote nothing (nor emptied it for an
// application) removes it at its end; any other file stays.
TEST_F(TextFiles, AnUnusedFileThisRunCreatedIsRemovedAtTheEnd) {
  const std::string path = Path("xx-halv.app");
  struct Case {
    const char* earlier;  // nullptr: no file before the run
    bool create, write;
    bool left;
  };
  const Case cases[] = {
      {nullptr, false, false, false}, {"", false, false, true},     {"kept", false, false, true},
      {nullptr, true, false, true},   {nullptr, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.earlier ? c.earlier : "none") + (c.create ? " create" : "") +
                 (c.write ? " write" : ""));
    std::filesystem::remove(path);
    if (c.earlier) std::ofstream(path) << c.earlier;
    Headless_Host host;
    Run_Body(host, [&] {
      Text_File file;
      Text_Bind(file, path);
      Text_Open_Write(file, Test_Site);
      if (c.create) Text_Create(file, Test_Site);
      if (c.write) Text_Write(file, "x", Test_Site);
      Program_Halt(0);
    });
    EXPECT_EQ(std::filesystem::exists(path), c.left);
  }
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

}  // namespace
}  // namespace appgen
