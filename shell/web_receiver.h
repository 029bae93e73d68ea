// The web receiver: one application sent to the group over HTTP, as the web
// server in front hands it on (a CGI request through fcgiwrap), taken into
// the same inbox as the ssh sessions' deliveries, or refused with a reason.
//
// It accepts only what the reader accepts (forms/application_reader.h): a
// genuine, unaltered application of at most Max_Application_Size bytes. A
// file is known by its SHA-256: the same bytes again get the first receipt
// and never a second file, also when two of them arrive at once. Every
// answer is JSON for the page that sent it; the log line names the address
// and the outcome, never the file's bytes.
//
// The receiver's own directory (State) holds received/HASH (the receipt of
// each file taken, locked while it is taken), senders/ADDRESS (the times of
// one address's recent applications, for the hourly limit) and spool/ (the
// new files before they are linked into the inbox).
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appgen {

struct Web_Request {
  std::string method;        // REQUEST_METHOD
  std::string content_type;  // CONTENT_TYPE
  std::string address;       // REMOTE_ADDR: the client as the web server saw it
  std::string user_agent;    // HTTP_USER_AGENT, as the client sent it
  std::string body;          // what was read, at most Max_Application_Size + 1 bytes
  bool over_size = false;    // the body is (or was declared) larger than any application
};

struct Receiver_Settings {
  std::string inbox;        // NAME.app and NAME.record go here
  std::string state;        // the receiver's own directory (see above)
  long per_hour = 10;       // new applications an hour from one address
  long min_free_mib = 100;  // the inbox's disk keeps this much free
};

struct Web_Answer {
  int status = 503;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the JSON's type
  std::string body;                                          // JSON, UTF-8
  std::string log;  // one line: the address and what came of it
};

// Settings from the lines "per_hour=N" and "min_free_mib=N" of Text (the
// file appgen-host enable --web writes); other lines and values out of range
// leave the defaults.
void Read_Receiver_Settings(std::string_view text, Receiver_Settings& settings);

// Takes Request into Settings' inbox at Now, or refuses it.
Web_Answer Receive_Application(const Web_Request& request, const Receiver_Settings& settings,
                               std::time_t now);

// Answer as a CGI program writes it: the Status line, the headers, the body.
std::string Cgi_Response(const Web_Answer& answer);

}  // namespace appgen
