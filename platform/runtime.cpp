/*
 * Implements the run-time services over one global Run_State that Run_Program sets for the length
 * of a run. It holds the emulated Pc, a heap over a fixed arena, the console's own cursor and
 * colour, a half-read extended key and the program's module store. Every service reaches it
 * through State(), which throws logic_error outside a run. The console writes cells straight into
 * the text page of the segment the video mode picks. Failures leave as Run_Time_Error or
 * Program_Halted exceptions, which Run_Program turns into a Program_Result before it closes the
 * text files and clears the state.
 */
#include "platform/runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/run_owned.h"
#include "platform/text_file.h"

namespace appgen {

namespace {

constexpr int Window_Columns = 80;
constexpr int Window_Rows = 25;
// The run-time error address of a heap allocation that finds no room.
constexpr Code_Address Heap_Full_Site{0xEA6E, 0xF2DD};
// Every block size is rounded up to this: a 1-byte request takes 8 and a 9-byte one takes 16.
constexpr std::size_t Heap_Granule = 8;
constexpr int Line_Limit = 127;  // characters Console_Read_Line keeps
constexpr std::uint8_t Enter_Char = Pc_Key_Stroke(Pc_Key::Enter, 0).ch;
constexpr std::uint8_t Backspace_Char = Pc_Key_Stroke(Pc_Key::Backspace, 0).ch;

// A first-fit heap over a fixed arena. Offset 0 is reserved so that no block
// is ever 0.
class Heap {
 public:
  // The arena is whole granules, as every block is: so the largest free
  // block is always a size a request can be given in full.
  explicit Heap(std::size_t size) : arena_(size + Heap_Granule) {
    // The arena has one extra granule for the reserved offset 0. The free space starts at offset 8
    // and is Size rounded down, so Heap(100) has a 108-byte arena and one free block of 96 at
    // offset 8, while Heap(5) has no free block.
    size = size / Heap_Granule * Heap_Granule;
    if (size > 0) free_[Heap_Granule] = size;
  }

  // First fit by lowest offset, since the map is ordered. The block is cut from the front of the
  // free block found, and the remainder stays free at block + size. Returns 0 when no free block
  // is big enough.
  Heap_Pointer Get(std::size_t size) {
    size = Rounded(size);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->second < size) continue;
      Heap_Pointer block = static_cast<Heap_Pointer>(it->first);
      std::size_t rest = it->second - size;
      free_.erase(it);
      if (rest > 0) free_[block + size] = rest;
      return block;
    }
    return 0;
  }

  // Size must be the size the block was got with, as the heap records no sizes of its own. A block
  // whose offset already starts a free block is ignored. Otherwise it merges with the free
  // neighbours: with free 8 (16 bytes) and 32 (8 bytes), freeing 24 (8 bytes) leaves one free
  // block at 8 of 32 bytes.
  void Free(Heap_Pointer block, std::size_t size) {
    size = Rounded(size);
    auto [it, inserted] = free_.emplace(block, size);
    if (!inserted) return;
    auto next = std::next(it);
    if (next != free_.end() && it->first + it->second == next->first) {
      it->second += next->second;
      free_.erase(next);
    }
    if (it != free_.begin()) {
      auto previous = std::prev(it);
      if (previous->first + previous->second == it->first) {
        previous->second += it->second;
        free_.erase(it);
      }
    }
  }

  std::size_t Largest_Free() const {
    std::size_t largest = 0;
    for (const auto& [offset, size] : free_) largest = std::max(largest, size);
    return largest;
  }

  // Offset 0 and offsets past the arena throw out_of_range; any other offset, freed or not, gives
  // an address into the arena.
  void* Address(Heap_Pointer block) {
    if (block == 0 || block >= arena_.size()) throw std::out_of_range("not a heap block");
    return arena_.data() + block;
  }

 private:
  static std::size_t Rounded(std::size_t size) {
    return (size + Heap_Granule - 1) / Heap_Granule * Heap_Granule;
  }

  std::vector<std::uint8_t> arena_;
  std::map<std::size_t, std::size_t> free_;  // offset → size
};

struct Run_State {
  Pc* pc = nullptr;
  std::unique_ptr<Heap> heap;
  // The console's own 1-based cursor, copied to the Pc by Sync_Cursor after each call that moves
  // it.
  int cursor_column = 1, cursor_row = 1;
  std::uint8_t text_attr = 0x07;
  // -1 when no key is half-read; otherwise the scan code Console_Read_Key returns on its next call
  // without waiting.
  int pending_scan = -1;  // second half of an extended key
  Run_Owned_Store owned;  // the program's own module state
};

// Set and cleared only by Run_Program, and points at a local of that call.
Run_State* state = nullptr;

Run_State& State() {
  if (!state) throw std::logic_error("no program is running");
  return *state;
}

std::uint16_t Console_Segment() {
  return Machine().config().video_mode == 7 ? Pc::Mono_Segment : Pc::Colour_Segment;
}

// Each cell is two bytes, character then attribute, at the offset of the 1-based column and row in
// the text page.
std::uint8_t* Console_Cell(int column, int row) {
  return Machine().Address(Console_Segment(),
                           static_cast<std::uint16_t>(Frame::Offset(column, row)));
}

void Sync_Cursor() {
  Run_State& s = State();
  s.pc->Set_Cursor_Position(s.cursor_column, s.cursor_row);
}

// Moves rows 2 to 25 up one, copying 160 bytes per row, then blanks row 25 in the current
// attribute; the top row's contents are lost.
void Scroll_Up() {
  for (int row = 1; row < Window_Rows; ++row)
    std::memcpy(Console_Cell(1, row), Console_Cell(1, row + 1), Window_Columns * 2);
  for (int column = 1; column <= Window_Columns; ++column) {
    std::uint8_t* cell = Console_Cell(column, Window_Rows);
    cell[0] = ' ';
    cell[1] = State().text_attr;
  }
}

void New_Line() {
  Run_State& s = State();
  s.cursor_column = 1;
  if (++s.cursor_row > Window_Rows) {
    Scroll_Up();
    s.cursor_row = Window_Rows;
  }
}

// Bytes 7, 8, 10 and 13 are controls and write no cell. BEL sounds 800 Hz and stops at once; BS
// moves left without erasing, stopping at column 1; LF moves down and keeps the column; CR goes to
// column 1. Any other byte, 0 included, is written, and past column 80 the cursor wraps to the
// next row, scrolling at the bottom.
void Put_Char(std::uint8_t ch) {
  Run_State& s = State();
  switch (ch) {
    case 7:
      Speaker_On(800);
      Speaker_Off();
      return;
    case 8:
      if (s.cursor_column > 1) --s.cursor_column;
      return;
    case 10:
      if (++s.cursor_row > Window_Rows) {
        Scroll_Up();
        s.cursor_row = Window_Rows;
      }
      return;
    case 13:
      s.cursor_column = 1;
      return;
    default:
      break;
  }
  std::uint8_t* cell = Console_Cell(s.cursor_column, s.cursor_row);
  cell[0] = ch;
  cell[1] = s.text_attr;
  if (++s.cursor_column > Window_Columns) New_Line();
}

// Blocks for input; the end of the terminal's input is a failed console read.
void Await_Input(Code_Address site) {
  // A false result ends the program with a read error at Site. A true one may be any input event,
  // so callers check for a key again.
  if (!Machine().Wait_For_Input())
    Run_Time_Fail(Io_Error::Read_Error, "cannot read the keyboard: the terminal's input has ended",
                  site);
}

}  // namespace

Pc& Machine() {
  Run_State& s = State();
  return *s.pc;
}

Run_Owned_Store& Running_Program_Store() {
  return State().owned;
}

void Run_Time_Fail(int code, Code_Address site) {
  throw Run_Time_Error{code, site.Text(), ""};
}

void Run_Time_Fail(int code, std::string reason, Code_Address site) {
  throw Run_Time_Error{code, site.Text(), std::move(reason)};
}

// --- Console -------------------------------------------------------------------

void Console_Start() {
  Run_State& s = State();
  // Takes the cursor from the Pc, where earlier output left it, and resets the colour and any
  // half-read key.
  s.cursor_column = s.pc->Cursor_Column();
  s.cursor_row = s.pc->Cursor_Row();
  s.text_attr = 0x07;
  s.pending_scan = -1;
}

void Console_Clear() {
  Run_State& s = State();
  for (int row = 1; row <= Window_Rows; ++row)
    for (int column = 1; column <= Window_Columns; ++column) {
      std::uint8_t* cell = Console_Cell(column, row);
      cell[0] = ' ';
      cell[1] = s.text_attr;
    }
  s.cursor_column = s.cursor_row = 1;
  Sync_Cursor();
}

void Console_Goto(int column, int row) {
  // A position outside the 80×25 window is ignored and leaves the cursor where it was.
  if (column < 1 || column > Window_Columns || row < 1 || row > Window_Rows) return;
  State().cursor_column = column;
  State().cursor_row = row;
  Sync_Cursor();
}

int Console_Where_X() {
  return State().cursor_column;
}
int Console_Where_Y() {
  return State().cursor_row;
}
int Console_Rows() {
  return Window_Rows;
}

void Console_Set_Foreground(std::uint8_t colour) {
  // Colours from 16 up mean blinking: 20 becomes 0x84. With attribute 0x17 the result is 0x94,
  // because the background bits 0x70 are kept and the foreground and blink bits are replaced.
  if (colour > 15) colour = static_cast<std::uint8_t>((colour & 0x0F) | 0x80);  // blink
  State().text_attr = static_cast<std::uint8_t>((State().text_attr & 0x70) | (colour & 0x8F));
}

void Console_Set_Background(std::uint8_t colour) {
  // Only colours 0 to 7 fit the background, and higher bits are dropped, so 9 acts as 1. The
  // foreground and blink bits are kept.
  State().text_attr =
      static_cast<std::uint8_t>((State().text_attr & 0x8F) | ((colour & 0x07) << 4));
}

std::uint8_t Console_Text_Attr() {
  return State().text_attr;
}

void Console_Write(const CountedString& text) {
  // CountedString is indexed from 1. The Pc's cursor is updated once, after the whole text.
  for (int i = 1; i <= text.Length(); ++i) Put_Char(text.At(i));
  Sync_Cursor();
}

std::uint8_t Console_Read_Key(Code_Address site) {
  Run_State& s = State();
  if (s.pending_scan >= 0) {
    auto scan = static_cast<std::uint8_t>(s.pending_scan);
    s.pending_scan = -1;
    return scan;
  }
  while (!s.pc->Key_Waiting()) Await_Input(site);
  std::uint16_t key = s.pc->Take_Key();
  auto ch = static_cast<std::uint8_t>(key & 0xFF);
  if (ch == 0) s.pending_scan = key >> 8;
  return ch;
}

// A held scan code counts as a waiting key. Otherwise at most one input event is awaited: a mouse
// event gives false, and the end of input fails the program.
bool Console_Key_Waiting(Code_Address site) {
  Run_State& s = State();
  if (s.pending_scan >= 0 || s.pc->Key_Waiting()) return true;
  Await_Input(site);
  return s.pc->Key_Waiting();
}

bool Console_Key_Typed_Ahead() {
  Run_State& s = State();
  return s.pending_scan >= 0 || s.pc->Key_Waiting();
}

void Console_Read_Line(Code_Address site) {
  // The line is counted but never stored; only its echo on the screen remains. Control bytes other
  // than Enter and Backspace are dropped, and characters past 127 are neither counted nor echoed.
  int length = 0;
  for (;;) {
    std::uint8_t ch = Console_Read_Key(site);
    if (ch == 0) {
      Console_Read_Key(site);  // the scan code of an extended key: no part of a line
      continue;
    }
    if (ch == Enter_Char) break;
    if (ch == Backspace_Char) {
      if (length > 0) {
        --length;
        // Backspace erases on screen by moving back, writing a space over the character and moving
        // back again.
        Put_Char(8);
        Put_Char(' ');
        Put_Char(8);
      }
    } else if (ch >= 32 && length < Line_Limit) {
      ++length;
      Put_Char(ch);
    }
    Sync_Cursor();
  }
  // Enter moves the cursor to column 1 of the next row, scrolling at the bottom.
  New_Line();
  Sync_Cursor();
}

// --- Time and sound --------------------------------------------------------------

void Delay_Ms(std::uint16_t ms) {
  Machine().Delay(Milliseconds(ms));
}
void Speaker_On(std::uint16_t hz) {
  Machine().Speaker(hz);
}
void Speaker_Off() {
  Machine().Speaker(0);
}

// --- Memory ------------------------------------------------------------------------

std::uint8_t* Far_Address(std::uint16_t segment, std::uint16_t offset) {
  return Machine().Address(segment, offset);
}

void Memory_Copy(const void* source, void* destination, std::size_t count) {
  std::memmove(destination, source, count);
}

Heap_Pointer Heap_Get(std::size_t size) {
  Heap_Pointer block = State().heap->Get(size);
  // Any heap request that finds no free block of its rounded size fails the program at the fixed
  // Heap_Full_Site, whichever call asked.
  if (block == 0) Run_Time_Fail(Io_Error::Heap_Overflow, "out of heap memory", Heap_Full_Site);
  return block;
}

void Heap_Free(Heap_Pointer block, std::size_t size) {
  State().heap->Free(block, size);
}
std::size_t Heap_Largest_Free() {
  return State().heap->Largest_Free();
}
void* Heap_Address(Heap_Pointer block) {
  return State().heap->Address(block);
}

// --- Numbers, interrupts, exit ---------------------------------------------------

CountedString Real_To_Text(double r, int width, int decimals) {
  // Decimals outside 0 to 11 are clamped, so every decimal index used below is within the 40
  // printed fraction digits.
  decimals = std::clamp(decimals, 0, 11);
  std::string text;
  if (std::isnan(r)) {
    text = "Nan";
  } else if (std::isinf(r)) {
    text = r < 0 ? "-Inf" : "+Inf";
  } else {
    // The exact decimal expansion of the double, then rounding half away from
    // zero at the last decimal kept.
    std::vector<char> buffer(1500);
    // The buffer has room for the whole digits of the largest double plus 40 decimals. The sign is
    // added back at the end, so rounding works on the magnitude and rounds half away from zero.
    std::snprintf(buffer.data(), buffer.size(), "%.40f", std::fabs(r));
    std::string digits(buffer.data());
    std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1);
    std::string kept = whole + fraction.substr(0, static_cast<std::size_t>(decimals));
    // Only the first dropped digit decides the rounding, and the carry runs left over nines. For
    // 9.96 with 1 decimal, kept is "99" and the next digit is '6'. Both nines become "00", and a
    // '1' is inserted in front, giving "100".
    if (fraction[static_cast<std::size_t>(decimals)] >= '5') {
      int i = static_cast<int>(kept.size()) - 1;
      while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
        kept[static_cast<std::size_t>(i--)] = '0';
      if (i < 0)
        kept.insert(kept.begin(), '1');
      else
        ++kept[static_cast<std::size_t>(i)];
    }
    // Counted after any carry, so "100" with 1 decimal splits into "10" and "0", giving "10.0".
    std::size_t whole_digits = kept.size() - static_cast<std::size_t>(decimals);
    text = kept.substr(0, whole_digits);
    if (decimals > 0) {
      text += '.';
      text += kept.substr(whole_digits);
    }
    // A negative number keeps its sign even when it rounds to zero ("-0").
    if (r < 0) text.insert(text.begin(), '-');
  }
  // Shorter text is padded on the left to Width; longer text is returned whole.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return CountedString(text);
}

void Bios_Interrupt(std::uint8_t number, Registers& regs) {
  Machine().Interrupt(number, regs);
}

void Program_Halt(int exit_code) {
  throw Program_Halted{exit_code};
}

// --- Running a program ---------------------------------------------------------------

Program_Result Run_Program(Host& host, const Pc_Config& config, const std::function<void()>& body) {
  // Runs do not nest, because state is one global.
  if (state) throw std::logic_error("a program is already running");
  Pc pc(host, config);
  Run_State run;
  run.pc = &pc;
  // Each run gets a fresh heap of config.heap_size, so nothing of an earlier run's heap remains.
  run.heap = std::make_unique<Heap>(config.heap_size);
  state = &run;
  Program_Result result;
  try {
    try {
      body();
    } catch (const Program_Halted& halt) {
      result.exit_code = halt.exit_code;
    } catch (const Run_Time_Error& error) {
      result.exit_code = error.code;
      result.error_line = error.Message();
      result.error_reason = error.reason;
    }
    // Reached only when the body returns, halts or fails with a run-time error; other exceptions
    // skip it.
    pc.Present_If_Changed();  // the last picture stays on the display
  } catch (...) {
    // Any other exception still closes the text files and clears the state before it propagates.
    End_Text_Files();
    state = nullptr;
    throw;
  }
  // Files the program left open are closed by the system, as DOS does at exit.
  End_Text_Files();
  // The state is cleared before run goes out of scope, so the module store in run is destroyed
  // after Running_Program_Store would already throw.
  state = nullptr;
  return result;
}

}  // namespace appgen
