// The terminal's mouse reports, from their bytes to what the emulated mouse
// driver is told: only the left and right buttons are buttons.
#include "platform/terminal/mouse_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace appgen {
namespace {

// "L+" / "L-" / "R+" / "R-" a button down or up, "(dx,dy)" a move; keys "k".
class Recording_Sink final : public Input_Sink {
 public:
  void Key(std::uint8_t, std::uint8_t) override { Add("k"); }
  void Mouse_Move(int columns, int rows) override {
    std::string move = "(";
    move += std::to_string(columns) + "," + std::to_string(rows) + ")";
    Add(move);
  }
  void Mouse_Button(int button, bool down) override {
    Add(std::string(button == 0 ? "L" : "R") + (down ? "+" : "-"));
  }
  std::string seen;

 private:
  void Add(const std::string& s) { seen += (seen.empty() ? "" : " ") + s; }
};

std::string Driver_Sees(const std::string& bytes) {
  Input_Decoder decoder(Terminal_Family::Xterm);
  std::vector<Input_Event> events;
  decoder.Feed(bytes, 0, events);
  decoder.Expire(Milliseconds(1000), events);
  Mouse_Tracker tracker;
  Recording_Sink sink;
  for (const Input_Event& e : events)
    if (e.kind == Input_Event::Kind::Mouse) tracker.Deliver(e, sink);
  return sink.seen;
}

TEST(MouseTracker, OnlyLeftAndRightAreButtons) {
  struct Case {
    std::string bytes, seen;
  };
  const std::string at = ";10;10";
  auto press = [&](int code) { return "\x1b[<" + std::to_string(code) + at + "M"; };
  auto release = [&](int code) { return "\x1b[<" + std::to_string(code) + at + "m"; };
  const std::vector<Case> cases = {
      {press(0) + release(0), "L+ L-"},
      {press(2) + release(2), "R+ R-"},
      {press(1) + release(1), ""},                    // middle
      {press(64) + press(65), ""},                    // wheel: nothing, not even a move
      {press(128) + release(128), ""},                // button 8, "back"
      {press(129) + press(130) + release(130), ""},   // 9, 10
      {press(0) + press(131) + release(131), "L+"},   // 11 releases nothing
      {press(0) + press(160) + release(0), "L+ L-"},  // a drag with button 8 held
      {press(0) + "\x1b[<35;12;9M", "L+ (2,-1) L-"},  // no button held: a lost release
      {"\x1b[<35;12;9M\x1b[<67;13;9M" + press(130), "(1,0) (-3,1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Driver_Sees(c.bytes), c.seen) << c.bytes.substr(1);
}

}  // namespace
}  // namespace appgen
