// Random input through every screen: raw bytes (control characters, bytes
// above 127, broken escape sequences) mixed with real keys, mouse reports and
// pastes. The program must come through to its normal end, write a well-formed
// file and hand the terminal back. The seed is printed; APPGEN_RANDOM_SEED
// repeats a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acceptance/acceptance.h"

namespace appgen::test {
namespace {

// Bytes that would end or stop the run rather than test it: Ctrl-C and Ctrl-Z
// (their own tests cover them).
bool Ends_Run(unsigned char b) {
  return b == 0x03 || b == 0x1A;
}

const std::vector<std::string> Known_Keys = {
    "\x1b[A",
    "\x1b[B",
    "\x1b[C",
    "\x1b[D",
    "\x1bOA",
    "\x1b[H",
    "\x1b[F",
    "\x1b[1~",
    "\x1b[4~",
    "\x1b[2~",
    "\x1b[3~",
    "\x1b[5~",
    "\x1b[6~",
    "\x1bOP",
    "\x1b[15~",
    "\x1b[20~",
    "\x1b[23~",
    "\x1b[Z",
    "\x1b[1;5C",
    "\x1b[1;5D",
    "\x1b[1;2P",
    "\x1b[[A",
    "\x1b[2$",
    "\x1b[17;5~",
    "\x1b"
    "e",
    "\x1b"
    "d",
    "\x1b"
    "x",
    "\x1b"
    "1",
    "\x7f",
    "\x08",
    "\t",
    "\x1b]0;title\x07",
    "\x1b[?1;2c",
    "\x1b[12;40R",
};

// One burst of Count items. In the menu and the intro (Forms false) there is
// no Esc and no Enter: the one would end the program, the other leave the
// menu before it was tried.
std::string Burst(std::mt19937& rng, bool forms, int count) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string out;
  for (int i = 0; i < count; ++i) {
    int kind = pick(100);
    if (kind < 45) {
      unsigned char b = static_cast<unsigned char>(pick(256));
      if (Ends_Run(b) || (!forms && (b == 0x1B || b == '\r' || b == '\n'))) continue;
      out += static_cast<char>(b);
    } else if (kind < 75) {
      out += static_cast<char>(32 + pick(95));
    } else if (kind < 88) {
      out += Known_Keys[static_cast<std::size_t>(pick(static_cast<int>(Known_Keys.size())))];
    } else if (kind < 95) {
      static const int buttons[] = {0, 2, 35, 32, 34, 64, 65};
      out += "\x1b[<" + std::to_string(buttons[pick(7)]) + ";" + std::to_string(1 + pick(80)) +
             ";" + std::to_string(1 + pick(25)) + (pick(2) ? "M" : "m");
    } else {
      std::string pasted;
      for (int n = pick(12); n > 0; --n) {
        int c = pick(20);
        pasted += c == 0 && forms ? '\r' : c == 1 ? '\t' : static_cast<char>(32 + pick(95));
      }
      out += "\x1b[200~" + pasted + "\x1b[201~";
    }
  }
  // No button left held, whatever the burst pressed.
  return out + "\x1b[<35;40;13M";
}

// The keys that go on from each screen; in the menu, to the item Role (0 to 3).
std::string Advance_Keys(Stage stage, int role) {
  switch (stage) {
    case Stage::Menu: {
      std::string keys = "\x1b[A\x1b[A\x1b[A";
      for (int i = 0; i < role; ++i) keys += "\x1b[B";
      return keys + "\r";
    }
    case Stage::Essay_Instructions:
    case Stage::Info:
      return "\r";
    default:
      return "\x1b[21~";  // F10
  }
}

// The file has the shape of an application of some role: every frame line in
// place, every placement line its cursor moves and printable answer text.
std::string File_Shape_Problem(const std::string& file) {
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    if (start != text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
  };
  std::vector<std::string> got = lines_of(file);
  std::string problems;
  for (Role role : {Role::Musician, Role::Artist, Role::Coder, Role::Other}) {
    std::vector<std::string> want = lines_of(Expected_File(role, Answers{}));
    // The role section starts on line 28, after the 27 lines of the personal one.
    if (want.size() != got.size() || got.size() < 28 || got[27] != want[27]) continue;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::string& g = got[i];
      const std::string& w = want[i];
      bool frame = !w.empty() && static_cast<unsigned char>(w[0]) >= 0x80;
      if (frame || i == 0 || i + 1 == want.size()) {
        if (g != w) problems += "line " + std::to_string(i + 1) + " differs\n";
        continue;
      }
      if (g.compare(0, w.size(), w) != 0) {
        problems += "line " + std::to_string(i + 1) + " lacks its cursor moves\n";
        continue;
      }
      for (std::size_t k = w.size(); k < g.size(); ++k)
        if (g[k] < 32 || g[k] > 126)
          problems += "line " + std::to_string(i + 1) + " holds a control byte\n";
    }
    return problems;
  }
  return "no role's file has this shape (" + std::to_string(got.size()) + " lines)";
}

// With_Intro: the first burst comes during the intro, whose cards the run
// shows in real time; else the run starts at the menu. The fades are flat.
void Random_Run(const Appgen_Terminal& t, unsigned seed, bool with_intro) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  if (with_intro) {
    Screen intro;
    ASSERT_TRUE(t.Wait_Screen([](const Screen& s) { return s.Contains("Halvoren Productions"); },
                              Menu_Timeout, &intro))
        << intro.Dump();
    t.Bytes(Burst(rng, false, 120));  // typed ahead: the menu reads it
  } else {
    ASSERT_TRUE(Reaches(t, Stage::Menu, Menu_Timeout));
    t.Bytes(Burst(rng, false, 120));
  }
  ASSERT_TRUE(Reaches(t, Stage::Menu, Menu_Timeout));

  std::vector<Stage> seen;
  Stage current = Stage::Unknown;
  int tries = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  // A screen not told apart for this long is not a fade between two screens.
  constexpr auto Unknown_Limit = std::chrono::seconds(20);
  auto known = std::chrono::steady_clock::now();
  while (!t.Ended()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << t.Capture().Dump();
    Stage stage = Stage_Of(t.Capture());
    if (stage == Stage::Unknown)
      ASSERT_LT(std::chrono::steady_clock::now() - known, Unknown_Limit)
          << "a screen not known after the " << Stage_Name(current) << " screen\n"
          << t.Capture().Dump();
    else
      known = std::chrono::steady_clock::now();
    if (stage == Stage::Thanks || stage == Stage::Unknown) {
      Pause_Ms(100);  // at the end, or between two screens: no key for an unknown one
      continue;
    }
    if (stage != current) {
      current = stage;
      tries = 0;
      seen.push_back(stage);
      t.Bytes(Burst(rng, stage != Stage::Menu, 150));
    }
    // Every refused key beeps for 150 ms: go on once the program is quiet.
    ASSERT_TRUE(t.Wait_Quiet(1000, 90)) << "still busy";
    ASSERT_LT(++tries, 12) << "stuck on the " << Stage_Name(stage) << " screen\n"
                           << t.Capture().Dump();
    t.Bytes(Advance_Keys(stage, static_cast<int>(seed % 4)));
    Poll_Until(
        [&] {
          if (t.Ended()) return true;
          Stage now = Stage_Of(t.Capture());
          return now != stage && now != Stage::Unknown;
        },
        3);
  }
  std::string path;
  for (Stage s : seen) path += std::string(Stage_Name(s)) + ", ";
  std::printf("seed %u, screens: %s\n", seed, path.c_str());
  SCOPED_TRACE("screens: " + path);
  EXPECT_EQ(t.Status(), "0");
  EXPECT_EQ(t.Error_Output(), "");
  Expect_Terminal_Handed_Back(t);
  EXPECT_EQ(File_Shape_Problem(t.Application_File()), "");
}

TEST(RandomInput, EveryScreenSurvivesRandomBytes) {
  REQUIRE_APPGEN_TERMINAL();
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  if (const char* fixed = std::getenv("APPGEN_RANDOM_SEED"))
    seed = static_cast<unsigned>(std::stoul(fixed));
  std::printf("random seeds %u and %u\n", seed, seed + 1);
  Run_Options o;
  o.log_output = true;
  Appgen_Terminal second(o);
  o.arguments = "--reduced-motion";
  Appgen_Terminal first(o);
  std::thread a([&] { Random_Run(first, seed, true); });
  std::thread b([&] { Random_Run(second, seed + 1, false); });
  a.join();
  b.join();
}

}  // namespace
}  // namespace appgen::test
