#include "screen/formatting.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_host.h"
#include "platform/runtime.h"

namespace appgen {
namespace {

TEST(CentreText, Cases) {
  struct Case {
    std::string text;
    int width;
    char pad;
    std::string expected;
  };
  const std::string question = "Erase all entries!  Are you sure? (Y/N)";
  ASSERT_EQ(question.size(), 39u);
  const Case cases[] = {
      {"abc", 7, '.', "..abc.."},
      {"abcd", 7, '.', ".abcd.."},  // odd margin: the extra pad on the right
      {"abcdefg", 3, '.', "cde"},
      {"abcdef", 3, '.', "bcd"},  // odd excess: one lost on the left, two on the right
      {"abc", 3, '.', "abc"},
      {"abc", 0, '.', ""},
      {"", 5, '-', "-----"},
      {"", 0, '-', ""},
      {question, 80, ' ', std::string(20, ' ') + question + std::string(21, ' ')},
      {std::string(255, 'x'), 255, ' ', std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    CountedString result = Centre_Text(CountedString(c.text), static_cast<std::uint8_t>(c.width),
                                       static_cast<std::uint8_t>(c.pad));
    EXPECT_EQ(result.Text(), c.expected) << "'" << c.text << "' in " << c.width;
  }
}

TEST(FormatReal, Cases) {
  struct Case {
    double value;
    int decimals;
    std::string expected;
  };
  const Case cases[] = {
      {40, 0, "40"},
      {610, 0, "610"},
      {-3, 0, "-3"},
      {2.25, 1, "2.3"},  // a following 5 raises the magnitude
      {-2.25, 1, "-2.3"},
      {0, 0, "0"},
      {-0.4, 0, "-0"},  // a negative number keeps its sign, even rounded to zero
      {-0.04, 1, "-0.0"},
      {-0.0, 0, "0"},  // zero, not a negative number
      {655360, 0, "655360"},
      {1.5, 11, "1.50000000000"},
      {1.5, 255, "1.50000000000"},                           // never more than 11 decimals
      {123456789012345678.0, 4, "123456789012345680.0000"},  // longer than 20: not cut
      {-1e25, 0, "-10000000000000000905969664"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format_Real(c.value, static_cast<std::uint8_t>(c.decimals)).Text(), c.expected)
        << c.value << " with " << c.decimals << " decimals";
  }
}

}  // namespace
}  // namespace appgen
