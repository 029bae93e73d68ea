/*
 * Tests copying beside a file. Copy_Name puts a number before the extension of the path's last
 * component. Save_Copy_Beside tries numbered names from 1 upward, passes over any name already in
 * use and writes the bytes under the first free one. It reports the name it used, or the name it
 * tried together with the system's reason for the failure.
 */
#include "platform/copy_beside.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace appgen {
namespace {

TEST(CopyBeside, NumberGoesBeforeTheExtensionOfTheLastComponent) {
  // A leading dot alone is not taken as an extension, so ".app" gets "-1" at its end. A dot in a
  // directory name is ignored, as "dir.d/plain" shows.
  const std::pair<std::string, std::string> cases[] = {
      {"xx-halv.app", "xx-halv-1.app"},
      {"dir/xx-halv.app", "dir/xx-halv-1.app"},
      {"a.b.app", "a.b-1.app"},
      {"dir.d/plain", "dir.d/plain-1"},
      {".app", ".app-1"},
      {"dir/.app", "dir/.app-1"},
      {"/tmp/x.y/z.app", "/tmp/x.y/z-1.app"},
  };
  for (const auto& [name, copy] : cases) EXPECT_EQ(Copy_Name(name, 1), copy) << name;
  EXPECT_EQ(Copy_Name("xx-halv.app", 12), "xx-halv-12.app");
}

// Whatever holds a name already (a file, a link even to nowhere, a FIFO, a
// directory) is passed over and left as it was; the copy goes to the first
// name that is free, whole.
TEST(CopyBeside, TakesTheFirstFreeNameAndTouchesNothingElse) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("appgen-copy-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = [&](const char* name) { return (dir / name).string(); };
  std::ofstream(path("xx-halv-1.app")) << "an earlier copy";
  std::filesystem::create_symlink(path("nowhere"), path("xx-halv-2.app"));
  ASSERT_EQ(::mkfifo(path("xx-halv-3.app").c_str(), 0600), 0);
  std::filesystem::create_directory(path("xx-halv-4.app"));

  int interruptions = 0;
  Saved_Copy copy =
      Save_Copy_Beside(path("xx-halv.app"), std::string("all\0of it", 9), [&] { ++interruptions; });
  EXPECT_TRUE(copy.Saved()) << copy.failure;
  EXPECT_EQ(copy.name, path("xx-halv-5.app"));
  std::ifstream in(copy.name, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("all\0of it", 9));
  EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
  EXPECT_TRUE(std::filesystem::is_fifo(path("xx-halv-3.app")));
  EXPECT_EQ(interruptions, 0);

  // With no parent directory the first name fails, and the result still gives that name with the
  // system's reason.
  Saved_Copy nowhere = Save_Copy_Beside(path("missing/xx-halv.app"), "x", [] {});
  EXPECT_FALSE(nowhere.Saved());
  EXPECT_EQ(nowhere.name, path("missing/xx-halv-1.app"));
  EXPECT_EQ(nowhere.failure, "No such file or directory");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace appgen
