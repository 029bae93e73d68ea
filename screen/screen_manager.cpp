#include "screen/screen_manager.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/run_owned.h"
#include "platform/runtime.h"
#include "screen/video.h"

namespace appgen {

namespace {

struct Screen_State {
  std::uint8_t Screen_Lines = 25;
};

constexpr int Prompt_Limit = 80;

// The video address of Cells cells of row Row from column X1 on, and how
// many of them lie inside video memory (the rest are left alone).
std::uint8_t* Row_Cells(int x1, int row, int cells, std::uint16_t& count) {
  long offset = Target_Offset(x1, row);
  count = static_cast<std::uint16_t>(std::max(0, std::min(cells, Target_Cells_Left(offset))));
  if (count == 0) return nullptr;
  return Far_Address(Write_Target().segment, static_cast<std::uint16_t>(offset));
}

// The width of the rectangle X1..X2: none when X2 < X1. (Taken as a byte,
// X2 < X1 - 1 would wrap to a width of up to 255 cells and overrun the
// caller's buffer.)
int Area_Width(std::uint8_t x1, std::uint8_t x2) {
  return std::max(0, x2 - x1 + 1);
}

}  // namespace

std::uint8_t& Screen_Lines() {
  return Run_Owned<Screen_State>().Screen_Lines;
}

void Screen_Goto(std::uint8_t x, std::uint8_t y) {
  Console_Goto(x, y);
}

std::uint8_t Screen_Where_Row() {
  return static_cast<std::uint8_t>(Console_Where_Y());
}

void Set_Cursor_Shape(std::uint8_t top, std::uint8_t bottom) {
  Registers regs;
  regs.set_ah(0x01);
  regs.set_ch(top);
  regs.set_cl(bottom);
  Bios_Interrupt(0x10, regs);
}

void Cursor_Block() {
  if (Video_Base() == Pc::Mono_Segment)
    Set_Cursor_Shape(0, 13);
  else
    Set_Cursor_Shape(0, 7);
}

void Cursor_Normal() {
  if (Video_Base() == Pc::Mono_Segment)
    Set_Cursor_Shape(12, 13);
  else
    Set_Cursor_Shape(6, 7);
}

void Cursor_Off() {
  Set_Cursor_Shape(14, 0);  // first line after the last: nothing is drawn
}

void Save_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
               std::uint8_t* buffer) {
  int width = Area_Width(x1, x2);
  if (y1 > y2 || width == 0) return;
  for (int row = y1; row <= y2; ++row) {
    std::uint16_t count = 0;
    std::uint8_t* video = Row_Cells(x1, row, width, count);
    if (count > 0) Copy_From_Video(video, buffer + (row - y1) * width * 2, count);
  }
}

void Restore_Area(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                  const std::uint8_t* buffer) {
  int width = Area_Width(x1, x2);
  if (y1 > y2 || width == 0) return;
  for (int row = y1; row <= y2; ++row) {
    std::uint16_t count = 0;
    std::uint8_t* video = Row_Cells(x1, row, width, count);
    if (count > 0) Copy_To_Video(buffer + (row - y1) * width * 2, video, count);
  }
}

// With Snow_Check on, one cell per retrace wait; the single video access
// follows each wait at once (see Retrace_Wait).
void Copy_From_Video(const std::uint8_t* source, std::uint8_t* dest, std::uint16_t count) {
  if (!Snow_Check()) {
    std::memmove(dest, source, static_cast<std::size_t>(count) * 2);
    return;
  }
  for (std::uint16_t i = 0; i < count; ++i, source += 2, dest += 2) {
    Retrace_Wait();
    std::uint8_t ch = source[0], attr = source[1];
    dest[0] = ch;
    dest[1] = attr;
  }
}

void Copy_To_Video(const std::uint8_t* source, std::uint8_t* dest, std::uint16_t count) {
  if (!Snow_Check()) {
    std::memmove(dest, source, static_cast<std::size_t>(count) * 2);
    return;
  }
  for (std::uint16_t i = 0; i < count; ++i, source += 2, dest += 2) {
    std::uint8_t ch = source[0], attr = source[1];
    Retrace_Wait();
    dest[0] = ch;
    dest[1] = attr;
  }
}

KeyCode Prompt_Key(std::uint8_t x, std::uint8_t y, std::uint8_t fore, std::uint8_t back,
                   const CountedString& msg) {
  CountedString text = msg;
  if (text.Length() > Prompt_Limit) text.Set_Length(Prompt_Limit);
  // One row from X to X + L - 1: a text that passes column 80 runs on into
  // the next row, and so do the saved cells, which lie in one run in memory.
  auto x2 = static_cast<std::uint8_t>(x + text.Length() - 1);
  std::array<std::uint8_t, Prompt_Limit * 2> saved{};
  bool borrowed = !text.Empty();  // an empty message borrows nothing
  if (borrowed) Save_Area(x, y, x2, y, saved.data());
  Video_Write(x, y, fore, back, text);
  KeyCode key = Next_Key();
  if (borrowed) Restore_Area(x, y, x2, y, saved.data());
  return key;
}

void Init_Screens() {
  Screen_Lines() = static_cast<std::uint8_t>(Console_Rows());
}

}  // namespace appgen
