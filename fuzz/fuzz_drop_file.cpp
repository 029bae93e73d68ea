// Fuzz target: any bytes through the drop-file reader, as each format.
//
// Whatever the bytes, the reader returns. A refused file has one line that
// names the file and a line of it no further than the line after its last;
// an accepted one has UTF-8 names, a time left of zero or more, and a screen
// size given whole or not at all; its alias as the Handle field takes it is
// printable and fits the field.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/caller_handle.h"
#include "platform/door/drop_file.h"
#include "platform/plain_letters.h"

namespace appgen {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_drop_file: %s\n", what);
  std::abort();
}

bool Utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (n <= 4 && (i + n > text.size() || !Utf8_Code_Point(text.substr(i, n)))) ++n;
    if (n > 4) return false;
    i += n;
  }
  return true;
}

void Check(const char* format, const char* name, std::string_view bytes) {
  Drop_File_Result result = Parse_Drop_File(format, name, bytes, 1'797'210'000);
  if (!result.file) {
    const std::string prefix = std::string(name) + ", line ";
    if (result.error.rfind(prefix, 0) != 0) Fail("an error that does not name the file and line");
    if (result.error.find('\n') != std::string::npos) Fail("an error of more than one line");
    long line = std::strtol(result.error.c_str() + prefix.size(), nullptr, 10);
    long lines = 1;
    for (char c : bytes) lines += c == '\n';
    if (line < 1 || line > lines + 1) Fail("an error at a line the file does not reach");
    return;
  }
  const Drop_File& file = *result.file;
  if (!Utf8(file.alias) || !Utf8(file.real_name) || !Utf8(file.board_name))
    Fail("a name that is not UTF-8");
  if (file.seconds_left && *file.seconds_left < 0) Fail("a negative time left");
  if ((file.columns == 0) != (file.rows == 0) || file.columns < 0 || file.rows < 0)
    Fail("half a screen size");
  CountedString handle = Handle_From_Alias(file.alias);
  if (handle.Length() > 26) Fail("a handle longer than its field");
  for (char c : handle.Text())
    if (c < 32 || c > 126) Fail("a handle with a byte that cannot be typed");
}

}  // namespace
}  // namespace appgen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  appgen::Check("DOOR32.SYS", "door32.sys", bytes);
  appgen::Check("DOOR.SYS", "DOOR.SYS", bytes);
  appgen::Check("DORINFOn.DEF", "DORINFO1.DEF", bytes);
  appgen::Check("CHAIN.TXT", "CHAIN.TXT", bytes);
  appgen::Check("BBSDEV.DRP", "BBSDEV.DRP", bytes);
  return 0;
}
