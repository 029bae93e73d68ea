// Benchmarks of the --show viewer on the worst files it may be given: 16 MiB
// (the largest it reads) of far cursor moves, repeated erasing and colour
// changes. The real binary draws each as plain text and as a PNG, and its
// wall time and peak memory are taken; the 24-bit drawing runs in process.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_launcher.h"
#include "platform/terminal/show_file.h"
#include "pty_child.h"

namespace appgen {
namespace {

constexpr std::size_t File_Size = 16 << 20;

// Piece repeated up to the size, after Start.
std::string Filled(const std::string& start, const std::string& piece) {
  std::string file = start;
  while (file.size() + piece.size() <= File_Size) file += piece;
  return file;
}

// 0: erasing below the top again and again with a far row in use; 1: far
// moves and a glyph there, then home and erase, in colour; 2: a colour
// change for every cell.
std::string Worst_File(int kind) {
  switch (kind) {
    case 0:
      return Filled("\x1b[9999B.\x1b[H", "\x1b[J");
    case 1:
      return Filled("", "\x1b[44m\x1b[9999B.\x1b[H\x1b[J\x1b[0m");
    default:
      return Filled("", "\x1b[31;44mx\x1b[1;32;41my");
  }
}

const char* const Kind_Names[] = {"repeated ESC[J", "far moves, erase in colour", "SGR per cell"};

std::string Written_File(int kind) {
  std::string path =
      (std::filesystem::temp_directory_path() /
       ("appgen-show-bench-" + std::to_string(getpid()) + "-" + std::to_string(kind)))
          .string();
  std::ofstream(path, std::ios::binary) << Worst_File(kind);
  return path;
}

// Runs the binary with Args, output to /dev/null; its peak resident memory.
long Run_Binary(const std::vector<std::string>& args) {
  Program_End end = Run_Quietly(Appgen_Path(), args);
  return WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0 ? end.usage.ru_maxrss : -1;
}

void BM_Show_Worst_File(benchmark::State& state) {
  if (!std::filesystem::exists(Appgen_Path())) {
    state.SkipWithError("the appgen binary is not built next to the benchmarks");
    return;
  }
  int kind = static_cast<int>(state.range(0));
  bool png = state.range(1) != 0;
  std::string file = Written_File(kind);
  std::string out = file + ".png";
  state.SetLabel(std::string(Kind_Names[kind]) + (png ? ", --png" : ", plain text"));
  long peak = 0;
  for (auto _ : state) {
    std::filesystem::remove(out);
    peak = png ? Run_Binary({"--show", file, "--png", out}) : Run_Binary({"--show", file});
    if (peak < 0) state.SkipWithError("appgen --show failed");
  }
  state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024.0;
  std::filesystem::remove(out);
  std::filesystem::remove(file);
}
BENCHMARK(BM_Show_Worst_File)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Show_Worst_File_In_Colour(benchmark::State& state) {
  std::string file = Worst_File(static_cast<int>(state.range(0)));
  state.SetLabel(Kind_Names[state.range(0)]);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out =
        Show_Application(file, {80, Charset::Utf8, Colour_Depth::True_Colour, true, "\n"});
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["output_mb"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_Show_Worst_File_In_Colour)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace appgen
