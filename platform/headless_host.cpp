/*
 * Each scripting call adds an event to one of two deques: queued_ keeps the order of the calls,
 * and timed_ stays sorted by virtual time. Wait_For_Input first runs any Then steps at the head of
 * the queue, then hands over one queued event and any timed events the clock has reached. With
 * nothing queued, it moves the clock to the next timed event instead. Sleep_Until only moves the
 * clock forward and delivers what has become due.
 */
#include "platform/headless_host.h"

#include <algorithm>

namespace appgen {

Headless_Host& Headless_Host::Queue(Event event) {
  queued_.push_back(std::move(event));
  return *this;
}

Headless_Host& Headless_Host::Timed(Event event) {
  // upper_bound puts the event after those with the same time, so events with equal times are
  // delivered in the order they were added: Key_At(100, 'a') then Key_At(100, 'b') gives a, then
  // b.
  auto later = std::upper_bound(timed_.begin(), timed_.end(), event.time,
                                [](Nanoseconds time, const Event& e) { return time < e.time; });
  timed_.insert(later, std::move(event));
  return *this;
}

Headless_Host& Headless_Host::Key(std::uint8_t ch) {
  return Queue({Event::Kind::Key, 0, ch, 0, {}});
}

Headless_Host& Headless_Host::Keys(std::string_view text) {
  for (char c : text) Key(static_cast<std::uint8_t>(c));
  return *this;
}

Headless_Host& Headless_Host::Extended(std::uint8_t scan) {
  return Queue({Event::Kind::Key, 0, 0, scan, {}});
}

Headless_Host& Headless_Host::Move(int columns, int rows) {
  return Queue({Event::Kind::Move, 0, columns, rows, {}});
}

Headless_Host& Headless_Host::Button(int button, bool down) {
  return Queue({Event::Kind::Button, 0, button, down ? 1 : 0, {}});
}

Headless_Host& Headless_Host::Then(std::function<void()> step) {
  return Queue({Event::Kind::Step, 0, 0, 0, std::move(step)});
}

Headless_Host& Headless_Host::Key_At(std::int64_t ms, std::uint8_t ch) {
  return Timed({Event::Kind::Key, Milliseconds(ms), ch, 0, {}});
}

Headless_Host& Headless_Host::Extended_At(std::int64_t ms, std::uint8_t scan) {
  return Timed({Event::Kind::Key, Milliseconds(ms), 0, scan, {}});
}

Headless_Host& Headless_Host::Move_At(std::int64_t ms, int columns, int rows) {
  return Timed({Event::Kind::Move, Milliseconds(ms), columns, rows, {}});
}

Headless_Host& Headless_Host::Button_At(std::int64_t ms, int button, bool down) {
  return Timed({Event::Kind::Button, Milliseconds(ms), button, down ? 1 : 0, {}});
}

void Headless_Host::Deliver(const Event& event, Input_Sink& sink) {
  switch (event.kind) {
    case Event::Kind::Key:
      sink.Key(static_cast<std::uint8_t>(event.a), static_cast<std::uint8_t>(event.b));
      break;
    case Event::Kind::Move:
      sink.Mouse_Move(event.a, event.b);
      break;
    case Event::Kind::Button:
      sink.Mouse_Button(event.a, event.b != 0);
      break;
    case Event::Kind::Step:
      event.step();
      break;
  }
}

void Headless_Host::Deliver_Due(Input_Sink& sink) {
  while (!timed_.empty() && timed_.front().time <= clock_) {
    Event event = std::move(timed_.front());
    timed_.pop_front();
    Deliver(event, sink);
  }
}

void Headless_Host::Sleep_Until(Nanoseconds time, Input_Sink& sink) {
  clock_ = std::max(clock_, time);
  Deliver_Due(sink);
}

bool Headless_Host::Wait_For_Input(Input_Sink& sink) {
  // Steps run before the next queued event and do not count as input, so a queue that holds only
  // steps falls through to the timed events or to exhaustion.
  while (!queued_.empty() && queued_.front().kind == Event::Kind::Step) {
    Event step = std::move(queued_.front());
    queued_.pop_front();
    Deliver(step, sink);
  }
  if (!queued_.empty()) {
    Event event = std::move(queued_.front());
    queued_.pop_front();
    Deliver(event, sink);
    // The clock does not move here; only timed events whose time has already passed are delivered
    // with the queued one.
    Deliver_Due(sink);
    return true;
  }
  if (!timed_.empty()) {
    // max keeps the clock from going backwards when the earliest timed event lies before the
    // current time.
    clock_ = std::max(clock_, timed_.front().time);
    Deliver_Due(sink);
    return true;
  }
  exhausted_ = true;
  return false;
}

void Headless_Host::Present(const Frame& frame) {
  // When not recording, frames_ holds only the latest frame, and it replaces the last recorded
  // one, so Last_Frame always shows the newest picture.
  if (recording_)
    frames_.push_back(frame);
  else if (frames_.empty())
    frames_.push_back(frame);
  else
    frames_.back() = frame;
}

}  // namespace appgen
