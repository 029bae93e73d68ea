// The masks' one rule: what each input position stores for each key, and
// what a value of a field can hold, as the editor and the application
// reader both use it.
#include "fields/field_masks.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/counted_string.h"

namespace appgen {
namespace {

std::string Printable() {
  std::string all;
  for (int ch = 32; ch <= 126; ++ch) all += static_cast<char>(ch);
  return all;
}

TEST(FieldMasks, EachPositionStoresWhatItsMaskTakes) {
  std::string letters;
  for (char ch = 'A'; ch <= 'Z'; ++ch) letters += ch;
  for (char ch = 'a'; ch <= 'z'; ++ch) letters += ch;
  struct Case {
    std::uint8_t mask_char;
    std::string takes;  // the keys taken, each stored as it is but under '!'
  };
  const Case cases[] = {
      {'#', "0123456789-.Ee"},
      {'@', letters + " ,.:;"},
      {'*', Printable()},
      {'!', Printable()},
      {'/', ""},  // literals take nothing
      {'-', ""},
      {0, ""},  // past the mask's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mask character '") + static_cast<char>(c.mask_char) + "'");
    for (int key = 0; key <= 255; ++key) {
      auto k = static_cast<std::uint8_t>(key);
      bool taken =
          key >= 32 && key <= 126 && c.takes.find(static_cast<char>(k)) != std::string::npos;
      std::uint8_t stored = !taken ? 0 : c.mask_char == '!' ? Char_Upcase(k) : k;
      EXPECT_EQ(Typed_Into(c.mask_char, k), stored) << "key " << key;
    }
  }
}

TEST(FieldMasks, AValueHoldsWhatAnyOfItsPositionsStores) {
  struct Case {
    const char* mask;
    std::string holds;  // of the bytes 0 to 255
  };
  const std::string upper_case = [] {
    std::string all;
    for (char ch : Printable())
      if (!(ch >= 'a' && ch <= 'z')) all += ch;
    return all;
  }();
  const Case cases[] = {
      // A date and a phone number: digits and marks, never the mask's own
      // slashes or dashes as literals, spaces, formulas or markup.
      {"##/##/##", "-.0123456789Ee"},
      {"###-###-####", "-.0123456789Ee"},
      {"*****", Printable()},
      {"!!!", upper_case},
      // A lower-case letter typed under '*' can be moved under '!' by
      // inserting in front of it.
      {"!*", Printable()},
      {"(-/)", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::string holds;
    for (int ch = 0; ch <= 255; ++ch)
      if (Field_Can_Hold(c.mask, static_cast<std::uint8_t>(ch))) holds += static_cast<char>(ch);
    EXPECT_EQ(holds, c.holds);
  }
}

}  // namespace
}  // namespace appgen
