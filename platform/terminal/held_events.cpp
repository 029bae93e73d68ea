/*
 * Takes in decoder output by compacting the vector in place: Admit walks what was appended past
 * admitted_ and moves each kept event down to kept, Pop advances next_ past handed-over events and
 * clears the matching waiting flag, and Clear resets everything. Between calls next_ <= admitted_
 * <= the vector's size.
 */
#include "platform/terminal/held_events.h"

namespace appgen {

std::optional<std::uint32_t> Held_Events::Admit() {
  std::optional<std::uint32_t> lost;
  std::size_t kept = admitted_;
  for (std::size_t i = admitted_; i < events_.size(); ++i) {
    const Input_Event& e = events_[i];
    typed_ = typed_ || Is_Typed(e);
    bool keep = true;
    switch (e.kind) {
      case Input_Event::Kind::Interrupt:
        keep = !interrupt_waiting_;
        interrupt_waiting_ = true;
        break;
      case Input_Event::Kind::Suspend:
        keep = !suspend_waiting_;
        suspend_waiting_ = true;
        break;
      default:
        // The limit counts events taken in but not yet handed over: with limit 2, next_ 0 and two
        // kept, a third ordinary event is lost.
        if (kept - next_ >= limit_) {
          keep = false;
          // Stays a paste number while every lost event shares it; lost keys from pastes 3 then 4
          // give 0.
          lost = !lost || *lost == e.paste ? e.paste : 0;
        }
        break;
    }
    if (keep) events_[kept++] = e;
  }
  events_.resize(kept);
  admitted_ = kept;
  return lost;
}

void Held_Events::Pop() {
  switch (events_[next_].kind) {
    case Input_Event::Kind::Interrupt:
      interrupt_waiting_ = false;
      break;
    case Input_Event::Kind::Suspend:
      suspend_waiting_ = false;
      break;
    default:
      break;
  }
  ++next_;
  // Once every event is handed over the vector is emptied outright, so no erase is needed.
  if (next_ == events_.size()) {
    Clear();
  } else if (next_ >= 4096) {
    // What was handed over goes once it is a good part of the vector.
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_));
    admitted_ -= next_;
    next_ = 0;
  }
}

bool Is_Typed(const Input_Event& event) {
  // A move with a button held is a drag: someone holds the mouse.
  return event.kind != Input_Event::Kind::Mouse || !event.motion || event.button != 3;
}

void Held_Events::Clear() {
  events_.clear();
  next_ = admitted_ = 0;
  interrupt_waiting_ = suspend_waiting_ = false;
}

}  // namespace appgen
