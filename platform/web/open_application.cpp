// The page's "Open an application": a file someone received, read in the
// browser by the same reader as appgen --answers (forms/application_reader),
// so the page accepts exactly the files the command accepts. The page lays
// the picture out itself, as it does the ending panel's.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "forms/application_reader.h"
#include "platform/visible_name.h"

extern "C" {

// The largest file the reader takes: the page refuses a larger one by its
// size, before reading it.
EMSCRIPTEN_KEEPALIVE int appgen_web_max_application_size() {
  return static_cast<int>(appgen::Max_Application_Size);
}

// The verdict on the Size bytes at Bytes, as lines: "accepted", the role,
// then "label<TAB>answer" for each field in the forms' order; or "refused",
// the reason and the place. No label, answer (bytes 32 to 126), reason or
// place holds a tab or a line break. The text lasts until the next call.
EMSCRIPTEN_KEEPALIVE const char* appgen_web_read_application(const char* bytes, int size) {
  static std::string verdict;
  const appgen::Application_Reading reading = appgen::Read_Application(
      std::string_view(bytes, size > 0 ? static_cast<std::size_t>(size) : 0));
  if (!reading.accepted) {
    verdict = "refused\n" + reading.reason + "\n" + reading.place + "\n";
    return verdict.c_str();
  }
  verdict = std::string("accepted\n") + reading.role + "\n";
  for (const appgen::Labelled_Answer& answer : reading.answers)
    verdict += std::string(answer.label) + "\t" + answer.text + "\n";
  return verdict.c_str();
}

// The Size bytes at Name (a file's name, UTF-8) as the page shows it: as
// appgen's messages show names in a UTF-8 locale, every control character
// and every invisible one (a right-to-left override, a zero width) made a
// visible escape, so a name cannot pass for another. The text lasts until
// the next call.
EMSCRIPTEN_KEEPALIVE const char* appgen_web_visible_name(const char* name, int size) {
  static std::string shown;
  shown = appgen::Visible_Name(
      std::string_view(name, size > 0 ? static_cast<std::size_t>(size) : 0), true);
  return shown.c_str();
}
}
