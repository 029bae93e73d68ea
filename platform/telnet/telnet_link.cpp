#include "platform/telnet/telnet_link.h"

#include <libtelnet.h>

#include <cctype>

namespace appgen {

namespace {

// What this server does and asks for: it echoes and suppresses go-ahead
// itself, takes BINARY both ways, and asks the client's terminal type and
// window size. Anything else the library refuses.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},   {-1, 0, 0},
};

}  // namespace

Telnet_Link::Telnet_Link(std::function<void(std::string_view)> send) : send_(std::move(send)) {
  telnet_ = telnet_init(Options, &Telnet_Link::On_Event, 0, this);
  failed_ = telnet_ == nullptr;
}

Telnet_Link::~Telnet_Link() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void Telnet_Link::Start() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
}

void Telnet_Link::Receive(std::string_view bytes) {
  if (telnet_ != nullptr && !bytes.empty()) telnet_recv(telnet_, bytes.data(), bytes.size());
}

void Telnet_Link::Send(std::string_view data) {
  if (telnet_ != nullptr && !data.empty()) telnet_send(telnet_, data.data(), data.size());
}

std::string Telnet_Link::Take_Data() {
  std::string data;
  data.swap(data_);
  return data;
}

std::optional<Window_Size> Telnet_Link::Take_Size() {
  std::optional<Window_Size> size;
  size.swap(size_);
  return size;
}

void Telnet_Link::On_Event(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<Telnet_Link*>(self)->Handle(*event);
}

void Telnet_Link::Handle(telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_SEND:
      send_(std::string_view(event.data.buffer, event.data.size));
      break;
    case TELNET_EV_DATA:
      Add_Data(std::string_view(event.data.buffer, event.data.size));
      break;
    case TELNET_EV_IAC:
      // Interrupt Process: the client's Ctrl-C sent as a command.
      if (event.iac.cmd == TELNET_IP) Add_Data("\x03");
      break;
    case TELNET_EV_WILL:
      if (event.neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet_);
      break;
    case TELNET_EV_WONT:
      // An option the peer had on and turned off.
      if (event.neg.telopt == TELNET_TELOPT_TTYPE) type_settled_ = true;
      if (event.neg.telopt == TELNET_TELOPT_NAWS) size_settled_ = true;
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_IS && !type_settled_) {
        terminal_type_ = event.ttype.name != nullptr ? event.ttype.name : "";
        type_settled_ = true;
      }
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == 4) {
        auto byte = [&](int i) { return static_cast<unsigned char>(event.sub.buffer[i]); };
        Window_Size size{byte(0) << 8 | byte(1), byte(2) << 8 | byte(3)};
        size_settled_ = true;
        // 0 is "unknown" for either: the size known before stays.
        if (size.columns > 0 && size.rows > 0) size_ = size;
      }
      break;
    case TELNET_EV_ERROR:
      failed_ = true;
      break;
    default:
      break;
  }
}

// CR LF, CR NUL and a lone CR are each one CR: the byte after a CR is
// dropped when it is an LF or a NUL, even when it comes in a later packet.
void Telnet_Link::Add_Data(std::string_view bytes) {
  for (char c : bytes) {
    bool part_of_enter = after_cr_ && (c == '\n' || c == '\0');
    after_cr_ = c == '\r';
    if (!part_of_enter) data_ += c;
  }
}

std::string Term_From_Terminal_Type(std::string_view name) {
  if (name.empty() || name.size() > 64 || !std::isalnum(static_cast<unsigned char>(name[0])))
    return {};
  std::string term;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || !(std::isalnum(u) || c == '.' || c == '_' || c == '+' || c == '-')) return {};
    term += static_cast<char>(std::tolower(u));
  }
  return term;
}

}  // namespace appgen
