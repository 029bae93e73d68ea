// What a field takes: the one rule of the picture masks, used by the editor
// as keys are typed and by anyone reading back values the editor stored (an
// application file), so that both agree on every character.
//
// Mask characters: '#' takes digits and - . E e, '@' letters and space , . : ;,
// '*' any printable character, '!' any printable character made upper case.
// Every other mask character is a literal, shown and never typed over.
#pragma once

#include <cstdint>
#include <string_view>

namespace appgen {

// The character a field stores when Key is typed at an input position whose
// mask character is Mask_Char, or 0 when the position refuses it (a literal,
// a key the mask does not take, or a key outside 32-126).
std::uint8_t Typed_Into(std::uint8_t mask_char, std::uint8_t key);

// Whether a value of the field with this Mask can hold Ch: some input
// position of the mask stores Ch as typed. Inserting and deleting move the
// characters typed along the input positions, so a character may end up
// under any of them; for a mask whose input positions are all of one kind
// (every mask the forms use) this is exactly what the editor lets a value
// hold, and for any mask it never refuses what the editor stored.
bool Field_Can_Hold(std::string_view mask, std::uint8_t ch);

}  // namespace appgen
