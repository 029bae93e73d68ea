/*
 * Queues bytes for the terminal and writes them without blocking: Send and Flush call Write_Some,
 * which writes from offset sent_ until the descriptor would block, and Ready and Drain build on
 * Flush. A write that fails with anything but EINTR or EAGAIN marks the queue dead, and from then
 * on bytes are dropped.
 */
#include "platform/terminal/output_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace appgen {

Output_Queue::Output_Queue(int fd) : fd_(fd) {
  // The terminal opened again gives an open file description of our own, so
  // O_NONBLOCK does not reach the shell's descriptors (they share theirs).
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // The non-blocking copy is used only when both it and fd are terminals; the destructor then
  // closes it.
  if (own >= 0 && isatty(own) && isatty(fd)) {
    fd_ = own;
    own_fd_ = true;
  } else if (own >= 0) {
    close(own);
  }
}

Output_Queue::~Output_Queue() {
  if (own_fd_) close(fd_);
}

void Output_Queue::Send(std::string_view bytes) {
  if (dead_ || bytes.empty()) return;
  pending_.append(bytes);
  Write_Some();
}

bool Output_Queue::Flush() {
  if (!pending_.empty() && !dead_) Write_Some();
  return pending_.empty() || dead_;
}

bool Output_Queue::Ready() {
  if (!Flush()) return false;
  if (own_fd_ || dead_) return true;
  pollfd fd{fd_, POLLOUT, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLOUT);
}

void Output_Queue::Drain() {
  while (!Flush()) {
    pollfd fd{fd_, POLLOUT, 0};
    poll(&fd, 1, 100);
  }
}

void Output_Queue::Write_Some() {
  while (sent_ < pending_.size()) {
    ssize_t n = write(fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
      written_ += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      dead_ = true;  // the terminal is gone
      break;
    }
  }
  if (sent_ == pending_.size() || dead_) {
    pending_.clear();
    sent_ = 0;
  } else if (sent_ > 65536) {
    pending_.erase(0, sent_);
    sent_ = 0;
  }
}

}  // namespace appgen
