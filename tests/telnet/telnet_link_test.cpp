// The telnet link against a libtelnet client, in memory: what the server
// offers and learns, Enter in each client's form, and byte 255 both ways.
#include "platform/telnet/telnet_link.h"

#include <gtest/gtest.h>

#include <string>

#include "support/telnet_client.h"

namespace appgen {
namespace {

// A server link and a client joined in memory; Pump delivers until both
// have nothing more to say. Raw_To_Client keeps every byte the server sent.
struct Wire {
  std::string to_client, to_server, raw_to_client, raw_to_server;
  Telnet_Link server{[this](std::string_view b) {
    to_client.append(b);
    raw_to_client.append(b);
  }};
  test::Telnet_Client client;
  explicit Wire(std::string terminal_type = "XTERM-256COLOR", int columns = 100, int rows = 30)
      : client(
            [this](std::string_view b) {
              to_server.append(b);
              raw_to_server.append(b);
            },
            std::move(terminal_type), columns, rows) {}
  void Pump() {
    while (!to_client.empty() || !to_server.empty()) {
      std::string bytes;
      bytes.swap(to_client);
      client.Receive(bytes);
      bytes.swap(to_server);
      to_server.clear();
      server.Receive(bytes);
    }
  }
};

TEST(Telnet_Link, OffersEchoSgaBinaryAndLearnsTheTerminalsTypeAndSize) {
  Wire wire;
  wire.server.Start();
  wire.Pump();
  EXPECT_TRUE(wire.client.Server_Echoes());
  EXPECT_TRUE(wire.client.Server_Binary());
  EXPECT_TRUE(wire.server.Type_Settled());
  EXPECT_TRUE(wire.server.Size_Settled());
  EXPECT_EQ(wire.server.Terminal_Type(), "XTERM-256COLOR");
  auto size = wire.server.Take_Size();
  ASSERT_TRUE(size);
  EXPECT_EQ(size->columns, 100);
  EXPECT_EQ(size->rows, 30);
  EXPECT_FALSE(wire.server.Take_Size()) << "a size is taken once";
  // A change later, with a 255 in it (doubled on the wire), and a size of
  // 0 (unknown), which changes nothing.
  wire.client.Resize(255, 40);
  wire.Pump();
  EXPECT_NE(wire.raw_to_server.find("\xFF\xFA\x1F\x00\xFF\xFF\x00\x28\xFF\xF0"), std::string::npos);
  size = wire.server.Take_Size();
  ASSERT_TRUE(size);
  EXPECT_EQ(size->columns, 255);
  EXPECT_EQ(size->rows, 40);
  wire.client.Resize(0, 40);
  wire.Pump();
  EXPECT_FALSE(wire.server.Take_Size());
  EXPECT_FALSE(wire.server.Failed());
  EXPECT_EQ(wire.server.Take_Data(), "") << "negotiation is no input";
}

// libtelnet reports no refusal of an option the server asked for (only one
// turned off after it was on): such a client is waited for until the
// session's one second is up, and gets no type and no size.
TEST(Telnet_Link, AClientThatRefusesEverythingGivesNoTypeAndNoSize) {
  std::string to_client;
  Telnet_Link server([&](std::string_view b) { to_client.append(b); });
  server.Start();
  // WILL ECHO, WILL SGA, WILL BINARY, DO BINARY, DO TTYPE, DO NAWS.
  using namespace std::string_literals;
  EXPECT_EQ(to_client, "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00\xFF\xFD\x18\xFF\xFD\x1F"s);
  // IAC WONT TTYPE, IAC WONT NAWS, IAC DONT ECHO, as a bare client answers.
  server.Receive("\xFF\xFC\x18\xFF\xFC\x1F\xFF\xFE\x01");
  EXPECT_FALSE(server.Type_Settled());
  EXPECT_FALSE(server.Size_Settled());
  EXPECT_EQ(server.Terminal_Type(), "");
  EXPECT_FALSE(server.Take_Size());
  EXPECT_EQ(server.Take_Data(), "");
  EXPECT_FALSE(server.Failed());
}

TEST(Telnet_Link, EnterInEachFormIsOneCrSplitAnywhere) {
  const std::string sent = std::string("a\r\nb\r", 5) + '\0' + "c\rd\r\r\ne\n";
  const std::string expected = "a\rb\rc\rd\r\re\n";
  for (std::size_t split = 0; split <= sent.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    Wire wire;
    wire.client.Send(sent.substr(0, split));
    wire.Pump();
    std::string data = wire.server.Take_Data();
    wire.client.Send(sent.substr(split));
    wire.Pump();
    EXPECT_EQ(data + wire.server.Take_Data(), expected);
  }
}

TEST(Telnet_Link, Byte255IsDoubledOnTheWireBothWaysAndArrivesWhole) {
  Wire wire;
  wire.server.Start();
  wire.Pump();
  wire.raw_to_client.clear();
  wire.raw_to_server.clear();
  wire.server.Send("K\xFFs");
  wire.client.Send("\xFF\xFF!");
  wire.Pump();
  EXPECT_EQ(wire.raw_to_client, "K\xFF\xFFs");
  EXPECT_EQ(wire.client.Take_Data(), "K\xFFs");
  EXPECT_EQ(wire.raw_to_server, "\xFF\xFF\xFF\xFF!");
  EXPECT_EQ(wire.server.Take_Data(), "\xFF\xFF!");
}

TEST(Telnet_Link, InterruptProcessIsCtrlC) {
  std::string ignored;
  Telnet_Link server([&](std::string_view b) { ignored.append(b); });
  server.Receive("x\xFF\xF4y");
  EXPECT_EQ(server.Take_Data(), "x\x03y");
}

TEST(Telnet_Link, TermFromTerminalTypeTakesPlainNamesOnly) {
  struct Case {
    const char* name;
    const char* term;
  } cases[] = {
      {"XTERM-256COLOR", "xterm-256color"},
      {"ANSI", "ansi"},
      {"syncterm", "syncterm"},
      {"vt100.x_y+z", "vt100.x_y+z"},
      {"", ""},
      {"-ansi", ""},
      {"ansi bbs", ""},
      {"ansi\n", ""},
      {"../../etc", ""},
      {"ans\xC3\xA9", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Term_From_Terminal_Type(c.name), c.term) << c.name;
  EXPECT_EQ(Term_From_Terminal_Type(std::string(64, 'a')), std::string(64, 'a'));
  EXPECT_EQ(Term_From_Terminal_Type(std::string(65, 'a')), "");
}

}  // namespace
}  // namespace appgen
