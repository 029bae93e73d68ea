// Fuzz target: any bytes through the --answers reader.
//
// Whatever the bytes, the reader returns. A file it accepts must be exactly
// what the section writer makes of the answers it read: written again here,
// section by section, the bytes are the input's. Every accepted answer is
// printable (32 to 126), fits its field, holds only what its field's mask
// takes and stands under its step's label; a refused file has a reason, a
// place and no answers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fields/field_masks.h"
#include "forms/answers.h"
#include "forms/answers_sheet.h"
#include "forms/application_reader.h"
#include "forms/section_layouts.h"

namespace appgen {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_answers: %s\n", what);
  std::abort();
}

const Section_Layout& Role_Section(const char* role) {
  for (const Section_Layout* section :
       {&Musician_Section, &Artist_Section, &Coder_Section, &Other_Section})
    if (std::strcmp(section->name, role) == 0) return *section;
  Fail("an unknown role");
}

// The file the forms would write for Reading's answers.
std::string Written_Again(const Application_Reading& reading) {
  std::string file;
  std::size_t next = 0;
  for (const Section_Layout* section :
       {&Personal_Info_Section, &Role_Section(reading.role), &Essay_Section}) {
    Answers answers;
    for (const Placement& step : section->steps) {
      if (!step.slot) continue;
      if (next >= reading.answers.size()) Fail("fewer answers than fields");
      const Labelled_Answer& answer = reading.answers[next++];
      if (std::strcmp(answer.label, step.label) != 0) Fail("an answer under another label");
      if (answer.text.size() > static_cast<std::size_t>(step.Capacity()))
        Fail("an answer longer than its field");
      for (char ch : answer.text) {
        if (ch < 32 || ch > 126) Fail("an answer with a byte that cannot be typed");
        if (!Field_Can_Hold(step.mask, static_cast<unsigned char>(ch)))
          Fail("an answer with a character its field does not take");
      }
      answers.*step.slot = CountedString(answer.text);
    }
    file += Section_Text(*section, answers);
  }
  if (next != reading.answers.size()) Fail("more answers than fields");
  return file;
}

}  // namespace
}  // namespace appgen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace appgen;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  Application_Reading reading = Read_Application(file);
  if (!reading.accepted) {
    if (reading.reason.empty() || reading.place.empty()) Fail("a refusal without its reason");
    if (!reading.answers.empty()) Fail("answers of a refused file");
    return 0;
  }
  if (Written_Again(reading) != file) Fail("an accepted file that is not written so again");
  if (Sheet_Row("f", reading).empty()) Fail("no row");
  return 0;
}
