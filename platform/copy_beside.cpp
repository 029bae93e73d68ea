#include "platform/copy_beside.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exclusive_file.h"

namespace appgen {

namespace {

// Names beyond this are not tried: a directory that full of copies has
// something else wrong with it.
constexpr int Most_Copies = 999;

// Writes all of Bytes to Descriptor; 0, or the errno of the failed call.
int Write_All(int descriptor, std::string_view bytes,
              const std::function<void()>& after_interruption) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      after_interruption();
      continue;
    }
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  for (;;) {
    if (::fsync(descriptor) == 0) return 0;
    // A file system that cannot sync still holds the bytes.
    if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
    if (errno != EINTR) return errno;
    after_interruption();
  }
}

}  // namespace

std::string Copy_Name(const std::string& name, int number) {
  std::size_t base = name.find_last_of('/');
  base = base == std::string::npos ? 0 : base + 1;
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot <= base) dot = name.size();
  return name.substr(0, dot) + "-" + std::to_string(number) + name.substr(dot);
}

Saved_Copy Save_Copy_Beside(const std::string& name, std::string_view bytes,
                            const std::function<void()>& after_interruption) {
  Saved_Copy copy;
  for (int number = 1; number <= Most_Copies; ++number) {
    copy.name = Copy_Name(name, number);
    Exclusive_Open opened = Open_Exclusive(copy.name, true);
    if (opened.refusal == Exclusive_Open::Refusal::System_Error) {
      if (opened.error == EEXIST) continue;
      if (opened.error == EINTR) {
        after_interruption();
        --number;
        continue;
      }
    }
    if (!opened.Opened()) {
      copy.failure = opened.Reason();
      return copy;
    }
    int error = Write_All(opened.descriptor, bytes, after_interruption);
    // Half a copy would pass for the whole: it goes, if it is still ours.
    if (error != 0 && Names_Same_File(opened.descriptor, copy.name)) ::unlink(copy.name.c_str());
    ::close(opened.descriptor);  // synced: nothing is left to fail here
    if (error != 0) copy.failure = std::strerror(error);
    return copy;
  }
  copy.failure = std::strerror(EEXIST);
  return copy;
}

}  // namespace appgen
