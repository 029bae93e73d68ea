// Reading an application file back: the answers of each form, found at their
// places by walking the file with the same section tables the forms write
// with (section_layouts.h), never by searching its text.
//
// A file is accepted only when writing the answers read from it again, with
// the real section writer, gives the same bytes, and when every answer is
// one the form's field could have stored: bytes 32 to 126, no more than the
// field holds, and each a character its mask takes, by the field editor's
// own rule (fields/field_masks.h). Otherwise the reading says why, and where
// the file first differs from what the program would have written.
//
// The module has no terminal or file system in it, so that any edition can
// use it on bytes it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace appgen {

// No application is near this large (the longest is about 4 KiB): a larger
// file is refused as not an application without being read whole.
inline constexpr std::size_t Max_Application_Size = 64 * 1024;

struct Labelled_Answer {
  const char* label;  // the question as the form asks it (see Sheet_Labels)
  std::string text;   // bytes 32 to 126 its field's mask takes, as typed
};

struct Application_Reading {
  bool accepted = false;
  const char* role = "";  // "musician", "artist", "coder" or "other"
  // Every field of the three forms the file holds, in the forms' order
  // (personal info, the role's form, the essay), empty answers too.
  std::vector<Labelled_Answer> answers;
  // When refused: what is wrong ("not an application", "the file is cut
  // short", ...) and where, as "line L, column C (section, part)": L and C
  // count the file's lines and bytes from 1.
  std::string reason;
  std::string place;
};

Application_Reading Read_Application(std::string_view file);

// Every label an application can have, in a fixed order: the personal
// info, then the role forms' questions (musician, artist, coder, other; a
// question that several roles ask, "Briefly summarize why you want to
// join.", once), then the essay. A question whose answer spans several lines
// gives its later lines "QUESTION (line N)".
const std::vector<const char*>& Sheet_Labels();

}  // namespace appgen
