/*
 * Keeps a process-wide record that signal handlers write and the host's loop reads. Ending,
 * suspend, continue and window-change signals set sig_atomic_t flags and write one byte to a
 * non-blocking pipe whose read end the loop polls. Crash signals, and ending signals that cannot
 * wait, hand the terminal back and die of the signal under its default action. Signal_Handlers
 * installs the handlers and Remove puts back the actions saved in previous_actions. Set_Terminal
 * and Set_Restore_Bytes must prepare the hand-back before Terminal_Taken(true) arms it.
 * Removed_If_Ended names a file for On_Ending to unlink, and the two guard classes block the
 * ending signals or ignore SIGXFSZ for their lifetime.
 */
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace appgen {

namespace {

// --- The record the handlers write (async-signal-safe access only) ---
volatile sig_atomic_t recording = 0;  // a Signal_Handlers is installed
// Holds the signal's number rather than 1, so that Ending() can tell which signal came and the
// exit status can be 128 plus it.
volatile sig_atomic_t pending_ending = 0;
volatile sig_atomic_t pending_suspend = 0;
volatile sig_atomic_t pending_continue = 0;
volatile sig_atomic_t pending_resize = 0;
// The pipe's write end, or -1 when there is none; handlers read it, so the destructor sets -1
// before closing it.
int wake_write = -1;

// The terminal an abrupt ending hands back. The bytes are double-buffered
// so that a handler never sees one half written.
volatile sig_atomic_t terminal_taken = 0;
// Read by Hand_Back_Terminal; Set_Terminal writes them only while terminal_taken is 0, so a
// handler never uses them half-copied.
int tty_in = -1, tty_out = -1;
termios tty_saved{};
// Set_Restore_Bytes fills the buffer not in use and only then flips restore_index, so a handler
// reads either the old bytes or the new ones, each complete.
char restore_bytes[2][Signal_Handlers::Restore_Capacity];
volatile sig_atomic_t restore_length[2] = {0, 0};
volatile sig_atomic_t restore_index = 0;

// The file an ending signal removes before the program dies of it.
const char* volatile removed_if_ended = nullptr;

// Handled by On_Crash: never recorded, always fatal at once.
constexpr int Crash_Signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int Recorded_Signals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// Indexed by signal number and shared by every Install; Remove reads them back.
struct sigaction previous_actions[NSIG];

// One byte makes the pipe readable for poll(); when the pipe is full, the non-blocking write fails
// and is ignored, since the pipe is readable already.
void Wake() {
  if (wake_write >= 0) {
    ssize_t r = write(wake_write, "x", 1);
    (void)r;
  }
}

// Clears terminal_taken before writing, so a different signal's handler that interrupts this one
// does not send the bytes a second time.
void Hand_Back_Terminal() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  int i = restore_index;
  const char* p = restore_bytes[i];
  ssize_t left = restore_length[i];
  // Writes until every byte has gone out, retrying after EINTR and giving up on any other error or
  // a zero-length write.
  while (left > 0) {
    ssize_t n = write(tty_out, p, static_cast<std::size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= n;
  }
  // Input the program did not read (reports on their way) is no key for
  // the shell.
  while (tcsetattr(tty_in, TCSAFLUSH, &tty_saved) != 0 && errno == EINTR) {
  }
}

// The delivered signal is blocked while its handler runs, so it is reset to the default and
// unblocked before raise, which then ends the process at once.
[[noreturn]] void Die_Of(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // only if the signal's default does not end a process
}

// Only the first ending signal under an installed Signal_Handlers is deferred to the loop; errno
// is saved because the handler interrupts code that may be reading it.
void On_Ending(int sig) {
  if (recording && pending_ending == 0) {
    int saved_errno = errno;
    pending_ending = sig;
    Wake();
    errno = saved_errno;
    return;
  }
  // Asked twice and the program has not come to a wait, or nobody listens:
  // go now.
  Hand_Back_Terminal();
  // Copied into a local first, so the name is read once even if the destructor clears it
  // meanwhile.
  if (const char* name = removed_if_ended) unlink(name);
  Die_Of(sig);
}

void On_Crash(int sig) {
  Hand_Back_Terminal();
  Die_Of(sig);
}

// Shared by the three recorded signals: sets the flag, then wakes the loop.
void Record(volatile sig_atomic_t& flag) {
  int saved_errno = errno;
  flag = 1;
  Wake();
  errno = saved_errno;
}

void On_Suspend(int) {
  Record(pending_suspend);
}

void On_Continue(int) {
  Record(pending_continue);
}

void On_Window_Change(int) {
  Record(pending_resize);
}

// sa_flags stays 0, so without SA_RESTART an interrupted system call fails with EINTR, which the
// callers retry.
void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, &previous_actions[sig]);
}

// Test then clear: arrivals between two calls merge into one true.
bool Take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

// When pipe2 fails, wake_read_ stays -1 and Wake writes nothing; poll() skips a negative
// descriptor.
Signal_Handlers::Signal_Handlers() {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = pipe_fds[0];
    wake_write = pipe_fds[1];
  }
  // The flags are reset before recording starts and before any handler is installed, so a record
  // left by an earlier Signal_Handlers does not show.
  pending_ending = 0;
  pending_suspend = 0;
  pending_continue = 0;
  pending_resize = 0;
  terminal_taken = 0;
  recording = 1;
  for (int sig : Ending_Signals) Install(sig, On_Ending);
  for (int sig : Crash_Signals) Install(sig, On_Crash);
  Install(SIGTSTP, On_Suspend);
  Install(SIGCONT, On_Continue);
  Install(SIGWINCH, On_Window_Change);
  Install(SIGXFSZ, SIG_IGN);
  installed_ = true;
}

// wake_write becomes -1 before the close, so a late handler cannot write to a descriptor that is
// closed or reused.
Signal_Handlers::~Signal_Handlers() {
  Remove();
  terminal_taken = 0;
  int write_end = wake_write;
  wake_write = -1;
  if (write_end >= 0) close(write_end);
  if (wake_read_ >= 0) close(wake_read_);
}

void Signal_Handlers::Remove() {
  if (!installed_) return;
  installed_ = false;
  for (int sig : Ending_Signals) sigaction(sig, &previous_actions[sig], nullptr);
  for (int sig : Crash_Signals) sigaction(sig, &previous_actions[sig], nullptr);
  for (int sig : Recorded_Signals) sigaction(sig, &previous_actions[sig], nullptr);
  sigaction(SIGXFSZ, &previous_actions[SIGXFSZ], nullptr);
  recording = 0;
}

// Reads until the non-blocking pipe is empty, when read fails with EAGAIN.
void Signal_Handlers::Drain_Wake() const {
  char drain[64];
  while (wake_read_ >= 0 && read(wake_read_, drain, sizeof drain) > 0) {
  }
}

int Signal_Handlers::Ending() const {
  return pending_ending;
}

bool Signal_Handlers::Take_Suspend() {
  return Take(pending_suspend);
}

bool Signal_Handlers::Take_Continue() {
  return Take(pending_continue);
}

bool Signal_Handlers::Take_Window_Change() {
  return Take(pending_resize);
}

void Signal_Handlers::Forget_Suspend() {
  pending_suspend = 0;
}

// SIGTSTP's default is put in place so that kill stops the whole process group; our handler comes
// back once the process runs again, and On_Continue has set pending_continue if SIGCONT woke it.
bool Signal_Handlers::Stop() {
  struct sigaction action {
  }, ours{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, &ours);
  kill(0, SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &ours, nullptr);
  return Take(pending_continue);
}

void Signal_Handlers::Set_Terminal(int in, int out, const termios& saved) {
  terminal_taken = 0;
  tty_in = in;
  tty_out = out;
  tty_saved = saved;
}

// Example: with restore_index 0, the bytes go into buffer 1, restore_length[1] is set, then
// restore_index becomes 1.
bool Signal_Handlers::Set_Restore_Bytes(std::string_view bytes) {
  if (bytes.size() > Restore_Capacity) return false;
  int next = 1 - restore_index;
  std::memcpy(restore_bytes[next], bytes.data(), bytes.size());
  restore_length[next] = static_cast<sig_atomic_t>(bytes.size());
  restore_index = next;
  return true;
}

void Signal_Handlers::Terminal_Taken(bool taken) {
  terminal_taken = taken ? 1 : 0;
}

Ending_Signals_Held::Ending_Signals_Held() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : Ending_Signals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

Ending_Signals_Held::~Ending_Signals_Held() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

File_Size_Signal_Ignored::File_Size_Signal_Ignored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved_);
}

File_Size_Signal_Ignored::~File_Size_Signal_Ignored() {
  sigaction(SIGXFSZ, &saved_, nullptr);
}

// A Signal_Handlers already installed On_Ending, which is no default action and so is not caught
// again here; that handler unlinks the file when it ends the program at once. Without it,
// recording is 0 and On_Ending unlinks and dies on the first signal.
Removed_If_Ended::Removed_If_Ended(const char* name) {
  removed_if_ended = name;
  for (std::size_t i = 0; i < std::size(Ending_Signals); ++i) {
    int sig = Ending_Signals[i];
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    // Ignored or handled by someone else: theirs.
    caught_[i] = current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO);
    if (!caught_[i]) continue;
    struct sigaction action {};
    action.sa_handler = On_Ending;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &previous_[i]);
  }
}

// The actions are put back before the name is cleared, so no handler of ours runs while the name
// is null.
Removed_If_Ended::~Removed_If_Ended() {
  for (std::size_t i = 0; i < std::size(Ending_Signals); ++i)
    if (caught_[i]) sigaction(Ending_Signals[i], &previous_[i], nullptr);
  removed_if_ended = nullptr;
}

}  // namespace appgen
