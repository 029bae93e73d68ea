/*
 * Applies the picture-mask rule one key at a time: Typed_Into maps a key at one mask character,
 * and Field_Can_Hold asks whether any input position would store a character unchanged.
 */
#include "fields/field_masks.h"

#include "fields/field_tables.h"
#include "platform/counted_string.h"

namespace appgen {

std::uint8_t Typed_Into(std::uint8_t mask_char, std::uint8_t key) {
  if (key < 32 || key > 126) return 0;
  switch (mask_char) {
    case '#':
      return (key >= '0' && key <= '9') || Char_In_Set(key, "-.Ee") ? key : 0;
    case '@':
      return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || Char_In_Set(key, " ,.:;")
                 ? key
                 : 0;
    case '*':
      return key;
    case '!':
      return Char_Upcase(key);
    default:
      return 0;  // a literal (or no mask at all)
  }
}

bool Field_Can_Hold(std::string_view mask, std::uint8_t ch) {
  if (ch == 0) return false;  // Typed_Into's "refused"
  for (char mask_char : mask) {
    auto m = static_cast<std::uint8_t>(mask_char);
    // A '!' position stores 'a' as 'A', so it holds 'A' but not 'a'.
    if (Is_Input_Char(m) && Typed_Into(m, ch) == ch) return true;
  }
  return false;
}

}  // namespace appgen
