// Letters with marks typed as their plain letters.
//
// A field takes the printable ASCII characters only (the application file
// holds nothing else, and a code from 128 up is a mouse move or an extended
// key to the program), so the hosts turn the text people type into the
// plain letters they mean before it reaches the keyboard buffer: é → e,
// ß → ss, æ → ae, ł → l, curly quotes and primes → ' and ", dashes → -,
// the ellipsis → ..., the other spaces → a space. The Latin letters of the
// Latin-1 Supplement, Latin Extended-A and Additional (Vietnamese) and the
// common ones of Latin Extended-B are all here; one table serves the
// terminal and the web page alike.
#pragma once

#include <optional>
#include <string_view>

namespace appgen {

// The plain text Code is typed as: printable ASCII as it is (1 to 3
// characters, each 32 to 126); an empty text for what only marks the letter
// before it or takes no room (a combining accent, a soft hyphen, a
// zero-width space), which is left out without a word; no value for a
// character with no plain form (a control, a currency sign, a letter of
// another script), which the host refuses.
std::optional<std::string_view> Plain_Letters(char32_t code);

// The code point of the UTF-8 sequence Bytes (one character, whole), or no
// value when it is not exactly one well-formed character.
std::optional<char32_t> Utf8_Code_Point(std::string_view bytes);

}  // namespace appgen
