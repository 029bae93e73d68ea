#include "platform/telnet/telnet_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/telnet/charset_probe.h"
#include "platform/telnet/telnet_link.h"

namespace appgen {

namespace {

using Clock = std::chrono::steady_clock;

// How long the caller's terminal has to answer before the session starts.
constexpr auto Answer_Limit = std::chrono::seconds(1);
// How long the session's last output may take to reach the caller once it
// has ended.
constexpr auto Drain_Limit = std::chrono::seconds(2);
// Output held for a caller who does not read: past this the pty is no
// longer read, so the session waits on its own writes.
constexpr std::size_t Output_Limit = 64 * 1024;
// How often keys held for a session that is still starting are looked at.
constexpr int Key_Hold_Check_Ms = 20;

// --- What the signal handlers share ---
volatile sig_atomic_t pending_child = 0;
volatile sig_atomic_t pending_hang_up = 0;
volatile sig_atomic_t pending_signal = 0;
int wake_pipe[2] = {-1, -1};

constexpr int Handled_Signals[] = {SIGCHLD, SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE};
struct sigaction saved_actions[NSIG];

void On_Signal(int sig) {
  int saved_errno = errno;
  if (sig == SIGCHLD)
    pending_child = 1;
  else if (sig == SIGHUP)
    pending_hang_up = 1;
  else
    pending_signal = sig;
  if (wake_pipe[1] >= 0) {
    ssize_t r = write(wake_pipe[1], "x", 1);
    (void)r;
  }
  errno = saved_errno;
}

void Install_Handlers() {
  for (int sig : Handled_Signals) {
    struct sigaction action {};
    action.sa_handler = sig == SIGPIPE ? SIG_IGN : On_Signal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &saved_actions[sig]);
  }
}

void Restore_Handlers() {
  for (int sig : Handled_Signals) sigaction(sig, &saved_actions[sig], nullptr);
}

int Milliseconds_Until(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

// Sends what it can of Bytes without waiting, leaving the rest in it; false
// when the connection failed.
bool Send_Some(int socket, std::string& bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      bytes.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

enum class Read_Result { Data, Nothing, Ended };

// Reads what the caller sent into Link without waiting.
Read_Result Receive_Some(int socket, Telnet_Link& link) {
  char buffer[4096];
  ssize_t n = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n > 0) {
    link.Receive(std::string_view(buffer, static_cast<std::size_t>(n)));
    return link.Failed() ? Read_Result::Ended : Read_Result::Data;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
    return Read_Result::Nothing;
  return Read_Result::Ended;
}

void Drain_Wake_Pipe() {
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

int Status_Of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

// The child: the session on the pty's slave, as its controlling terminal.
[[noreturn]] void Run_Child(int socket, int master, int slave,
                            const std::function<int(const Telnet_Caller&)>& session,
                            const Telnet_Caller& caller) {
  Restore_Handlers();
  close(wake_pipe[0]);
  close(wake_pipe[1]);
  close(master);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
  if (slave > 2) close(slave);
  if (socket > 2) close(socket);
  int status = session(caller);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

class Relay {
 public:
  explicit Relay(int socket) : socket_(socket), link_([this](std::string_view b) { Out(b); }) {}

  // Asks the caller's terminal, for up to a second; false if the caller
  // hung up or a signal ended it meanwhile.
  bool Ask_Terminal() {
    link_.Start();
    link_.Send(Charset_Probe());
    auto deadline = Clock::now() + Answer_Limit;
    while (!(link_.Type_Settled() && link_.Size_Settled() && probe_.reports == 2)) {
      if (!Send_Some(socket_, to_socket_)) return false;
      int timeout = Milliseconds_Until(deadline);
      if (timeout == 0) break;
      pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
      if (!to_socket_.empty()) fds[0].events |= POLLOUT;
      if (poll(fds, 2, timeout) < 0 && errno != EINTR) return false;
      if (fds[1].revents != 0) Drain_Wake_Pipe();
      if (pending_hang_up || pending_signal) return false;
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (Receive_Some(socket_, link_) == Read_Result::Ended) return false;
        to_pty_ += link_.Take_Data();
        Take_Probe_Reports(to_pty_, probe_);
        if (auto size = link_.Take_Size()) size_ = *size;
      }
    }
    return true;
  }

  Telnet_Caller Caller() const {
    Telnet_Caller caller;
    caller.term = Term_From_Terminal_Type(link_.Terminal_Type());
    if (caller.term.empty()) caller.term = "ansi";
    caller.utf8 = probe_.utf8.value_or(false);
    caller.columns = size_.columns;
    caller.rows = size_.rows;
    return caller;
  }

  // Relays until the session has ended; its status.
  int Relay_Until_Ended(pid_t child, int master) {
    master_ = master;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    int status = -1;
    Clock::time_point drain_deadline{};
    for (;;) {
      if (pending_child) {
        pending_child = 0;
        int wait_status = 0;
        if (status < 0 && waitpid(child, &wait_status, WNOHANG) == child) {
          status = Status_Of(wait_status);
          drain_deadline = Clock::now() + Drain_Limit;
        }
      }
      if (pending_hang_up) Hang_Up();
      if (pending_signal) {
        // Passed on to the session's process group, once.
        kill(-child, pending_signal);
        pending_signal = 0;
      }
      if (status >= 0 && (master_ < 0 || Clock::now() >= drain_deadline) &&
          (to_socket_.empty() || hung_up_ || Clock::now() >= drain_deadline))
        break;

      pollfd fds[3] = {{wake_pipe[0], POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
      if (!hung_up_) {
        fds[1].fd = socket_;
        fds[1].events = POLLIN;
        if (!to_socket_.empty()) fds[1].events |= POLLOUT;
      }
      if (master_ >= 0) {
        fds[2].fd = master_;
        if (to_socket_.size() < Output_Limit) fds[2].events |= POLLIN;
        if (!to_pty_.empty() && Session_Reads_Keys()) fds[2].events |= POLLOUT;
      }
      int timeout = status >= 0 ? Milliseconds_Until(drain_deadline) : -1;
      // Keys held for the session: looked at again until it takes them.
      if (status < 0 && master_ >= 0 && !to_pty_.empty() && !session_reads_keys_)
        timeout = Key_Hold_Check_Ms;
      if (poll(fds, 3, timeout) < 0 && errno != EINTR) break;
      if (fds[0].revents != 0) Drain_Wake_Pipe();
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        Read_Result read = Receive_Some(socket_, link_);
        if (read == Read_Result::Ended) {
          Hang_Up();
        } else {
          to_pty_ += link_.Take_Data();
          if (auto size = link_.Take_Size(); size && master_ >= 0) Set_Size(*size);
        }
      }
      if (!hung_up_ && (fds[1].revents & POLLOUT) && !Send_Some(socket_, to_socket_)) Hang_Up();
      if (master_ >= 0 && (fds[2].revents & POLLOUT)) Write_Pty();
      if (master_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) Read_Pty();
    }
    if (master_ >= 0) close(master_);
    if (status < 0) {
      int wait_status = 0;
      while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
      }
      status = Status_Of(wait_status);
    }
    return status;
  }

 private:
  void Out(std::string_view bytes) {
    if (!hung_up_) to_socket_.append(bytes);
  }

  // The caller has gone: the pty is hung up, so the session sees its
  // terminal go as a standard door does.
  void Hang_Up() {
    pending_hang_up = 0;
    hung_up_ = true;
    to_socket_.clear();
    if (master_ >= 0) {
      close(master_);
      master_ = -1;
    }
  }

  void Set_Size(Window_Size size) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(size.columns);
    ws.ws_row = static_cast<unsigned short>(size.rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }

  // Keys go to the pty once the session has put it in raw mode: typed while
  // it starts, they would otherwise be echoed and their Enter made a line
  // feed by the pty's line discipline, instead of being kept for the form.
  bool Session_Reads_Keys() {
    termios modes{};
    if (!session_reads_keys_ && tcgetattr(master_, &modes) == 0 && !(modes.c_lflag & ICANON))
      session_reads_keys_ = true;
    return session_reads_keys_;
  }

  void Write_Pty() {
    ssize_t n = write(master_, to_pty_.data(), to_pty_.size());
    if (n > 0) to_pty_.erase(0, static_cast<std::size_t>(n));
  }

  void Read_Pty() {
    char buffer[8192];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      link_.Send(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (!hung_up_ && !Send_Some(socket_, to_socket_)) Hang_Up();
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // EIO: every process of the session has let go of the terminal.
      close(master_);
      master_ = -1;
    }
  }

  int socket_;
  int master_ = -1;
  Telnet_Link link_;
  Probe_Answer probe_;
  Window_Size size_{80, 24};
  std::string to_socket_, to_pty_;
  bool hung_up_ = false;
  bool session_reads_keys_ = false;
};

}  // namespace

int Run_Telnet_Session(int socket, const std::function<int(const Telnet_Caller&)>& session,
                       std::string* error) {
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = std::string(what) + ": " + std::strerror(errno);
    return 1;
  };
  // The socket stays out of every program started from here on.
  int flags = fcntl(socket, F_GETFD);
  if (flags < 0 || fcntl(socket, F_SETFD, flags | FD_CLOEXEC) != 0) return fail("the socket");
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return fail("a pipe");
  pending_child = 0;
  pending_hang_up = 0;
  pending_signal = 0;
  Install_Handlers();
  struct Cleanup {
    ~Cleanup() {
      Restore_Handlers();
      close(wake_pipe[0]);
      close(wake_pipe[1]);
      wake_pipe[0] = wake_pipe[1] = -1;
    }
  } cleanup;

  Relay relay(socket);
  if (!relay.Ask_Terminal()) {
    // Gone before the session began: nothing to end but this.
    return pending_signal ? 128 + pending_signal : 128 + SIGHUP;
  }
  Telnet_Caller caller = relay.Caller();
  winsize size{};
  size.ws_col = static_cast<unsigned short>(caller.columns);
  size.ws_row = static_cast<unsigned short>(caller.rows);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return fail("no pseudo-terminal");
  fcntl(master, F_SETFD, FD_CLOEXEC);
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = fork();
  if (child < 0) {
    close(master);
    close(slave);
    return fail("no process");
  }
  if (child == 0) Run_Child(socket, master, slave, session, caller);
  close(slave);
  return relay.Relay_Until_Ended(child, master);
}

}  // namespace appgen
