// Decoded input waiting to be handed to the program, kept within bounds.
//
// Input waits here while the emulated keyboard buffer is full (a paste, keys
// typed during a fade). Past Limit events an ordinary one is lost (the host
// rings the bell for it), so a flood of keys costs bounded memory. Ctrl-C
// and Ctrl-Z are never lost, but each waits at most once: a second one
// before the first was acted on asks for the same thing again, so a held
// key or a flood of them gives one suspend, not one per byte.
//
// It also notes whether anything taken in was typed by a person (a key, or
// a mouse button or wheel), for the idle limit: the terminal's own answers
// never become events, and a bare pointer move (the pointer crossing the
// window) is no sign that anyone is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace appgen {

class Held_Events {
 public:
  static constexpr std::size_t Default_Limit = 65536;

  explicit Held_Events(std::size_t limit = Default_Limit) : limit_(limit) {}

  // Where the decoder appends what it decodes; Admit() then takes it in.
  std::vector<Input_Event>& Incoming() { return events_; }
  // Takes in what was appended since the last call, within the bounds above.
  // Returns, when ordinary events were lost, the paste they all came from
  // (0: typed, or from more than one), for the bell.
  std::optional<std::uint32_t> Admit();

  // Of the events taken in; those appended since the last Admit() wait for it.
  bool Empty() const { return next_ == admitted_; }
  std::size_t Size() const { return admitted_ - next_; }
  // Whether a Ctrl-C waits among them.
  bool Interrupt_Waiting() const { return interrupt_waiting_; }
  // Whether a typed event was taken in (or lost) since the last call.
  bool Take_Typed() {
    bool typed = typed_;
    typed_ = false;
    return typed;
  }
  // The oldest waiting event; Pop() once it was handed over.
  Input_Event& Front() { return events_[next_]; }
  void Pop();
  void Clear();

 private:
  std::size_t limit_;
  std::vector<Input_Event> events_;
  std::size_t next_ = 0;      // events before it were handed over
  std::size_t admitted_ = 0;  // events from it on came since the last Admit
  bool interrupt_waiting_ = false;
  bool suspend_waiting_ = false;
  bool typed_ = false;
};

// Whether Event is a person's doing: every key, a mouse button, the wheel
// or a drag; not a move of the pointer with no button held.
bool Is_Typed(const Input_Event& event);

}  // namespace appgen
