// When the terminal's bell rings.
//
// Bells closer together than Interval ring once: a run of refused keys gives
// a bell, not a storm of them. And all the bells one bracketed paste causes
// (the keys a full field refuses, characters the PC has no key for, keys
// lost for want of room) ring once for the whole paste, however long it
// goes on; a key typed after it rings as ever.
//
// The program sounds the speaker for the key it took last, so the gate
// follows the keyboard buffer: the host tells which paste each key it hands
// over came from, and how many keys are still waiting when it looks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "platform/host.h"

namespace appgen {

class Bell_Gate {
 public:
  static constexpr Nanoseconds Interval = Milliseconds(150);

  // A key from Paste (0: typed) went into the keyboard buffer.
  void Key_Given(std::uint32_t paste);
  // Waiting keys are left in the keyboard buffer: the program took the others.
  void Keys_Waiting(std::size_t waiting);
  // The program sounded the speaker at Now: whether the bell rings.
  bool Program_Bell(Nanoseconds now) { return Ring(now, last_taken_); }
  // A bell at Now for input from Paste (0: typed) that the host refused
  // itself: whether it rings.
  bool Ring(Nanoseconds now, std::uint32_t paste);

 private:
  // The keys in the keyboard buffer, oldest first: runs of keys from one
  // paste (or typed), as (paste, count).
  std::deque<std::pair<std::uint32_t, std::size_t>> buffered_;
  std::size_t buffered_keys_ = 0;
  std::uint32_t last_taken_ = 0;  // the paste of the key the program took last
  std::uint32_t rung_paste_ = 0;  // the paste that has had its bell
  bool rung_once_ = false;
  Nanoseconds last_bell_ = 0;
};

}  // namespace appgen
