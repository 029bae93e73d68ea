// appgen-telnet: one telnet caller's session on a host that serves the form
// by telnet (appgen-host enable --telnet). inetd or systemd (Accept=yes)
// accepts the connection and starts this, as the user apply, with the
// connection as standard input; it speaks telnet with the caller and runs
// the host's applicant session (appgen-session, the same as for ssh) on a
// pseudo-terminal, with the caller's terminal type, characters and address
// in a clean environment. It takes no arguments and no other input.
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/telnet/telnet_session.h"

namespace {

#ifndef APPGEN_SESSION_PATH
#define APPGEN_SESSION_PATH "/usr/libexec/appgen/appgen-session"
#endif

// "ADDRESS PORT" of one end of the connection, numeric.
std::string Address_Of(int fd, bool peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* name = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(fd, name, &length) : getsockname(fd, name, &length)) != 0) return {};
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (getnameinfo(name, length, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  return std::string(host) + " " + port;
}

}  // namespace

int main(int argc, char**) {
  struct stat status {};
  if (argc != 1 || fstat(STDIN_FILENO, &status) != 0 || !S_ISSOCK(status.st_mode)) {
    std::fprintf(stderr,
                 "appgen-telnet: serves one telnet connection, handed over by inetd or systemd "
                 "on standard input; see appgen-host(8)\n");
    return 2;
  }
  std::string client = Address_Of(STDIN_FILENO, true);
  std::string server = Address_Of(STDIN_FILENO, false);
  std::string connection = client.empty() || server.empty() ? "" : client + " " + server;
  // Standard output and error are the connection too (as inetd gives
  // them): nothing but telnet may be written to it, so they go.
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  return appgen::Run_Telnet_Session(STDIN_FILENO, [&](const appgen::Telnet_Caller& caller) {
    std::string term = "TERM=" + caller.term;
    std::string charset = std::string("APPGEN_CHARSET=") + (caller.utf8 ? "utf-8" : "cp437");
    std::string address = "APPGEN_TELNET_CONNECTION=" + connection;
    const char* environment[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", term.c_str(),
                                 charset.c_str(), address.c_str(), nullptr};
    execle(APPGEN_SESSION_PATH, APPGEN_SESSION_PATH, static_cast<char*>(nullptr), environment);
    std::printf("Sorry, the application form cannot be started just now.\r\n");
    return 1;
  });
}
