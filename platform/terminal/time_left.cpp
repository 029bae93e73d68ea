/*
 * Follows a caller's time limit using clock readings passed in: Notice_Shown brings the warning up
 * once and fixes its text then, Key removes it only after Least_Shown, and Deadline gives the next
 * moment worth checking.
 */
#include "platform/terminal/time_left.h"

#include <algorithm>

namespace appgen {

Time_Left::Time_Left(Nanoseconds start, Nanoseconds limit) : start_(start), limit_(limit) {}

bool Time_Left::Notice_Shown(Nanoseconds now) {
  if (!Limited() || dismissed_) return false;
  Nanoseconds end = start_ + limit_;
  if (!shown_since_) {
    if (now < end - Warning) return false;
    shown_since_ = now;
    // The text is set once, so later calls show the time that was left when the notice appeared;
    // max gives 0 seconds if the end has already passed.
    text_ =
        "Your time on the board ends in " + Time_Words(std::max<Nanoseconds>(end - now, 0)) + ".";
  }
  return true;
}

void Time_Left::Key(Nanoseconds now) {
  // A key typed before the notice is up, or in its first Least_Shown, changes nothing.
  if (shown_since_ && now - *shown_since_ >= Least_Shown) dismissed_ = true;
}

std::optional<Nanoseconds> Time_Left::Deadline() const {
  if (!Limited()) return std::nullopt;
  Nanoseconds end = start_ + limit_;
  // Until the notice comes up, the next moment due is the warning time; after that it is only the
  // end.
  if (!shown_since_ && !dismissed_) return end - Warning;
  return end;
}

Frame With_Notice(const Frame& frame, const std::string& text) {
  constexpr std::uint8_t Notice_Attr = 0x70;
  Frame shown = frame;
  std::string row = " " + text;
  row.resize(Frame::Columns, ' ');
  for (int column = 1; column <= Frame::Columns; ++column) {
    int offset = Frame::Offset(column, Frame::Rows);
    shown.cells[static_cast<std::size_t>(offset)] =
        static_cast<std::uint8_t>(row[static_cast<std::size_t>(column - 1)]);
    shown.cells[static_cast<std::size_t>(offset) + 1] = Notice_Attr;
  }
  return shown;
}

std::string Time_Words(Nanoseconds time) {
  // This rounds up to whole seconds, so 90.2 s becomes 91 and reads "1 minute 31 seconds"; 0 reads
  // "0 seconds".
  long seconds = static_cast<long>((time + Milliseconds(1000) - 1) / Milliseconds(1000));
  long minutes = seconds / 60;
  seconds %= 60;
  std::string words;
  if (minutes > 0) words = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  if (seconds > 0 || minutes == 0) {
    if (!words.empty()) words += " ";
    words += std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return words;
}

}  // namespace appgen
