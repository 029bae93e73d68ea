/*
 * Opens the path without blocking, lets fstat turn away anything but a regular file within the
 * bound, then appends the file in 64 KiB chunks to the caller's string until end of file, an
 * error, or the bound is passed.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace appgen {

Bounded_Read Read_Bounded(const char* path, std::size_t limit, std::string& file,
                          struct stat* source) {
  Bounded_Read result;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    result.reason = std::strerror(errno);
    return result;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0)
    result.reason = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    result.reason = "Is a directory";
  else if (!S_ISREG(st.st_mode))
    result.reason = "not a regular file";
  else if (static_cast<std::size_t>(st.st_size) > limit)
    result.too_large = true;
  if (source != nullptr) *source = st;
  char buffer[65536];
  // A stat failure, a non-regular file or an oversized stat size leaves the loop unentered, so
  // nothing is read.
  while (result.Read()) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result.reason = std::strerror(errno);
    if (n <= 0) break;
    file.append(buffer, static_cast<std::size_t>(n));
    // The test counts whatever File held before the call, since reading appends.
    result.too_large = file.size() > limit;
  }
  close(fd);
  return result;
}

}  // namespace appgen
