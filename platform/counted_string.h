// CountedString: a length byte (0 to 255) followed by that many CP437
// characters, the string type of every text, field value, mask and file line.
// Positions are counted from 1, as the program's algorithms count them; every
// operation clips at 255 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace appgen {

class CountedString {
 public:
  static constexpr int Capacity = 255;

  constexpr CountedString() = default;
  // Implicit so that literals can stand wherever a CountedString is taken.
  constexpr CountedString(const char* text) { Assign(std::string_view(text)); }
  constexpr CountedString(std::string_view text) { Assign(text); }
  CountedString(const std::string& text) { Assign(text); }

  constexpr int Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  // The character at Position 1..Length().
  constexpr std::uint8_t At(int position) const { return chars_[position - 1]; }
  constexpr void Set(int position, std::uint8_t ch) { chars_[position - 1] = ch; }
  // Shortens the string, or lengthens it over whatever the buffer holds.
  constexpr void Set_Length(int length) {
    length_ = static_cast<std::uint8_t>(length < 0 ? 0 : (length > Capacity ? Capacity : length));
  }
  const std::uint8_t* Data() const { return chars_.data(); }
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(chars_.data()), length_);
  }

  friend constexpr bool operator==(const CountedString& a, const CountedString& b) {
    if (a.length_ != b.length_) return false;
    for (int i = 0; i < a.length_; ++i)
      if (a.chars_[i] != b.chars_[i]) return false;
    return true;
  }

 private:
  constexpr void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(text.size() > Capacity ? Capacity : text.size());
    for (int i = 0; i < length_; ++i) chars_[i] = static_cast<std::uint8_t>(text[i]);
  }

  std::uint8_t length_ = 0;
  std::array<std::uint8_t, Capacity> chars_{};
};

// Count characters from Index (a slice; out-of-range parts are left out).
CountedString String_Copy(const CountedString& s, int index, int count);
// Inserts Source into Target before position Index (at the end when Index is
// past it), cutting the result at 255.
void String_Insert(const CountedString& source, CountedString& target, int index);
// Deletes Count characters from position Index; nothing outside the string.
void String_Delete(CountedString& s, int index, int count);
// A followed by B, cut at 255.
CountedString String_Concat(const CountedString& a, const CountedString& b);
CountedString operator+(const CountedString& a, const CountedString& b);
// Count copies of Ch.
CountedString String_Fill(std::uint8_t ch, int count);
// Upper-cases a to z; every other character is returned unchanged.
constexpr std::uint8_t Char_Upcase(std::uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}
// Whether Ch is one of the characters of Set.
constexpr bool Char_In_Set(std::uint8_t ch, std::string_view set) {
  for (char c : set)
    if (static_cast<std::uint8_t>(c) == ch) return true;
  return false;
}

}  // namespace appgen
