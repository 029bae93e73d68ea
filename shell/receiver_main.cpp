// appgen-receive: the web receiver as a CGI program, one process per
// request, started by fcgiwrap for nginx's POST /apply (appgen-host enable
// --web). It trusts nothing from the request but what it checks: it reads
// at most one byte more than any application, writes the answer on standard
// output and one line to the system log, and never echoes the file's bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "forms/application_reader.h"
#include "shell/web_receiver.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The request's body: at most Max_Application_Size + 1 bytes, no more than
// the length declared; a larger declared length is refused unread.
void Read_Body(appgen::Web_Request& request) {
  const std::string declared = Variable("CONTENT_LENGTH");
  std::size_t limit = appgen::Max_Application_Size + 1;
  if (!declared.empty()) {
    if (declared.size() > 9 || declared.find_first_not_of("0123456789") != std::string::npos) {
      request.over_size = declared.find_first_not_of("0123456789") == std::string::npos;
      return;
    }
    std::size_t length = std::stoul(declared);
    if (length > appgen::Max_Application_Size) {
      request.over_size = true;
      return;
    }
    limit = length;
  }
  request.body.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    ssize_t n = ::read(0, request.body.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  request.body.resize(got);
}

std::string Read_Settings_File(const char* path) {
  std::string text;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t n;
  while (text.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

}  // namespace

int main() {
  ::umask(077);
  appgen::Web_Request request;
  request.method = Variable("REQUEST_METHOD");
  request.content_type = Variable("CONTENT_TYPE");
  request.address = Variable("REMOTE_ADDR");
  request.user_agent = Variable("HTTP_USER_AGENT");
  if (request.method == "POST") Read_Body(request);

  appgen::Receiver_Settings settings;
  settings.inbox = APPGEN_STATE "/inbox";
  settings.state = APPGEN_STATE "/web";
  appgen::Read_Receiver_Settings(Read_Settings_File(APPGEN_WEB_CONF), settings);

  appgen::Web_Answer answer = appgen::Receive_Application(request, settings, std::time(nullptr));
  ::openlog("appgen-receive", LOG_PID, LOG_DAEMON);
  ::syslog(answer.status < 300 ? LOG_INFO : LOG_NOTICE, "%s", answer.log.c_str());
  const std::string response = appgen::Cgi_Response(answer);
  std::size_t written = 0;
  while (written < response.size()) {
    ssize_t n = ::write(1, response.data() + written, response.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}
