// The seam between the emulated PC and the world it runs in.
//
// The PC owns no terminal and no clock of its own beyond the emulated one.
// It hands finished frames to a Host, asks the Host to let time pass, and
// takes input events from it. Three hosts implement it: the terminal host (a
// real tty, platform/terminal/), the web host (a browser page, the program
// compiled to WebAssembly, platform/web/) and the headless host
// (platform/headless_host.h; tests: virtual clock, scripted input, recorded
// frames).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace appgen {

using Nanoseconds = std::int64_t;

constexpr Nanoseconds Milliseconds(std::int64_t ms) {
  return ms * 1'000'000;
}

// What a display shows: the visible text page, the colours it is shown in
// and the hardware cursor. Every field here is part of the picture, so two
// pictures compare whole: a field added here takes part in the comparison.
// How the fields show is platform/display's to say.
struct Frame_Picture {
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;

  std::array<std::uint8_t, Columns * Rows * 2> cells{};  // character, attribute
  std::array<std::uint8_t, 768> dac{};                   // 256 × (r, g, b), 6 bits each
  std::array<std::uint8_t, 16> attribute_palette{};      // colour number → DAC entry
  int cursor_column = 1;                                 // 1..80
  int cursor_row = 1;                                    // 1..25
  std::uint8_t cursor_start = 6;                         // first scan line
  std::uint8_t cursor_end = 7;                           // last scan line
  bool monochrome = false;                               // mode 7: no colours

  bool operator==(const Frame_Picture&) const = default;

  std::uint8_t Char_At(int column, int row) const { return cells[Offset(column, row)]; }
  std::uint8_t Attr_At(int column, int row) const { return cells[Offset(column, row) + 1]; }
  // Cursor hidden: its start line lies after its end line (or is disabled).
  bool Cursor_Hidden() const { return (cursor_start & 0x20) != 0 || cursor_start > cursor_end; }
  // The 6-bit red, green and blue in which colour number Colour (0-15) shows.
  std::array<std::uint8_t, 3> Colour_Rgb(int colour) const {
    int entry = attribute_palette[colour & 15];
    return {dac[entry * 3], dac[entry * 3 + 1], dac[entry * 3 + 2]};
  }
  static constexpr int Offset(int column, int row) {
    return ((row - 1) * Columns + (column - 1)) * 2;
  }
};

// A picture at a moment of emulated time. The moment is no part of what is
// shown: Same_Picture compares the picture alone.
struct Frame : Frame_Picture {
  Nanoseconds time = 0;  // emulated time of the frame

  bool operator==(const Frame&) const = default;
  bool Same_Picture(const Frame_Picture& other) const {
    return static_cast<const Frame_Picture&>(*this) == other;
  }
};

// Where a host puts the input it has received.
class Input_Sink {
 public:
  virtual ~Input_Sink() = default;
  // A key: an ordinary character (Scan may be 0), or Ch = 0 with the PC scan code.
  virtual void Key(std::uint8_t ch, std::uint8_t scan) = 0;
  // The pointer moved by this many text cells (8 mouse pixels each).
  virtual void Mouse_Move(int columns, int rows) = 0;
  // Button 0 (left) or 1 (right) went down or up.
  virtual void Mouse_Button(int button, bool down) = 0;
  // Whether a key handed over now would fit in the keyboard buffer; a host
  // keeps the keys that do not until there is room.
  virtual bool Has_Key_Room() const { return true; }
  // How many keys wait in the keyboard buffer, not yet taken by the program.
  virtual std::size_t Keys_Waiting() const { return 0; }
};

class Host {
 public:
  virtual ~Host() = default;

  // The host's clock, in nanoseconds from an arbitrary origin.
  virtual Nanoseconds Now() = 0;
  // Lets time pass until Time (returns at once when it has passed), handing
  // any input that arrives meanwhile to Sink. May end the program by throwing
  // Program_Halted (for example on Ctrl-C or a termination signal).
  virtual void Sleep_Until(Nanoseconds time, Input_Sink& sink) = 0;
  // Waits until at least one input event has been handed to Sink. Returns
  // false when no input will ever come again (end of the terminal's input).
  virtual bool Wait_For_Input(Input_Sink& sink) = 0;
  // Shows a frame. Called at the program's wait points when the picture changed.
  virtual void Present(const Frame& frame) = 0;
  // The speaker: a tone of Hz starts, or with 0 stops.
  virtual void Tone(unsigned hz) { (void)hz; }
  // Whether a mouse driver is offered to the program.
  virtual bool Has_Mouse() { return false; }
  // Called when a system call of the program was interrupted by a signal:
  // ends the program (Program_Halted) if that signal asks it to end.
  virtual void Check_Interrupted() {}
};

}  // namespace appgen
