/*
 * Turns a board alias into the Handle field's text as if typed: each decoded character becomes its
 * plain letters, only characters the field's mask takes are kept, then end spaces are trimmed and
 * the rest is cut to the mask's input positions.
 */
#include "forms/caller_handle.h"

#include <optional>
#include <string>

#include "fields/field_masks.h"
#include "fields/field_tables.h"
#include "forms/answers.h"
#include "forms/section_layouts.h"
#include "platform/plain_letters.h"

namespace appgen {

CountedString Handle_From_Alias(std::string_view alias) {
  std::string_view mask = Field_Mask(Personal_Info_Section, &Answers::Handle);
  std::size_t room = Count_Input_Positions(CountedString(mask));
  std::string handle;
  for (std::size_t i = 0; i < alias.size();) {
    // One UTF-8 character (a byte outside one is skipped alone).
    std::size_t length = 1;
    // The shortest prefix of 1 to 4 bytes that decodes is the character.
    std::optional<char32_t> code;
    for (std::size_t n = 1; n <= 4 && i + n <= alias.size(); ++n)
      if ((code = Utf8_Code_Point(alias.substr(i, n)))) {
        length = n;
        break;
      }
    i += length;
    if (!code) continue;
    std::optional<std::string_view> plain = Plain_Letters(*code);
    if (!plain) continue;
    for (char c : *plain)
      if (Field_Can_Hold(mask, static_cast<std::uint8_t>(c))) handle += c;
  }
  std::size_t begin = handle.find_first_not_of(' ');
  if (begin == std::string::npos) return CountedString();
  // E.g. "  Bob " gives begin 2 and last 4, so 3 characters: "Bob".
  handle = handle.substr(begin, handle.find_last_not_of(' ') - begin + 1);
  if (handle.size() > room) {
    handle.resize(room);
    // The cut can end on a space, so trailing spaces go again; the first character is never a
    // space, so this never empties the handle.
    handle.erase(handle.find_last_not_of(' ') + 1);
  }
  return CountedString(handle);
}

}  // namespace appgen
