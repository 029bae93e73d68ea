// Opening the application file for writing so that nothing planted in its
// place can trap or divert the program, and so that two runs in one
// directory cannot write into one file.
//
// Only a regular file is ever opened: a symbolic link is refused (never
// followed), and a FIFO, socket, device or directory is refused at once
// (opened without blocking, and not at all when it is seen beforehand). The
// file is then held with an advisory lock (flock) for as long as the
// descriptor stays open; the lock dies with the process. Opening never
// truncates: that is done only once the lock is held, so a run that is
// refused leaves the other run's file as it was.
#pragma once

#include <string>

namespace appgen {

struct Exclusive_Open {
  enum class Refusal {
    None,           // opened: Descriptor is valid
    System_Error,   // a failed call: Error holds its errno (EINTR: try again)
    Symbolic_Link,  // the name is a symbolic link
    Directory,
    Named_Pipe,
    Socket,
    Device,
    Not_Regular,  // any other kind of file
    In_Use,       // another process holds the lock
  };
  int descriptor = -1;
  Refusal refusal = Refusal::None;
  int error = 0;

  bool Opened() const { return refusal == Refusal::None; }
  // The reason in words, as the system's messages put it ("Is a directory",
  // "Is in use by another appgen", "Permission denied").
  std::string Reason() const;
};

// Opens Name for writing (creating it empty if new, mode 0666 less the
// umask), without truncating it, locked against other runs. Retries nothing:
// an interrupted call comes back as System_Error EINTR.
Exclusive_Open Open_Exclusive(const std::string& name);

// Whether Name still names the regular file open on Descriptor (it has not
// been removed, renamed or replaced meanwhile).
bool Names_Same_File(int descriptor, const std::string& name);

}  // namespace appgen
