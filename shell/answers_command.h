// appgen --answers [--json] FILE...: the answers of each application file,
// read back with the forms' own tables (forms/application_reader.h), as one
// CSV sheet (forms/answers_sheet.h) or as JSON Lines, one object a file:
//   {"file": NAME, "role": ROLE, "answers": {LABEL: ANSWER, ...}}
// with the labels in the forms' order; NAME is the file's name as given, or
// escaped where it is no UTF-8 text (Name_Text, platform/visible_name.h),
// whatever the locale. A file that cannot be read or is not
// accepted is named on standard error with the reason and the place where it
// differs from what the program writes; the others are still listed.
#pragma once

#include <span>

namespace appgen {

// Returns the exit status: 0 when every file was listed, 1 when any was
// refused or the output could not be written.
int Answers_Command(std::span<const char* const> paths, bool json);

}  // namespace appgen
