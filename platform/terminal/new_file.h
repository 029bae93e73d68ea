// Writing a file that appears whole or not at all, and only where asked.
//
// The content goes to a file without a name in the target's directory
// (Linux's O_TMPFILE), which is given the target's name only once it is
// complete and on disk: a failed write, a signal, a file-size limit, even a
// kill -9 leaves nothing behind, and a symbolic link, another file's other
// name or a file being read is never written through. Replacing a file
// names the new one for an instant first (a link never replaces a name),
// then renames it over the old; the signals that end a program wait for
// those two calls.
//
// Where the file system makes no unnamed files, the content goes to a named
// temporary file beside the target (.appgen-XXXXXX) that is renamed into
// place; SIGINT, SIGTERM, SIGHUP and SIGQUIT remove it before the program
// dies of them (only kill -9 can leave it).
//
// SIGXFSZ is ignored while writing, so a file-size limit fails the write
// (File too large) instead of killing the program.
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
  // False: a named temporary file even where an unnamed one could be made,
  // as on file systems without them.
  bool unnamed = true;
};

// Writes Target through Write (given the open file being written; it returns
// an error in words, or an empty string). Refused, whatever Rules says: a
// symbolic link, anything but a regular file, the source file, a file that
// another program holds locked. Without Rules.replace an existing file is
// refused too, even one that appears while the content is written. Returns
// the reason in words ("it exists already (--force replaces it)"), or an
// empty string when Target holds the new content.
std::string Write_New_File(const std::string& target, const New_File_Rules& rules,
                           const std::function<std::string(int descriptor)>& write);

}  // namespace appgen
