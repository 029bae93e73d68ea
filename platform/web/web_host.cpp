#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/web/page_protocol.h"
#include "platform/web/screen_reading.h"

// The page's side of the seam (Module.appgen, see platform/web/program.js).
EM_JS(int, appgen_js_replaying, (double call, double clock, int waiting),
      { return Module.appgen.replaying(call, clock, !!waiting); });
EM_JS(int, appgen_js_take_event, (int* event, double call, double* clock, int key_room), {
  const e = Module.appgen.takeEvent(call, HEAPF64[clock >> 3], !!key_room);
  if (!e) return 0;
  HEAP32[(event >> 2) + 0] = e.kind;
  HEAP32[(event >> 2) + 1] = e.a;
  HEAP32[(event >> 2) + 2] = e.b;
  HEAPF64[clock >> 3] = e.clock;
  return 1;
});
EM_JS(void, appgen_js_before_yield, (double call, double clock),
      { Module.appgen.beforeYield(call, clock); });
EM_ASYNC_JS(void, appgen_js_wait_event, (), { await Module.appgen.waitEvent(); });
EM_JS(void, appgen_js_show,
      (const void* pixels, int first_row, int row_count, const char* text, int text_length,
       const char* reading, int reading_length),
      {
        Module.appgen.show(pixels, first_row, row_count,
                           text ? UTF8ToString(text, text_length) : null,
                           reading ? UTF8ToString(reading, reading_length) : null);
      });
EM_JS(void, appgen_js_settled,
      (const char* title, const char* place, const char* focus, const char* content,
       const char* label, const char* shape, const char* places, int cursor, const char* items,
       int chosen),
      {
        Module.appgen.settled(UTF8ToString(title), UTF8ToString(place), UTF8ToString(focus),
                              UTF8ToString(content), {
                                label : UTF8ToString(label),
                                shape : UTF8ToString(shape),
                                places : UTF8ToString(places),
                                cursor : cursor,
                                items : UTF8ToString(items).split('\n').filter(Boolean),
                                chosen : chosen
                              });
      });
EM_JS(void, appgen_js_cursor, (int column, int row, int first_line, int last_line, unsigned rgba),
      { Module.appgen.cursor(column, row, first_line, last_line, rgba); });
EM_JS(void, appgen_js_schedule_blink, (double ms), { Module.appgen.scheduleBlink(ms); });
EM_JS(void, appgen_js_tone, (unsigned hz, double waiting), { Module.appgen.tone(hz, waiting); });
EM_ASYNC_JS(void, appgen_js_sleep, (double ms), { await Module.appgen.sleep(ms); });
EM_JS(int, appgen_js_reduced_motion, (), { return Module.appgen.reducedMotion() ? 1 : 0; });
EM_JS(void, appgen_js_intro_over, (), { Module.appgen.introOver(); });

namespace appgen {

namespace {

Web_Host* current_host = nullptr;

// Replaying never sleeps, but lets the page have its turn this often.
constexpr double Replay_Slice_Ms = 100;
// Behind the real clock by more than this, the program's time is not made to
// race to catch up: its clock keeps its pace, later than the real one.
constexpr double Lag_Limit_Ms = 50;

double Real_Ms() {
  return emscripten_get_now();
}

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

Row_Span Both(Row_Span a, Row_Span b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

Web_Host* Current_Web_Host() {
  return current_host;
}

Web_Host::Web_Host() : pixels_(Vga_Picture::Width * Vga_Picture::Height) {
  current_host = this;
  real_origin_ms_ = Real_Ms();
  last_replay_yield_ms_ = real_origin_ms_;
  // Motion reduced: no intro, and each fade shown only at its end.
  bool reduced = appgen_js_reduced_motion() != 0;
  run_ahead_ = Run_Ahead({.skip_intro = reduced, .reduced_motion = reduced});
}

Web_Host::~Web_Host() {
  if (current_host == this) current_host = nullptr;
  appgen_js_schedule_blink(-1);
}

bool Web_Host::Replaying(bool waiting) {
  if (!replaying_) return false;
  int answer = appgen_js_replaying(calls_, static_cast<double>(clock_), waiting ? 1 : 0);
  // The journal is not this program's run (the program waits where the
  // journal has input, or its input is out of step): the run ends here,
  // unseen, and the page says that it could not be restored.
  if (answer == Replay_Failed) throw Program_Halted{0};
  if (answer == Replay_Goes_On) {
    Yield_Now_And_Then();
    return true;
  }
  // Live from here, unless the program is to run on ahead (the intro passed).
  replaying_ = false;
  ahead_ = true;
  Ahead();
  return false;
}

void Web_Host::Yield_Now_And_Then() {
  if (Real_Ms() - last_replay_yield_ms_ >= Replay_Slice_Ms) {
    emscripten_sleep(0);
    last_replay_yield_ms_ = Real_Ms();
  }
}

// The real clock takes up where the program's is, and the page shows and
// sounds what the replay or the run ahead left.
void Web_Host::Go_Live() {
  real_origin_ms_ = Real_Ms() - static_cast<double>(clock_) / 1e6;
  if (have_frame_) Draw({}, true);
  if (tone_hz_) appgen_js_tone(tone_hz_, Keys_Waiting());
}

bool Web_Host::Ahead() {
  if (run_ahead_.Ahead()) {
    if (ahead_) Yield_Now_And_Then();
    ahead_ = true;
    return true;
  }
  if (ahead_) {
    ahead_ = false;
    Go_Live();
  }
  return false;
}

void Web_Host::Skip_Intro() {
  run_ahead_.Skip_Intro();
}

Nanoseconds Web_Host::Display_Now() const {
  return static_cast<Nanoseconds>((Real_Ms() - real_origin_ms_) * 1e6);
}

void Web_Host::Before_Yield() {
  appgen_js_before_yield(calls_, static_cast<double>(clock_));
}

double Web_Host::Keys_Waiting() const {
  return sink_ != nullptr ? static_cast<double>(sink_->Keys_Waiting()) : 0;
}

bool Web_Host::Deliver(Input_Sink& sink) {
  int event[3];
  double when = static_cast<double>(clock_);
  bool delivered = false;
  while (appgen_js_take_event(event, calls_, &when, sink.Has_Key_Room() ? 1 : 0)) {
    // A replayed input wait resumes at the moment its input came.
    clock_ = std::max(clock_, static_cast<Nanoseconds>(when));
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
  ++calls_;
  sink_ = &sink;
  clock_ = std::max(clock_, time);
  if (!Replaying() && !Ahead()) {
    double wait = real_origin_ms_ + static_cast<double>(clock_) / 1e6 - Real_Ms();
    // Shorter waits do not yield: the browser's timers are not that fine,
    // and the next longer wait makes up for them.
    if (wait >= 1) {
      Before_Yield();
      appgen_js_sleep(wait);
    } else if (wait < -Lag_Limit_Ms) {
      real_origin_ms_ -= wait;
    }
  }
  // Keys typed while the intro is passed wait for the menu.
  if (replaying_ || !run_ahead_.Holds_Input()) Deliver(sink);
}

bool Web_Host::Wait_For_Input(Input_Sink& sink) {
  ++calls_;
  sink_ = &sink;
  if (!run_ahead_.Intro_Over()) {
    // The first wait for a key is the menu's: the intro is over.
    run_ahead_.Input_Waited();
    appgen_js_intro_over();
  }
  while (!Deliver(sink)) {
    if (Replaying(true)) continue;
    Ahead();
    Tell_Settled();
    Before_Yield();
    appgen_js_wait_event();
    clock_ = std::max(clock_, Display_Now());
  }
  return true;
}

void Web_Host::Present(const Frame& frame) {
  frame_ = frame;
  have_frame_ = true;
  run_ahead_.Presented(frame);
  // The text only when the characters changed (a fade changes the colours
  // alone: no string made 70 times a second for the page to throw away).
  if (!replaying_ && !Ahead())
    Draw(drawn_once_ ? Changed_Rows(drawn_, frame_) : Row_Span{},
         !drawn_once_ || drawn_.cells != frame_.cells);
}

void Web_Host::Tick() {
  if (!have_frame_ || replaying_ || ahead_) return;
  Draw(No_Rows, false);
}

// Draws Rows of the current frame, and the rows whose blink phase changed.
// The cursor is the page's, drawn over the picture and blinking there.
void Web_Host::Draw(Row_Span rows, bool with_text) {
  Blink_Phase phase = Blink_Phase_At(Display_Now());
  phase.cursor_on = false;
  if (drawn_once_) rows = Both(rows, Blinking_Rows(frame_, drawn_phase_, phase));
  drawn_ = frame_;
  drawn_once_ = true;
  drawn_phase_ = phase;
  if (!rows.Empty() || with_text) {
    Draw_Frame(frame_, phase, pixels_.data(), rows);
    std::string text = with_text ? Screen_Text(frame_) : std::string();
    std::string reading = with_text ? Reading_Text(frame_) : std::string();
    appgen_js_show(pixels_.data(), rows.first, rows.Empty() ? 0 : rows.last - rows.first + 1,
                   with_text ? text.data() : nullptr, static_cast<int>(text.size()),
                   with_text ? reading.data() : nullptr, static_cast<int>(reading.size()));
  }
  Show_Cursor();
  Schedule_Blink();
}

// The program waits for input, live: the screen has settled (no fade or
// animation is under way), and the page's live region may say what changed.
void Web_Host::Tell_Settled() {
  if (!have_frame_) return;
  Screen_Reading reading = Read_Screen(frame_);
  std::string items;
  for (const std::string& item : reading.items) items += item + "\n";
  appgen_js_settled(reading.title.c_str(), reading.place.c_str(), reading.focus.c_str(),
                    reading.content.c_str(), reading.label.c_str(), reading.shape.c_str(),
                    reading.places.c_str(), reading.cursor, items.c_str(), reading.chosen);
}

void Web_Host::Show_Cursor() {
  Cursor_Look look = Cursor_Look_Of(frame_);
  int column = look.shown ? frame_.cursor_column : 0, row = look.shown ? frame_.cursor_row : 0;
  if (cursor_sent_ && look.shown == cursor_.shown && look.first_line == cursor_.first_line &&
      look.last_line == cursor_.last_line && look.colour == cursor_.colour &&
      column == cursor_column_ && row == cursor_row_)
    return;
  cursor_sent_ = true;
  cursor_ = look;
  cursor_column_ = column;
  cursor_row_ = row;
  appgen_js_cursor(column, row, look.first_line, look.last_line, look.colour);
}

void Web_Host::Schedule_Blink() {
  Nanoseconds now = Display_Now();
  Nanoseconds next = Next_Blink_Change(frame_, now, false);
  appgen_js_schedule_blink(next < 0 ? -1 : static_cast<double>(next - now) / 1e6);
}

// With the keys still waiting in the keyboard buffer: the page tells from
// them which key the tone answers (the beeps of a paste sound as one).
void Web_Host::Tone(unsigned hz) {
  tone_hz_ = hz;
  if (!replaying_ && !ahead_) appgen_js_tone(hz, Keys_Waiting());
}

}  // namespace appgen
