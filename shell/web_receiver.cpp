#include "shell/web_receiver.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "forms/application_reader.h"
#include "platform/inbox_names.h"
#include "platform/visible_name.h"
#include "shell/sha256.h"

namespace appgen {

namespace {

using Json = nlohmann::ordered_json;

constexpr long Hour = 3600;

// A descriptor closed when it goes (its lock with it).
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::string Text_Of(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A refusal: its code and a sentence for the person who sent it, and More
// (the reader's reason and place).
Web_Answer Refusal(int status, const char* code, const std::string& message,
                   const std::string& address, const std::string& why,
                   const Json& more = Json::object()) {
  Web_Answer answer;
  answer.status = status;
  Json body = {{"error", code}, {"message", message}};
  body.update(more);
  answer.body = Text_Of(body);
  answer.log = "refused " + address + ": " + std::to_string(status) + " " + code + ": " + why;
  return answer;
}

Web_Answer Unavailable(const std::string& address, const std::string& why) {
  return Refusal(503, "unavailable",
                 "The group's inbox cannot take applications just now. Please try again later.",
                 address, why);
}

std::string Time_Text(std::time_t time, const char* format) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

// The address as the web server gave it, when it is one (IPv4 or IPv6
// text); anything else is not used as a name or logged as it is.
std::string Checked_Address(const std::string& address) {
  bool ok = !address.empty() && address.size() <= 45 &&
            std::all_of(address.begin(), address.end(), [](char c) {
              return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                     c == '.' || c == ':';
            });
  return ok ? address : "unknown";
}

bool Is_Octet_Stream(std::string_view type) {
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  constexpr std::string_view Wanted = "application/octet-stream";
  return type.size() == Wanted.size() &&
         std::equal(type.begin(), type.end(), Wanted.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// The applicant's handle as the inbox's names use it, as the ssh deliveries
// make it: lower case letters and digits, every other run of bytes one "_".
std::string Name_Handle(const Application_Reading& reading) {
  std::string handle;
  for (const Labelled_Answer& answer : reading.answers) {
    if (std::strcmp(answer.label, "Handle") != 0) continue;
    for (char c : answer.text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (kept)
        handle += c;
      else if (!handle.empty() && handle.back() != '_')
        handle += '_';
    }
    break;
  }
  if (handle.size() > 32) handle.resize(32);
  while (!handle.empty() && handle.back() == '_') handle.pop_back();
  return handle.empty() ? "anonymous" : handle;
}

// The user agent for the record: shown as a name is (no control or unseen
// character gets through, so it stays one line), at most 200 bytes.
std::string Safe_User_Agent(const std::string& agent) {
  if (agent.empty()) return "-";
  std::string shown = Visible_Name(agent.substr(0, 400), true);
  if (shown.size() > 200) {
    std::size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
  }
  return shown;
}

bool Write_All(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string Read_Small(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

bool Sync_Directory(const std::string& path) {
  File directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.ok() && ::fsync(directory.fd()) == 0;
}

// A new file in the spool holding Bytes, on disk, read-only; its path.
std::string Spooled(const std::string& spool, std::string_view bytes) {
  std::string path = spool + "/web.XXXXXX";
  File file(::mkostemp(path.data(), O_CLOEXEC));
  if (!file.ok()) return "";
  if (Write_All(file.fd(), bytes) && ::fchmod(file.fd(), 0440) == 0 && ::fsync(file.fd()) == 0)
    return path;
  ::unlink(path.c_str());
  return "";
}

struct Receipt {
  std::string name;
  std::string time;
};

// "NAME TIME\n", as received/HASH keeps it.
bool Parse_Receipt(const std::string& text, Receipt& receipt) {
  std::size_t space = text.find(' ');
  if (space == std::string::npos || text.empty() || text.back() != '\n') return false;
  receipt.name = text.substr(0, space);
  receipt.time = text.substr(space + 1, text.size() - space - 2);
  return !receipt.name.empty() && receipt.time.size() == 20;
}

Web_Answer Receipt_Answer(int status, const Receipt& receipt, const std::string& hash,
                          const char* message) {
  Web_Answer answer;
  answer.status = status;
  answer.body =
      Text_Of(Json{{"receipt", {{"name", receipt.name}, {"time", receipt.time}, {"sha256", hash}}},
                   {"message", message}});
  return answer;
}

// The times of the address's applications in the last hour (one a line),
// and its file open and locked for the caller to add the new one.
std::vector<long> Recent_Times(int fd, std::time_t now) {
  std::vector<long> times;
  std::string text = Read_Small(fd);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    long time = std::strtol(text.c_str() + at, nullptr, 10);
    if (time > now - Hour && time <= now) times.push_back(time);
    at = end + 1;
  }
  return times;
}

bool Store_Times(int fd, const std::vector<long>& times) {
  std::string text;
  for (long time : times) text += std::to_string(time) + "\n";
  return ::ftruncate(fd, 0) == 0 &&
         ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// Links Record then App into the inbox as NAME.record and NAME.app, NAME
// being Base or Base-2, Base-3... (inbox_names.h): link() takes only a name that is free, so
// nothing is ever replaced. The record goes first, so an application never
// waits without it. The name taken, or "" when the inbox took none.
std::string Link_Into(const std::string& inbox, const std::string& base, const std::string& record,
                      const std::string& app) {
  const int first = Inbox_Names_Taken(inbox, base) + 1;
  for (int number = first; number <= first + Inbox_Name_Attempts; ++number) {
    std::string name = Inbox_Name(base, number);
    std::string record_path = inbox + "/" + name + ".record";
    if (::link(record.c_str(), record_path.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return "";
    }
    if (::link(app.c_str(), (inbox + "/" + name + ".app").c_str()) == 0) return name;
    ::unlink(record_path.c_str());
    if (errno != EEXIST) return "";
  }
  return "";
}

}  // namespace

void Read_Receiver_Settings(std::string_view text, Receiver_Settings& settings) {
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    long number = std::stol(std::string(value));
    if (key == "per_hour" && number >= 1) settings.per_hour = number;
    if (key == "min_free_mib") settings.min_free_mib = number;
  }
}

Web_Answer Receive_Application(const Web_Request& request, const Receiver_Settings& settings,
                               std::time_t now) {
  const std::string address = Checked_Address(request.address);
  if (request.method != "POST") {
    Web_Answer answer =
        Refusal(405, "method", "Applications are sent here with POST.", address, "not a POST");
    answer.headers.emplace_back("Allow", "POST");
    return answer;
  }
  if (request.over_size || request.body.size() > Max_Application_Size)
    return Refusal(413, "too-large", "This file is larger than any application can be (64 KiB).",
                   address, "over 64 KiB");
  if (!Is_Octet_Stream(request.content_type))
    return Refusal(415, "type", "Send the application file's bytes as application/octet-stream.",
                   address, "not application/octet-stream");
  Application_Reading reading = Read_Application(request.body);
  if (!reading.accepted)
    return Refusal(
        422, "not-an-application",
        "This file is not a whole application as the form writes it, or it was changed since.",
        address, reading.reason + ", at " + reading.place,
        {{"reason", reading.reason}, {"place", reading.place}});

  const std::string hash = Sha256_Hex(request.body);
  // One taker of these bytes at a time: a second one waits here, then finds
  // the first one's receipt.
  File taken(::open((settings.state + "/received/" + hash).c_str(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!taken.ok() || ::flock(taken.fd(), LOCK_EX) != 0)
    return Unavailable(address, std::string("no receipt file: ") + std::strerror(errno));
  Receipt receipt;
  if (Parse_Receipt(Read_Small(taken.fd()), receipt)) {
    Web_Answer answer =
        Receipt_Answer(200, receipt, hash, "This application was already received.");
    answer.log = "again " + address + ": " + receipt.name + ".app, sha256 " + hash;
    return answer;
  }

  struct statvfs disk {};
  if (::statvfs(settings.inbox.c_str(), &disk) != 0 ||
      static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize <
          static_cast<unsigned long long>(settings.min_free_mib) * 1024 * 1024)
    return Unavailable(address, "the inbox's disk is at its reserve");

  // The address's new applications in the last hour; its file stays locked
  // until this one is counted.
  std::string sender_name = address;
  std::replace(sender_name.begin(), sender_name.end(), ':', '-');
  File sender(::open((settings.state + "/senders/" + sender_name).c_str(),
                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!sender.ok() || ::flock(sender.fd(), LOCK_EX) != 0)
    return Unavailable(address, std::string("no sender file: ") + std::strerror(errno));
  std::vector<long> times = Recent_Times(sender.fd(), now);
  if (static_cast<long>(times.size()) >= settings.per_hour) {
    long wait = std::max(1L, *std::min_element(times.begin(), times.end()) + Hour - now);
    Web_Answer answer =
        Refusal(429, "too-many",
                "Too many applications came from this address in the last hour. Please try again "
                "in " +
                    std::to_string((wait + 59) / 60) + " minutes.",
                address, std::to_string(times.size()) + " applications in the last hour");
    answer.headers.emplace_back("Retry-After", std::to_string(wait));
    return answer;
  }

  receipt.time = Time_Text(now, "%Y-%m-%dT%H:%M:%SZ");
  const std::string record_text = "received: " + receipt.time + "\nclient: " + address +
                                  "\nvia: web\nuser-agent: " + Safe_User_Agent(request.user_agent) +
                                  "\nsha256: " + hash + "\n";
  const std::string spool = settings.state + "/spool";
  std::string record = Spooled(spool, record_text);
  std::string app = record.empty() ? "" : Spooled(spool, request.body);
  if (app.empty()) {
    if (!record.empty()) ::unlink(record.c_str());
    return Unavailable(address, std::string("the spool took no file: ") + std::strerror(errno));
  }
  receipt.name = Link_Into(settings.inbox, Time_Text(now, "%Y%m%dT%H%M%SZ-") + Name_Handle(reading),
                           record, app);
  int link_error = errno;
  ::unlink(record.c_str());
  ::unlink(app.c_str());
  if (receipt.name.empty())
    return Unavailable(address,
                       std::string("the inbox took no file: ") + std::strerror(link_error));
  // The new names on disk before the receipt says the application arrived.
  if (!Sync_Directory(settings.inbox)) return Unavailable(address, "the inbox could not be synced");
  const std::string receipt_text = receipt.name + " " + receipt.time + "\n";
  bool kept = ::ftruncate(taken.fd(), 0) == 0 &&
              ::pwrite(taken.fd(), receipt_text.data(), receipt_text.size(), 0) ==
                  static_cast<ssize_t>(receipt_text.size()) &&
              ::fsync(taken.fd()) == 0 && Sync_Directory(settings.state + "/received");
  times.push_back(now);
  Store_Times(sender.fd(), times);

  // The application is in the inbox whatever came of its receipt file; had
  // that failed, the same bytes sent again would make a second copy.
  Web_Answer answer =
      Receipt_Answer(201, receipt, hash, "Your application is in the group's inbox.");
  answer.log = "received " + address + ": " + receipt.name + ".app, sha256 " + hash +
               (kept ? "" : " (its receipt was not kept)");
  return answer;
}

std::string Cgi_Response(const Web_Answer& answer) {
  static const std::pair<int, const char*> Reasons[] = {{200, "OK"},
                                                        {201, "Created"},
                                                        {405, "Method Not Allowed"},
                                                        {413, "Content Too Large"},
                                                        {415, "Unsupported Media Type"},
                                                        {422, "Unprocessable Content"},
                                                        {429, "Too Many Requests"},
                                                        {503, "Service Unavailable"}};
  const char* reason = "Error";
  for (const auto& [status, words] : Reasons)
    if (status == answer.status) reason = words;
  std::string text = "Status: " + std::to_string(answer.status) + " " + reason +
                     "\r\nContent-Type: application/json; charset=utf-8\r\n"
                     "Cache-Control: no-store\r\n";
  for (const auto& [name, value] : answer.headers) text += name + ": " + value + "\r\n";
  return text + "\r\n" + answer.body + "\n";
}

}  // namespace appgen
