// The signals a terminal program acts on, all in one place.
//
// What a signal means is recorded by its handler with async-signal-safe
// calls only (sig_atomic_t flags, and a byte down a pipe that wakes the
// host's poll()), and read by the host's loop when it comes to a wait:
//   - an ending signal (hang-up, terminate, interrupt, quit): the program is
//     to end, at its next wait;
//   - SIGTSTP: the user asks to suspend; SIGCONT: the process was continued;
//   - SIGWINCH: the terminal's window changed its size.
// SIGXFSZ is ignored: past a file-size limit a write fails (EFBIG) and is
// reported instead of killing the program.
//
// Three cases cannot wait for the loop, and are dealt with in the handler:
// a crash signal, a second ending signal before the first was taken (the
// program is not coming to a wait), and an ending signal while no host
// listens. The handler hands the terminal back (the bytes for it are
// prepared beforehand, Set_Restore_Bytes), removes the temporary file being
// written, if any (Removed_If_Ended; not on a crash), and lets the process
// die of the signal, so that whoever started it sees that.
//
// The handlers and their record are the process's: one Signal_Handlers at a
// time.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <iterator>
#include <string_view>

namespace appgen {

// The signals by which a user ends a program.
inline constexpr int Ending_Signals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

// The host's handlers, from construction until Remove() (or destruction),
// which puts back the actions found.
class Signal_Handlers {
 public:
  Signal_Handlers();
  ~Signal_Handlers();
  Signal_Handlers(const Signal_Handlers&) = delete;
  Signal_Handlers& operator=(const Signal_Handlers&) = delete;

  // Puts back the actions found; idempotent. What was recorded stays.
  void Remove();

  // Readable (POLLIN) once a signal was recorded; Drain_Wake() empties it.
  int Wake_Fd() const { return wake_read_; }
  void Drain_Wake() const;

  // The first ending signal that came, or 0.
  int Ending() const;
  // Each true once for every time its signal came since last asked.
  bool Take_Suspend();
  bool Take_Continue();
  bool Take_Window_Change();
  // A suspend asked for is no longer to be acted on.
  void Forget_Suspend();

  // Stops the process group now, as SIGTSTP's default action does, and
  // returns once the process runs again: true if it was continued (SIGCONT
  // came), false if nothing stopped it (a group without job control, whose
  // stop the kernel discards).
  bool Stop();

  // The terminal an abrupt ending hands back: Restore_Bytes go to Out, then
  // In gets Saved modes back (its unread input discarded). Only while
  // Terminal_Taken is true.
  void Set_Terminal(int in, int out, const termios& saved);
  // False (the bytes before stay) if they are longer than Restore_Capacity.
  bool Set_Restore_Bytes(std::string_view bytes);
  void Terminal_Taken(bool taken);
  static constexpr std::size_t Restore_Capacity = 2048;

 private:
  int wake_read_ = -1;
  bool installed_ = false;
};

// The ending signals held back (blocked) for the life of this object: for
// steps that must not be cut in two. They come when it ends.
class Ending_Signals_Held {
 public:
  Ending_Signals_Held();
  ~Ending_Signals_Held();
  Ending_Signals_Held(const Ending_Signals_Held&) = delete;
  Ending_Signals_Held& operator=(const Ending_Signals_Held&) = delete;

 private:
  sigset_t saved_;
};

// SIGXFSZ ignored for the life of this object.
class File_Size_Signal_Ignored {
 public:
  File_Size_Signal_Ignored();
  ~File_Size_Signal_Ignored();
  File_Size_Signal_Ignored(const File_Size_Signal_Ignored&) = delete;
  File_Size_Signal_Ignored& operator=(const File_Size_Signal_Ignored&) = delete;

 private:
  struct sigaction saved_ {};
};

// For the life of this object, an ending signal that ends the program
// removes the file Name first (which must outlive this object): the
// handlers above do it when they end it at once, and an ending signal whose
// action is the default is caught to do it. One at a time; made and ended
// with the ending signals held.
class Removed_If_Ended {
 public:
  explicit Removed_If_Ended(const char* name);
  ~Removed_If_Ended();
  Removed_If_Ended(const Removed_If_Ended&) = delete;
  Removed_If_Ended& operator=(const Removed_If_Ended&) = delete;

 private:
  struct sigaction previous_[std::size(Ending_Signals)]{};
  bool caught_[std::size(Ending_Signals)] = {};
};

}  // namespace appgen
