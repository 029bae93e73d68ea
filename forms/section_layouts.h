// The six sections of the application file, as tables: the forms build their
// fields from them and write them (section_writer.h), and appgen --answers
// reads files back with them (application_reader.h).
#pragma once

#include "forms/section_writer.h"

namespace appgen {

extern const Section_Layout Personal_Info_Section;
extern const Section_Layout Musician_Section;
extern const Section_Layout Artist_Section;
extern const Section_Layout Coder_Section;
extern const Section_Layout Other_Section;
extern const Section_Layout Essay_Section;

// The mask of the field bound to Slot in Layout's form: the form edits the
// field with it, and reading a file back checks the answer against it.
const char* Field_Mask(const Section_Layout& layout, CountedString Answers::*slot);

}  // namespace appgen
