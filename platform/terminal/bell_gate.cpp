#include "platform/terminal/bell_gate.h"

#include <algorithm>

namespace appgen {

void Bell_Gate::Key_Given(std::uint32_t paste) {
  if (buffered_.empty() || buffered_.back().first != paste)
    buffered_.emplace_back(paste, 1);
  else
    ++buffered_.back().second;
  ++buffered_keys_;
}

void Bell_Gate::Keys_Waiting(std::size_t waiting) {
  while (buffered_keys_ > waiting) {
    auto& [paste, count] = buffered_.front();
    std::size_t taken = std::min(count, buffered_keys_ - waiting);
    last_taken_ = paste;
    count -= taken;
    buffered_keys_ -= taken;
    if (count == 0) buffered_.pop_front();
  }
}

bool Bell_Gate::Ring(Nanoseconds now, std::uint32_t paste) {
  if (paste != 0 && paste == rung_paste_) return false;
  // A paste's first bell close after another is heard as that one: the
  // paste has had its bell either way.
  if (paste != 0) rung_paste_ = paste;
  if (rung_once_ && now - last_bell_ < Interval) return false;
  rung_once_ = true;
  last_bell_ = now;
  return true;
}

}  // namespace appgen
