// Benchmarks of the whole program: a complete application run on the
// headless host, the bytes a field change sends to the terminal, and the
// real binary's start-up to its first frame on a pseudo-terminal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless_host.h"
#include "platform/pc_keys.h"
#include "platform/runtime.h"
#include "platform/terminal/renderer.h"
#include "pty_child.h"
#include "shell/appgen.h"
#include "terminal/vt_model.h"

namespace appgen {
namespace {

constexpr std::uint8_t Scan_F10 = Pc_Key_Scan(Pc_Key::F10, 0);

// Runs in a scratch directory of its own, for the application file.
class Scratch_Directory {
 public:
  Scratch_Directory()
      : home_(std::filesystem::current_path()),
        dir_(std::filesystem::temp_directory_path() /
             ("appgen-bench-run-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~Scratch_Directory() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path home_, dir_;
};

void Fill(Headless_Host& host, const std::vector<std::string>& answers) {
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) host.Key('\t');
    host.Keys(answers[i]);
  }
  host.Extended(Scan_F10);
}

// A musician's application typed in full: the intro, the menu, the three
// forms with every field filled, the information and closing screens.
void Script_Musician(Headless_Host& host) {
  host.Key('\r');
  Fill(host, {"synthwave", "Ada Lovelace", "121275", "12 Tracker Lane", "Oslo", "Norway", "CET",
              "5551234567", "5557654321", "ada@halvoren.example", "twice a day",
              "evenings after 6 pm CET"});
  Fill(host, {"Impulse Tracker 2.14", "every weekend", "IT, XM, S3M", "300 KB",
              "no, I have a 33.6 modem", "I want to make demos", "with people who care."});
  host.Key('\r');
  Fill(host,
       {"Got this from a friend on a BBS in Bergen.", "No groups yet; I release tracks on my own.",
        "I like long walks and short loops.", "", "", "Thanks for reading."});
  host.Key('\r');
}

// The whole application on the headless host, frames not recorded: what one
// whole-program test costs. Its 28 virtual seconds of intro and fades pass
// in virtual time.
void BM_Headless_Application_Run(benchmark::State& state) {
  Scratch_Directory scratch;
  double virtual_seconds = 0;
  for (auto _ : state) {
    Headless_Host host;
    host.Set_Recording(false);
    Script_Musician(host);
    Program_Result result = Run_Program(host, Pc_Config{}, Appgen_Main);
    if (result.exit_code != 0 || host.Events_Left() != 0) {
      state.SkipWithError("the scripted application did not run through to exit 0");
      return;
    }
    virtual_seconds = static_cast<double>(host.Now()) / 1e9;
  }
  state.counters["virtual_s"] = virtual_seconds;
}
BENCHMARK(BM_Headless_Application_Run)->Unit(benchmark::kMillisecond);

// The screen before and after Tab moves from the first field of the personal
// info form (filled in) to the second.
std::pair<Frame, Frame> Field_Change_Frames() {
  Scratch_Directory scratch;
  Headless_Host host;
  host.Set_Recording(false);
  Frame before, after;
  host.Key('\r').Keys("synthwave").Then([&] { before = Machine().Current_Frame(); });
  host.Key('\t').Then([&] { after = Machine().Current_Frame(); });
  Run_Program(host, Pc_Config{}, Appgen_Main);  // ends when the script does
  return {before, after};
}

// Bytes the terminal renderer sends for a field change: the field left drawn
// in its normal colours, the new one in the current field's colours, the
// cursor moved. Alternates Tab and Shift-Tab.
void BM_Field_Change(benchmark::State& state) {
  auto [before, after] = Field_Change_Frames();
  if (before.cells == after.cells) {
    state.SkipWithError("Tab changed nothing on the screen");
    return;
  }
  auto depth = static_cast<Colour_Depth>(state.range(0));
  Screen_Renderer renderer({depth, false});
  std::string out;
  renderer.Render(before, out);
  std::size_t bytes = 0;
  long changes = 0;
  for (auto _ : state) {
    out.clear();
    renderer.Render(changes % 2 == 0 ? after : before, out);
    bytes += out.size();
    ++changes;
  }
  state.counters["bytes_per_change"] = static_cast<double>(bytes) / static_cast<double>(changes);
}
BENCHMARK(BM_Field_Change)
    ->Arg(static_cast<int>(Colour_Depth::True_Colour))
    ->Arg(static_cast<int>(Colour_Depth::Colours_16));

// The appgen binary from its start (fork and exec) until its first frame has
// been written whole to the terminal (the end of the frame's synchronized
// update). Frames go out at the emulated display's retrace, 70 times a
// second, so up to 14 ms of this is the wait for the first one; the time to
// the first output (the terminal taken over) is the process's own start-up.
void BM_Start_Up_To_First_Frame(benchmark::State& state) {
  if (!std::filesystem::exists(Appgen_Path())) {
    state.SkipWithError("the appgen binary is not built next to the benchmarks");
    return;
  }
  Scratch_Directory scratch;  // the program creates its file where it starts
  double total_ms = 0, worst_ms = 0, takeover_ms = 0;
  long runs = 0;
  for (auto _ : state) {
    Pty_Child child({Appgen_Path()}, "\x1b[?2026l");
    if (!child.Wait_For_Marker(5)) {
      state.SkipWithError("no frame within 5 s");
      return;
    }
    double ms = static_cast<double>(child.Marker_Seen_Ns() - child.Started_Ns()) / 1e6;
    state.SetIterationTime(ms / 1e3);
    total_ms += ms;
    takeover_ms += static_cast<double>(child.First_Output_Ns() - child.Started_Ns()) / 1e6;
    worst_ms = std::max(worst_ms, ms);
    ++runs;
  }
  state.counters["first_frame_ms"] = total_ms / static_cast<double>(runs);
  state.counters["worst_ms"] = worst_ms;
  state.counters["first_output_ms"] = takeover_ms / static_cast<double>(runs);
}
BENCHMARK(BM_Start_Up_To_First_Frame)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The top-left 80×25 of two terminal models show the same: glyphs, and the
// colours as the terminal shows them (a palette entry as its colour).
bool Same_Picture(const test::Vt_Model& a, const test::Vt_Model& b) {
  for (int row = 1; row <= Frame::Rows; ++row)
    for (int column = 1; column <= Frame::Columns; ++column) {
      const auto &x = a.At(column, row), &y = b.At(column, row);
      if (x.ch != y.ch || a.Shown(x.bg) != b.Shown(y.bg)) return false;
      if (x.ch != U' ' && a.Shown(x.fg) != b.Shown(y.fg)) return false;
    }
  return true;
}

// The screen of the personal info form as it waits for its first key, after
// Enter in the menu: the program's last frame of the transition.
Frame Form_Frame() {
  Scratch_Directory scratch;
  Headless_Host host;
  host.Set_Recording(false);
  Frame form;
  host.Key('\r').Then([&] { form = Machine().Current_Frame(); });
  Run_Program(host, Pc_Config{}, Appgen_Main);
  return form;
}

// The intro and the menu-to-form transition through a link of a given speed
// (a pty whose reader takes no more than that; 0: as fast as it comes), in
// 24-bit colour or in palette mode: when the menu appears (its caption is
// written once its fade-in is over, 28.1 s in), the bytes sent up to then
// and for the transition, and whether the terminal ends up showing the
// program's last frame.
void BM_Slow_Link(benchmark::State& state) {
  if (!std::filesystem::exists(Appgen_Path())) {
    state.SkipWithError("the appgen binary is not built next to the benchmarks");
    return;
  }
  const long long bits_per_second = state.range(0);
  const bool palette = state.range(1) != 0;
  Frame form = Form_Frame();
  test::Vt_Model expected(100, 30);
  {
    Screen_Renderer renderer({Colour_Depth::True_Colour, false, Charset::Utf8, palette});
    std::string out;
    renderer.Render(form, out);
    expected.Apply(out);
  }
  Scratch_Directory scratch;
  for (auto _ : state) {
    Pty_Options options;
    options.screen_marker = "halvoren appgen";
    options.bytes_per_second = bits_per_second / 8;
    options.answers_colour_query = palette;
    Pty_Child child({Appgen_Path()}, options);
    if (!child.Wait_For_Marker(60)) {
      state.SkipWithError("the menu did not appear within 60 s");
      return;
    }
    double menu_s = static_cast<double>(child.Marker_Seen_Ns() - child.Started_Ns()) / 1e9;
    long long intro_bytes = child.Bytes();
    child.Type("\r");
    bool same = false;
    long long end = Now_Ns() + 20'000'000'000LL;
    while (!same && Now_Ns() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      same = Same_Picture(child.Screen(), expected);
    }
    child.Settle(1000);
    same = Same_Picture(child.Screen(), expected);
    state.SetIterationTime(menu_s);
    state.counters["menu_s"] = menu_s;
    state.counters["menu_off_percent"] = 100.0 * (menu_s - 28.12) / 28.12;
    state.counters["intro_kb"] = static_cast<double>(intro_bytes) / 1000.0;
    state.counters["transition_kb"] = static_cast<double>(child.Bytes() - intro_bytes) / 1000.0;
    state.counters["last_frame_shown"] = same ? 1 : 0;
    child.Type("\x03");
    child.Wait();
  }
}
BENCHMARK(BM_Slow_Link)
    ->ArgNames({"bits_per_s", "palette"})
    ->ArgsProduct({{0, 1'000'000, 256'000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace appgen
