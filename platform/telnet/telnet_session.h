// A telnet caller's session on a pseudo-terminal: the caller's connection
// (a socket) speaks telnet through Telnet_Link, and the session (appgen as a
// socket door, or the host's applicant session) runs in a child process on
// a new pty, as it would on any terminal. This process relays between the
// two: keys to the pty, the session's output to the caller, the caller's
// window size to the pty (TIOCSWINSZ, which signals the session SIGWINCH).
// Keys typed while the session starts wait until it takes the pty in raw
// mode, so that none is echoed or made a line feed by the line discipline.
//
// Before the session starts, the caller's terminal is asked its type and
// size, and the charset probe tells UTF-8 from CP437; all for at most one
// second, so a silent client gets CP437, TERM=ansi and 80x24.
//
// The socket is never handed to the session (the child closes it, and it is
// close-on-exec), its blocking mode is left as found, and it is never shut
// down: a board that lent it still owns it. A caller who hangs up (the
// connection closed or failing) hangs up the pty, so the session ends as a
// standard door does; SIGHUP does the same, and SIGTERM and SIGINT are
// passed on to the session.
#pragma once

#include <functional>
#include <string>

namespace appgen {

struct Telnet_Caller {
  std::string term;   // TERM for the session: the caller's terminal type, else "ansi"
  bool utf8 = false;  // the charset probe found a UTF-8 terminal
  int columns = 80, rows = 24;
};

// Runs Session in a child on a new pty (its standard input, output and
// error, and its controlling terminal) for the caller on Socket, relaying
// until it ends. Session runs in the child and returns its exit status (it
// may exec instead). Returns the session's exit status, or 128 + the signal
// that ended it; 1 when no pty or process could be made (Error says why).
int Run_Telnet_Session(int socket, const std::function<int(const Telnet_Caller&)>& session,
                       std::string* error = nullptr);

}  // namespace appgen
