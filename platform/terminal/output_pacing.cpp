/*
 * Counts the bytes sent since the last status request and whether its answer is awaited: Sending
 * appends a request once a window has gone out, Input clears it when the reply arrives, and
 * Frame_Allowed and Fits hold frames back meanwhile.
 */
#include "platform/terminal/output_pacing.h"

#include <algorithm>

namespace appgen {

bool Output_Pacing::Frame_Allowed(Nanoseconds now) {
  if (!outstanding_) return true;
  // An answer overdue by Reply_Timeout counts as a miss, and three misses in a row stop requests
  // for good.
  if (now - requested_at_ >= Reply_Timeout) {
    outstanding_ = false;
    if (++misses_ >= Misses_Before_Giving_Up) enabled_ = false;
    return true;
  }
  if (since_request_ < Window) return true;
  // A frame waits for the terminal: it is still slow, keep asking.
  congested_until_ = std::max(congested_until_, now + Congestion_Memory);
  return false;
}

bool Output_Pacing::Fits(std::size_t bytes, Nanoseconds now) {
  if (!outstanding_ || since_request_ + bytes <= Window) return true;
  congested_until_ = std::max(congested_until_, now + Congestion_Memory);
  return false;
}

void Output_Pacing::Sending(std::string& frame, Nanoseconds now) {
  since_request_ += frame.size();
  if (!enabled_ || outstanding_ || since_request_ < Window) return;
  if (!always_ && now >= congested_until_) return;
  frame += Request;
  outstanding_ = true;
  requested_at_ = now;
  since_request_ = 0;
}

void Output_Pacing::Input(std::string_view bytes) {
  tail_ += bytes;
  if (tail_.find(Reply) != std::string::npos) {
    outstanding_ = false;
    misses_ = 0;
  }
  // Keeps the last Reply.size()-1 bytes (3 of the 4-byte reply), so a reply split across reads
  // still matches on the next call.
  if (tail_.size() >= Reply.size()) tail_.erase(0, tail_.size() - (Reply.size() - 1));
}

std::optional<Nanoseconds> Output_Pacing::Deadline() const {
  if (!outstanding_) return std::nullopt;
  return requested_at_ + Reply_Timeout;
}

void Output_Pacing::Reset() {
  outstanding_ = false;
  since_request_ = 0;
  tail_.clear();
}

}  // namespace appgen
