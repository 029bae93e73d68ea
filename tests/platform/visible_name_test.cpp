// File names as messages print them: every byte a terminal could take as a
// control shown as a visible escape, letters of any script as they are.
#include "platform/visible_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
      // Characters that change how a name reads without being seen: a
      // right-to-left override making "e\u202eppa.txt" look like
      // "etxt.appa", isolates, zero widths, the byte order mark, separators.
      {"e\u202eppa.txt", "e\\u202eppa.txt", "e\\xe2\\x80\\xaeppa.txt"},
      {"\u202a\u202b\u202c\u202d \u2066\u2067\u2068\u2069",
       "\\u202a\\u202b\\u202c\\u202d \\u2066\\u2067\\u2068\\u2069",
       "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad "
       "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
      {"a\u200bb\u200cc\u200dd\u200ee\u200ff", "a\\u200bb\\u200cc\\u200dd\\u200ee\\u200ff",
       "a\\xe2\\x80\\x8bb\\xe2\\x80\\x8cc\\xe2\\x80\\x8dd\\xe2\\x80\\x8ee\\xe2\\x80\\x8ff"},
      {"\ufeffx \u2028 \u2029 \u061c \u00ad \u2060",
       "\\ufeffx \\u2028 \\u2029 \\u061c \\u00ad \\u2060",
       "\\xef\\xbb\\xbfx \\xe2\\x80\\xa8 \\xe2\\x80\\xa9 \\xd8\\x9c \\xc2\\xad "
       "\\xe2\\x81\\xa0"},
      // A tag character, beyond U+FFFF; a variation selector.
      {"a\U000e0041\ufe0f", "a\\U000e0041\\ufe0f", "a\\xf3\\xa0\\x81\\x81\\xef\\xb8\\x8f"},
      // Letters of every script stay, right-to-left ones too.
      {"Stra\u00dfe \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627.app",
       "Stra\u00dfe \u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627.app",
       "Stra\xc3\\x9fe \xd7\xa9\xd7\\x9c\xd7\\x95\xd7\\x9d "
       "\xd9\\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7.app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Visible_Name(c.name, true), c.utf8);
    EXPECT_EQ(Visible_Name(c.name, false), c.eight_bit);
  }
}

TEST(VisibleName, InvisibleCharactersAreTheFormatAndIgnorableOnes) {
  for (char32_t code : {0x00AD, 0x061C, 0x200B, 0x200F, 0x202A, 0x202E, 0x2028, 0x2029, 0x2066,
                        0x2069, 0x206F, 0xFEFF, 0xFFF9, 0xFE00, 0x1D173, 0xE0001, 0xE0FFF})
    EXPECT_TRUE(Is_Invisible_Character(code)) << std::hex << static_cast<unsigned>(code);
  for (char32_t code : {0x0020, 0x00A0, 0x00AC, 0x00AE, 0x05D0, 0x200A, 0x2010, 0x2027, 0x202F,
                        0x2030, 0x2070, 0xFEFE, 0xFF00, 0xFFFC, 0x1F600, 0xE1000})
    EXPECT_FALSE(Is_Invisible_Character(code)) << std::hex << static_cast<unsigned>(code);
}

// A sheet's name back to the file's: "\\" and "\xNN" undone where the text
// has either, the text itself otherwise.
std::string Name_From_Text(const std::string& text) {
  if (text.find("\\\\") == std::string::npos && text.find("\\x") == std::string::npos) return text;
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
    } else if (text[i + 1] == '\\') {
      name += '\\';
      ++i;
    } else {
      name += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    }
  }
  return name;
}

TEST(NameText, TheNameItselfWhenItIsText) {
  struct Case {
    std::string name, text;
  };
  const Case cases[] = {
      {"xx-halv.app", "xx-halv.app"},
      {"Stra\u00dfe.app", "Stra\u00dfe.app"},
      {"/srv/apps/\u00e9t\u00e9 2026/=x.app", "/srv/apps/\u00e9t\u00e9 2026/=x.app"},
      // Invisible and right-to-left characters are text: the name as given.
      {"e\u202eppa.app", "e\u202eppa.app"},
      // A backslash before anything but "x" or another stays single.
      {"dir\\file.app", "dir\\file.app"},
      {"end\\", "end\\"},
      // Not UTF-8 text: escaped, each backslash doubled.
      {"Stra\xdf"
       "e.app",
       "Stra\\xdf"
       "e.app"},
      {"Stra\xc3\x9f", "Stra\xc3\x9f"},
      {"a\\b\xff", "a\\\\b\\xff"},
      {"\x1b[2J\a.app", "\\x1b[2J\\x07.app"},
      {"tab\tand\nline\x7f", "tab\\x09and\\x0aline\\x7f"},
      {"c1\xc2\x9b", "c1\\xc2\\x9b"},
      // Text that reads as an escape: escaped itself, so it cannot be
      // taken for another name.
      {"a\\xff", "a\\\\xff"},
      {"a\\\\b", "a\\\\\\\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Name_Text(c.name), c.text);
    EXPECT_EQ(Name_From_Text(Name_Text(c.name)), c.name);
  }
}

// No two names give the same text: random names of backslashes, "x", hex
// digits, controls, UTF-8 and stray bytes all come back from their texts.
TEST(NameText, EveryNameComesBackFromItsText) {
  const std::vector<std::string> pieces = {"\\",           "x",        "f",    "F",    "0",    "a",
                                           "\xc3\xa9",     "\xc3",     "\xa9", "\xff", "\x1b", "\t",
                                           "\xe2\x80\xae", "\xc2\x85", "\x7f", " "};
  std::mt19937 random(34);
  for (int n = 0; n < 20000; ++n) {
    std::string name;
    int length = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < length; ++i)
      name += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    std::string text = Name_Text(name);
    ASSERT_EQ(Name_From_Text(text), name) << text;
  }
}

}  // namespace
}  // namespace appgen
