// Waiting for room on the disk, so that a full disk costs nobody their
// answers.
//
// A write that fails because the file cannot grow (the disk is full, the
// user's quota is used up, the file has reached the size limit the process
// was given) is not the end of the run: what was written so far stays in the
// file, what is still to be written is still in the program, and the
// applicant is asked, on the screen's bottom row, to make room and press
// Enter, which tries the write again. Esc gives up (and so does the end of
// the terminal's input): the write then fails as any other does, with its
// run-time error. The row is put back as it was either way.
#pragma once

namespace appgen {

// Whether Error (an errno) says the file has no room to grow: ENOSPC,
// EDQUOT or EFBIG.
bool Is_No_Room(int error);

enum class Room_Answer {
  Try_Again,    // Enter
  Give_Up,      // Esc
  Input_Ended,  // no key will ever come
};

// Shows why there is no room and that the answers are kept, and waits for
// Enter or Esc (other keys are taken and ignored).
Room_Answer Ask_To_Make_Room(int error);

}  // namespace appgen
