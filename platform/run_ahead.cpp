/*
 * Tracks when the host should run ahead. The intro skip stops for good at the program's first wait
 * for input; under reduced motion, each presented frame whose palette is mid-fade also runs ahead.
 */
#include "platform/run_ahead.h"

#include "platform/pc.h"

namespace appgen {

Run_Ahead::Run_Ahead(Motion_Choice choice)
    : reduced_motion_(choice.reduced_motion), skipping_intro_(choice.skip_intro) {}

void Run_Ahead::Skip_Intro() {
  if (!input_waited_) skipping_intro_ = true;
}

void Run_Ahead::Presented(const Frame& frame) {
  // Looked at only where fades are flattened: every frame passes here.
  if (reduced_motion_) mid_fade_ = Mid_Fade(frame);
}

void Run_Ahead::Input_Waited() {
  input_waited_ = true;
  skipping_intro_ = false;
}

bool Mid_Fade(const Frame& frame) {
  // The power-on palette is made once and kept for every later call.
  static const Frame rest = Power_On_Frame();
  bool black = true, at_rest = true;
  for (int colour = 0; colour < 16; ++colour) {
    auto rgb = frame.Colour_Rgb(colour);
    black = black && rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
    at_rest = at_rest && rgb == rest.Colour_Rgb(colour);
  }
  return !black && !at_rest;
}

}  // namespace appgen
