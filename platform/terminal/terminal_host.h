// The terminal host: the emulated PC shown and driven in a real terminal.
//
// It puts the terminal into raw mode, draws frames through Screen_Renderer,
// turns input bytes into PC keys and mouse reports through Input_Decoder, and
// lets time pass by sleeping in poll() on the terminal, so waiting for a key,
// the retrace or a delay costs no CPU. Short sleeps are skipped: the PC asks
// for time after every emulated step (hundreds of times a frame during a
// fade), so the host only sleeps once the emulated clock is ahead by more
// than 10 ms (a fade step is then one sleep), and polls the terminal at most
// once a millisecond.
//
// Signals (platform/terminal/signals.h): SIGINT, SIGTERM, SIGHUP and SIGQUIT
// end the program through Program_Halted at the next wait (a second one, if
// the program does not get there, restores the terminal at once and dies of
// it); SIGTSTP suspends and SIGCONT redraws; SIGWINCH re-reads the size.
// Crash signals hand the terminal back from the handler and re-raise. Only
// one Terminal_Host may exist at a time.
//
// A hung-up terminal (its input ends or fails, or a write to it fails) lets
// no more time pass in real time: the input already read still reaches the
// program, and its next wait for a key ends the run (run-time error 100).
//
// With the intro skipped or motion reduced (Terminal_Options::motion), the
// program runs ahead of the real clock unseen through the intro or each fade
// (platform/run_ahead.h); the clock it is given then stays that far ahead.
//
// Output never blocks the program: frames go out through an Output_Queue, and
// a frame made while the terminal has not taken the last one (Output_Pacing)
// waits; a newer frame replaces it, and the newest is drawn as soon as the
// output drains.
// At start-up the host asks the terminal whether its palette can be set
// (Palette_Probe) and reads the replies itself before any key is decoded;
// the keys typed meanwhile are decoded after them.
#pragma once

#include <termios.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/run_ahead.h"
#include "platform/terminal/bell_gate.h"
#include "platform/terminal/held_events.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/mouse_tracker.h"
#include "platform/terminal/output_pacing.h"
#include "platform/terminal/output_queue.h"
#include "platform/terminal/palette_probe.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/time_left.h"

namespace appgen {

struct Terminal_Options {
  int input_fd = 0;
  int output_fd = 1;
  Terminal_Family family = Terminal_Family::Xterm;
  Colour_Depth depth = Colour_Depth::True_Colour;
  Charset charset = Charset::Utf8;
  bool mouse = true;
  Nanoseconds esc_delay = Milliseconds(50);
  Palette_Choice palette = Palette_Choice::Refuse;
  // No key for this long ends the program (0: no limit): a session left
  // open on a shared host gives its place back. The terminal's own answers
  // and bare pointer moves do not count.
  Nanoseconds idle_limit = 0;
  // A door: the caller's screen as the drop file gives it, used in place of
  // the terminal's own (0: the terminal's), and the size taken where the
  // terminal tells none.
  int columns = 0, rows = 0;
  int fallback_columns = Frame::Columns, fallback_rows = Frame::Rows;
  // A door caller's time on the board (0: no limit): its last two minutes
  // are announced on the bottom row (Time_Left), and when it is up the
  // program ends as it does at the idle limit.
  Nanoseconds time_limit = 0;
  // The intro skipped, the fades shown at their end (platform/run_ahead.h).
  Motion_Choice motion;
};

// The exit status of a program ended by its idle limit (as timeout(1)'s).
constexpr int Idle_Limit_Status = 124;

// From TERM, COLORTERM, NO_COLOR, the terminfo entry, the locale and
// APPGEN_CHARSET, ESCDELAY (milliseconds, at most 50) and APPGEN_PALETTE.
Terminal_Options Terminal_Options_From_Environment();

class Terminal_Host final : public Host {
 public:
  explicit Terminal_Host(const Terminal_Options& options);
  ~Terminal_Host() override;
  Terminal_Host(const Terminal_Host&) = delete;
  Terminal_Host& operator=(const Terminal_Host&) = delete;

  // Hands the terminal back as it was found; the last picture stays, and the
  // cursor where the program left it, or with Below_Picture (an ending the
  // program did not choose: a signal, Ctrl-C, a run-time error) at column 1
  // below the picture, so the shell writes under it. Idempotent.
  void Restore(bool below_picture = false);
  // The signal that ended the program (its Program_Halted code is 128 + it), or 0.
  int Ending_Signal() const { return ending_signal_; }
  // Whether the idle limit ended the program (its code is Idle_Limit_Status).
  bool Idle_Ended() const { return idle_ended_; }
  // Whether the caller's time (Terminal_Options::time_limit) ended it (its
  // code is Idle_Limit_Status too).
  bool Time_Ended() const { return time_ended_; }
  // Whether the terminal hung up: its input ended, or a write to it failed.
  bool Hung_Up() const { return eof_; }
  // Whether the fades redefine the terminal's palette.
  bool Palette_Mode() const { return renderer_.Palette_Mode(); }
  // Frames made but never sent, as a newer one came before the terminal
  // had taken the last.
  long Frames_Skipped() const { return frames_skipped_; }

  // The program's clock: the real one, moved on by the time run ahead.
  Nanoseconds Now() override;
  void Sleep_Until(Nanoseconds time, Input_Sink& sink) override;
  bool Wait_For_Input(Input_Sink& sink) override;
  void Present(const Frame& frame) override;
  void Tone(unsigned hz) override;
  bool Has_Mouse() override { return options_.mouse; }
  void Check_Interrupted() override { Check_Signals(); }

 private:
  // Polls until Until (or, with Until_Input, until an event was delivered or
  // the input ended); true if an event was delivered.
  bool Pump(Input_Sink& sink, Nanoseconds until, bool until_input);
  void Read_Input();
  void Admit_Held_Events();
  void Hang_Up();
  bool Deliver(Input_Sink& sink);
  void Check_Signals();
  void Check_Idle(Nanoseconds now);
  void Check_Time_Left(Nanoseconds now);
  // The newest frame as it is to be shown: with the time notice when it is up.
  const Frame& Shown_Frame();
  // Raw mode and appgen's modes; Handed_Back: the terminal holds the user's
  // modes (start-up, after a hand-back), which are saved first.
  void Take_Over(bool handed_back);
  bool Set_Terminal_Modes(const termios& modes, int when);
  void Check_Termination();
  void Hand_Back(bool drain, bool below_picture = false);
  void Suspend();
  void Update_Size();
  void Write(const std::string& bytes);
  void Update_Emergency_Restore();
  // A bell for input from Paste (0: typed) the host refused itself.
  void Ring_Bell(std::uint32_t paste = 0);
  void Drain_Reports(Nanoseconds limit);
  void Choose_Palette();
  bool Ask_For_Palette();
  // Renders the newest frame and sends it; while the terminal's answer is
  // awaited, only if it fits in the pacing window (else it keeps waiting and
  // false is returned), unless Force.
  bool Send_Waiting_Frame(bool force = false);
  bool Frame_Allowed();
  void Show_Unshown();
  // The real clock, which the terminal, its input and its output go by.
  static Nanoseconds Clock();

  Terminal_Options options_;
  Screen_Renderer renderer_;
  Input_Decoder decoder_;
  Output_Queue queue_;
  Output_Pacing pacing_;
  termios saved_{};
  Signal_Handlers signals_;
  bool active_ = false;
  bool eof_ = false;
  int ending_signal_ = 0;
  Nanoseconds last_input_ = 0;  // when a key (or a mouse button) last came
  bool idle_ended_ = false;
  Time_Left time_left_{0, 0};
  bool time_notice_ = false;  // the frames go out with the time notice
  Frame noticed_frame_{};     // the newest frame with it
  bool time_ended_ = false;
  bool size_known_ = false;
  Nanoseconds last_poll_ = 0;
  Nanoseconds checked_time_ = 0;  // the emulated time Sleep_Until last looked at the clock for
  Bell_Gate bell_;
  // The keyboard buffer the keys go to (the PC's), looked at when the
  // program sounds the speaker: the key it took last is the one it answers.
  Input_Sink* sink_ = nullptr;
  // Decoded input not handed over yet.
  Held_Events held_;
  // Ctrl-Z can stop the program (false once it was seen that nothing can).
  bool can_stop_ = true;
  Frame last_frame_{};
  bool has_frame_ = false;
  bool frame_waiting_ = false;  // last_frame_ is newer than what was sent
  // The waiting frame was too big to go out before the terminal's answer.
  bool frame_too_big_ = false;
  long frames_skipped_ = 0;
  Mouse_Tracker mouse_;
  Run_Ahead run_ahead_;
  Nanoseconds skipped_ = 0;  // the program's clock ran ahead of the real one by this
  bool unshown_ = false;     // last_frame_ came while running ahead: not shown yet
};

}  // namespace appgen
