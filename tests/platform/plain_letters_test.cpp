// Letters with marks as the plain letters a field can take.
#include "platform/plain_letters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace appgen {
namespace {

// Text as it is typed: each character's plain letters, "<U+20AC>" for one
// that has none.
std::string Typed(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (auto plain = Plain_Letters(c)) {
      out += *plain;
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
      out += name;
    }
  }
  return out;
}

TEST(PlainLetters, NamesAndTextAsTheyAreTyped) {
  struct Case {
    std::u32string_view text;
    std::string typed;
  };
  const Case cases[] = {
      {U"José Zoë", "Jose Zoe"},
      {U"Müller “Ström” – café", "Muller \"Strom\" - cafe"},
      {U"Ñandú", "Nandu"},
      {U"Straße STRAẞE", "Strasse STRASSE"},
      {U"Æsir Œuvre Øre Þór Łódź Đorđe Işık", "AEsir OEuvre Ore THor Lodz Dorde Isik"},
      {U"æ œ ø þ ð ł đ ı ĳ ŉ ſ ĸ", "ae oe o th d l d i ij 'n s k"},
      {U"Dvořák Šťastný Ġużeppi Ōsaka Ŵyn Ÿves", "Dvorak Stastny Guzeppi Osaka Wyn Yves"},
      {U"Nguyễn Thị Mỹ Đặng Ştefan Țuțea Lǚ", "Nguyen Thi My Dang Stefan Tutea Lu"},
      // Decomposed: the combining marks go without a word.
      {U"Jose\u0301 Zoe\u0308", "Jose Zoe"},
      // Quotes, primes, dashes, the ellipsis and the spaces.
      {U"‘a’ ‚b‛ „c‟ «d» ‹e› 5′ 6″ ´", "'a' 'b' \"c\" \"d\" 'e' 5' 6\" '"},
      {U"a‐b‑c‒d–e—f―g−h", "a-b-c-d-e-f-g-h"},
      {U"wait…", "wait..."},
      {U"a\u00a0b\u2002c\u2009d\u202fe\u3000f", "a b c d e f"},
      {U"soft\u00adhyphen zero\u200bwidth \ufeffmark", "softhyphen zerowidth mark"},
      {U"ＡＢＣ１２３！", "ABC123!"},
      {U"¿Qué? ¡Olé! © ® ™ ½", "?Que? !Ole! (C) (R) TM 1/2"},
      // No plain form: refused.
      {U"€ £ ÷ ẟ ж 日 😀", "<U+20AC> <U+00A3> <U+00F7> <U+1E9F> <U+0436> <U+65E5> <U+1F600>"},
      {U"\u0085\u009b\u007f\u0007", "<U+0085><U+009B><U+007F><U+0007>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Typed(c.text), c.typed);
  }
}

// Every Latin letter of the Latin-1 Supplement and Latin Extended-A, and
// every character of the table, types as printable ASCII only.
TEST(PlainLetters, EveryPlainFormIsPrintableAscii) {
  for (char32_t c = 0; c < 0x20000; ++c) {
    auto plain = Plain_Letters(c);
    if (!plain) continue;
    EXPECT_LE(plain->size(), 3u) << std::hex << static_cast<unsigned>(c);
    for (char p : *plain)
      EXPECT_TRUE(p >= 0x20 && p < 0x7F) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c = 0xC0; c <= 0x17F; ++c) {
    if (c == 0xD7 || c == 0xF7) continue;  // × and ÷
    auto plain = Plain_Letters(c);
    ASSERT_TRUE(plain && !plain->empty()) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(PlainLetters, Utf8CodePoints) {
  EXPECT_EQ(Utf8_Code_Point("a"), U'a');
  EXPECT_EQ(Utf8_Code_Point("\xc3\xa9"), U'é');
  EXPECT_EQ(Utf8_Code_Point("\xe2\x80\xa6"), U'…');
  EXPECT_EQ(Utf8_Code_Point("\xf0\x9f\x98\x80"), U'\U0001F600');
  // Not one well-formed character: cut short, too long, overlong, a
  // surrogate, past U+10FFFF, a stray continuation byte.
  for (std::string_view bad : {"", "\xc3", "\xc3\xa9x", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                               "\xf4\x90\x80\x80", "\x80", "\xc3("})
    EXPECT_FALSE(Utf8_Code_Point(bad)) << bad;
}

}  // namespace
}  // namespace appgen
