#include "platform/web/web_host.h"

#include <emscripten.h>

#include <string>

#include "platform/cp437.h"

// The page's side of the seam (page.js keeps Module.appgen).
EM_JS(int, appgen_js_take_event, (int* event), {
  const e = Module.appgen.takeEvent();
  if (!e) return 0;
  HEAP32[(event >> 2) + 0] = e[0];
  HEAP32[(event >> 2) + 1] = e[1];
  HEAP32[(event >> 2) + 2] = e[2];
  return 1;
});
EM_ASYNC_JS(void, appgen_js_wait_event, (), { await Module.appgen.waitEvent(); });
EM_JS(void, appgen_js_show, (const void* pixels, const char* text, int text_length),
      { Module.appgen.show(pixels, UTF8ToString(text, text_length)); });
EM_JS(void, appgen_js_draw, (const void* pixels), { Module.appgen.show(pixels, null); });
EM_JS(void, appgen_js_tone, (unsigned hz), { Module.appgen.tone(hz); });

namespace appgen {

namespace {

Web_Host* current_host = nullptr;

enum Event_Kind { Key_Event = 0, Move_Event = 1, Button_Event = 2 };

std::string Screen_Text(const Frame& frame) {
  std::string text;
  text.reserve(Frame::Rows * (Frame::Columns * 3 + 1));
  for (int row = 1; row <= Frame::Rows; ++row) {
    if (row > 1) text += '\n';
    for (int column = 1; column <= Frame::Columns; ++column)
      text += Cp437_Utf8(frame.Char_At(column, row));
  }
  return text;
}

}  // namespace

Web_Host* Current_Web_Host() {
  return current_host;
}

Web_Host::Web_Host() : pixels_(Vga_Picture::Width * Vga_Picture::Height) {
  current_host = this;
}

Web_Host::~Web_Host() {
  if (current_host == this) current_host = nullptr;
}

Nanoseconds Web_Host::Now() {
  return static_cast<Nanoseconds>(emscripten_get_now() * 1e6);
}

bool Web_Host::Deliver(Input_Sink& sink) {
  int event[3];
  bool delivered = false;
  while (appgen_js_take_event(event)) {
    delivered = true;
    switch (event[0]) {
      case Key_Event:
        sink.Key(static_cast<std::uint8_t>(event[1]), static_cast<std::uint8_t>(event[2]));
        break;
      case Move_Event:
        sink.Mouse_Move(event[1], event[2]);
        break;
      case Button_Event:
        sink.Mouse_Button(event[1], event[2] != 0);
        break;
      default:
        break;
    }
  }
  return delivered;
}

void Web_Host::Sleep_Until(Nanoseconds time, Input_Sink& sink) {
  // Shorter waits do not yield: the browser's timers are not that fine, and
  // the next longer wait makes up for them.
  Nanoseconds wait = time - Now();
  if (wait >= Milliseconds(1)) emscripten_sleep(static_cast<unsigned>(wait / 1'000'000));
  Deliver(sink);
}

bool Web_Host::Wait_For_Input(Input_Sink& sink) {
  while (!Deliver(sink)) appgen_js_wait_event();
  return true;
}

void Web_Host::Present(const Frame& frame) {
  frame_ = frame;
  have_frame_ = true;
  drawn_phase_ = Blink_Phase_At(Now());
  Draw_Frame(frame_, drawn_phase_, pixels_.data());
  std::string text = Screen_Text(frame_);
  appgen_js_show(pixels_.data(), text.data(), static_cast<int>(text.size()));
}

void Web_Host::Tick() {
  if (!have_frame_ || !Frame_Blinks(frame_)) return;
  Blink_Phase phase = Blink_Phase_At(Now());
  if (phase.cursor_on == drawn_phase_.cursor_on &&
      phase.characters_on == drawn_phase_.characters_on)
    return;
  drawn_phase_ = phase;
  Draw_Frame(frame_, drawn_phase_, pixels_.data());
  appgen_js_draw(pixels_.data());
}

void Web_Host::Tone(unsigned hz) {
  appgen_js_tone(hz);
}

}  // namespace appgen
