// The telnet protocol of one caller's connection, spoken through libtelnet
// (RFC 854 and the option negotiation of RFC 1143 are the library's; this
// module only says which options the server wants and what their answers
// mean for the session).
//
// As a BBS caller's terminal expects: the server offers ECHO and SGA (the
// client sends each key as it is typed and echoes nothing), BINARY both ways
// (CP437 bytes as they are), and asks for TTYPE (the terminal's name) and
// NAWS (its size, again whenever it changes). A data byte 255 goes out as
// IAC IAC and comes in as one byte, both done by the library. Enter arrives
// as CR LF, CR NUL or a bare CR, whatever the client chose: each is one CR.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace appgen {

struct Window_Size {
  int columns = 0, rows = 0;
};

class Telnet_Link {
 public:
  // Send: bytes for the peer, to be written to the connection in order.
  explicit Telnet_Link(std::function<void(std::string_view)> send);
  ~Telnet_Link();
  Telnet_Link(const Telnet_Link&) = delete;
  Telnet_Link& operator=(const Telnet_Link&) = delete;

  // The server's offers and requests, sent once at the start.
  void Start();
  // Bytes from the peer: the data for the session collects in Take_Data,
  // sizes in Take_Size, the terminal's name in Terminal_Type.
  void Receive(std::string_view bytes);
  // Data for the peer (255 doubled).
  void Send(std::string_view data);

  // The session's input received since the last call.
  std::string Take_Data();
  // The newest window size the peer reported since the last call.
  std::optional<Window_Size> Take_Size();
  // The terminal's name as the peer gave it first (empty: none given).
  const std::string& Terminal_Type() const { return terminal_type_; }
  // Whether the peer has answered the question for its terminal's name,
  // and for its size. (libtelnet reports no refusal of a request: a peer
  // that refuses is waited for until the caller's own time limit.)
  bool Type_Settled() const { return type_settled_; }
  bool Size_Settled() const { return size_settled_; }
  // A protocol error the library could not recover from.
  bool Failed() const { return failed_; }

 private:
  static void On_Event(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(telnet_event_t& event);
  void Add_Data(std::string_view bytes);

  std::function<void(std::string_view)> send_;
  telnet_t* telnet_ = nullptr;
  std::string data_;
  bool after_cr_ = false;  // the last data byte was a CR: an LF or NUL next is its part
  std::optional<Window_Size> size_;
  std::string terminal_type_;
  bool type_settled_ = false;
  bool size_settled_ = false;
  bool failed_ = false;
};

// A terminal name from TTYPE as a TERM value: lower case (clients send
// "XTERM", "ANSI"), only when it is a plain name of letters, digits and
// . _ + - at most 64 long; otherwise empty.
std::string Term_From_Terminal_Type(std::string_view name);

}  // namespace appgen
