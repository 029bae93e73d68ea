// The web host: the emulated PC in a browser page (WebAssembly).
//
// The page's script (page.js) turns keyboard, mouse and paste events into PC
// input and queues them; this host takes them from the queue whenever the
// program waits. Waits give the browser its turn through ASYNCIFY: a sleep
// of 1 ms or more, or a wait for input, suspends the program until a timer
// or an input event resumes it. Frames are drawn here, in the VGA's 720×400,
// and handed to the page as pixels along with the screen's text.
#pragma once

#include <vector>

#include "platform/host.h"
#include "platform/web/vga_picture.h"

namespace appgen {

class Web_Host final : public Host {
 public:
  Web_Host();
  ~Web_Host() override;

  Nanoseconds Now() override;
  void Sleep_Until(Nanoseconds time, Input_Sink& sink) override;
  bool Wait_For_Input(Input_Sink& sink) override;
  void Present(const Frame& frame) override;
  void Tone(unsigned hz) override;
  bool Has_Mouse() override { return true; }

  // Redraws the last frame if its cursor or characters blink and the blink
  // phase changed (the page calls this between frames).
  void Tick();

 private:
  bool Deliver(Input_Sink& sink);
  void Draw();

  Frame frame_{};
  bool have_frame_ = false;
  Blink_Phase drawn_phase_{};
  std::vector<Rgba> pixels_;
};

// The host of the running program (for the page's calls), or null.
Web_Host* Current_Web_Host();

}  // namespace appgen
