// The web host: the emulated PC in a browser page (WebAssembly).
//
// The page's script turns keyboard, mouse and paste events into PC input and
// queues them; this host takes them from the queue whenever the program
// waits. Waits give the browser its turn through ASYNCIFY: a sleep of 1 ms or
// more, or a wait for input, suspends the program until a timer or an input
// event resumes it.
//
// Time is the program's own, in steps: the clock moves only when the program
// sleeps (to the moment it sleeps until) or when input arrives during a wait
// (to that moment), and it is kept in step with the real clock by sleeping
// until the matching real moment. A run is then a pure function of its input
// events, the host call each came in and the clock at that call: the page
// keeps that journal, and after a reload this host replays it at full speed
// (no sleeping, no drawing, no sound) and goes on live where it ends; a
// journal the program does not follow to its end ends the run unseen, and
// the page says that it could not be restored.
//
// Frames are drawn in the VGA's 720×400, only the rows that changed, and
// handed to the page as pixels along with the screen's text, whole and as
// read aloud (platform/web/screen_reading.h); whenever the program waits for
// input, live, the page is told where the focus is, for its live region.
// Blinking cells are redrawn at the display's blink rate, and only while
// there are some; the cursor is handed over as a shape that the page lays
// over the picture and blinks at the VGA's rate without redrawing it. The
// speaker's tones go to the page with the count of keys still waiting in the
// keyboard buffer, so that it can tell a paste's beeps (platform/web/beeps.js).
#pragma once

#include <vector>

#include "platform/display/vga_picture.h"
#include "platform/host.h"
#include "platform/run_ahead.h"

namespace appgen {

class Web_Host final : public Host {
 public:
  Web_Host();
  ~Web_Host() override;

  Nanoseconds Now() override { return clock_; }
  void Sleep_Until(Nanoseconds time, Input_Sink& sink) override;
  bool Wait_For_Input(Input_Sink& sink) override;
  void Present(const Frame& frame) override;
  void Tone(unsigned hz) override;
  bool Has_Mouse() override { return true; }

  // Redraws what blinks if its phase changed; the page calls this when the
  // moment it was last given comes.
  void Tick();
  // "Skip intro": the program runs ahead to the menu, unseen (see Ahead).
  void Skip_Intro();

 private:
  bool Deliver(Input_Sink& sink);
  // The keys in the keyboard buffer that the program has not taken yet.
  double Keys_Waiting() const;
  // Whether this host call is replayed from the journal; at the journal's
  // end the host goes live. Waiting: an input wait found no input in the
  // journal for this call, so the replay has come to its end. A journal that
  // cannot be replayed to its end ends the program (Program_Halted).
  bool Replaying(bool waiting = false);
  // Whether the program runs ahead of the real clock now, as a replay does
  // (no sleeping, drawing or sound): through the intro when it is passed,
  // and through each fade when motion is reduced (platform/run_ahead.h).
  // Coming out of it, the host goes live where the program is.
  bool Ahead();
  void Go_Live();
  // Lets the page have its turn now and then while the program runs unseen.
  void Yield_Now_And_Then();
  void Before_Yield();
  // The display's time: the real clock on the program's clock's scale.
  Nanoseconds Display_Now() const;
  void Draw(Row_Span rows, bool with_text);
  void Tell_Settled();
  void Show_Cursor();
  void Schedule_Blink();

  Nanoseconds clock_ = 0;
  double real_origin_ms_ = 0;        // the real time (ms) at which clock_ was 0
  double last_replay_yield_ms_ = 0;  // a replay last let the page have its turn
  double calls_ = 0;                 // host calls so far (Sleep_Until and Wait_For_Input)
  bool replaying_ = true;
  bool ahead_ = false;   // running ahead (see Ahead)
  Run_Ahead run_ahead_;  // the intro passed, the fades flat
  unsigned tone_hz_ = 0;
  const Input_Sink* sink_ = nullptr;  // the keyboard the program's input goes to

  Frame frame_{};
  bool have_frame_ = false;
  Frame drawn_{};
  bool drawn_once_ = false;
  Blink_Phase drawn_phase_{};
  bool cursor_sent_ = false;
  Cursor_Look cursor_{};
  int cursor_column_ = 0, cursor_row_ = 0;
  std::vector<Rgba> pixels_;
};

// The host of the running program (for the page's calls), or null.
Web_Host* Current_Web_Host();

}  // namespace appgen
