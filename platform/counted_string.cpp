/*
 * Insert, Delete and + are built from String_Copy and String_Concat; every result is cut at 255
 * characters, and positions outside the string are clamped or left out rather than rejected.
 */
#include "platform/counted_string.h"

#include <algorithm>

namespace appgen {

CountedString String_Copy(const CountedString& s, int index, int count) {
  CountedString result;
  if (index < 1) index = 1;
  // For a 10-character string, index 8 and count 5 give last = min(10, 12) = 10, so 3 characters
  // are copied; a count of 0 or less copies none.
  int last = std::min(s.Length(), index + count - 1);
  int length = 0;
  for (int i = index; i <= last; ++i) result.Set(++length, s.At(i));
  result.Set_Length(length);
  return result;
}

void String_Insert(const CountedString& source, CountedString& target, int index) {
  if (index < 1) index = 1;
  if (index > target.Length() + 1) index = target.Length() + 1;
  // An Index of 9 on a 3-character target is first clamped to 4, so Source goes at the end.
  CountedString result = String_Copy(target, 1, index - 1);
  result = String_Concat(result, source);
  result = String_Concat(result, String_Copy(target, index, CountedString::Capacity));
  target = result;
}

void String_Delete(CountedString& s, int index, int count) {
  if (index < 1 || index > s.Length() || count <= 0) return;
  s = String_Concat(String_Copy(s, 1, index - 1),
                    String_Copy(s, index + count, CountedString::Capacity));
}

CountedString String_Concat(const CountedString& a, const CountedString& b) {
  CountedString result = a;
  int length = a.Length();
  // Characters of B past the 255th are dropped.
  for (int i = 1; i <= b.Length() && length < CountedString::Capacity; ++i) {
    result.Set_Length(length + 1);
    result.Set(++length, b.At(i));
  }
  return result;
}

CountedString operator+(const CountedString& a, const CountedString& b) {
  return String_Concat(a, b);
}

CountedString String_Fill(std::uint8_t ch, int count) {
  CountedString result;
  count = std::clamp(count, 0, CountedString::Capacity);
  result.Set_Length(count);
  for (int i = 1; i <= count; ++i) result.Set(i, ch);
  return result;
}

}  // namespace appgen
