// Reading a file someone names on the command line: only a regular file,
// opened without blocking (a FIFO in its place must not hang the reader) and
// read up to a bound, so that no file can make the reader hold more.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace appgen {

struct Bounded_Read {
  std::string reason;      // why the file could not be read; empty when read
  bool too_large = false;  // it holds more than the bound (File then holds part of it)
  bool Read() const { return reason.empty() && !too_large; }
};

// Reads the file at Path whole into File, unless it is not a regular file or
// holds more than Limit bytes; its identity goes to Source where given.
Bounded_Read Read_Bounded(const char* path, std::size_t limit, std::string& file,
                          struct stat* source = nullptr);

}  // namespace appgen
