// The headless host: a virtual clock, scripted input and recorded output.
//
// Time is virtual: sleeping moves the clock, so a whole run with its fades
// and pauses takes milliseconds. Input is a script of two kinds of events:
//  - timed events, which arrive when the virtual clock reaches their time
//    (keys typed "during the intro");
//  - queued events, each handed over when the program next waits for input
//    (keys typed in answer to what is shown). Then() steps in the queue run a
//    check or action at that moment, before the next queued event.
// When the script is used up and the program waits for input, the input has
// ended (as a closed terminal would), which the program reports as a failed
// console read.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace appgen {

class Headless_Host final : public Host {
 public:
  explicit Headless_Host(bool mouse = false) : mouse_(mouse) {}

  // --- Script: queued events ---
  Headless_Host& Key(std::uint8_t ch);
  Headless_Host& Keys(std::string_view text);  // one queued key per character
  Headless_Host& Extended(std::uint8_t scan);  // 0, then the scan code
  Headless_Host& Move(int columns, int rows);
  Headless_Host& Button(int button, bool down);
  Headless_Host& Then(std::function<void()> step);
  // --- Script: timed events (milliseconds of virtual time) ---
  Headless_Host& Key_At(std::int64_t ms, std::uint8_t ch);
  Headless_Host& Extended_At(std::int64_t ms, std::uint8_t scan);
  Headless_Host& Move_At(std::int64_t ms, int columns, int rows);
  Headless_Host& Button_At(std::int64_t ms, int button, bool down);

  // --- What happened ---
  const std::vector<Frame>& Frames() const { return frames_; }
  const Frame& Last_Frame() const { return frames_.back(); }
  // Each speaker change: (virtual time, Hz or 0).
  const std::vector<std::pair<Nanoseconds, unsigned>>& Tones() const { return tones_; }
  bool Input_Exhausted() const { return exhausted_; }
  std::size_t Events_Left() const { return queued_.size() + timed_.size(); }
  void Set_Recording(bool on) { recording_ = on; }

  // --- Host ---
  Nanoseconds Now() override { return clock_; }
  void Sleep_Until(Nanoseconds time, Input_Sink& sink) override;
  bool Wait_For_Input(Input_Sink& sink) override;
  void Present(const Frame& frame) override;
  void Tone(unsigned hz) override { tones_.emplace_back(clock_, hz); }
  bool Has_Mouse() override { return mouse_; }

 private:
  struct Event {
    enum class Kind { Key, Move, Button, Step } kind;
    Nanoseconds time = 0;
    int a = 0, b = 0;  // character and scan, columns and rows, or button and down
    std::function<void()> step;
  };

  void Deliver(const Event& event, Input_Sink& sink);
  void Deliver_Due(Input_Sink& sink);
  Headless_Host& Queue(Event event);
  Headless_Host& Timed(Event event);

  bool mouse_;
  bool recording_ = true;
  bool exhausted_ = false;
  Nanoseconds clock_ = 0;
  std::deque<Event> queued_;
  std::deque<Event> timed_;  // in time order
  std::vector<Frame> frames_;
  std::vector<std::pair<Nanoseconds, unsigned>> tones_;
};

}  // namespace appgen
