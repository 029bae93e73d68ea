#include "screen/video.h"

#include <algorithm>

#include "platform/run_owned.h"
#include "platform/runtime.h"

namespace appgen {

namespace {

struct Video_State {
  std::uint16_t Video_Base = Pc::Colour_Segment;
  Video_Address Write_Target = {Pc::Colour_Segment, 0};
  bool Snow_Check = false;
};

constexpr std::uint16_t Status_Port = 0x3DA;
constexpr std::uint8_t Vertical_Retrace = 0x08;
constexpr std::uint8_t Display_Blank = 0x01;
constexpr int Row_Bytes = 160;
constexpr int Max_Write = 80;

}  // namespace

std::uint16_t& Video_Base() {
  return Run_Owned<Video_State>().Video_Base;
}

Video_Address& Write_Target() {
  return Run_Owned<Video_State>().Write_Target;
}

bool& Snow_Check() {
  return Run_Owned<Video_State>().Snow_Check;
}

int Target_Cells_Left(long offset) {
  long size = static_cast<long>(Pc::Video_Segment_Size);
  if (offset < 0 || offset >= size) return 0;
  return static_cast<int>((size - offset) / 2);
}

long Target_Offset(int x, int y) {
  return static_cast<long>(y - 1) * Row_Bytes + static_cast<long>(x - 1) * 2 +
         Write_Target().offset;
}

std::uint8_t Compose_Attr(std::uint8_t fore, std::uint8_t back) {
  return static_cast<std::uint8_t>((back << 4) | fore);
}

void Video_Write(std::uint8_t x, std::uint8_t y, std::uint8_t fore, std::uint8_t back,
                 const CountedString& s) {
  int length = std::min(s.Length(), Max_Write);
  std::uint8_t attr = Compose_Attr(fore, back);
  long offset = Target_Offset(x, y);
  // Text runs on past column 80 into the next rows; only cells that would
  // fall outside video memory altogether are dropped.
  length = std::min(length, Target_Cells_Left(offset));
  if (length <= 0) return;
  std::uint8_t* cell = Far_Address(Write_Target().segment, static_cast<std::uint16_t>(offset));
  bool snow_check = Snow_Check();
  for (int i = 1; i <= length; ++i, cell += 2) {
    std::uint8_t ch = s.At(i);
    if (snow_check) Retrace_Wait();
    cell[0] = ch;
    cell[1] = attr;
  }
}

// On the PC this runs with interrupts masked up to the cell access that
// follows, so that no interrupt handler can push that access out of the
// blank. This program runs on one thread and the emulated PC delivers nothing
// asynchronously: the wait and the caller's single access run back to back,
// and that uninterrupted sequence is what stands for the masking here.
void Retrace_Wait() {
  Pc& pc = Machine();
  for (;;) {
    std::uint8_t status = pc.Port_In(Status_Port);
    if (status & Vertical_Retrace) return;  // the long blank: any moment is good
    if (status & Display_Blank) continue;   // a horizontal blank already running may end too soon
    break;
  }
  while (!(pc.Port_In(Status_Port) & Display_Blank)) {
  }
}

bool Is_EGA_Or_Better() {
  Registers regs;
  regs.ax = 0x1C00;  // size of the video-state buffer (VGA)
  regs.cx = 7;
  Bios_Interrupt(0x10, regs);
  if (regs.al() == 0x1C) return true;

  regs = {};
  regs.ax = 0x1200;  // enable video addressing (VGA)
  regs.set_bl(0x32);
  Bios_Interrupt(0x10, regs);
  if (regs.al() == 0x12) return true;

  regs = {};
  regs.set_ah(0x12);  // EGA information: CX changes when an EGA answers
  regs.set_bl(0x10);
  regs.cx = 0xFFFF;
  Bios_Interrupt(0x10, regs);
  return regs.cx != 0xFFFF;
}

void Init_Video() {
  Registers regs;
  regs.set_ah(0x0F);
  Bios_Interrupt(0x10, regs);
  Video_State& state = Run_Owned<Video_State>();
  if (regs.al() == 7) {
    state.Video_Base = Pc::Mono_Segment;
    state.Snow_Check = false;
  } else {
    state.Video_Base = Pc::Colour_Segment;
    state.Snow_Check = !Is_EGA_Or_Better();
  }
  state.Write_Target = {state.Video_Base, 0};
}

}  // namespace appgen
