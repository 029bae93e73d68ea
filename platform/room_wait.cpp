/*
 * Shows a notice on the bottom row of the program's text page when a write finds no room, and
 * waits for Enter or Esc. Ask_To_Make_Room saves that row's 160 bytes and writes the notice in
 * black on grey. It then reads keys from the Pc until one answers, and puts the saved bytes back
 * whatever the answer.
 */
#include "platform/room_wait.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/pc_keys.h"

namespace appgen {

namespace {

constexpr int Notice_Row = 25;
constexpr std::uint8_t Notice_Attr = 0x70;  // black on light grey
constexpr std::uint8_t Enter = Pc_Key_Stroke(Pc_Key::Enter, 0).ch;
constexpr std::uint8_t Esc = Pc_Key_Stroke(Pc_Key::Esc, 0).ch;

std::string Notice_Text(int error) {
  const char* why = error == EDQUOT  ? "The disk quota is full"
                    : error == EFBIG ? "File size limit reached"
                                     : "The disk is full";
  return std::string(" ") + why + ": your answers are kept. Enter: try again, Esc: give up";
}

// The bottom row of the text page the program shows.
std::uint8_t* Notice_Cells() {
  Pc& pc = Machine();
  // Mode 7 puts the text page in the monochrome segment, as the console's own cell lookup does.
  std::uint16_t segment = pc.config().video_mode == 7 ? Pc::Mono_Segment : Pc::Colour_Segment;
  return pc.Address(segment, static_cast<std::uint16_t>(Frame::Offset(1, Notice_Row)));
}

}  // namespace

bool Is_No_Room(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

Room_Answer Ask_To_Make_Room(int error) {
  constexpr std::size_t row_bytes = Frame::Columns * 2;
  std::uint8_t* cells = Notice_Cells();
  std::array<std::uint8_t, row_bytes> saved;
  std::memcpy(saved.data(), cells, row_bytes);
  std::string text = Notice_Text(error);
  // Padded with spaces, or cut, to exactly 80 columns, so the notice covers the whole row.
  text.resize(Frame::Columns, ' ');
  for (int column = 0; column < Frame::Columns; ++column) {
    cells[column * 2] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(column)]);
    cells[column * 2 + 1] = Notice_Attr;
  }
  Pc& pc = Machine();
  Room_Answer answer = Room_Answer::Input_Ended;
  // Wait_For_Input returning false with no key left means input has ended, and the answer stays
  // Input_Ended. Any other key, extended keys included, is taken and dropped.
  while (pc.Key_Waiting() || pc.Wait_For_Input()) {
    if (!pc.Key_Waiting()) continue;  // the mouse: nothing to do with it here
    auto ch = static_cast<std::uint8_t>(pc.Take_Key() & 0xFF);
    if (ch != Enter && ch != Esc) continue;
    answer = ch == Enter ? Room_Answer::Try_Again : Room_Answer::Give_Up;
    break;
  }
  std::memcpy(cells, saved.data(), row_bytes);
  return answer;
}

}  // namespace appgen
