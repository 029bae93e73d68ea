#include "platform/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/copy_beside.h"
#include "platform/exclusive_file.h"
#include "platform/machine.h"
#include "platform/room_wait.h"
#include "platform/visible_name.h"

namespace appgen {

namespace {

// Beyond this a file's bytes are no longer kept to put it back.
constexpr std::size_t Kept_Bytes = 1 << 20;

// What is known of an open file beyond its descriptor. Kept here rather than
// in Text_File: a run may end with the file's variable gone.
struct Open_File {
  std::string name;
  std::string written;          // the bytes written since it was created or emptied
  bool whole = false;           // Written is all the file holds
  bool created_unused = false;  // created by this run, nothing written or emptied since
  // What the file held when the last piece the program wrote was finished
  // (Text_Check_File), or -1 when that is not known (opened, not emptied).
  off_t finished = -1;
};

std::map<int, Open_File>& Open_Files() {
  static std::map<int, Open_File> files;
  return files;
}

int Open_Error_Code(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return Io_Error::Path_Not_Found;
    case EMFILE:
    case ENFILE:
      return Io_Error::Too_Many_Open_Files;
    case EROFS:
      return Io_Error::Write_Protected;
    case ENOSPC:
    case EDQUOT:
      return Io_Error::Write_Error;
    default:
      return Io_Error::Access_Denied;  // EACCES, EPERM, ETXTBSY, ...
  }
}

int Write_Error_Code(int error) {
  switch (error) {
    case EROFS:
      return Io_Error::Write_Protected;
    case EACCES:
    case EPERM:
    case EBADF:
      return Io_Error::Access_Denied;
    default:
      return Io_Error::Write_Error;  // ENOSPC, EDQUOT, EFBIG, EIO, ...
  }
}

// A call interrupted by a signal: the program ends as that signal ends it
// anywhere else (the host decides); otherwise the call is made again.
void After_Interruption() {
  Machine().host().Check_Interrupted();
}

[[noreturn]] void Fail(int code, const char* doing, const Text_File& file, const std::string& why,
                       Code_Address site) {
  Run_Time_Fail(code, std::string(doing) + " " + Visible_Name(file.name) + ": " + why, site);
}

[[noreturn]] void File_Fail(int code, const char* doing, const Text_File& file, int error,
                            Code_Address site) {
  Fail(code, doing, file, std::strerror(error), site);
}

Exclusive_Open Open_Retrying(const std::string& name, bool must_create) {
  for (;;) {
    Exclusive_Open opened = Open_Exclusive(name, must_create);
    if (opened.refusal != Exclusive_Open::Refusal::System_Error || opened.error != EINTR)
      return opened;
    After_Interruption();
  }
}

void Forget_Descriptor(Text_File& file) {
  Open_Files().erase(file.descriptor);
  file.descriptor = -1;
}

// File now writes to Opened's descriptor; the one it had is closed.
void Take_Descriptor(Text_File& file, const Exclusive_Open& opened) {
  if (file.descriptor >= 0) {
    ::close(file.descriptor);
    Forget_Descriptor(file);
  }
  file.descriptor = opened.descriptor;
  Open_File& open = Open_Files()[file.descriptor];
  open = Open_File{file.name, "", opened.created, opened.created, opened.created ? 0 : -1};
}

// Empties the open file and puts the position at its start.
void Truncate_Open_File(Text_File& file, Code_Address site) {
  while (::ftruncate(file.descriptor, 0) != 0) {
    if (errno != EINTR) File_Fail(Write_Error_Code(errno), "cannot create", file, errno, site);
    After_Interruption();
  }
  Open_File& open = Open_Files()[file.descriptor];
  open.written.clear();
  open.whole = true;
  open.created_unused = false;
  open.finished = 0;
}

void Open_For_Writing(Text_File& file, bool truncate, Code_Address site) {
  if (file.descriptor >= 0 && Names_Same_File(file.descriptor, file.name)) {
    // Still the file under the name: it stays open, and locked, unless it
    // has gained another name meanwhile (which it must not be written
    // through).
    struct stat st {};
    if (::fstat(file.descriptor, &st) == 0 && st.st_nlink > 1)
      Fail(Io_Error::Access_Denied, "cannot create", file, Other_Links_Reason, site);
    if (truncate) Truncate_Open_File(file, site);
    if (::lseek(file.descriptor, 0, SEEK_SET) < 0)
      File_Fail(Io_Error::Access_Denied, "cannot create", file, errno, site);
    if (!truncate) Open_Files()[file.descriptor].whole = false;
    return;
  }
  Exclusive_Open opened = Open_Retrying(file.name, false);
  if (!opened.Opened()) {
    int code = opened.refusal == Exclusive_Open::Refusal::System_Error
                   ? Open_Error_Code(opened.error)
                   : Io_Error::Access_Denied;
    Fail(code, "cannot create", file, opened.Reason(), site);
  }
  // The name led elsewhere (the file was removed or replaced): the file
  // under the name now takes the old one's place.
  Take_Descriptor(file, opened);
  if (truncate) Truncate_Open_File(file, site);
}

// The write cannot go on for lack of room and the applicant gave up (or no
// key can come any more): the file is cut back to what it held when the
// last piece was finished, so that it holds whole pieces only, and the
// program ends with the write's error.
[[noreturn]] void Fail_For_Room(Text_File& file, int error, Room_Answer answer, Code_Address site) {
  Open_File& open = Open_Files()[file.descriptor];
  std::string why = std::strerror(error);
  why += answer == Room_Answer::Give_Up ? "; given up waiting for room"
                                        : "; the input ended while waiting for room";
  if (open.finished >= 0 && ::ftruncate(file.descriptor, open.finished) == 0 &&
      ::lseek(file.descriptor, open.finished, SEEK_SET) == open.finished) {
    if (open.whole) open.written.resize(static_cast<std::size_t>(open.finished));
    why += open.finished == 0 ? ", it is left empty" : ", it holds what was saved before";
  }
  Fail(Write_Error_Code(error), "cannot write", file, why, site);
}

void Write_Bytes(Text_File& file, const std::uint8_t* bytes, std::size_t count, Code_Address site) {
  if (file.descriptor < 0)
    Fail(Io_Error::File_Not_Open, "cannot write", file, "it is not open", site);
  Open_File& open = Open_Files()[file.descriptor];
  open.created_unused = false;
  while (count > 0) {
    ssize_t written = ::write(file.descriptor, bytes, count);
    if (written < 0 && errno == EINTR) {
      After_Interruption();
      continue;
    }
    if (written <= 0) {
      int error = written < 0 ? errno : ENOSPC;
      if (!Is_No_Room(error)) File_Fail(Write_Error_Code(error), "cannot write", file, error, site);
      // What was written stays, the rest is still here: it goes on once
      // there is room.
      Room_Answer answer = Ask_To_Make_Room(error);
      if (answer != Room_Answer::Try_Again) Fail_For_Room(file, error, answer, site);
      continue;
    }
    if (open.whole && open.written.size() + static_cast<std::size_t>(written) <= Kept_Bytes) {
      open.written.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(written));
    } else {
      open.whole = false;
      open.written = std::string();
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// Whether the file on Descriptor holds exactly Bytes; false too when it
// cannot be read back (it is then written again all the same).
bool Holds(int descriptor, const std::string& bytes) {
  struct stat st {};
  if (::fstat(descriptor, &st) != 0 || st.st_size != static_cast<off_t>(bytes.size())) return false;
  char buffer[4096];
  std::size_t at = 0;
  while (at < bytes.size()) {
    ssize_t got = ::pread(descriptor, buffer, std::min(sizeof buffer, bytes.size() - at),
                          static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) {
      After_Interruption();
      continue;
    }
    if (got <= 0 || std::memcmp(buffer, bytes.data() + at, static_cast<std::size_t>(got)) != 0)
      return false;
    at += static_cast<std::size_t>(got);
  }
  return true;
}

// Makes Bytes all that the file on Descriptor holds, with the position at
// their end, where the next write goes on. Returns 0, or the failed call's
// errno.
int Put_Back(int descriptor, const std::string& bytes) {
  const auto size = static_cast<off_t>(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    ssize_t written =
        ::pwrite(descriptor, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (written < 0 && errno == EINTR) {
      After_Interruption();
      continue;
    }
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    at += static_cast<std::size_t>(written);
  }
  while (::ftruncate(descriptor, size) != 0) {
    if (errno != EINTR) return errno;
    After_Interruption();
  }
  return ::lseek(descriptor, size, SEEK_SET) < 0 ? errno : 0;
}

// Ends the program as Fail does, once all that was written is saved in a
// new file beside this one (see copy_beside.h); the reason names that file,
// or says why it could not be made.
[[noreturn]] void Fail_Saving_Copy(int code, const Text_File& file, const std::string& why,
                                   Code_Address site) {
  const Open_File& open = Open_Files()[file.descriptor];
  if (!open.whole) Fail(code, "cannot write", file, why, site);
  Saved_Copy copy = Save_Copy_Beside(file.name, open.written, After_Interruption);
  std::string where = Visible_Name(copy.name);
  Fail(code, "cannot write", file,
       why + (copy.Saved()
                  ? "; what was written is saved in " + where
                  : "; what was written could not be saved in " + where + ": " + copy.failure),
       site);
}

// The name no longer leads to the open file: a file is made anew under it
// with all that was written, where nothing else is (never over another
// file, never through a link); otherwise the program ends.
void Make_Again(Text_File& file, Code_Address site) {
  Open_File& open = Open_Files()[file.descriptor];
  if (!open.whole)
    Fail(Io_Error::Access_Denied, "cannot write", file,
         "it was removed or replaced while it was being written", site);
  Exclusive_Open again = Open_Retrying(file.name, true);
  if (!again.Opened()) {
    bool taken = again.refusal != Exclusive_Open::Refusal::System_Error || again.error == EEXIST;
    if (taken)
      Fail_Saving_Copy(Io_Error::Access_Denied, file,
                       "another file took its name while it was being written", site);
    Fail_Saving_Copy(
        Open_Error_Code(again.error), file,
        "it was removed while it was being written and cannot be made again: " + again.Reason(),
        site);
  }
  std::string bytes = std::move(open.written);
  Take_Descriptor(file, again);
  Open_Files()[file.descriptor] = Open_File{file.name, "", true, false};
  Write_Bytes(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), site);
}

// Durable before the program says it is done; a file system that cannot
// sync still holds what was written.
void Sync(Text_File& file, Code_Address site) {
  while (::fsync(file.descriptor) != 0) {
    if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return;
    if (errno != EINTR) File_Fail(Write_Error_Code(errno), "cannot close", file, errno, site);
    After_Interruption();
  }
}

// Whether the file on Descriptor was created by this run and is still empty
// and under Name: then nothing of anyone's is lost by removing it.
bool Unused(int descriptor, const Open_File& open) {
  struct stat st {};
  return open.created_unused && ::fstat(descriptor, &st) == 0 && st.st_size == 0 &&
         Names_Same_File(descriptor, open.name);
}

// Makes sure the open file is still under its name and holds what was
// written (see text_file.h).
void Check_File(Text_File& file, Code_Address site) {
  if (file.descriptor < 0)
    Fail(Io_Error::File_Not_Open, "cannot write", file, "it is not open", site);
  if (!Names_Same_File(file.descriptor, file.name)) Make_Again(file, site);
  // A name given to the file since it was opened: it must not be written
  // through that name any longer.
  struct stat st {};
  if (::fstat(file.descriptor, &st) == 0 && st.st_nlink > 1)
    Fail_Saving_Copy(Io_Error::Access_Denied, file, Other_Links_Reason, site);
  // Emptied, cut, added to or written over in place: put right from what
  // this run wrote.
  const Open_File& open = Open_Files()[file.descriptor];
  if (!open.whole || Holds(file.descriptor, open.written)) return;
  if (int error = Put_Back(file.descriptor, open.written); error != 0)
    Fail_Saving_Copy(Io_Error::Access_Denied, file,
                     std::string("it was changed while it was being written and cannot be "
                                 "written again: ") +
                         std::strerror(error),
                     site);
}

}  // namespace

void Text_Bind(Text_File& file, const std::string& name) {
  file.name = name;
  file.descriptor = -1;
}

void Text_Create(Text_File& file, Code_Address site) {
  Open_For_Writing(file, true, site);
}

void Text_Open_Write(Text_File& file, Code_Address site) {
  Open_For_Writing(file, false, site);
}

void Text_Write(Text_File& file, const CountedString& text, Code_Address site) {
  Write_Bytes(file, text.Data(), static_cast<std::size_t>(text.Length()), site);
}

void Text_Write_Line(Text_File& file, Code_Address site) {
  static constexpr std::uint8_t line_end[] = {'\r', '\n'};
  Write_Bytes(file, line_end, 2, site);
}

void Text_Check_File(Text_File& file, Code_Address site) {
  Check_File(file, site);
  // A piece finished: a later write that finds no room and is given up
  // leaves the file as it is now.
  Open_Files()[file.descriptor].finished = ::lseek(file.descriptor, 0, SEEK_CUR);
}

void Text_Close(Text_File& file, Code_Address site) {
  if (file.descriptor < 0)
    Fail(Io_Error::File_Not_Open, "cannot close", file, "it is not open", site);
  Text_Check_File(file, site);
  Sync(file, site);
  int fd = file.descriptor;
  Forget_Descriptor(file);
  // After EINTR the descriptor is closed all the same (Linux): only the
  // signal is looked at.
  if (::close(fd) != 0) {
    if (errno == EINTR)
      After_Interruption();
    else
      File_Fail(Write_Error_Code(errno), "cannot close", file, errno, site);
  }
}

void End_Text_Files() {
  for (const auto& [descriptor, open] : Open_Files()) {
    // Removed while still locked, so no other run can have taken it up.
    if (Unused(descriptor, open)) ::unlink(open.name.c_str());
    ::close(descriptor);
  }
  Open_Files().clear();
}

}  // namespace appgen
