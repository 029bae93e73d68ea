// Opening the application file for writing so that nothing planted in its
// place can trap or divert the program, and so that two runs in one
// directory cannot write into one file.
//
// Only a regular file with no other name is ever opened: a symbolic link is
// refused (never followed), a file with other hard links too (writing it
// would change the file under its other names), and a FIFO, socket, device
// or directory is refused at once (opened without blocking, and not at all
// when it is seen beforehand). The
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
    Other_Links,  // a regular file with other hard links
    In_Use,       // another process holds the lock
  };
  int descriptor = -1;
  Refusal refusal = Refusal::None;
  int error = 0;
  bool created = false;  // the file did not exist before

  bool Opened() const { return refusal == Refusal::None; }
  // The reason in words, as the system's messages put it ("Is a directory",
  // "Is locked by another program", "Permission denied").
  std::string Reason() const;
};

inline constexpr const char* Other_Links_Reason = "Has other hard links";

// Opens Name for writing and, where it may be read, reading (creating it
// empty if new, mode 0666 less the umask), without truncating it, locked
// against other runs. With
// Must_Create an existing file of any kind is refused (System_Error EEXIST).
// Retries nothing: an interrupted call comes back as System_Error EINTR.
Exclusive_Open Open_Exclusive(const std::string& name, bool must_create = false);

// Whether Name still names the regular file open on Descriptor (it has not
// been removed, renamed or replaced meanwhile, and is still linked).
bool Names_Same_File(int descriptor, const std::string& name);

}  // namespace appgen
