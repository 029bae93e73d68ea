/*
 * Turns a time into blink phases and finds when a frame next blinks. Both cycles count whole 70 Hz
 * frames from time zero. Next_Blink_Change uses the cursor's 8-frame period whenever the cursor
 * counts and shows. Every 16-frame character change also falls on an 8-frame boundary, so that
 * period never misses one.
 */
#include "platform/display/blink.h"

#include "platform/display/cell_look.h"
#include "platform/display/cursor.h"

namespace appgen {

namespace {

constexpr Nanoseconds Display_Frame = 14'285'714;  // 70 Hz
constexpr int Cursor_Blink_Frames = 8;             // on 8 frames, off 8
constexpr int Character_Blink_Frames = 16;         // on 16 frames, off 16

bool Any_Row_Blinks(const Frame& frame) {
  for (int row = 1; row <= Frame::Rows; ++row)
    if (Row_Blinks(frame, row)) return true;
  return false;
}

}  // namespace

Blink_Phase Blink_Phase_At(Nanoseconds time) {
  // Integer division keeps only whole frames, so a time partway through a frame belongs to that
  // frame.
  long long frames = time / Display_Frame;
  return {(frames / Cursor_Blink_Frames) % 2 == 0, (frames / Character_Blink_Frames) % 2 == 0};
}

bool Row_Blinks(const Frame& frame, int row) {
  for (int column = 1; column <= Frame::Columns; ++column)
    if (Cell_Look_Of(frame.Attr_At(column, row), frame.monochrome).blink) return true;
  return false;
}

bool Frame_Blinks(const Frame& frame) {
  return Cursor_Shown(frame) || Any_Row_Blinks(frame);
}

Nanoseconds Next_Blink_Change(const Frame& frame, Nanoseconds time, bool with_cursor) {
  int period = with_cursor && Cursor_Shown(frame) ? Cursor_Blink_Frames
               : Any_Row_Blinks(frame)            ? Character_Blink_Frames
                                                  : 0;
  if (period == 0) return -1;
  long long frames = time / Display_Frame;
  // At frame 20 with period 8, 20 / 8 is 2, so the next change is at frame 24, returned in
  // nanoseconds.
  return (frames / period + 1) * period * Display_Frame;
}

}  // namespace appgen
