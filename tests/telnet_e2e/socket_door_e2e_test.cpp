// appgen --door as a socket door: the board hands over the caller's TCP
// connection (its number in DOOR32.SYS), and the caller is a telnet client
// (libtelnet) at the other end of a loopback connection, with a BBS
// terminal's CP437 screen. A whole application, the window made larger
// mid-form, byte 255 typed and taken whole; and the caller hanging up
// anywhere.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/telnet_client.h"
#include "terminal/vt_model.h"
#include "terminal_e2e/tmux_session.h"

namespace appgen::test {
namespace {

std::string Binary() {
  const char* path = std::getenv("APPGEN_BINARY");
  return path ? path : "";
}

// The descriptor the board lends the door, as DOOR32.SYS names it.
constexpr int Door_Socket = 5;

// A loopback TCP connection, its server end lent to appgen --door in Dir
// (with the Options after the drop file), its client end a telnet client
// whose screen is a CP437 terminal.
class Socket_Door {
 public:
  Socket_Door(const std::string& dir, const std::string& alias,
              const std::vector<std::string>& options)
      : client_([this](std::string_view b) { Send_Raw(b); }, "ANSI", 80, 24), screen_(100, 30) {
    screen_.cp437 = true;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* name = reinterpret_cast<sockaddr*>(&address);
    if (listener < 0 || bind(listener, name, sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, name, &length) != 0)
      return;
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd_, name, sizeof address) != 0) return;
    int server = accept(listener, nullptr, nullptr);
    close(listener);
    std::string binary = Binary(), drop_file = dir + "/door32.sys";
    std::vector<const char*> argv{binary.c_str(), "--door", drop_file.c_str()};
    for (const std::string& option : options) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    std::ofstream(drop_file, std::ios::binary)
        << "2\r\n"
        << Door_Socket << "\r\n38400\r\nSynchronet 3.20\r\n17\r\nKestrel Vale\r\n"
        << alias << "\r\n20\r\n60\r\n1\r\n3\r\n";
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (null < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err, 2);
      // The client's end goes first: it may be the number the door gets.
      close(fd_);
      dup2(server, Door_Socket);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("APPGEN_CHARSET");
      execv(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(server);
  }
  ~Socket_Door() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    Hang_Up();
  }
  bool Started() const { return pid_ > 0 && fd_ >= 0; }

  // Reads the connection for up to Seconds, until Done.
  template <typename Condition>
  bool Read_Until(Condition done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      pollfd fd{fd_, POLLIN, 0};
      if (fd_ < 0 || poll(&fd, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;  // the door has ended
      client_.Receive(std::string_view(buffer, static_cast<std::size_t>(n)));
      std::string data = client_.Take_Data();
      data_ += data;
      int statuses = screen_.status_requests;
      screen_.Feed(data);
      for (int i = statuses; i < screen_.status_requests; ++i) client_.Send("\x1b[0n");
    }
    return done();
  }
  bool Wait_To_Show(const std::string& text, double seconds = 15) {
    return Read_Until([&] { return Row_Of(text) > 0; }, seconds);
  }
  void Type(const std::string& keys) { client_.Send(keys); }
  void Resize(int columns, int rows) { client_.Resize(columns, rows); }
  void Hang_Up() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // The exit status once it has ended within Seconds; -1 otherwise.
  int Status(double seconds) {
    int status = 0;
    if (!Wait_For([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds)) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The row Text is on (1 up), 0 where it is not shown.
  int Row_Of(const std::string& text) const {
    for (int row = 1; row <= screen_.rows(); ++row)
      if (screen_.Row_Text(row).find(text) != std::string::npos) return row;
    return 0;
  }
  std::string Screen_Text() const {
    std::string text;
    for (int row = 1; row <= screen_.rows(); ++row) text += screen_.Row_Text(row) + "\n";
    return text;
  }
  const std::string& Data() const { return data_; }

 private:
  void Send_Raw(std::string_view bytes) {
    if (fd_ >= 0 && send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) Hang_Up();
  }

  int fd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  Telnet_Client client_;
  Vt_Model screen_;
  std::string data_;
};

constexpr const char* F10 = "\x1b[21~";

// Whether `appgen --answers` takes File as a whole application.
bool Whole_Application(const std::string& file) {
  std::string command = "'" + Binary() + "' --answers '" + file + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(Socket_Door, AWholeApplicationOverTelnetWithTheWindowResizedMidForm) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  Scratch_Dir dir;
  Socket_Door door(dir.path, "Kes", {"--skip-intro", "--reduced-motion"});
  ASSERT_TRUE(door.Started());
  // Enter typed at once waits for the menu.
  door.Type("\r");
  ASSERT_TRUE(door.Wait_To_Show("Handle: [Kes", 60)) << door.Screen_Text();
  // CP437 bytes (blocks and shades), none of them UTF-8.
  EXPECT_NE(door.Data().find('\xDB'), std::string::npos);
  EXPECT_EQ(door.Data().find("\xE2\x96"), std::string::npos);
  // 80x24: the picture without its blank first row.
  EXPECT_EQ(door.Row_Of("Handle:"), 16) << door.Screen_Text();
  // Byte 255 (IAC IAC on the wire) is one key, which the field refuses:
  // the space after it is no part of a telnet command.
  door.Type("\tAnna\xFF Berg");
  ASSERT_TRUE(door.Wait_To_Show("Anna Berg")) << door.Screen_Text();
  door.Type(F10);
  ASSERT_TRUE(door.Wait_To_Show("Which tracker do you use")) << door.Screen_Text();
  int row = door.Row_Of("Which tracker do you use");
  // Made larger: the whole 25-row picture, one row lower.
  door.Resize(100, 30);
  ASSERT_TRUE(door.Read_Until([&] { return door.Row_Of("Which tracker") == row + 1; }, 10))
      << door.Screen_Text();
  door.Type("FastTracker 2.08");
  door.Type(F10);
  ASSERT_TRUE(door.Wait_To_Show("press enter.")) << door.Screen_Text();
  door.Type("\r\n");  // CR LF: one Enter
  ASSERT_TRUE(door.Wait_To_Show("Press F10 to save")) << door.Screen_Text();
  door.Type("I write tunes at night.");
  door.Type(F10);
  ASSERT_TRUE(door.Wait_To_Show("Now, all that remains")) << door.Screen_Text();
  ASSERT_TRUE(door.Wait_To_Show("press enter.")) << door.Screen_Text();
  door.Type(std::string("\r\0", 2));  // CR NUL: one Enter
  ASSERT_TRUE(door.Wait_To_Show("thanks for applying to halvoren")) << door.Screen_Text();
  door.Read_Until([] { return false; }, 10);  // to the end: the door lets go
  EXPECT_EQ(door.Status(5), 0);
  EXPECT_EQ(Read_File(dir.File("err")), "");
  std::string file = Read_File(dir.File("xx-halv.app"));
  EXPECT_NE(file.find("Anna Berg"), std::string::npos);
  EXPECT_NE(file.find("FastTracker 2.08"), std::string::npos);
  EXPECT_TRUE(Whole_Application(dir.File("xx-halv.app")));
}

// The caller hangs up: at the menu, mid-form, or on the closing screen. The
// door ends at once with no process left behind (its pty's session
// included, which it waits for), and only the caller who finished leaves a
// whole application.
enum class Hang_Up_At { Menu, Mid_Form, Closing_Screen };

class Socket_Door_Hang_Up : public testing::TestWithParam<Hang_Up_At> {};

TEST_P(Socket_Door_Hang_Up, EndsTheDoorAndLeavesOnlyAFinishedApplication) {
  if (Binary().empty()) GTEST_SKIP() << "APPGEN_BINARY is not set";
  Scratch_Dir dir;
  bool finished = GetParam() == Hang_Up_At::Closing_Screen;
  // The closing screen's fade-in is the moment to hang up in: not flattened.
  std::vector<std::string> options{"--skip-intro"};
  if (!finished) options.push_back("--reduced-motion");
  Socket_Door door(dir.path, "Kes", options);
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.Wait_To_Show("apply as musician", 60)) << door.Screen_Text();
  if (GetParam() != Hang_Up_At::Menu) {
    door.Type("\r");
    ASSERT_TRUE(door.Wait_To_Show("Handle:")) << door.Screen_Text();
    door.Type("\tAnna Berg");
  }
  if (finished) {
    door.Type(F10);
    ASSERT_TRUE(door.Wait_To_Show("Which tracker do you use")) << door.Screen_Text();
    door.Type(F10);
    ASSERT_TRUE(door.Wait_To_Show("press enter.")) << door.Screen_Text();
    door.Type("\r");
    ASSERT_TRUE(door.Wait_To_Show("Press F10 to save")) << door.Screen_Text();
    door.Type(F10);
    ASSERT_TRUE(door.Wait_To_Show("Now, all that remains")) << door.Screen_Text();
    ASSERT_TRUE(door.Wait_To_Show("press enter.")) << door.Screen_Text();
    door.Type("\r");
    ASSERT_TRUE(door.Wait_To_Show("thanks for applying")) << door.Screen_Text();
  }
  door.Read_Until([] { return false; }, 0.3);
  door.Hang_Up();
  int status = door.Status(5);
  EXPECT_NE(status, -1) << "the door is still running 5 s after the hang-up";
  if (!finished) {
    EXPECT_EQ(status, 128 + SIGHUP);
  }
  EXPECT_EQ(Whole_Application(dir.File("xx-halv.app")), finished);
}

INSTANTIATE_TEST_SUITE_P(Anywhere, Socket_Door_Hang_Up,
                         testing::Values(Hang_Up_At::Menu, Hang_Up_At::Mid_Form,
                                         Hang_Up_At::Closing_Screen),
                         [](const testing::TestParamInfo<Hang_Up_At>& info) {
                           switch (info.param) {
                             case Hang_Up_At::Menu:
                               return "AtTheMenu";
                             case Hang_Up_At::Mid_Form:
                               return "MidForm";
                             case Hang_Up_At::Closing_Screen:
                               return "OnTheClosingScreen";
                           }
                           return "";
                         });

}  // namespace
}  // namespace appgen::test
