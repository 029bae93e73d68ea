// The test program's own main: with --scripted-body DIR it is a small program
// run through the terminal host (in a tmux pane or on a pty); otherwise it
// runs the tests, which start it that way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/runtime.h"
#include "platform/terminal/terminal_host.h"

namespace appgen {
namespace {

// The run-time error address the calls below name.
constexpr Code_Address Test_Site{0x0A0B, 0x00CD};

int log_fd = -1;

void Log(const std::string& line) {
  std::string text = line + "\n";
  ssize_t n = write(log_fd, text.data(), text.size());
  (void)n;
}

// A letter and a number: "k113".
void Log(char kind, int number) {
  std::string line(1, kind);
  line += std::to_string(number);
  Log(line);
}

void Put(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  std::uint8_t* cell = Far_Address(0xB800, static_cast<std::uint16_t>(Frame::Offset(column, row)));
  cell[0] = ch;
  cell[1] = attr;
}

// Draws a picture, then logs every key ("k<char>" or "x<scan>") and every
// change of the mouse driver's state ("m<x>,<y>,<buttons>"). q ends it, b
// sounds a tone, h hides the cursor, s crashes; z is refused as a full field
// refuses a key (a beep cut short when a key waits), slowly (a millisecond
// each), and not logged.
void Scripted_Body() {
  Console_Start();
  Console_Clear();
  const std::string title = "E2E PICTURE";
  for (std::size_t i = 0; i < title.size(); ++i)
    Put(static_cast<int>(1 + i), 1, static_cast<std::uint8_t>(title[i]), 0x1E);
  const std::uint8_t glyphs[] = {18, 20, 29, 127, 0xB0, 0xDB, 0x1B, 0x07};
  for (std::size_t i = 0; i < sizeof glyphs; ++i) Put(static_cast<int>(1 + i), 2, glyphs[i], 0x4F);
  Put(1, 25, 'Z', 0x07);
  Console_Goto(5, 10);
  Registers regs;
  bool mouse = Machine().host().Has_Mouse();
  if (mouse) {
    regs.ax = 0;
    Bios_Interrupt(0x33, regs);
  }
  Log("ready");
  std::string last_mouse;
  for (;;) {
    if (mouse) {
      regs = Registers{};
      regs.ax = 3;
      Bios_Interrupt(0x33, regs);
      std::string state = "m";
      state +=
          std::to_string(regs.cx) + "," + std::to_string(regs.dx) + "," + std::to_string(regs.bx);
      if (state != last_mouse) Log(state);
      last_mouse = state;
    }
    if (!Console_Key_Waiting(Test_Site)) continue;
    std::uint8_t ch = Console_Read_Key(Test_Site);
    if (ch == 'z') {
      Speaker_On(750);
      for (int ms = 0; ms < 150 && !Console_Key_Waiting(Test_Site); ms += 10) Delay_Ms(10);
      Speaker_Off();
      Delay_Ms(1);
      continue;
    }
    if (ch == 0) {
      Log('x', Console_Read_Key(Test_Site));
      continue;
    }
    Log('k', ch);
    if (ch == 'q') Program_Halt(0);
    if (ch == 'b') {
      Speaker_On(440);
      Delay_Ms(20);
      Speaker_Off();
    }
    if (ch == 's') raise(SIGSEGV);
    if (ch == 'h') {
      regs = Registers{};
      regs.ax = 0x0100;
      regs.cx = 0x0E00;
      Bios_Interrupt(0x10, regs);
    }
  }
}

int Run_Scripted_Body(const std::string& dir) {
  log_fd = open((dir + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  FILE* pid = std::fopen((dir + "/pid").c_str(), "w");
  if (pid) {
    std::fprintf(pid, "%d\n", static_cast<int>(getpid()));
    std::fclose(pid);
  }
  Program_Result result;
  int ending_signal = 0;
  {
    Terminal_Host host(Terminal_Options_From_Environment());
    result = Run_Program(host, Pc_Config{}, Scripted_Body);
    host.Restore();
    ending_signal = host.Ending_Signal();
  }
  if (!result.error_line.empty()) std::fprintf(stderr, "%s\n", result.error_line.c_str());
  if (ending_signal != 0) {
    signal(ending_signal, SIG_DFL);
    raise(ending_signal);
  }
  return result.exit_code;
}

}  // namespace
}  // namespace appgen

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--scripted-body") == 0)
    return appgen::Run_Scripted_Body(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
