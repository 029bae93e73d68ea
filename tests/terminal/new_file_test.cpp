// Writing a new file, unnamed or (as on file systems without unnamed files)
// under a temporary name: the same files come of it, and however the writer
// ends (a signal in the middle of the write, a file-size limit) the
// directory holds the old file or the new one whole, nothing else.
#include "platform/terminal/new_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace appgen {
namespace {

class NewFile : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = (std::filesystem::temp_directory_path() / ("appgen-new-" + std::to_string(::getpid())))
               .string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    rules_.unnamed = GetParam();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Content written whole, as the PNG writer does: a short write goes on.
  static std::string Write_All(int fd, const std::string& content) {
    for (std::size_t done = 0; done < content.size();) {
      ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0) return std::strerror(errno);
      done += static_cast<std::size_t>(n);
    }
    return "";
  }

  std::string dir_;
  New_File_Rules rules_;
};

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, NewFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(NewFile, WritesOnlyANewFileOrWithReplaceAnOldOne) {
  std::ofstream(Path("old"), std::ios::binary) << "old";
  std::filesystem::create_hard_link(Path("old"), Path("other-name"));
  auto write = [](const std::string& content) {
    return [content](int fd) { return Write_All(fd, content); };
  };
  EXPECT_EQ(Write_New_File(Path("new"), rules_, write("new")), "");
  EXPECT_EQ(Write_New_File(Path("new"), rules_, write("again")),
            "it exists already (--force replaces it)");
  EXPECT_EQ(Write_New_File(Path("failed"), rules_, [](int) { return std::string("no room"); }),
            "no room");
  rules_.replace = true;
  EXPECT_EQ(Write_New_File(Path("old"), rules_, write("replaced")), "");
  EXPECT_EQ(Read(Path("new")), "new");
  EXPECT_EQ(Read(Path("old")), "replaced");
  EXPECT_EQ(Read(Path("other-name")), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"new", "old", "other-name"}));
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(Path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  // The program's signals as they were: nothing held back, nothing caught.
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  struct sigaction action {};
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
    EXPECT_FALSE(sigismember(&blocked, sig)) << sig;
    sigaction(sig, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << sig;
  }
}

// A child writes Target and stops in the middle of the write; it is then
// sent Signal. The directory is listed while the write waits (into
// During) and the child's wait status returned.
int Ended_While_Writing(const std::string& target, const New_File_Rules& rules, int signal,
                        const std::function<void()>& during) {
  int started[2], never[2];
  if (::pipe(started) != 0 || ::pipe(never) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(started[0]);
    ::close(never[1]);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT
    Write_New_File(target, rules, [&](int fd) {
      std::string half(100'000, 'x');
      if (::write(fd, half.data(), half.size()) < 0) ::_exit(3);
      if (::write(started[1], "w", 1) != 1) ::_exit(4);
      char c;
      while (::read(never[0], &c, 1) != 0) {
      }
      return std::string("the test's pipe closed");
    });
    ::_exit(2);
  }
  ::close(started[1]);
  ::close(never[0]);
  char c;
  bool writing = ::read(started[0], &c, 1) == 1;
  if (writing) during();
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(started[0]);
  ::close(never[1]);
  return writing ? status : -1;
}

TEST_P(NewFile, ASignalWhileWritingLeavesNothingBehind) {
  std::ofstream(Path("old"), std::ios::binary) << "old";
  const std::vector<std::string> before = Names();
  std::vector<int> signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  // Only a file without a name goes with its writer's death whatever it is.
  if (rules_.unnamed) signals.push_back(SIGKILL);
  for (int sig : signals) {
    for (bool replace : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (replace ? ", replacing" : ""));
      rules_.replace = replace;
      std::vector<std::string> during;
      int status = Ended_While_Writing(Path(replace ? "old" : "new"), rules_, sig,
                                       [&] { during = Names(); });
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(Names(), before);
      EXPECT_EQ(Read(Path("old")), "old");
      if (rules_.unnamed) {
        EXPECT_EQ(during, before) << "no name at all while it is written";
      } else {
        ASSERT_EQ(during.size(), before.size() + 1);
        EXPECT_EQ(during[0].substr(0, 8), ".appgen-");
      }
    }
  }
}

// Past a file-size limit the write fails (SIGXFSZ is ignored meanwhile), and
// the signal is the program's again afterwards.
TEST_P(NewFile, AFileSizeLimitIsAFailedWrite) {
  std::ofstream(Path("old"), std::ios::binary) << "old";
  const std::vector<std::string> before = Names();
  pid_t pid = ::fork();
  if (pid == 0) {
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string big(100'000, 'x');
    auto write = [&](int fd) { return Write_All(fd, big); };
    New_File_Rules replace = rules_;
    replace.replace = true;
    if (Write_New_File(Path("new"), rules_, write) != "File too large") ::_exit(1);
    if (Write_New_File(Path("old"), replace, write) != "File too large") ::_exit(2);
    struct sigaction action {};
    sigaction(SIGXFSZ, nullptr, &action);
    ::_exit(action.sa_handler == SIG_DFL ? 0 : 3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Read(Path("old")), "old");
}

}  // namespace
}  // namespace appgen
