// File names as messages print them: every byte a terminal could take as a
// control shown as a visible escape, letters of any script as they are.
#include "platform/visible_name.h"

#include <gtest/gtest.h>

#include <string>

namespace appgen {
namespace {

TEST(VisibleName, ControlBytesAreEscapedLettersKept) {
  struct Case {
    std::string name, utf8, eight_bit;
  };
  const Case cases[] = {
      {"xx-halv.app", "xx-halv.app", "xx-halv.app"},
      {"\x1b]2;X\a\x1b[?1049h", "\\e]2;X\\a\\e[?1049h", "\\e]2;X\\a\\e[?1049h"},
      {"a\tb\nc\rd\be\vf\fg", "a\\tb\\nc\\rd\\be\\vf\\fg", "a\\tb\\nc\\rd\\be\\vf\\fg"},
      {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f", "\\x00\\x01\\x1f\\x7f"},
      {"back\\slash", "back\\\\slash", "back\\\\slash"},
      // C1 as a raw byte, and as a UTF-8 character.
      {"\x9b"
       "31m",
       "\\x9b31m", "\\x9b31m"},
      {"\xc2\x9b"
       "31m \xc2\x85",
       "\\xc2\\x9b31m \\xc2\\x85", "\xc2\\x9b31m \xc2\\x85"},
      // Letters whose UTF-8 holds a byte 80h-9Fh ("ś" is C5 9B, "€" E2 82 AC).
      {"\xc5\x9b \xe2\x82\xac \xc3\xa9", "\xc5\x9b \xe2\x82\xac \xc3\xa9",
       "\xc5\\x9b \xe2\\x82\xac \xc3\xa9"},
      // Latin-1 bytes in a UTF-8 locale are no characters: shown as bytes.
      {"caf\xe9", "caf\\xe9", "caf\xe9"},
      {"\xc0\xaf \xed\xa0\x80 \xe2\x82", "\\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82",
       "\xc0\xaf \xed\xa0\\x80 \xe2\\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Visible_Name(c.name, true), c.utf8);
    EXPECT_EQ(Visible_Name(c.name, false), c.eight_bit);
  }
}

}  // namespace
}  // namespace appgen
