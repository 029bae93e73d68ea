// Bytes on their way to the terminal, written without ever blocking.
//
// A terminal (or the link behind it) may read more slowly than the program
// makes frames. Blocking writes would then hold the program back, its clock
// would fall behind the picture's, and frames would pile up in the tty's
// buffers. Instead the queue writes what the terminal takes now, keeps the
// rest, and says whether all has gone out: the host renders a new frame only
// then, skipping the frames made meanwhile, and sends the newest picture
// whole when the output has drained (it polls the descriptor for writability
// while bytes wait).
//
// The writes go through a descriptor of their own in non-blocking mode (the
// terminal opened again), so the shell's descriptor keeps its blocking mode
// whatever happens to the program. Where the terminal cannot be opened again
// the writes block, but a frame is still skipped while the terminal is not
// writable.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace appgen {

class Output_Queue {
 public:
  explicit Output_Queue(int fd);
  ~Output_Queue();
  Output_Queue(const Output_Queue&) = delete;
  Output_Queue& operator=(const Output_Queue&) = delete;

  // Queues Bytes after those waiting and writes what the terminal takes.
  void Send(std::string_view bytes);
  // Writes what the terminal takes now; true when nothing waits any more.
  bool Flush();
  // Whether a frame can go out now: nothing waits and the terminal takes more.
  bool Ready();
  // Waits until every byte is written (or the terminal is gone).
  void Drain();
  // The descriptor to poll for writability while bytes wait, else -1.
  int Poll_Fd() const { return pending_.empty() || dead_ ? -1 : fd_; }
  int Fd() const { return fd_; }
  // The terminal is gone (a write failed for good): bytes are dropped.
  bool Dead() const { return dead_; }
  long long Bytes_Written() const { return written_; }

 private:
  void Write_Some();
  int fd_;
  bool own_fd_ = false;
  bool dead_ = false;
  std::string pending_;
  std::size_t sent_ = 0;  // bytes of pending_ already written
  long long written_ = 0;
};

}  // namespace appgen
