#include "platform/pc.h"

#include <algorithm>
#include <stdexcept>

namespace appgen {

namespace {

// The VGA's default attribute palette in text mode: colour i shows DAC entry
// 0, 1, 2, 3, 4, 5, 20, 7, 56 ... 63 (brown comes from entry 20).
constexpr std::array<std::uint8_t, 16> Default_Attribute_Palette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                    56, 57, 58, 59, 60, 61, 62, 63};

// The default DAC of the colour text modes: entry i of 0-63 is the EGA colour
// rgbRGB (primary bits 0-2 give 42, secondary bits 3-5 give 21); the other
// three blocks of 64 repeat it.
std::array<std::uint8_t, 768> Default_Dac() {
  std::array<std::uint8_t, 768> dac{};
  for (int entry = 0; entry < 256; ++entry) {
    int i = entry % 64;
    dac[entry * 3 + 0] = static_cast<std::uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
    dac[entry * 3 + 1] = static_cast<std::uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
    dac[entry * 3 + 2] = static_cast<std::uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21);
  }
  return dac;
}

constexpr int Mouse_Max_X = 639;
constexpr int Mouse_Max_Y = 199;

// The real clock may run ahead of the emulated one (a slow machine, a
// suspended process); past this the emulated clock jumps to catch up.
constexpr Nanoseconds Catch_Up_Limit = Milliseconds(50);

}  // namespace

Frame Power_On_Frame() {
  Frame frame;
  frame.dac = Default_Dac();
  frame.attribute_palette = Default_Attribute_Palette;
  for (std::size_t i = 0; i < frame.cells.size(); i += 2) {
    frame.cells[i] = ' ';
    frame.cells[i + 1] = 0x07;
  }
  return frame;
}

std::uint8_t Display_Timing::Status_At(Nanoseconds time) {
  Nanoseconds phase = time % Frame;
  int line = std::min<int>(static_cast<int>(phase / Line), Lines - 1);
  Nanoseconds position = phase - line * Line;
  std::uint8_t status = 0;
  if (line >= Drawn_Lines || position >= Line_Drawn) status |= 0x01;
  if (line >= Retrace_First_Line && line < Retrace_First_Line + Retrace_Lines) status |= 0x08;
  return status;
}

Nanoseconds Display_Timing::Next_Change(Nanoseconds time) {
  Nanoseconds phase = time % Frame;
  Nanoseconds base = time - phase;
  int line = std::min<int>(static_cast<int>(phase / Line), Lines - 1);
  Nanoseconds position = phase - line * Line;
  if (line < Drawn_Lines) {
    if (position < Line_Drawn) return base + line * Line + Line_Drawn;
    if (line < Drawn_Lines - 1) return base + (line + 1) * Line;
    return base + Retrace_First_Line * Line;
  }
  if (line < Retrace_First_Line) return base + Retrace_First_Line * Line;
  if (line < Retrace_First_Line + Retrace_Lines)
    return base + (Retrace_First_Line + Retrace_Lines) * Line;
  return base + Frame;
}

Pc::Pc(Host& host, const Pc_Config& config)
    : host_(host),
      config_(config),
      vector_table_(1024, 0),
      mono_memory_(Video_Segment_Size, 0),
      colour_memory_(Video_Segment_Size, 0),
      dac_(Default_Dac()) {
  now_ = host_.Now();
  // A blank screen in light grey on black, as after a mode set.
  for (std::size_t i = 0; i < Video_Segment_Size; i += 2) {
    mono_memory_[i] = colour_memory_[i] = ' ';
    mono_memory_[i + 1] = colour_memory_[i + 1] = 0x07;
  }
  mouse_present_ = host_.Has_Mouse();
  if (mouse_present_) {
    // The driver's entry point: only the offset word at 0000:00CC is tested.
    vector_table_[0xCC] = 0x33;
    vector_table_[0xCE] = 0x00;
    vector_table_[0xCF] = 0xC8;
  }
  if (config_.video_mode == 7) {
    cursor_start_ = 12;
    cursor_end_ = 13;
  }
}

std::uint8_t* Pc::Address(std::uint16_t segment, std::uint16_t offset) {
  polling_buttons_ = false;
  if (segment == 0 && offset < vector_table_.size()) return &vector_table_[offset];
  if (segment == Colour_Segment && offset < Video_Segment_Size) return &colour_memory_[offset];
  if (segment == Mono_Segment && offset < Video_Segment_Size) return &mono_memory_[offset];
  throw std::out_of_range("address outside the emulated memory");
}

std::uint16_t Pc::Read_Word(std::uint16_t segment, std::uint16_t offset) {
  const std::uint8_t* p = Address(segment, offset);
  return static_cast<std::uint16_t>(p[0] | (Address(segment, offset + 1)[0] << 8));
}

std::uint8_t Pc::Port_In(std::uint16_t port) {
  polling_buttons_ = false;
  switch (port) {
    case 0x3C9: {
      ++reads_dac_data_;
      std::uint8_t value = dac_[dac_read_index_];
      dac_read_index_ = (dac_read_index_ + 1) % 768;
      return value;
    }
    case 0x3DA: {
      ++reads_status_;
      std::uint8_t status = Display_Timing::Status_At(now_);
      // The read lasts until the register changes: polling sees every edge.
      Advance_To(Display_Timing::Next_Change(now_));
      return status;
    }
    default:
      return 0xFF;
  }
}

void Pc::Port_Out(std::uint16_t port, std::uint8_t value) {
  polling_buttons_ = false;
  switch (port) {
    case 0x3C7:
      dac_read_index_ = value * 3;
      break;
    case 0x3C8:
      dac_write_index_ = value * 3;
      break;
    case 0x3C9:
      dac_[dac_write_index_] = value & 0x3F;
      dac_write_index_ = (dac_write_index_ + 1) % 768;
      break;
    default:
      break;
  }
}

long Pc::Port_Reads(std::uint16_t port) const {
  if (port == 0x3C9) return reads_dac_data_;
  if (port == 0x3DA) return reads_status_;
  return 0;
}

void Pc::Interrupt(std::uint8_t number, Registers& regs) {
  // Function 3 sets it again.
  polling_buttons_ = false;
  if (number == 0x10) Video_Bios(regs);
  if (number == 0x33) Mouse_Driver(regs);
}

void Pc::Video_Bios(Registers& regs) {
  bool vga = config_.adapter == Adapter::Vga;
  switch (regs.ah()) {
    case 0x01:  // cursor shape
      cursor_start_ = regs.ch();
      cursor_end_ = regs.cl();
      break;
    case 0x02:  // cursor position (page 0)
      Set_Cursor_Position(regs.dl() + 1, regs.dh() + 1);
      break;
    case 0x03:
      regs.dx = static_cast<std::uint16_t>(((cursor_row_ - 1) << 8) | (cursor_column_ - 1));
      regs.cx = static_cast<std::uint16_t>((cursor_start_ << 8) | cursor_end_);
      break;
    case 0x0F:  // video mode
      regs.set_al(config_.video_mode);
      regs.set_ah(80);
      regs.set_bh(0);
      break;
    case 0x12:  // alternate select: EGA information, video addressing
      if (!vga) break;
      if (regs.bl() == 0x10) {
        regs.set_bh(0);  // colour
        regs.set_bl(3);  // 256 KiB
        regs.cx = 0x0009;
      } else if (regs.bl() == 0x32) {
        regs.set_al(0x12);
      }
      break;
    case 0x1C:  // video state buffer size
      if (vga && regs.al() == 0x00) {
        regs.set_al(0x1C);
        regs.bx = 0x000D;
      }
      break;
    default:
      break;
  }
}

void Pc::Mouse_Driver(Registers& regs) {
  ++mouse_calls_;
  if (!mouse_present_) return;  // nothing answers: registers come back as they went
  switch (regs.ax) {
    case 0:  // reset
      regs.ax = 0xFFFF;
      regs.bx = 2;
      mouse_x_ = 320;
      mouse_y_ = 100;
      mouse_seen_[0] = mouse_seen_[1] = true;
      Apply_Button_Changes();
      mouse_presses_[0] = mouse_presses_[1] = 0;
      break;
    case 3:
      regs.bx = static_cast<std::uint16_t>((mouse_down_[0] ? 1 : 0) | (mouse_down_[1] ? 2 : 0));
      regs.cx = static_cast<std::uint16_t>(mouse_x_);
      regs.dx = static_cast<std::uint16_t>(mouse_y_);
      mouse_seen_[0] = mouse_seen_[1] = true;
      Apply_Button_Changes();
      polling_buttons_ = true;
      break;
    case 4:
      mouse_x_ = std::clamp<int>(static_cast<std::int16_t>(regs.cx), 0, Mouse_Max_X);
      mouse_y_ = std::clamp<int>(static_cast<std::int16_t>(regs.dx), 0, Mouse_Max_Y);
      break;
    case 5: {
      int button = regs.bx == 1 ? 1 : 0;
      regs.ax = static_cast<std::uint16_t>((mouse_down_[0] ? 1 : 0) | (mouse_down_[1] ? 2 : 0));
      regs.bx = static_cast<std::uint16_t>(mouse_presses_[button]);
      regs.cx = static_cast<std::uint16_t>(mouse_x_);
      regs.dx = static_cast<std::uint16_t>(mouse_y_);
      mouse_presses_[button] = 0;
      break;
    }
    default:
      break;
  }
}

std::uint16_t Pc::Take_Key() {
  polling_buttons_ = false;
  std::uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

bool Pc::Wait_For_Input() {
  Present_If_Changed();
  if (!host_.Wait_For_Input(*this)) return false;
  now_ = std::max(now_, host_.Now());
  return true;
}

void Pc::Delay(Nanoseconds duration) {
  Present_If_Changed();
  Advance_To(now_ + std::max<Nanoseconds>(duration, 0));
}

void Pc::Advance_To(Nanoseconds time) {
  if (time <= now_) return;
  polling_buttons_ = false;  // busy elsewhere: input now comes while nothing polls
  // A frame is shown at the start of each vertical retrace.
  constexpr Nanoseconds retrace_phase = Display_Timing::Retrace_First_Line * Display_Timing::Line;
  Nanoseconds next_retrace = now_ - (now_ % Display_Timing::Frame) + retrace_phase;
  if (next_retrace <= now_) next_retrace += Display_Timing::Frame;
  now_ = time;
  if (next_retrace <= now_) Present_If_Changed();
  host_.Sleep_Until(now_, *this);
  Nanoseconds host_now = host_.Now();
  if (host_now > now_ + Catch_Up_Limit) now_ = host_now;
}

void Pc::Set_Cursor_Position(int column, int row) {
  cursor_column_ = column;
  cursor_row_ = row;
}

void Pc::Speaker(unsigned hz) {
  speaker_hz_ = hz;
  host_.Tone(hz);
}

Frame Pc::Current_Frame() const {
  Frame frame;
  const auto& page = config_.video_mode == 7 ? mono_memory_ : colour_memory_;
  std::copy_n(page.begin(), frame.cells.size(), frame.cells.begin());
  frame.dac = dac_;
  frame.attribute_palette = Default_Attribute_Palette;
  frame.cursor_column = cursor_column_;
  frame.cursor_row = cursor_row_;
  frame.cursor_start = cursor_start_;
  frame.cursor_end = cursor_end_;
  frame.monochrome = config_.video_mode == 7;
  frame.time = now_;
  return frame;
}

void Pc::Present_If_Changed() {
  Frame frame = Current_Frame();
  // The picture as a whole: only the emulated time may differ.
  if (presented_once_ && frame.Same_Picture(last_presented_)) return;
  presented_once_ = true;
  last_presented_ = frame;
  host_.Present(frame);
}

void Pc::Key(std::uint8_t ch, std::uint8_t scan) {
  if (keys_.size() >= Keyboard_Buffer_Limit) {
    // Lost, but not in silence: a short beep, then the speaker as it was.
    host_.Tone(Overflow_Beep_Hz);
    host_.Tone(speaker_hz_);
    return;
  }
  keys_.push_back(static_cast<std::uint16_t>((scan << 8) | ch));
}

void Pc::Mouse_Move(int columns, int rows) {
  mouse_x_ = std::clamp(mouse_x_ + columns * 8, 0, Mouse_Max_X);
  mouse_y_ = std::clamp(mouse_y_ + rows * 8, 0, Mouse_Max_Y);
}

void Pc::Mouse_Button(int button, bool down) {
  if (button < 0 || button > 1) return;
  // Past the limit a press is lost; a release always comes through, so no
  // button is left down.
  bool down_after_queue = mouse_down_[button];
  for (const Button_Change& c : button_changes_)
    if (c.button == button) down_after_queue = c.down;
  if (down == down_after_queue) return;
  if (down && button_changes_.size() >= Button_Change_Limit) return;
  button_changes_.push_back({button, down, down && polling_buttons_});
  Apply_Button_Changes();
}

// Applies the waiting button changes in order, up to a release of a press the
// program polled for and has not read yet.
void Pc::Apply_Button_Changes() {
  while (!button_changes_.empty()) {
    Button_Change c = button_changes_.front();
    if (!c.down && mouse_down_[c.button] && !mouse_seen_[c.button]) return;
    if (c.down && !mouse_down_[c.button]) {
      ++mouse_presses_[c.button];
      mouse_seen_[c.button] = !c.polled;
    }
    mouse_down_[c.button] = c.down;
    button_changes_.pop_front();
  }
}

}  // namespace appgen
