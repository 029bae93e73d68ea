/*
 * Builds and delivers inbox entries. Inbox_Stem makes a timestamped name stem, Inbox_Record the
 * escaped record text, and Deliver_To_Inbox writes both files under the first free numbered name.
 * Each file goes through Write_New_File; when a write fails and the name then exists, another
 * delivery got there first and the next number is tried, while any other failure ends the delivery
 * with its error.
 */
#include "platform/terminal/inbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/inbox_names.h"
#include "platform/terminal/new_file.h"
#include "platform/visible_name.h"

namespace appgen {

namespace {

constexpr std::size_t Value_Limit = 200;
constexpr std::size_t Handle_Limit = 32;

// Writes all of Bytes to Fd: an error in words, or "".
std::string Write_All(int fd, std::string_view bytes) {
  // A short write goes on from the bytes left; an interrupted write is retried.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return "";
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Writes Content as the new file Path; false with Error when it could not.
// Taken: the name was taken meanwhile (another delivery got there first).
bool Write_Named(const std::string& path, const std::string& content, bool& taken,
                 std::string& error) {
  taken = false;
  error = Write_New_File(path, New_File_Rules{}, [&](int fd) { return Write_All(fd, content); });
  if (error.empty()) return true;
  // Taken is judged only by the path existing after the failure.
  taken = Exists(path);
  return false;
}

}  // namespace

std::string Inbox_Stem(std::time_t finished, std::string_view handle) {
  std::tm utc{};
  gmtime_r(&finished, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::string name;
  for (char c : handle) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // Skipping a non-plain character at the start or after an underscore collapses runs into one
    // underscore: "A.B--c" gives "a", "a_", "a_b", "a_b_", then "a_b_c".
    if (!plain && (name.empty() || name.back() == '_')) continue;
    name += plain ? c : '_';
  }
  if (name.size() > Handle_Limit) name.resize(Handle_Limit);
  while (!name.empty() && name.back() == '_') name.pop_back();
  return std::string(stamp) + "-" + (name.empty() ? "anonymous" : name);
}

std::string Inbox_Record(const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string record;
  for (const auto& [key, value] : lines) {
    std::string_view kept = value;
    if (kept.size() > Value_Limit) {
      // Cut where a UTF-8 character begins.
      std::size_t end = Value_Limit;
      while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) --end;
      kept = kept.substr(0, end);
    }
    record += key + ": " + Visible_Name(kept, true) + "\n";
  }
  return record;
}

Inbox_Delivery Deliver_To_Inbox(const std::string& directory, const std::string& stem,
                                const std::string& record, const std::string& application) {
  Inbox_Delivery delivery;
  // Numbering starts past the names already taken under this stem.
  const int first = Inbox_Names_Taken(directory, stem) + 1;
  std::string name;
  for (int number = first;; ++number) {
    if (number > first + Inbox_Name_Attempts) {
      delivery.error = "the inbox took no new file";
      return delivery;
    }
    name = Inbox_Name(stem, number);
    const std::string base = directory + "/" + name;
    // A name is free only when neither of its files exists.
    if (Exists(base + ".record") || Exists(base + ".app")) continue;
    bool taken = false;
    std::string error;
    if (!Write_Named(base + ".record", record, taken, error)) {
      if (taken) continue;
      delivery.error = "its record: " + error;
      return delivery;
    }
    if (!Write_Named(base + ".app", application, taken, error)) {
      ::unlink((base + ".record").c_str());
      if (taken) continue;
      delivery.error = error;
      return delivery;
    }
    break;
  }
  // The new names on disk too.
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // The directory is synced only when it opens; the delivery succeeds either way.
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
  }
  delivery.name = name + ".app";
  return delivery;
}

}  // namespace appgen
