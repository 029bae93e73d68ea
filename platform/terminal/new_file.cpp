#include "platform/terminal/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/terminal/signals.h"

namespace appgen {

namespace {

constexpr const char* Exists = "it exists already (--force replaces it)";

// Why Target may not be replaced or written, or nullptr. Held, when given,
// gets a descriptor holding Target's lock while it is replaced (-1 if none).
const char* Refusal(const std::string& target, const New_File_Rules& rules, int* held) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return nullptr;  // not there (or unreachable: rename says)
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (rules.has_source && st.st_dev == rules.source_device && st.st_ino == rules.source_inode)
    return "it is the file being shown";
  if (!rules.replace) return Exists;
  if (held == nullptr) return nullptr;
  // A file someone holds locked (a running appgen holds its application
  // file) stays. Who holds a lock cannot be told.
  *held = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (*held >= 0 && ::flock(*held, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(*held);
    *held = -1;
    return "it is locked by another program";
  }
  return nullptr;
}

std::string Directory_Of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t Creation_Mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// --- Unnamed files --------------------------------------------------------------------

std::string Descriptor_Path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// An unnamed file in Directory, or -1 with errno (EOPNOTSUPP where the file
// system or the kernel makes none, or /proc is missing to name it later).
int Open_Unnamed(const std::string& directory) {
#ifdef O_TMPFILE
  int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A kernel that does not know O_TMPFILE takes it for O_DIRECTORY.
    if (errno == EISDIR || errno == EINVAL) errno = EOPNOTSUPP;
    return -1;
  }
  struct stat st {};
  if (::lstat(Descriptor_Path(fd).c_str(), &st) == 0) return fd;
  ::close(fd);
#else
  (void)directory;
#endif
  errno = EOPNOTSUPP;
  return -1;
}

int Link_Unnamed(int fd, const std::string& name) {
  return ::linkat(AT_FDCWD, Descriptor_Path(fd).c_str(), AT_FDCWD, name.c_str(),
                  AT_SYMLINK_FOLLOW) == 0
             ? 0
             : errno;
}

// Gives the unnamed file Fd the name Target: over an existing file only if
// Replace. Returns 0 or the errno.
int Name_Unnamed(int fd, const std::string& target, bool replace) {
  int failed = Link_Unnamed(fd, target);
  if (failed != EEXIST || !replace) return failed;
  // A link never replaces a name: linked under a passing name, renamed over
  // the target. The ending signals wait meanwhile, so that name outlives
  // these two calls only after a kill -9 or a crash of the machine between.
  Ending_Signals_Held held;
  const std::string stem = Directory_Of(target) + "/.appgen-" + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string passing = stem + std::to_string(attempt);
    failed = Link_Unnamed(fd, passing);
    if (failed == EEXIST) continue;
    if (failed != 0) return failed;
    if (::rename(passing.c_str(), target.c_str()) == 0) return 0;
    failed = errno;
    ::unlink(passing.c_str());
    return failed;
  }
  return failed;
}

// --- Named temporary files ------------------------------------------------------------

// Gives Temporary the name Target: over an existing file only if Replace.
int Rename_Into_Place(const std::string& temporary, const std::string& target, bool replace) {
  if (replace) return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a new link fails on an
  // existing name just the same.
  if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
  ::unlink(temporary.c_str());
  return 0;
}

// The content written to Fd, on disk and closed: an error in words, or "".
std::string Write_And_Close(int fd, const std::function<std::string(int descriptor)>& write) {
  std::string error = write(fd);
  while (error.empty() && ::fsync(fd) != 0 && errno != EINVAL)
    if (errno != EINTR) error = std::strerror(errno);
  if (::close(fd) != 0 && error.empty() && errno != EINTR) error = std::strerror(errno);
  return error;
}

std::string Write_Named(const std::string& target, const New_File_Rules& rules,
                        const std::function<std::string(int descriptor)>& write) {
  std::string temporary = Directory_Of(target) + "/.appgen-XXXXXX";
  int fd = -1;
  // An ending signal that would kill the program while it is there removes
  // it first.
  std::optional<Removed_If_Ended> removed;
  {
    Ending_Signals_Held held;
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    removed.emplace(temporary.c_str());
  }
  std::string error;
  if (::fchmod(fd, Creation_Mode()) != 0) error = std::strerror(errno);
  if (error.empty()) {
    error = Write_And_Close(fd, write);
  } else {
    ::close(fd);
  }
  // The target may have changed since it was looked at: looked at again,
  // just before the rename (which itself never follows a link).
  if (error.empty())
    if (const char* refusal = Refusal(target, rules, nullptr)) error = refusal;
  Ending_Signals_Held held;
  if (error.empty()) {
    if (int failed = Rename_Into_Place(temporary, target, rules.replace))
      error = failed == EEXIST ? Exists : std::strerror(failed);
  }
  if (!error.empty()) ::unlink(temporary.c_str());
  removed.reset();
  return error;
}

}  // namespace

std::string Write_New_File(const std::string& target, const New_File_Rules& rules,
                           const std::function<std::string(int descriptor)>& write) {
  int held = -1;
  if (const char* refusal = Refusal(target, rules, &held)) return refusal;
  File_Size_Signal_Ignored file_size_signal_ignored;
  std::string error;
  int fd = rules.unnamed ? Open_Unnamed(Directory_Of(target)) : -1;
  if (fd >= 0) {
    // Fd's path in /proc names it later, so it stays open until then.
    int linkable = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (linkable < 0) {
      error = std::strerror(errno);
      ::close(fd);
    } else {
      error = Write_And_Close(fd, write);
      if (error.empty())
        if (const char* refusal = Refusal(target, rules, nullptr)) error = refusal;
      if (error.empty()) {
        if (int failed = Name_Unnamed(linkable, target, rules.replace))
          error = failed == EEXIST ? Exists : std::strerror(failed);
      }
      ::close(linkable);
    }
  } else if (!rules.unnamed || errno == EOPNOTSUPP) {
    error = Write_Named(target, rules, write);
  } else {
    error = std::strerror(errno);
  }
  if (held >= 0) ::close(held);
  return error;
}

}  // namespace appgen
