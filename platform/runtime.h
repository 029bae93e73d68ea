// The console and run-time services the program relies on: the console
// window, keyboard, delays, speaker, text files, memory copies, the heap,
// number conversion, software interrupts and program exit.
//
// All of them act on the current machine (Machine()), which Run_Program
// sets up afresh for every run.
//
// The text files are in text_file.h; the machine and the run-time errors in
// machine.h, the heap in heap.h (both included here), so that a module that
// needs only those does not depend on all of this.
//
// Failures: a failed text-file or console call ends the program with a
// run-time error, reported as "Runtime error C at SSSS:OOOO." where SSSS:OOOO
// is the fixed address the caller passes for its site (code_address.h). The
// I/O check happens inside each call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/code_address.h"
#include "platform/counted_string.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace appgen {

// --- Console: an 80×25 window over the text screen --------------------------
// Start-up of the console: window, colours (light grey on black) and cursor.
void Console_Start();
void Console_Clear();
void Console_Goto(int column, int row);
int Console_Where_X();
int Console_Where_Y();
int Console_Rows();
void Console_Set_Foreground(std::uint8_t colour);
void Console_Set_Background(std::uint8_t colour);
std::uint8_t Console_Text_Attr();
// Writes at the cursor in the current colours; wraps at column 80 and scrolls
// the window up at its bottom row. CR, LF, BS and BEL act as controls.
void Console_Write(const CountedString& text);
// Waits for Enter, echoing printable keys (Backspace erases one); the line is
// discarded and the cursor goes to the start of the next row.
void Console_Read_Line(Code_Address site);
// The next key: a character, or 0 and then (next call) the scan code.
std::uint8_t Console_Read_Key(Code_Address site);
// Whether a key waits, consuming nothing. While none does, the call lets time
// pass until the next input event, so a polling loop never spins.
bool Console_Key_Waiting(Code_Address site);
// Whether a key waits, at once: no time passes and no input is awaited.
bool Console_Key_Typed_Ahead();

// --- Time and sound ----------------------------------------------------------
void Delay_Ms(std::uint16_t ms);
void Speaker_On(std::uint16_t hz);
void Speaker_Off();

// --- Memory --------------------------------------------------------------------
// A far address in the emulated memory (video segments, vector table).
std::uint8_t* Far_Address(std::uint16_t segment, std::uint16_t offset);
void Memory_Copy(const void* source, void* destination, std::size_t count);

// --- Numbers, interrupts, exit -------------------------------------------------
// Fixed-point text of R with Decimals decimals (at most 11), right-aligned in
// Width characters (never cut). Rounds half away from zero.
CountedString Real_To_Text(double r, int width, int decimals);
void Bios_Interrupt(std::uint8_t number, Registers& regs);
[[noreturn]] void Program_Halt(int exit_code);

// --- Running a program ---------------------------------------------------------
struct Program_Result {
  int exit_code = 0;
  std::string error_line;    // the run-time error line, empty if none
  std::string error_reason;  // what failed and why in words, empty if not known
};
// Builds a fresh machine on Host, with its own heap, file table and program
// state (run_owned.h), runs Body on it, drops them and returns how it ended.
// Body runs every start-up it needs.
Program_Result Run_Program(Host& host, const Pc_Config& config, const std::function<void()>& body);

}  // namespace appgen
