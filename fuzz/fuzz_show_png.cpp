// Fuzz target: any file through the --png path, the picture written to
// /dev/null (the viewer's cells drawn row by row and compressed, the first
// 100 rows of them).
//
// Whatever the bytes, the cells are whole rows of 80, no more rows than a
// picture shows, and the picture is written without an error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#ifdef APPGEN_PNG
#include "platform/png/png_picture.h"
#endif
#include "platform/terminal/show_file.h"
#include "platform/terminal/virtual_screen.h"

namespace {

constexpr int Fuzzed_Rows = 100;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_show_png: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace appgen;
  static const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) Fail("no /dev/null");
  std::string_view file(reinterpret_cast<const char*>(data), size);
  int rows = 0;
  std::vector<std::uint8_t> cells = Played_Cells(file, rows);
  if (rows < 0 || rows > Shown_Row_Limit) Fail("rows out of bounds");
  if (cells.size() != static_cast<std::size_t>(rows) * 160) Fail("cells not in whole rows");
#ifdef APPGEN_PNG
  // The picture's rows are drawn one by one, alike whatever their number: a
  // tall picture (the unit tests draw one of the most rows) would only slow
  // the fuzzer down.
  std::string error = Write_Cells_Png(sink, cells, std::min(rows, Fuzzed_Rows));
  if (!error.empty()) Fail(error.c_str());
#endif
  return 0;
}
