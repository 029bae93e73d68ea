// Time passed unseen: the intro skipped, and the fades shown at their end.
//
// A host lets the program's time pass in real time and shows every frame.
// Asked to, it runs the program ahead of the real clock instead, with
// nothing shown, no sound and no time waited:
//  - through the intro, up to the program's first wait for input (the
//    menu's). Input that comes meanwhile is held back and handed over at
//    that wait, so keys typed during the intro act in the menu as they
//    would have after it;
//  - through each fade, while the colours are neither all black nor the
//    palette the program started with (which its fades go back to), so
//    every fade shows only its end.
// The program itself runs exactly as it would: its own clock, the keys it
// reads and the file it writes are the same. What changes is when the host
// shows it and how long that takes in real time. Run_Ahead only decides;
// the host does the skipping (web_host.h, terminal_host.h).
#pragma once

#include "platform/host.h"

namespace appgen {

struct Motion_Choice {
  bool skip_intro = false;      // run ahead to the menu, unseen
  bool reduced_motion = false;  // every fade shown at its end at once
};

class Run_Ahead {
 public:
  explicit Run_Ahead(Motion_Choice choice = {});

  // Skip the intro from now on (a button pressed while it plays); too late
  // once the program has waited for input.
  void Skip_Intro();
  // The program presented Frame.
  void Presented(const Frame& frame);
  // The program waits for input: the first time, the intro is over.
  void Input_Waited();

  // Whether the program runs ahead now: nothing shown, no time waited.
  bool Ahead() const { return skipping_intro_ || (reduced_motion_ && mid_fade_); }
  // Whether input is held back for the menu: the intro is being skipped.
  bool Holds_Input() const { return skipping_intro_; }
  // Whether the program has waited for input (the intro is over).
  bool Intro_Over() const { return input_waited_; }

 private:
  bool reduced_motion_;
  bool skipping_intro_;
  bool input_waited_ = false;
  bool mid_fade_ = false;  // the last frame presented is a step of a fade
};

// A fade is under way in Frame: its colours are neither all black nor the
// palette the display starts with.
bool Mid_Fade(const Frame& frame);

}  // namespace appgen
