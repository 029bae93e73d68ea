#include "platform/terminal/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

}  // namespace

std::string Write_New_File(const std::string& target, const New_File_Rules& rules,
                           const std::function<std::string(int descriptor)>& write) {
  int held = -1;
  if (const char* refusal = Refusal(target, rules, &held)) return refusal;
  std::string temporary = Directory_Of(target) + "/.appgen-XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  std::string error;
  if (fd < 0) {
    error = std::strerror(errno);
  } else {
    temporary = name.data();
    if (::fchmod(fd, Creation_Mode()) != 0) error = std::strerror(errno);
    if (error.empty()) error = write(fd);
    while (error.empty() && ::fsync(fd) != 0 && errno != EINVAL)
      if (errno != EINTR) error = std::strerror(errno);
    if (::close(fd) != 0 && error.empty() && errno != EINTR) error = std::strerror(errno);
    if (error.empty()) {
      // The target may have changed since it was looked at: looked at again,
      // just before the rename (which itself never follows a link).
      if (const char* refusal = Refusal(target, rules, nullptr)) error = refusal;
    }
    if (error.empty()) {
      if (int failed = Rename_Into_Place(temporary, target, rules.replace))
        error = failed == EEXIST ? Exists : std::strerror(failed);
    }
    if (!error.empty()) ::unlink(temporary.c_str());
  }
  if (held >= 0) ::close(held);
  return error;
}

}  // namespace appgen
