/*
 * Pads or trims strings to an exact width and turns reals into message text without leading
 * blanks.
 */
#include "screen/formatting.h"

#include "platform/runtime.h"

namespace appgen {

CountedString Centre_Text(const CountedString& s, std::uint8_t w, std::uint8_t pad) {
  int length = s.Length();
  if (length > w) return String_Copy(s, (length - w) / 2 + 1, w);
  CountedString line = String_Fill(pad, w);
  // Example: 3 characters in 6 start at position 2, leaving one Pad on the left and two on the
  // right.
  int start = (w - length) / 2 + 1;
  for (int i = 1; i <= length; ++i) line.Set(start + i - 1, s.At(i));
  return line;
}

CountedString Format_Real(double r, std::uint8_t d) {
  CountedString text = Real_To_Text(r, 20, d);
  int blanks = 0;
  while (blanks < text.Length() && text.At(blanks + 1) == ' ') ++blanks;
  String_Delete(text, 1, blanks);
  return text;
}

}  // namespace appgen
