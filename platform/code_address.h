// Where a run-time error happened, as its line names it ("Runtime error 5 at
// BF80:246E."): the call in the program that failed. Each call that can fail
// passes the fixed address of its own site, a named constant beside it, so
// the error line stays what the documentation shows whatever moves in the
// source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace appgen {

struct Code_Address {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  // "SSSS:OOOO" in capital hexadecimal.
  std::string Text() const {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
    return text;
  }
};

}  // namespace appgen
