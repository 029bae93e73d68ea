// The charset probe's answers: one column moved is UTF-8, more is CP437;
// everything else the terminal sent stays, in order.
#include "platform/telnet/charset_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace appgen {
namespace {

TEST(Charset_Probe, WritesOneUtf8CharacterBetweenTwoQueriesAndClearsTheLine) {
  EXPECT_EQ(Charset_Probe(), "\r\x1b[6n\xE2\x94\x80\x1b[6n\r\x1b[K");
}

TEST(Charset_Probe, TheColumnsMovedTellTheCharset) {
  struct Case {
    const char* input;
    int reports;
    std::optional<bool> utf8;
    const char* left;
  } cases[] = {
      {"\x1b[5;1R\x1b[5;2R", 2, true, ""},
      {"\x1b[5;1R\x1b[5;4R", 2, false, ""},
      {"\x1b[5;1R\x1b[5;3R", 2, false, ""},
      // A UTF-8 terminal that keeps no column for it.
      {"\x1b[5;1R\x1b[5;1R", 2, false, ""},
      // Keys typed meanwhile stay, an arrow key among them.
      {"a\x1b[24;1Rb\x1b[A\x1b[24;2R\r", 2, true, "ab\x1b[A\r"},
      {"\x1b[5;1R", 1, std::nullopt, ""},
      {"\x1b[5;1", 0, std::nullopt, "\x1b[5;1"},
      {"\x1b[5;R\x1b[;1R", 0, std::nullopt, "\x1b[5;R\x1b[;1R"},
      // A third report is no longer the probe's.
      {"\x1b[1;1R\x1b[1;2R\x1b[1;9R", 2, true, "\x1b[1;9R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    std::string input = c.input;
    Probe_Answer answer;
    Take_Probe_Reports(input, answer);
    EXPECT_EQ(answer.reports, c.reports);
    EXPECT_EQ(answer.utf8, c.utf8);
    EXPECT_EQ(input, c.left);
  }
}

TEST(Charset_Probe, AReportSplitAcrossReadsIsTakenWhole) {
  const std::string replies = "x\x1b[12;1R\x1b[12;2Ry";
  for (std::size_t split = 0; split <= replies.size(); ++split) {
    SCOPED_TRACE(split);
    Probe_Answer answer;
    std::string input = replies.substr(0, split);
    Take_Probe_Reports(input, answer);
    input += replies.substr(split);
    Take_Probe_Reports(input, answer);
    EXPECT_EQ(answer.utf8, std::optional<bool>(true));
    EXPECT_EQ(input, "xy");
  }
}

}  // namespace
}  // namespace appgen
