/*
 * Turns each mouse report into a relative move and left or right button changes for the sink,
 * keeping the last cell and both buttons' state between calls.
 */
#include "platform/terminal/mouse_tracker.h"

namespace appgen {

bool Mouse_Tracker::Deliver(const Input_Event& report, Input_Sink& sink) {
  bool delivered = false;
  if (have_pointer_ && (report.x != pointer_x_ || report.y != pointer_y_)) {
    sink.Mouse_Move(report.x - pointer_x_, report.y - pointer_y_);
    delivered = true;
  }
  have_pointer_ = true;
  pointer_x_ = report.x;
  pointer_y_ = report.y;
  if (report.wheel) return delivered;
  if (report.button == 3) {
    // No button held (or a legacy release of any): a release may have been lost.
    for (int b = 0; b < 2; ++b) {
      if (!button_down_[b]) continue;
      button_down_[b] = false;
      sink.Mouse_Button(b, false);
      delivered = true;
    }
    return delivered;
  }
  // Left becomes driver button 0 and right button 1; other buttons and motion reports change no
  // button, so a drag only moves the pointer.
  int which = report.button == 0 ? 0 : report.button == 2 ? 1 : -1;
  if (which < 0 || report.motion) return delivered;
  bool down = !report.release;
  if (button_down_[which] != down) {
    button_down_[which] = down;
    sink.Mouse_Button(which, down);
    delivered = true;
  }
  return delivered;
}

}  // namespace appgen
