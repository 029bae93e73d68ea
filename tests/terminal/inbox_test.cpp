// Delivering into a group's inbox: the names, the record, and never a file
// replaced or half written.
#include "platform/terminal/inbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/inbox_names.h"
#include "support/files.h"

namespace appgen {
namespace {

using test::Names_In;
using test::Read_File;

struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "appgen-inbox-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~Scratch() { std::filesystem::remove_all(path); }
  std::string path;
};

TEST(Inbox, TheStemIsTheTimeAndTheHandleInPlainLetters) {
  const std::time_t finished = 1'797'218'100;  // 2026-12-14 03:15:00 UTC
  struct Case {
    const char* handle;
    const char* stem;
  };
  const Case cases[] = {
      {"Kestrel", "20261214T031500Z-kestrel"},
      {"  DJ  Halv!! ", "20261214T031500Z-dj_halv"},
      {"K\xC3\xABs", "20261214T031500Z-k_s"},
      {"../../etc/passwd", "20261214T031500Z-etc_passwd"},
      {"", "20261214T031500Z-anonymous"},
      {"!!!", "20261214T031500Z-anonymous"},
      {"abcdefghijklmnopqrstuvwxyz01234_6789", "20261214T031500Z-abcdefghijklmnopqrstuvwxyz01234"},
  };
  for (const Case& c : cases) EXPECT_EQ(Inbox_Stem(finished, c.handle), c.stem) << c.handle;
}

TEST(Inbox, TheRecordIsOneLineAValueWithItsControlsEscaped) {
  std::string long_value = std::string(199, 'a') + "\xC3\xAB" + "tail";
  EXPECT_EQ(Inbox_Record({{"board", "The Sound Vault"},
                          {"alias", "K\xC3\xABs\x1b[31m\\\nnode: 1"},
                          {"node", ""},
                          {"software", long_value}}),
            "board: The Sound Vault\n"
            "alias: K\xC3\xABs\\e[31m\\\\\\nnode: 1\n"
            "node: \n"
            "software: " +
                std::string(199, 'a') + "\n");
}

// Each delivery is a new pair of names: a taken name (even one half of a
// pair, planted) is never replaced, and the next number is used.
TEST(Inbox, DeliversWholePairsUnderNewNamesOnly) {
  Scratch dir;
  ASSERT_FALSE(dir.path.empty());
  std::ofstream(dir.path + "/s-3.app") << "someone else's";
  for (int i = 1; i <= 3; ++i) {
    Inbox_Delivery delivery = Deliver_To_Inbox(dir.path, "s", "record " + std::to_string(i) + "\n",
                                               "app " + std::to_string(i));
    EXPECT_EQ(delivery.error, "");
    EXPECT_EQ(delivery.name, i == 1 ? "s.app" : i == 2 ? "s-2.app" : "s-4.app");
  }
  EXPECT_EQ(Names_In(dir.path),
            (std::vector<std::string>{"s-2.app", "s-2.record", "s-3.app", "s-4.app", "s-4.record",
                                      "s.app", "s.record"}));
  EXPECT_EQ(Read_File(dir.path + "/s-4.app"), "app 3");
  EXPECT_EQ(Read_File(dir.path + "/s-4.record"), "record 3\n");
  EXPECT_EQ(Read_File(dir.path + "/s-3.app"), "someone else's");

  // A class sent in at once: one stem for all, and each of them delivered
  // under a name of its own, well past a hundred.
  for (int i = 1; i <= 150; ++i)
    ASSERT_EQ(Deliver_To_Inbox(dir.path, "class", "r\n", "a").name,
              i == 1 ? "class.app" : "class-" + std::to_string(i) + ".app");
  EXPECT_EQ(Inbox_Names_Taken(dir.path, "class"), 150);
  EXPECT_EQ(Inbox_Names_Taken(dir.path, "s"), 3);  // s-3.app alone has no record
  EXPECT_EQ(Inbox_Names_Taken(dir.path, "cla"), 0);

  Inbox_Delivery missing = Deliver_To_Inbox(dir.path + "/gone", "s", "r\n", "a");
  EXPECT_EQ(missing.name, "");
  EXPECT_NE(missing.error, "");
}

}  // namespace
}  // namespace appgen
