// A door caller's time on the board: the run ends when it is up, and the
// last two minutes are announced on the bottom row.
//
// The notice comes at the warning time (at once when the caller has less
// from the start) and stays until the caller has seen it: it goes with the
// first key typed once it has been up for Least_Shown, so that a key typed
// as it appears does not take it away unread, and a caller who stepped away
// finds it on return. Times are the host's clock; nothing here reads one.
#pragma once

#include <optional>
#include <string>

#include "platform/host.h"

namespace appgen {

class Time_Left {
 public:
  static constexpr Nanoseconds Warning = Milliseconds(120'000);
  static constexpr Nanoseconds Least_Shown = Milliseconds(5'000);

  // From Start, Limit long; a Limit of 0 or less is no limit.
  Time_Left(Nanoseconds start, Nanoseconds limit);

  bool Limited() const { return limit_ > 0; }
  bool Over(Nanoseconds now) const { return Limited() && now >= start_ + limit_; }
  // Whether the notice is up at Now (it comes up at the warning time).
  bool Notice_Shown(Nanoseconds now);
  // A key typed at Now: takes the notice away once it has been up long enough.
  void Key(Nanoseconds now);
  // The next moment the notice or the ending is due, or none.
  std::optional<Nanoseconds> Deadline() const;
  // The notice's text: the time that was left when it came up.
  const std::string& Notice_Text() const { return text_; }

 private:
  Nanoseconds start_, limit_;
  std::optional<Nanoseconds> shown_since_;
  bool dismissed_ = false;
  std::string text_;
};

// Frame with Text on its bottom row, black on light grey, as the program's
// own notices are drawn there.
Frame With_Notice(const Frame& frame, const std::string& text);

// "2 minutes", "1 minute 30 seconds", "45 seconds" (rounded up to seconds).
std::string Time_Words(Nanoseconds time);

}  // namespace appgen
