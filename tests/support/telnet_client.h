// A telnet client for the tests, on libtelnet as a BBS terminal uses it: it
// takes the server's ECHO and SGA, BINARY both ways, and answers TTYPE with
// its terminal's name and NAWS with its size (again at every Resize).
#pragma once

#include <libtelnet.h>

#include <functional>
#include <string>
#include <string_view>

namespace appgen::test {

class Telnet_Client {
 public:
  Telnet_Client(std::function<void(std::string_view)> send, std::string terminal_type, int columns,
                int rows)
      : send_(std::move(send)),
        terminal_type_(std::move(terminal_type)),
        columns_(columns),
        rows_(rows) {
    static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                              {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                              {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
                                              {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
                                              {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
                                              {-1, 0, 0}};
    telnet_ = telnet_init(options, &Telnet_Client::On_Event, 0, this);
  }
  ~Telnet_Client() { telnet_free(telnet_); }
  Telnet_Client(const Telnet_Client&) = delete;
  Telnet_Client& operator=(const Telnet_Client&) = delete;

  // Bytes from the server.
  void Receive(std::string_view bytes) { telnet_recv(telnet_, bytes.data(), bytes.size()); }
  // Keys to the server (255 doubled by the library).
  void Send(std::string_view data) { telnet_send(telnet_, data.data(), data.size()); }
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    if (naws_) Send_Size();
  }
  // The server's data received since the last call.
  std::string Take_Data() {
    std::string data;
    data.swap(data_);
    return data;
  }
  bool Server_Echoes() const { return server_echoes_; }
  bool Server_Binary() const { return server_binary_; }

 private:
  static void On_Event(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<Telnet_Client*>(self)->Handle(*event);
  }
  void Handle(telnet_event_t& event) {
    switch (event.type) {
      case TELNET_EV_SEND:
        send_(std::string_view(event.data.buffer, event.data.size));
        break;
      case TELNET_EV_DATA:
        data_.append(event.data.buffer, event.data.size);
        break;
      case TELNET_EV_WILL:
        if (event.neg.telopt == TELNET_TELOPT_ECHO) server_echoes_ = true;
        if (event.neg.telopt == TELNET_TELOPT_BINARY) server_binary_ = true;
        break;
      case TELNET_EV_DO:
        if (event.neg.telopt == TELNET_TELOPT_NAWS) {
          naws_ = true;
          Send_Size();
        }
        break;
      case TELNET_EV_TTYPE:
        if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, terminal_type_.c_str());
        break;
      default:
        break;
    }
  }
  void Send_Size() {
    const char size[4] = {static_cast<char>(columns_ >> 8), static_cast<char>(columns_ & 255),
                          static_cast<char>(rows_ >> 8), static_cast<char>(rows_ & 255)};
    telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, size, sizeof size);
  }

  std::function<void(std::string_view)> send_;
  std::string terminal_type_;
  int columns_, rows_;
  telnet_t* telnet_ = nullptr;
  std::string data_;
  bool naws_ = false;
  bool server_echoes_ = false;
  bool server_binary_ = false;
};

}  // namespace appgen::test
