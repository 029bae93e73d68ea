#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/machine.h"
#include "platform/terminal/terminal_colours.h"

namespace appgen {

namespace {

// Modes taken on: metaSendsEscape (the user's setting saved first, once per
// taking over: never while appgen's own is in force), bracketed paste, and
// mouse reports of every motion in the SGR form. Left in reverse, whatever
// ended.
constexpr std::string_view Save_Modes = "\x1b[?1036s";
constexpr std::string_view Modes_On = "\x1b[?1036h\x1b[?2004h";
constexpr std::string_view Mouse_On = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view Modes_Off =
    "\x1b[?2026l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?2004l\x1b[?1036r";

// The emulated clock may run this far ahead before the host sleeps: a fade
// step (a retrace wait, then a delay) then costs one sleep, not three. It
// stays under a display frame, so a frame goes out at most that early.
constexpr Nanoseconds Sleep_Threshold = Milliseconds(10);
constexpr Nanoseconds Poll_Interval = Milliseconds(1);
constexpr Nanoseconds Clock_Check_Step = Milliseconds(1) / 5;
// How long the hand-back waits for the answer to its cursor query. A terminal
// answers within milliseconds when it is not busy; an answer that comes after
// the wait is echoed into the shell (a tmux on a loaded machine took over
// 200 ms), and the wait ends at the answer, so only a terminal that never
// answers pays it in full.
constexpr Nanoseconds Drain_Limit = Milliseconds(500);
// How long start-up waits for the answers to the palette query.
constexpr Nanoseconds Probe_Limit = Milliseconds(500);
// How long after that its late answers are still awaited.
constexpr Nanoseconds Late_Reply_Limit = Milliseconds(2000);

termios Raw_Mode(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | IMAXBEL | ISTRIP);
  t.c_iflag |= IGNBRK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR | OCRNL | ONLRET);
  t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN | ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// A poll() timeout in whole milliseconds, rounded up so a sleep never ends early.
int Poll_Timeout(Nanoseconds ns) {
  if (ns < 0) return -1;
  Nanoseconds ms = (ns + Milliseconds(1) - 1) / Milliseconds(1);
  return static_cast<int>(std::min<Nanoseconds>(ms, 1'000'000));
}

}  // namespace

Terminal_Options Terminal_Options_From_Environment() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string_view(v ? v : "");
  };
  Terminal_Options options;
  options.family = Family_Of_Term(env("TERM"));
  options.depth = Colour_Depth_From_Environment();
  options.charset = Charset_From_Environment();
  // The Linux console has no SGR mouse reports (gpm draws its own pointer).
  options.mouse = options.family != Terminal_Family::Linux;
  options.palette = Palette_Choice_Of(env("APPGEN_PALETTE"), options.family);
  std::string_view delay = env("ESCDELAY");
  if (!delay.empty() && delay.find_first_not_of("0123456789") == std::string_view::npos &&
      delay.size() < 6) {
    long ms = std::strtol(std::string(delay).c_str(), nullptr, 10);
    options.esc_delay = Milliseconds(std::min(ms, 50L));
  }
  return options;
}

Terminal_Host::Terminal_Host(const Terminal_Options& options)
    : options_(options),
      renderer_({options.depth, options.family == Terminal_Family::Linux, options.charset}),
      decoder_(options.family, options.esc_delay),
      queue_(options.output_fd),
      run_ahead_(options.motion) {
  if (tcgetattr(options_.input_fd, &saved_) != 0) saved_ = termios{};
  signals_.Set_Terminal(options_.input_fd, options_.output_fd, saved_);
  pacing_.Set_Always(std::getenv("SSH_TTY") != nullptr || std::getenv("SSH_CONNECTION") != nullptr);
  Take_Over(true);
  // Ended while waiting in the background for the terminal: the first wait
  // ends the program, with nothing written to a terminal not taken.
  if (!active_) return;
  Choose_Palette();
  // Room for the picture at the top-left: the screen's content scrolls up
  // into the terminal's history rather than being erased.
  int rows = renderer_.Terminal_Rows();
  std::string room = "\x1b[" + std::to_string(rows) + ";1H" + std::string(rows, '\n') + "\x1b[H";
  Write(room);
  last_poll_ = Clock();
  last_input_ = last_poll_;
  time_left_ = Time_Left(last_poll_, options_.time_limit);
}

Terminal_Host::~Terminal_Host() {
  Restore();
}

// Sets the terminal's modes, retrying when a signal interrupts (a process in
// the background stops here on SIGTTOU until it is brought to the foreground,
// and a signal that continues it interrupts the call). False if a
// termination signal came meanwhile: the program is to end, not to take the
// terminal.
bool Terminal_Host::Set_Terminal_Modes(const termios& modes, int when) {
  while (tcsetattr(options_.input_fd, when, &modes) != 0) {
    if (errno != EINTR) return true;  // not a terminal we can set: go on as before
    if (signals_.Ending()) return false;
  }
  return !signals_.Ending();
}

void Terminal_Host::Check_Termination() {
  if (int sig = signals_.Ending()) {
    ending_signal_ = sig;
    throw Program_Halted{128 + sig};
  }
}

void Terminal_Host::Take_Over(bool handed_back) {
  termios raw = Raw_Mode(saved_);
  if (!Set_Terminal_Modes(raw, TCSADRAIN)) return;
  // After a hand-back the terminal holds the user's modes again: save them.
  // Otherwise (continued after a stop appgen did not see coming) it still
  // holds appgen's, which must not replace the user's saved ones.
  std::string on(handed_back ? Save_Modes : "");
  on += Modes_On;
  if (options_.mouse) on += Mouse_On;
  Write(on);
  mouse_.Forget_Position();
  active_ = true;
  Update_Size();
  Update_Emergency_Restore();
  signals_.Terminal_Taken(true);
}

void Terminal_Host::Hand_Back(bool drain, bool below_picture) {
  if (!active_) return;
  // The last picture stays: the newest frame first, if it still waits.
  if (frame_waiting_) {
    queue_.Drain();
    Send_Waiting_Frame(true);
  }
  // The request for the cursor position (see Drain_Reports) goes before the
  // rest, so that the palette's reset is the last thing sent.
  std::string out(Modes_Off);
  if (drain) out += "\x1b[6n";
  renderer_.Leave(out, below_picture);
  Write(out);
  queue_.Drain();
  signals_.Terminal_Taken(false);
  // A terminal still owing a status answer is behind: its answers may take
  // as long as the pacing waits for one, and would land in the shell.
  Nanoseconds limit = pacing_.Awaiting_Reply() ? Output_Pacing::Reply_Timeout : Drain_Limit;
  pacing_.Reset();
  if (drain) Drain_Reports(limit);
  // Whatever of the terminal's input was not read (a report still on its
  // way, keys typed for the program) is not left for the shell.
  Set_Terminal_Modes(saved_, TCSAFLUSH);
  active_ = false;
}

void Terminal_Host::Choose_Palette() {
  bool on = false;
  // A terminal shown without colour has no palette to fade.
  switch (options_.depth == Colour_Depth::Monochrome ? Palette_Choice::Refuse : options_.palette) {
    case Palette_Choice::Refuse:
      break;
    case Palette_Choice::Force:
    case Palette_Choice::Linux_Console:
      on = true;
      break;
    case Palette_Choice::Ask:
      on = Ask_For_Palette();
      break;
  }
  renderer_.Set_Palette_Mode(on);
  Update_Emergency_Restore();
}

// Sends the palette query and reads the answers (for at most Probe_Limit);
// keys typed meanwhile go to the decoder afterwards, in order.
bool Terminal_Host::Ask_For_Palette() {
  Write(Palette_Query());
  queue_.Drain();
  Palette_Probe probe;
  Nanoseconds end = Clock() + Probe_Limit;
  while (!probe.Done() && !eof_) {
    Nanoseconds left = end - Clock();
    if (left <= 0) break;
    pollfd fd{options_.input_fd, POLLIN, 0};
    int r = poll(&fd, 1, Poll_Timeout(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buffer[1024];
    ssize_t n = read(options_.input_fd, buffer, sizeof buffer);
    if (n > 0)
      probe.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
      eof_ = true;
  }
  // Answers still on their way (a slow link) are taken out when they come,
  // even in pieces, rather than typed into the form.
  if (!probe.Done()) decoder_.Expect_Reply_Until(Clock() + Late_Reply_Limit);
  probe.Finish();
  std::string other = probe.Take_Other_Bytes();
  if (!other.empty()) decoder_.Feed(other, Clock(), held_.Incoming());
  if (eof_) decoder_.Expire(Clock(), held_.Incoming(), true);
  Admit_Held_Events();
  renderer_.Set_User_Palette(probe.Colours());
  return probe.Palette_Answered();
}

void Terminal_Host::Restore(bool below_picture) {
  if (!active_) return;
  Hand_Back(!eof_ && !queue_.Dead() && ending_signal_ != SIGHUP, below_picture);
  signals_.Remove();
}

// Mouse reports may still be on their way after reporting was switched off;
// they would be typed into the shell. Hand_Back asked for the cursor position
// after switching them off: read everything up to its answer, for at most
// Limit.
void Terminal_Host::Drain_Reports(Nanoseconds limit) {
  std::string seen;
  Nanoseconds end = Clock() + limit;
  for (;;) {
    Nanoseconds left = end - Clock();
    if (left <= 0) return;
    pollfd fd{options_.input_fd, POLLIN, 0};
    int r = poll(&fd, 1, Poll_Timeout(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(fd.revents & POLLIN)) return;
    char buffer[256];
    ssize_t n = read(options_.input_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;  // a signal: the answer may still come
    if (n <= 0) return;
    seen.append(buffer, static_cast<std::size_t>(n));
    // The answer: ESC [ row ; column R.
    for (std::size_t i = seen.find("\x1b["); i != std::string::npos;
         i = seen.find("\x1b[", i + 1)) {
      std::size_t j = i + 2;
      while (j < seen.size() && ((seen[j] >= '0' && seen[j] <= '9') || seen[j] == ';')) ++j;
      if (j < seen.size() && seen[j] == 'R' && seen.find(';', i) < j) return;
    }
    if (seen.size() > 65536) seen.erase(0, seen.size() - 64);
  }
}

void Terminal_Host::Update_Emergency_Restore() {
  // A handler may cut a frame short inside a palette string: end it first.
  std::string out(renderer_.Palette_Mode() ? "\x1b\\" : "");
  out += Modes_Off;
  renderer_.Leave(out, true);  // only ever an abrupt ending
  signals_.Set_Restore_Bytes(out);
}

void Terminal_Host::Update_Size() {
  int columns = options_.columns, rows = options_.rows;
  if (columns <= 0 || rows <= 0) {
    winsize size{};
    if (ioctl(options_.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      rows = size.ws_row;
    } else if (!size_known_) {
      columns = options_.fallback_columns;
      rows = options_.fallback_rows;
    }
  }
  if (columns <= 0 || rows <= 0) return;  // unknown now: the last size stays
  size_known_ = true;
  renderer_.Set_Terminal_Size(columns, rows);
}

void Terminal_Host::Write(const std::string& bytes) {
  queue_.Send(bytes);
}

Nanoseconds Terminal_Host::Clock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The program's clock: the real one, and the time it ran ahead unseen.
Nanoseconds Terminal_Host::Now() {
  return Clock() + skipped_;
}

void Terminal_Host::Present(const Frame& frame) {
  last_frame_ = frame;
  has_frame_ = true;
  run_ahead_.Presented(frame);
  unshown_ = run_ahead_.Ahead();
  if (!active_ || unshown_) return;
  // Unless the terminal takes it now, this frame waits, in place of any
  // that waited before it.
  bool replaced = frame_waiting_;
  frame_too_big_ = false;
  if (Frame_Allowed() && Send_Waiting_Frame()) return;
  if (replaced) ++frames_skipped_;
  frame_waiting_ = true;
}

bool Terminal_Host::Frame_Allowed() {
  return queue_.Ready() && pacing_.Frame_Allowed(Clock());
}

bool Terminal_Host::Send_Waiting_Frame(bool force) {
  std::string out;
  out.reserve(4096);
  if (!force && pacing_.Awaiting_Reply()) {
    // Before the terminal's answer only a small frame (a typed character)
    // goes out; a big one waits for it, so at most one whole-screen frame is
    // ever on its way to a slow terminal ahead of the newest picture.
    Screen_Renderer trial = renderer_;
    trial.Render(Shown_Frame(), out);
    if (!pacing_.Fits(out.size(), Clock())) {
      frame_too_big_ = true;
      frame_waiting_ = true;
      return false;
    }
    renderer_ = trial;
  } else {
    renderer_.Render(Shown_Frame(), out);
  }
  frame_waiting_ = false;
  frame_too_big_ = false;
  pacing_.Sending(out, Clock());
  Write(out);
  if (!queue_.Flush()) pacing_.Congested(Clock());
  Update_Emergency_Restore();
  return true;
}

void Terminal_Host::Tone(unsigned hz) {
  if (hz == 0 || !active_ || run_ahead_.Ahead()) return;
  if (sink_ != nullptr) bell_.Keys_Waiting(sink_->Keys_Waiting());
  if (bell_.Program_Bell(Clock())) Write("\a");
}

void Terminal_Host::Ring_Bell(std::uint32_t paste) {
  if (active_ && bell_.Ring(Clock(), paste)) Write("\a");
}

void Terminal_Host::Suspend() {
  if (eof_) return;  // no terminal to hand back
  if (!can_stop_) {
    Ring_Bell();
    return;
  }
  Hand_Back(true, true);
  // Continued, its SIGCONT says; else nothing stopped us: the process group
  // has no shell to continue it (no job control, as under an ssh forced
  // command), which discards the stop. Ctrl-Z then only rings the bell from
  // now on, rather than handing the terminal back and taking it again.
  if (!signals_.Stop()) can_stop_ = false;
  // Continued to be ended (`kill %1` sends SIGTERM, then SIGCONT): end now,
  // before taking the terminal would stop the program again on SIGTTOU.
  Check_Termination();
  renderer_.Invalidate(true);
  Take_Over(true);
  Check_Termination();
  if (has_frame_) Present(last_frame_);
}

void Terminal_Host::Check_Signals() {
  Check_Termination();
  if (signals_.Take_Suspend()) Suspend();
  if (signals_.Take_Continue()) {
    // Continued after a stop we did not see coming (SIGSTOP), or after
    // waiting in the background for the terminal: the terminal's modes and
    // picture may have been changed meanwhile.
    Take_Over(!active_);
    Check_Termination();
    renderer_.Invalidate(true);
    if (has_frame_) Present(last_frame_);
  }
  if (signals_.Take_Window_Change()) {
    Update_Size();
    if (has_frame_) Present(last_frame_);
  }
}

// Only what a person does puts the limit off (Held_Events::Take_Typed): the
// terminal's answers (status reports, replies to the palette query) and a
// pointer merely crossing the window do not.
void Terminal_Host::Check_Idle(Nanoseconds now) {
  if (options_.idle_limit <= 0 || now - last_input_ < options_.idle_limit) return;
  idle_ended_ = true;
  held_.Clear();
  throw Program_Halted{Idle_Limit_Status};
}

// The caller's time: the notice comes (with the bell) and goes, and the
// run ends when the time is up.
void Terminal_Host::Check_Time_Left(Nanoseconds now) {
  if (!time_left_.Limited()) return;
  if (time_left_.Over(now)) {
    time_ended_ = true;
    held_.Clear();
    throw Program_Halted{Idle_Limit_Status};
  }
  bool shown = time_left_.Notice_Shown(now);
  if (shown == time_notice_) return;
  time_notice_ = shown;
  if (shown) Ring_Bell();
  if (has_frame_) Present(last_frame_);
}

const Frame& Terminal_Host::Shown_Frame() {
  if (!time_notice_) return last_frame_;
  noticed_frame_ = With_Notice(last_frame_, time_left_.Notice_Text());
  return noticed_frame_;
}

void Terminal_Host::Read_Input() {
  char buffer[4096];
  ssize_t n = read(options_.input_fd, buffer, sizeof buffer);
  if (n > 0) {
    pacing_.Input(std::string_view(buffer, static_cast<std::size_t>(n)));
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), Clock(), held_.Incoming());
  } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return;
  } else {
    // End of input (0) or an error such as EIO after a hang-up.
    Hang_Up();
  }
  Admit_Held_Events();
}

// Keys beyond the held events' bounds are lost, with the bell.
void Terminal_Host::Admit_Held_Events() {
  if (std::optional<std::uint32_t> lost = held_.Admit()) Ring_Bell(*lost);
  if (held_.Take_Typed()) last_input_ = Clock();
}

// The terminal is gone (its input ended, or a write to it failed): what was
// typed before still reaches the program, but nothing is waited for any
// more, in real time or from the terminal, so the run ends at its next read
// of the keyboard (run-time error 100) within moments, however much input
// waits. A suspend asked for before is moot.
void Terminal_Host::Hang_Up() {
  if (eof_) return;
  eof_ = true;
  decoder_.Expire(Clock(), held_.Incoming(), true);
  signals_.Forget_Suspend();
}

bool Terminal_Host::Deliver(Input_Sink& sink) {
  Admit_Held_Events();
  if (held_.Empty()) return false;
  // Ctrl-C acts at once, however many keys wait before it.
  if (held_.Interrupt_Waiting()) {
    held_.Clear();
    ending_signal_ = 0;
    throw Program_Halted{130};
  }
  // Typed while the intro is skipped: waits for the menu.
  if (run_ahead_.Holds_Input()) return false;
  bool delivered = false, bell = false;
  std::uint32_t bell_paste = 0;  // the paste the bell is for, if all of it is
  auto refuse = [&](const Input_Event& e) {
    bell_paste = !bell || bell_paste == e.paste ? e.paste : 0;
    bell = true;
  };
  sink_ = &sink;
  bell_.Keys_Waiting(sink.Keys_Waiting());
  // In order, as long as the keyboard buffer has room; the rest waits.
  for (; !held_.Empty(); held_.Pop()) {
    Input_Event& e = held_.Front();
    if (e.kind == Input_Event::Kind::Key && !sink.Has_Key_Room()) break;
    switch (e.kind) {
      case Input_Event::Kind::Key:
        if (renderer_.Notice_Shown()) {
          // Typed while the notice hides the picture: discarded, with the bell.
          refuse(e);
          break;
        }
#ifdef TIOCLINUX
        if (options_.family == Terminal_Family::Linux && e.extended != Pc_Key::None) {
          // The console does not encode modifiers: ask it which are held.
          char state = 6;
          if (ioctl(options_.input_fd, TIOCLINUX, &state) == 0) {
            unsigned mods = e.mods;
            if (state & 1) mods |= Mod_Shift;
            if (state & 4) mods |= Mod_Ctrl;
            if (state & 8) mods |= Mod_Alt;
            e.scan = Pc_Key_Scan(e.extended, mods);
            if (e.scan == 0) continue;
          }
        }
#endif
        sink.Key(e.ch, e.scan);
        bell_.Key_Given(e.paste);
        time_left_.Key(Clock());
        delivered = true;
        break;
      case Input_Event::Kind::Mouse:
        if (renderer_.Notice_Shown()) break;
        if (options_.mouse) delivered = mouse_.Deliver(e, sink) || delivered;
        break;
      case Input_Event::Kind::Refused:
        refuse(e);
        break;
      case Input_Event::Kind::Suspend:
        if (!eof_) Suspend();
        break;
      default:
        break;
    }
  }
  if (bell) Ring_Bell(bell_paste);
  return delivered;
}

bool Terminal_Host::Pump(Input_Sink& sink, Nanoseconds until, bool until_input) {
  bool delivered = false;
  for (;;) {
    if (!eof_ && queue_.Dead()) Hang_Up();
    Check_Signals();
    Nanoseconds now = Clock();
    if (auto deadline = decoder_.Deadline(); deadline && *deadline <= now) {
      // Bytes that came while the program was busy are no gap in the input:
      // read them before the decoder decides on a timeout.
      pollfd fd{eof_ ? -1 : options_.input_fd, POLLIN, 0};
      if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) Read_Input();
    }
    decoder_.Expire(now, held_.Incoming());
    delivered = Deliver(sink) || delivered;
    if (until_input && (delivered || eof_)) return delivered;
    Check_Idle(now);
    Check_Time_Left(now);

    Nanoseconds timeout = until_input ? -1 : std::max<Nanoseconds>(until - now, 0);
    std::optional<Nanoseconds> idle_deadline;
    if (options_.idle_limit > 0) idle_deadline = last_input_ + options_.idle_limit;
    for (auto deadline : {decoder_.Deadline(), frame_waiting_ ? pacing_.Deadline() : std::nullopt,
                          idle_deadline, time_left_.Deadline()}) {
      if (!deadline) continue;
      Nanoseconds wait = std::max<Nanoseconds>(*deadline - now, 0);
      if (timeout < 0 || wait < timeout) timeout = wait;
    }
    // While output waits, the terminal's taking more is an event too; a
    // frame held for the terminal's answer waits for input, not for room.
    int out_fd = frame_waiting_ && !pacing_.Awaiting_Reply() ? queue_.Fd() : queue_.Poll_Fd();
    pollfd fds[3] = {{signals_.Wake_Fd(), POLLIN, 0},
                     {eof_ ? -1 : options_.input_fd, POLLIN, 0},
                     {active_ && !queue_.Dead() ? out_fd : -1, POLLOUT, 0}};
    int r = poll(fds, 3, Poll_Timeout(timeout));
    last_poll_ = Clock();
    if (r > 0 && fds[2].revents != 0 && !queue_.Flush()) pacing_.Congested(Clock());
    if (r > 0) {
      if (fds[0].revents & POLLIN) signals_.Drain_Wake();
      if (fds[1].revents & POLLIN) {
        Read_Input();
      } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Hang_Up();  // hung up with nothing left to read
      }
    }
    // The terminal took the output, answered, or kept no answer long enough.
    if (frame_waiting_ && active_ && Frame_Allowed() &&
        !(frame_too_big_ && pacing_.Awaiting_Reply()))
      Send_Waiting_Frame();
    if (!until_input && last_poll_ >= until) {
      Check_Signals();
      return Deliver(sink) || delivered;
    }
  }
}

void Terminal_Host::Sleep_Until(Nanoseconds time, Input_Sink& sink) {
  if (!eof_ && queue_.Dead()) Hang_Up();
  if (eof_) {
    // Hung up: no time is waited for; what was typed still goes in.
    Check_Signals();
    Deliver(sink);
    return;
  }
  // The PC asks after every emulated step, hundreds of times a display frame
  // while the program polls the status port: the clock is looked at again
  // only once the emulated time has moved on by Clock_Check_Step.
  if (time >= checked_time_ && time - checked_time_ < Clock_Check_Step) return;
  checked_time_ = time;
  Check_Signals();
  if (run_ahead_.Ahead()) {
    // Unseen: the program's clock jumps to Time rather than waiting for it.
    // The terminal is still read (Ctrl-C ends the run at once; keys wait).
    skipped_ += std::max<Nanoseconds>(time - Now(), 0);
    if (Clock() - last_poll_ >= Poll_Interval) Pump(sink, Clock(), false);
    return;
  }
  Show_Unshown();
  Nanoseconds now = Now();
  if (time - now > Sleep_Threshold) {
    Pump(sink, time - skipped_, false);
  } else if (now - last_poll_ - skipped_ >= Poll_Interval) {
    Pump(sink, now - skipped_, false);
  }
}

bool Terminal_Host::Wait_For_Input(Input_Sink& sink) {
  // The first wait for input is the menu's: a skipped intro is over.
  run_ahead_.Input_Waited();
  Show_Unshown();
  if (Pump(sink, 0, true)) return true;
  return false;
}

// The last frame, made while the program ran ahead, goes out now that it
// no longer does.
void Terminal_Host::Show_Unshown() {
  if (!unshown_) return;
  unshown_ = false;
  Present(last_frame_);
}

}  // namespace appgen
