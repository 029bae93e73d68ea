#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace appgen {

namespace {

using Refusal = Exclusive_Open::Refusal;

Exclusive_Open Refused(Refusal refusal, int error = 0) {
  Exclusive_Open result;
  result.refusal = refusal;
  result.error = error;
  return result;
}

// What kind of file Mode describes, as a refusal (None for a regular file).
Refusal Kind_Of(mode_t mode) {
  if (S_ISREG(mode)) return Refusal::None;
  if (S_ISLNK(mode)) return Refusal::Symbolic_Link;
  if (S_ISDIR(mode)) return Refusal::Directory;
  if (S_ISFIFO(mode)) return Refusal::Named_Pipe;
  if (S_ISSOCK(mode)) return Refusal::Socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Refusal::Device;
  return Refusal::Not_Regular;
}

// The kind of what Name now is, or None when it cannot be told.
Refusal Kind_Of(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return Refusal::None;
  return Kind_Of(st.st_mode);
}

Exclusive_Open Close_And_Refuse(int fd, Refusal refusal, int error = 0) {
  ::close(fd);
  return Refused(refusal, error);
}

}  // namespace

std::string Exclusive_Open::Reason() const {
  switch (refusal) {
    case Refusal::None:
      return "";
    case Refusal::System_Error:
      return std::strerror(error);
    case Refusal::Symbolic_Link:
      return "Is a symbolic link";
    case Refusal::Directory:
      return "Is a directory";
    case Refusal::Named_Pipe:
      return "Is a named pipe";
    case Refusal::Socket:
      return "Is a socket";
    case Refusal::Device:
      return "Is a device";
    case Refusal::Not_Regular:
      return "Is not a regular file";
    case Refusal::Other_Links:
      return Other_Links_Reason;
    case Refusal::In_Use:
      // Who holds an advisory lock cannot be told: most likely another
      // appgen in this directory, but any program may take one.
      return "Is locked by another program (another appgen?)";
  }
  return "";
}

Exclusive_Open Open_Exclusive(const std::string& name, bool must_create) {
  // Anything but a regular file is refused before it is opened: opening a
  // device can act on it, and opening a FIFO would wait for a reader.
  if (!must_create)
    if (Refusal kind = Kind_Of(name); kind != Refusal::None) return Refused(kind);

  // Whatever appears between the look and the open is caught here: no link
  // is followed, nothing blocks, no terminal becomes ours. A new file is
  // made apart from opening an existing one, to know which it was.
  // Opened for reading too, so that what it holds can be compared with what
  // was written; a file that may be written but not read is opened to write.
  constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  bool created = false;
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    fd = ::open(name.c_str(), Flags | O_RDWR | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (fd >= 0 || errno != EEXIST || must_create) break;
    fd = ::open(name.c_str(), Flags | O_RDWR);
    if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), Flags | O_WRONLY);
    if (fd < 0 && errno != ENOENT) break;  // ENOENT: removed in between, made again
  }
  if (fd < 0) {
    int error = errno;
    if (error == ELOOP || error == ENXIO || error == EISDIR || error == EWOULDBLOCK) {
      if (Refusal kind = Kind_Of(name); kind != Refusal::None) return Refused(kind);
    }
    return Refused(Refusal::System_Error, error);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Close_And_Refuse(fd, Refusal::System_Error, errno);
  if (Refusal kind = Kind_Of(st.st_mode); kind != Refusal::None) return Close_And_Refuse(fd, kind);
  if (st.st_nlink > 1) return Close_And_Refuse(fd, Refusal::Other_Links);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    if (error == EWOULDBLOCK) return Close_And_Refuse(fd, Refusal::In_Use);
    // A file system without locks (ENOLCK, EOPNOTSUPP) still gets the
    // application written; only an interruption is passed on.
    if (error == EINTR) return Close_And_Refuse(fd, Refusal::System_Error, error);
  }
  Exclusive_Open result;
  result.descriptor = fd;
  result.created = created;
  return result;
}

bool Names_Same_File(int descriptor, const std::string& name) {
  struct stat held {
  }, named{};
  if (::fstat(descriptor, &held) != 0 || ::lstat(name.c_str(), &named) != 0) return false;
  return S_ISREG(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
         held.st_nlink > 0;
}

}  // namespace appgen
