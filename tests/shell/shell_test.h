// Test helpers for the shell: a fresh temporary working directory per test,
// whole runs of the program, and reading fade levels off recorded frames.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forms/application_file.h"
#include "images/images.h"
#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "screen/palette.h"
#include "screen/screen_change.h"
#include "shell/appgen.h"
#include "shell/role_flow.h"
#include "support/palette.h"

namespace appgen::test {

// The run-time error address the calls below name.
inline constexpr Code_Address Test_Site{0x0A0B, 0x00CD};

// One fade (64 steps of Delay ms) or a pause.
struct Stage {
  enum Kind { Out, In, Pause } kind;
  std::uint16_t ms;
};

// From start-up to the menu: the start-up fade, the three cards and the
// menu's fade in.
inline const Stage Intro_Stages[] = {
    {Stage::Out, 30},                                         // start-up
    {Stage::In, 50},  {Stage::Pause, 800}, {Stage::Out, 50},  // card 1
    {Stage::In, 50},  {Stage::Pause, 800}, {Stage::Out, 50},  // card 2
    {Stage::In, 50},  {Stage::Out, 50},                       // card 3
    {Stage::In, 20},                                          // menu
};

// When the menu is ready for its first key: the intro's stages run from time 0.
inline Nanoseconds Menu_Ready_Time() {
  Nanoseconds t = 0;
  for (const Stage& stage : Intro_Stages) {
    if (stage.kind == Stage::Pause) {
      t += Milliseconds(stage.ms);
      continue;
    }
    for (int step = 0; step < 64; ++step) t = Retrace_Wait_End(t) + Milliseconds(stage.ms);
  }
  return t;
}

// Whether a frame begins with the image, byte for byte.
inline bool Shows_Image(const Frame& frame, const ScreenImage& image) {
  return std::equal(image.data, image.data + image.size, frame.cells.begin());
}

// Stand-ins for the forms: each shows its screen as a form does, notes that
// it ran, how long the file was then and when, and appends its name to the
// application file.
struct Form_Run {
  std::string name;
  std::uintmax_t file_size;
  Nanoseconds time;
};
inline std::vector<Form_Run> Forms_Run;

inline void Stand_In_Form(const char* name, const ScreenImage& image) {
  Forms_Run.push_back({name, std::filesystem::file_size("xx-halv.app"), Machine().Now()});
  Change_Screen(image, 10);
  Text_Write(Application_File(), CountedString("[") + name + "]", Test_Site);
}

inline const Role_Forms Stand_In_Forms{
    [] { Stand_In_Form("personal", Personal_Info_Screen); },
    [] { Stand_In_Form("musician", Musician_Screen); },
    [] { Stand_In_Form("artist", Artist_Screen); },
    [] { Stand_In_Form("coder", Coder_Screen); },
    [] { Stand_In_Form("other", Other_Screen); },
    [] { Stand_In_Form("essay", Essay_Screen); },
};

inline std::vector<std::string> Form_Names() {
  std::vector<std::string> names;
  for (const Form_Run& run : Forms_Run) names.push_back(run.name);
  return names;
}

// Runs every test in a fresh empty directory (the program writes
// "xx-halv.app" into the current one), the program with its own forms
// unless the test asks for the stand-ins.
class Shell_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "appgen-shell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::permissions(
        dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    std::filesystem::current_path(dir_);
  }
  void Use_Stand_In_Forms() {
    Forms_Run.clear();
    forms_ = &Stand_In_Forms;
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
    std::filesystem::remove_all(dir_);
  }

  Program_Result Run(Headless_Host& host) const {
    const Role_Forms& forms = *forms_;
    return Run_Program(host, {}, [&forms] { Appgen_Run(forms, {}); });
  }

  static bool File_Exists() { return std::filesystem::exists("xx-halv.app"); }
  static std::string File_Text() {
    std::ifstream in("xx-halv.app", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write_File(const std::string& text) {
    std::ofstream("xx-halv.app", std::ios::binary) << text;
  }

  std::filesystem::path home_;
  std::filesystem::path dir_;
  const Role_Forms* forms_ = &Application_Forms;
};

}  // namespace appgen::test
