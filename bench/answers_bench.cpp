// Benchmark of appgen --answers: a group's 10,000 applications (every role,
// every answer filled at random) read back and turned into CSV rows, in
// memory; then the real binary over the same applications as files, its
// wall time and peak memory.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "child_launcher.h"
#include "fields/field_masks.h"
#include "forms/answers.h"
#include "forms/answers_sheet.h"
#include "forms/application_reader.h"
#include "forms/section_layouts.h"
#include "pty_child.h"

namespace appgen {
namespace {

constexpr int Applications = 10000;

// A section of random answers, full or short, as the forms write it.
std::string Random_Section(const Section_Layout& layout, std::mt19937& random) {
  Answers answers;
  for (const Placement& step : layout.steps) {
    if (!step.slot) continue;
    std::string text(std::uniform_int_distribution<int>(0, step.Capacity())(random), ' ');
    for (char& ch : text) {
      do ch = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random));
      while (!Field_Can_Hold(step.mask, static_cast<unsigned char>(ch)));
    }
    answers.*step.slot = CountedString(text);
  }
  return Section_Text(layout, answers);
}

const std::vector<std::string>& Group_Files() {
  static const std::vector<std::string> files = [] {
    std::mt19937 random(10000);
    const Section_Layout* roles[] = {&Musician_Section, &Artist_Section, &Coder_Section,
                                     &Other_Section};
    std::vector<std::string> all;
    for (int i = 0; i < Applications; ++i)
      all.push_back(Random_Section(Personal_Info_Section, random) +
                    Random_Section(*roles[i % 4], random) + Random_Section(Essay_Section, random));
    return all;
  }();
  return files;
}

void BM_Read_Applications(benchmark::State& state) {
  const std::vector<std::string>& files = Group_Files();
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const std::string& file : files) {
      Application_Reading reading = Read_Application(file);
      if (!reading.accepted) state.SkipWithError("a genuine file refused");
      bytes += Sheet_Row("xx-halv.app", reading).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * Applications);
  state.SetLabel("10,000 applications to CSV rows, in memory");
}
BENCHMARK(BM_Read_Applications)->Unit(benchmark::kMillisecond);

// appgen --answers over the 10,000 files of one folder, output to /dev/null.
void BM_Answers_Command(benchmark::State& state) {
  if (!std::filesystem::exists(Appgen_Path())) {
    state.SkipWithError("the appgen binary is not built next to the benchmarks");
    return;
  }
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("appgen-answers-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> args = {"--answers"};
  for (int i = 0; i < Applications; ++i) {
    // Not a literal before a temporary string, which GCC 12 falsely warns of
    // (-Wrestrict) in a Release build.
    std::string name = std::to_string(i);
    name.insert(0, 1, 'a');
    args.push_back((dir / (name + ".app")).string());
    std::ofstream(args.back(), std::ios::binary) << Group_Files()[static_cast<std::size_t>(i)];
  }
  long peak = 0;
  for (auto _ : state) {
    Program_End end = Run_Quietly(Appgen_Path(), args, true);
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0)
      state.SkipWithError("appgen --answers failed");
    peak = std::max(peak, end.usage.ru_maxrss);
  }
  state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1024.0;
  std::filesystem::remove_all(dir);
  state.SetLabel("appgen --answers on 10,000 files");
}
BENCHMARK(BM_Answers_Command)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace appgen
