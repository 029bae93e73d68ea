// The terminal's mouse reports → what the emulated mouse driver is told.
//
// A terminal reports the pointer's cell and which button went down or up; the
// driver wants moves in cells and the left and right buttons. Only those two
// give button changes: the middle button, the wheel (so no direction keys
// from it either) and the extra buttons 8-11 only move the pointer.
// A report of no button held releases any button whose release was lost
// (a drag that left the window).
#pragma once

#include "platform/host.h"
#include "platform/terminal/key_decoder.h"

namespace appgen {

class Mouse_Tracker {
 public:
  // Hands the move and button change of a mouse report to Sink; true if it
  // handed anything over.
  bool Deliver(const Input_Event& report, Input_Sink& sink);
  // The pointer's cell is unknown again (the terminal was taken over anew):
  // the next report only places it.
  void Forget_Position() { have_pointer_ = false; }

 private:
  bool have_pointer_ = false;
  int pointer_x_ = 0, pointer_y_ = 0;
  bool button_down_[2] = {false, false};
};

}  // namespace appgen
