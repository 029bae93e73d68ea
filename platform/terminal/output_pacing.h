// How far the terminal has got with what was sent to it.
//
// The tty's own buffers (and an ssh link's) hold many kilobytes, so a
// terminal that reads slowly would still fall seconds behind the program if
// frames were sent whenever the tty took them. So after each kilobyte sent
// the host asks the terminal for its status (DSR 5, which every terminal
// answers with CSI 0 n once it has read everything before it), and while that
// answer is outstanding sends at most another kilobyte: a big frame waits for
// the answer, a typed character does not. The key decoder drops the answer as
// an unknown sequence; Output_Pacing only counts it in the input bytes.
//
// A terminal that does not answer within a second is taken to have read
// everything; after three such misses in a row no more requests are sent.
//
// The requests cost the program a wake-up for each answer, so they are sent
// only where output can pile up: over ssh (the link's buffers are out of
// sight), and for a while after the tty's own buffer was found full or a
// frame had to wait for an answer.

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace appgen {

class Output_Pacing {
 public:
  static constexpr std::size_t Window = 1024;
  static constexpr Nanoseconds Reply_Timeout = Milliseconds(1000);
  static constexpr int Misses_Before_Giving_Up = 3;
  static constexpr std::string_view Request = "\x1b[5n";
  static constexpr std::string_view Reply = "\x1b[0n";
  // How long requests go on after the tty's buffer was last found full.
  static constexpr Nanoseconds Congestion_Memory = Milliseconds(3000);

  // Requests always (over ssh), or only after Congested.
  void Set_Always(bool always) { always_ = always; }
  // The tty did not take all the bytes at Now.
  void Congested(Nanoseconds now) { congested_until_ = now + Congestion_Memory; }

  // Whether a frame may be sent at Now (while an answer is awaited, one
  // that Fits).
  bool Frame_Allowed(Nanoseconds now);
  // Whether a frame of Bytes fits in what is left of the window at Now.
  bool Fits(std::size_t bytes, Nanoseconds now);
  // A frame's bytes, about to be sent at Now: a status request is appended
  // to them when one is due.
  void Sending(std::string& frame, Nanoseconds now);
  // Bytes read from the terminal.
  void Input(std::string_view bytes);
  // When an outstanding request runs out of time, if one is outstanding.
  std::optional<Nanoseconds> Deadline() const;
  // The terminal was handed back or its state is unknown: nothing is awaited.
  void Reset();
  bool Awaiting_Reply() const { return outstanding_; }

 private:
  bool enabled_ = true;
  bool always_ = false;
  Nanoseconds congested_until_ = -1;
  bool outstanding_ = false;
  Nanoseconds requested_at_ = 0;
  std::size_t since_request_ = 0;  // bytes sent since the last request
  int misses_ = 0;
  std::string tail_;  // the end of the input, for a reply split across reads
};

}  // namespace appgen
