// Benchmarks of the terminal host: bytes and CPU for a typed character and a
// fade step, CPU while idle at a key wait, the program's peak memory, and a
// flood of Ctrl-Z followed by a hang-up.
//
// The renderer benchmarks run in process. The others run a program on a
// pseudo-terminal, as a user would: this executable itself with a small body
// (--fade-body, --idle-body) through the real terminal host, and the appgen
// binary built next to it for its peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_launcher.h"
#include "images/images.h"
#include "platform/pc.h"
#include "platform/runtime.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_host.h"
#include "pty_child.h"
#include "screen/palette.h"
#include "screen/screen_change.h"

namespace appgen {
namespace {

// The run-time error address the calls below name.
constexpr Code_Address Bench_Site{0x0B0C, 0x0001};

// --- Frames for the renderer benchmarks -------------------------------------------

Frame Picture_Frame(const ScreenImage& image) {
  Frame f = Power_On_Frame();
  std::copy_n(image.data, std::min(image.size, f.cells.size()), f.cells.begin());
  return f;
}

// A character typed into a field: one cell changes and the cursor moves on.
void BM_Typed_Character(benchmark::State& state) {
  Screen_Renderer renderer({Colour_Depth::True_Colour, false});
  Frame f = Picture_Frame(Personal_Info_Screen);
  f.cursor_column = 20;
  f.cursor_row = 8;
  std::string out;
  renderer.Render(f, out);
  std::size_t bytes = 0;
  long typed = 0;
  for (auto _ : state) {
    f.cells[Frame::Offset(f.cursor_column, f.cursor_row)] =
        static_cast<std::uint8_t>('a' + typed % 26);
    f.cells[Frame::Offset(f.cursor_column, f.cursor_row) + 1] = 0x1F;
    f.cursor_column = f.cursor_column == 60 ? 20 : f.cursor_column + 1;
    out.clear();
    renderer.Render(f, out);
    bytes += out.size();
    ++typed;
  }
  state.counters["bytes_per_char"] = static_cast<double>(bytes) / static_cast<double>(typed);
}
BENCHMARK(BM_Typed_Character);

// The worst case of a typed character: the cursor jumps to another row and
// the cell's colours differ from those in force.
void BM_Changed_Cell_Elsewhere(benchmark::State& state) {
  Screen_Renderer renderer({Colour_Depth::True_Colour, false});
  Frame f = Picture_Frame(Personal_Info_Screen);
  std::string out;
  renderer.Render(f, out);
  std::size_t bytes = 0;
  long n = 0;
  for (auto _ : state) {
    int row = 3 + static_cast<int>(n % 20);
    f.cells[Frame::Offset(40, row)] = static_cast<std::uint8_t>('A' + n % 26);
    f.cells[Frame::Offset(40, row) + 1] = static_cast<std::uint8_t>(0x10 + n % 7 + 1);
    f.cursor_column = 41;
    f.cursor_row = row;
    out.clear();
    renderer.Render(f, out);
    bytes += out.size();
    ++n;
  }
  state.counters["bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(n);
}
BENCHMARK(BM_Changed_Cell_Elsewhere);

// One step of a fade over the menu picture: the palette scaled one level on.
// Argument: a colour depth, or -1 for palette mode.
void BM_Fade_Step_Render(benchmark::State& state) {
  bool palette = state.range(0) < 0;
  auto depth = palette ? Colour_Depth::True_Colour : static_cast<Colour_Depth>(state.range(0));
  Screen_Renderer renderer({depth, false, Charset::Utf8, palette});
  const Frame full = Picture_Frame(Menu_Screen);
  std::vector<Frame> levels(64, full);
  for (int level = 0; level < 64; ++level)
    for (std::size_t i = 0; i < full.dac.size(); ++i)
      levels[level].dac[i] = static_cast<std::uint8_t>(level * full.dac[i] / 63);
  std::string out;
  renderer.Render(levels[63], out);
  std::size_t bytes = 0;
  long steps = 0;
  for (auto _ : state) {
    // Down and up again: 63, 62, ..., 0, 1, ..., 63.
    int phase = static_cast<int>(steps % 126);
    int level = phase < 63 ? 62 - phase : phase - 62;
    out.clear();
    renderer.Render(levels[level], out);
    bytes += out.size();
    ++steps;
  }
  state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(steps);
}
BENCHMARK(BM_Fade_Step_Render)
    ->Arg(static_cast<int>(Colour_Depth::True_Colour))
    ->Arg(static_cast<int>(Colour_Depth::Colours_256))
    ->Arg(static_cast<int>(Colour_Depth::Colours_16))
    ->Arg(-1);

// --- Programs on a pseudo-terminal ---------------------------------------------------

constexpr int Fade_Rounds = 2;  // each a fade out and in: 128 steps
std::string results_path;

// Shows the menu picture, waits for a key, fades out and in Fade_Rounds
// times at 10 ms a step, and writes the CPU time the fades took.
void Fade_Body() {
  Console_Start();
  Put_Screen_Image(Menu_Screen);
  Read_Palette(Saved_Palette());
  Console_Read_Key(Bench_Site);
  rusage start{}, end{};
  getrusage(RUSAGE_SELF, &start);
  for (int i = 0; i < Fade_Rounds; ++i) {
    Fade_Out(10);
    Fade_In(10);
  }
  getrusage(RUSAGE_SELF, &end);
  auto ns = [](const timeval& a, const timeval& b) {
    return (b.tv_sec - a.tv_sec) * 1'000'000'000LL + (b.tv_usec - a.tv_usec) * 1000LL;
  };
  std::ofstream(results_path) << ns(start.ru_utime, end.ru_utime) << ' '
                              << ns(start.ru_stime, end.ru_stime) << ' '
                              << (end.ru_nvcsw - start.ru_nvcsw);
  Program_Halt(0);
}

// Shows the menu picture and waits for keys until q.
void Idle_Body() {
  Console_Start();
  Put_Screen_Image(Menu_Screen);
  while (Console_Read_Key(Bench_Site) != 'q') {
  }
  Program_Halt(0);
}

int Run_Body(void (*body)()) {
  Terminal_Host host(Terminal_Options_From_Environment());
  Program_Result result = Run_Program(host, Pc_Config{}, body);
  host.Restore();
  return result.exit_code;
}

// Argument: 1 for palette mode (the terminal answers the colour query).
void BM_Fade_Step_Program(benchmark::State& state) {
  std::string results =
      std::filesystem::temp_directory_path() / ("appgen-bench-" + std::to_string(getpid()));
  for (auto _ : state) {
    Pty_Options options;
    options.answers_colour_query = state.range(0) != 0;
    Pty_Child child({Self_Path(), "--fade-body", results}, options);
    child.Settle(300);
    long long before = child.Bytes();
    child.Type("g");
    child.Wait();
    child.Settle(100);
    std::ifstream in(results);
    long long user_ns = 0, system_ns = 0, sleeps = 0;
    in >> user_ns >> system_ns >> sleeps;
    const double steps = Fade_Rounds * 128.0;
    state.counters["cpu_us_per_step"] = static_cast<double>(user_ns + system_ns) / 1000.0 / steps;
    state.counters["user_us_per_step"] = static_cast<double>(user_ns) / 1000.0 / steps;
    state.counters["sleeps_per_step"] = static_cast<double>(sleeps) / steps;
    state.counters["bytes_per_step"] = static_cast<double>(child.Bytes() - before) / steps;
  }
  std::filesystem::remove(results);
}
BENCHMARK(BM_Fade_Step_Program)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Idle_At_Key_Wait(benchmark::State& state) {
  for (auto _ : state) {
    Pty_Child child({Self_Path(), "--idle-body"});
    child.Settle(300);
    long long before = Cpu_Ns(child.pid());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    long long used = Cpu_Ns(child.pid()) - before;
    double wall =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    child.Type("q");
    child.Wait();
    state.counters["idle_cpu_percent"] = 100.0 * static_cast<double>(used) / wall;
  }
}
BENCHMARK(BM_Idle_At_Key_Wait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The appgen binary through its intro (fades and all) for three seconds.
// Floor_Kb is the peak of /bin/true started the same way: what the launcher
// can add to the figure of a program it starts is no more than that.
void BM_Program_Peak_Memory(benchmark::State& state) {
  std::string binary = Appgen_Path();
  if (!std::filesystem::exists(binary)) {
    state.SkipWithError("the appgen binary is not built next to the benchmarks");
    return;
  }
  for (auto _ : state) {
    Pty_Child child({binary});
    std::this_thread::sleep_for(std::chrono::seconds(3));
    long long cpu = Cpu_Ns(child.pid());
    child.Type("\x03");
    rusage usage = child.Wait();
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
    state.counters["intro_cpu_percent"] = 100.0 * static_cast<double>(cpu) / 3e9;
    state.counters["floor_kb"] = static_cast<double>(Run_Quietly("/bin/true", {}).usage.ru_maxrss);
  }
}
BENCHMARK(BM_Program_Peak_Memory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 MB of Ctrl-Z (a key held down, or a hostile client's bytes) in the
// menu, then the terminal hung up, with a shell leading the session as
// under ssh, so that appgen sees the hang-up and no SIGHUP: how long the
// flood takes to go in, the bytes appgen sends meanwhile (a hand-back of the
// terminal and a redraw for each suspend), its peak memory and CPU, and how
// long it takes to end after the hang-up.
void BM_Ctrl_Z_Flood_Then_Hang_Up(benchmark::State& state) {
  std::string binary = Appgen_Path();
  if (!std::filesystem::exists(binary)) {
    state.SkipWithError("the appgen binary is not built next to the benchmarks");
    return;
  }
  for (auto _ : state) {
    Pty_Child child({"/bin/sh", "-c", "trap 'exit 129' HUP; " + binary + " 2>/dev/null"});
    std::this_thread::sleep_for(std::chrono::seconds(30));  // the intro, to the menu
    long long start = Now_Ns(), before = child.Bytes();
    long long sent = child.Flood('\x1a', 100'000'000, 10);
    long long flooded = Now_Ns();
    child.Settle(500);
    long long output = child.Bytes() - before;
    child.Hang_Up();
    long long hung_up = Now_Ns();
    rusage usage = child.Wait();
    long long ended = Now_Ns();
    state.counters["flood_mb"] = static_cast<double>(sent) / 1e6;
    state.counters["flood_s"] = static_cast<double>(flooded - start) / 1e9;
    state.counters["output_mb"] = static_cast<double>(output) / 1e6;
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
    state.counters["cpu_s"] =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.counters["end_after_hang_up_ms"] = static_cast<double>(ended - hung_up) / 1e6;
  }
}
BENCHMARK(BM_Ctrl_Z_Flood_Then_Hang_Up)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace appgen

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--fade-body") == 0) {
    appgen::results_path = argv[2];
    return appgen::Run_Body(appgen::Fade_Body);
  }
  if (argc == 2 && std::strcmp(argv[1], "--idle-body") == 0)
    return appgen::Run_Body(appgen::Idle_Body);
  appgen::Start_Launcher();  // while this process is small: see child_launcher.h
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  appgen::Stop_Launcher();
  return 0;
}
