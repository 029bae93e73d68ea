// Text files as the program writes them: the application file.
//
// Only a regular file with no other name is written: a name that is a
// symbolic link, a directory, a FIFO, a socket, a device or a file with
// other hard links fails with access denied (5), as does a file that
// another program holds locked (each open file is locked while open).
// Opening never truncates before the lock is held.
//
// A file is looked at again after each piece the program finishes
// (Text_Check_File) and at its close, and compared with what the run wrote
// into it since it was created or emptied (kept up to 1 MiB; beyond that
// only its name and links are looked at):
//  - its name no longer leads to it (it was removed or renamed): it is made
//    again under its name with all that was written, if the name is free;
//  - it was changed in place (emptied, cut short, added to, written over):
//    all that was written is put back, and writing goes on at its end;
//  - another file or a link took its name, it gained another name (a hard
//    link), or it cannot be put right: the program ends (access denied,
//    mostly) after saving all that was written in a new file beside it
//    (xx-halv-1.app for xx-halv.app, see copy_beside.h), which the reason
//    names. What is written is never left only in a file that has lost its
//    name.
// A write that finds no room (a full disk, a used-up quota, the file-size
// limit) waits for it, asking on the screen (room_wait.h), and goes on where
// it stopped; given up, the file is cut back to what it held when the last
// piece was finished, and the write fails (101).
// The close syncs the file too: a close that succeeds means the file holds
// what was written, byte for byte.
//
// A file that a run created and left empty and unwritten (the program ended
// before anything was written, as at Esc in the menu) is removed at the end
// of the run.
#pragma once

#include <string>

#include "platform/code_address.h"
#include "platform/counted_string.h"

namespace appgen {

struct Text_File {
  std::string name;
  int descriptor = -1;
};
void Text_Bind(Text_File& file, const std::string& name);
// Creates the file, or truncates an existing one. When the file is open and
// its name still leads to it, it is truncated in place and stays locked;
// otherwise it is closed once the file under the name is open.
void Text_Create(Text_File& file, Code_Address site);
// Opens the file for writing at its start without truncating it (creates it
// empty if new); an open file is treated as by Text_Create.
void Text_Open_Write(Text_File& file, Code_Address site);
void Text_Write(Text_File& file, const CountedString& text, Code_Address site);
// Writes the line end, CR LF.
void Text_Write_Line(Text_File& file, Code_Address site);
// Makes sure the open file is still under its name and holds what was
// written (see above).
void Text_Check_File(Text_File& file, Code_Address site);
// Checks the file as Text_Check_File does, syncs it, then closes it.
void Text_Close(Text_File& file, Code_Address site);

// At the end of a run: removes the files it created and never wrote, and
// closes every file left open, as DOS does at exit.
void End_Text_Files();

}  // namespace appgen
