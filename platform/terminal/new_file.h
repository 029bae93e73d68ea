// Writing a file that appears whole or not at all, and only where asked.
//
// The content goes to a temporary file beside the target (same directory,
// so the final step is a rename), which takes the target's name only once
// it is complete and on disk: a failed or interrupted write leaves nothing
// half-written, and a symbolic link, another file's other name or a file
// being read is never written through.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace appgen {

struct New_File_Rules {
  bool replace = false;  // an existing regular file may be replaced
  // A file that must never be replaced (the one the content comes from).
  bool has_source = false;
  dev_t source_device = 0;
  ino_t source_inode = 0;
};

// Writes Target through Write (given the open temporary file; it returns an
// error in words, or an empty string). Refused, whatever Rules says: a
// symbolic link, anything but a regular file, the source file, a file that
// another program holds locked. Without Rules.replace an existing file is
// refused too, even one that appears while the content is written. Returns
// the reason in words ("it exists already (--force replaces it)"), or an
// empty string when Target holds the new content.
std::string Write_New_File(const std::string& target, const New_File_Rules& rules,
                           const std::function<std::string(int descriptor)>& write);

}  // namespace appgen
