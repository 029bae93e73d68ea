// The emulated PC: the hardware the program is written against.
//
// Text video memory at B000h and B800h, the interrupt vector table, the VGA
// DAC and input status ports, BIOS video services, a mouse driver and the
// keyboard buffer, all driven by an emulated clock that the Host lets pass.
//
// Keyboard buffer: Keyboard_Buffer_Limit keys; a key beyond that is lost with
// a beep, as a BIOS does when its buffer is full.
//
// Mouse buttons: the driver reports the buttons as they are when the program
// reads them (function 3). A program polling the buttons would see every
// press, however short, but here input arrives in batches while the program
// waits, so a press and its release often come together. The driver
// therefore tells apart presses made while the program polls the buttons
// (its last act before the wait was a button read, as in a key-and-mouse
// wait loop) from the others. A press made while it polls stays down until
// the program has read it once, and the changes after it are held back
// meanwhile: each such click counts exactly once, however it was timed.
// Any other press (at a menu that reads only the keyboard, during a fade or
// a pause) only changes the current state: released before the program next
// reads the buttons, it is gone, as a real driver's state would be; still
// down, it is seen then.
//
// Time: the emulated clock moves only through the PC's own operations. A read
// of the status port 3DAh takes until the register next changes (a program
// polling it thus sees every edge of the 70 Hz display without spinning),
// Delay adds its time, and an input wait jumps to the moment input arrives.
// After every move the Host is asked to let real (or virtual) time catch up.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/host.h"

namespace appgen {

// 8086 registers for software interrupts.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;

  std::uint8_t ah() const { return ax >> 8; }
  std::uint8_t al() const { return ax & 0xFF; }
  std::uint8_t bh() const { return bx >> 8; }
  std::uint8_t bl() const { return bx & 0xFF; }
  std::uint8_t ch() const { return cx >> 8; }
  std::uint8_t cl() const { return cx & 0xFF; }
  std::uint8_t dh() const { return dx >> 8; }
  std::uint8_t dl() const { return dx & 0xFF; }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_bl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
  void set_ch(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_cl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
};

enum class Adapter {
  Vga,         // answers all three adapter tests; has the DAC
  Old_Colour,  // a colour adapter older than the EGA: answers none, shows snow
};

struct Pc_Config {
  Adapter adapter = Adapter::Vga;
  std::uint8_t video_mode = 3;         // 3: 80×25 colour; 7: monochrome at B000h
  std::size_t heap_size = 256 * 1024;  // bytes of the program's heap
};

// What the display shows right after the mode set: blanks in light grey on
// black, the text modes' default DAC and attribute palette, cursor at 1,1.
Frame Power_On_Frame();

// Timing of the 70 Hz display: 449 lines a frame, 400 of them drawn; each
// drawn line ends in a horizontal blank; the vertical retrace (sync) takes
// lines 412 and 413.
struct Display_Timing {
  static constexpr Nanoseconds Frame = 14'285'714;  // 1/70 s
  static constexpr int Lines = 449;
  static constexpr int Drawn_Lines = 400;
  static constexpr int Retrace_First_Line = 412;
  static constexpr int Retrace_Lines = 2;
  static constexpr Nanoseconds Line = Frame / Lines;
  static constexpr Nanoseconds Line_Drawn = Line * 640 / 800;  // then the horizontal blank

  // Input status register 1 at Time: bit 3 vertical retrace, bit 0 any blank.
  static std::uint8_t Status_At(Nanoseconds time);
  // The first moment after Time at which the status register changes.
  static Nanoseconds Next_Change(Nanoseconds time);
};

class Pc final : public Input_Sink {
 public:
  static constexpr std::uint16_t Colour_Segment = 0xB800;
  static constexpr std::uint16_t Mono_Segment = 0xB000;
  static constexpr std::size_t Video_Segment_Size = 32 * 1024;
  static constexpr std::size_t Keyboard_Buffer_Limit = 4096;
  static constexpr unsigned Overflow_Beep_Hz = 1000;
  // Button changes held back behind an unseen press; further ones are lost.
  static constexpr std::size_t Button_Change_Limit = 32;

  Pc(Host& host, const Pc_Config& config);

  Host& host() { return host_; }
  const Pc_Config& config() const { return config_; }

  // Memory: the interrupt vector table (0000:0000-03FF) and the two text
  // video segments. Any other address is a programming error (throws).
  std::uint8_t* Address(std::uint16_t segment, std::uint16_t offset);
  std::uint16_t Read_Word(std::uint16_t segment, std::uint16_t offset);

  // Ports 3C7h, 3C8h, 3C9h (DAC) and 3DAh (status). Others read FFh, ignore writes.
  std::uint8_t Port_In(std::uint16_t port);
  void Port_Out(std::uint16_t port, std::uint8_t value);
  // Software interrupts 10h (video BIOS) and 33h (mouse driver).
  void Interrupt(std::uint8_t number, Registers& regs);

  // Keyboard buffer: words of (scan code << 8 | character), oldest first.
  bool Key_Waiting() const { return !keys_.empty(); }
  std::uint16_t Take_Key();
  // Waits until some input (a key or a mouse event) arrives. False when no
  // input will ever come again.
  bool Wait_For_Input();

  // The emulated clock.
  Nanoseconds Now() const { return now_; }
  void Delay(Nanoseconds duration);

  // The hardware cursor, kept for presentation.
  void Set_Cursor_Position(int column, int row);
  int Cursor_Column() const { return cursor_column_; }
  int Cursor_Row() const { return cursor_row_; }
  std::uint8_t Cursor_Start() const { return cursor_start_; }
  std::uint8_t Cursor_End() const { return cursor_end_; }

  // The speaker: Hz, or 0 for off.
  void Speaker(unsigned hz);

  // The DAC, for tests and presentation.
  const std::array<std::uint8_t, 768>& Dac() const { return dac_; }
  // The frame a display would show now.
  Frame Current_Frame() const;
  // Presents the current frame if it differs from the last one presented.
  void Present_If_Changed();

  // Counters for tests: port reads per port, interrupt 33h calls.
  long Port_Reads(std::uint16_t port) const;
  long Mouse_Driver_Calls() const { return mouse_calls_; }

  // Input_Sink: what the host delivers.
  void Key(std::uint8_t ch, std::uint8_t scan) override;
  void Mouse_Move(int columns, int rows) override;
  void Mouse_Button(int button, bool down) override;
  bool Has_Key_Room() const override { return keys_.size() < Keyboard_Buffer_Limit; }
  std::size_t Keys_Waiting() const override { return keys_.size(); }

 private:
  void Advance_To(Nanoseconds time);
  void Video_Bios(Registers& regs);
  void Mouse_Driver(Registers& regs);
  void Apply_Button_Changes();

  Host& host_;
  Pc_Config config_;
  Nanoseconds now_ = 0;

  std::vector<std::uint8_t> vector_table_;   // 1 KiB
  std::vector<std::uint8_t> mono_memory_;    // B000h
  std::vector<std::uint8_t> colour_memory_;  // B800h

  std::array<std::uint8_t, 768> dac_{};
  int dac_read_index_ = 0;  // in component accesses: entry × 3 + component
  int dac_write_index_ = 0;

  std::deque<std::uint16_t> keys_;

  bool mouse_present_ = false;
  int mouse_x_ = 0, mouse_y_ = 0;  // pixels
  bool mouse_down_[2] = {false, false};
  bool mouse_seen_[2] = {true, true};  // the press (if down) was read by the program
  int mouse_presses_[2] = {0, 0};
  // The program's last act was a button read (function 3): a wait that
  // follows is part of its polling loop. Any other act of the program ends it.
  bool polling_buttons_ = false;
  struct Button_Change {
    int button;
    bool down;
    bool polled;  // a press made while the program polled: kept until read
  };
  std::deque<Button_Change> button_changes_;  // waiting behind an unseen press
  unsigned speaker_hz_ = 0;
  long mouse_calls_ = 0;

  int cursor_column_ = 1, cursor_row_ = 1;
  std::uint8_t cursor_start_ = 6, cursor_end_ = 7;

  long reads_dac_data_ = 0, reads_status_ = 0;
  bool presented_once_ = false;
  Frame last_presented_{};
};

}  // namespace appgen
