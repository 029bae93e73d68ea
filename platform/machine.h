// The machine the running program uses, and the two ways a run ends early:
// a halt and a run-time error. Both unwind to Run_Program (runtime.h), which
// defines these along with the run; kept apart from runtime.h so that the
// text files and other services below it need not include the whole of it.
#pragma once

#include <string>

#include "platform/code_address.h"
#include "platform/pc.h"

namespace appgen {

// The machine the running program uses.
Pc& Machine();

// Program_Halt unwinds to Run_Program with this.
struct Program_Halted {
  int exit_code;
};

// A failed I/O call: unwinds to Run_Program, which reports it.
struct Run_Time_Error {
  int code;
  std::string address;  // "SSSS:OOOO"
  std::string reason;   // what failed and why, in words ("cannot create x: ..."), or empty
  std::string Message() const {
    return "Runtime error " + std::to_string(code) + " at " + address + ".";
  }
};

// Run-time error codes as DOS programs report them.
namespace Io_Error {
constexpr int File_Not_Found = 2;
constexpr int Path_Not_Found = 3;
constexpr int Too_Many_Open_Files = 4;
constexpr int Access_Denied = 5;
constexpr int Read_Error = 100;
constexpr int Write_Error = 101;
constexpr int File_Not_Open = 103;
constexpr int Write_Protected = 150;
constexpr int Heap_Overflow = 203;
}  // namespace Io_Error

// Ends the program through a run-time error at the caller's site.
[[noreturn]] void Run_Time_Fail(int code, Code_Address site);
// The same, with what failed and why in words for the line after the error line.
[[noreturn]] void Run_Time_Fail(int code, std::string reason, Code_Address site);

}  // namespace appgen
