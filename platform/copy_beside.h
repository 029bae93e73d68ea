// A last copy of what a run wrote, for when the file it was writing can no
// longer hold it (another file took its name, it gained another name, it
// cannot be put right): the bytes go to a new file beside it, so that the
// run can end with its error and still lose nothing.
//
// The copy is always a new file: NAME-1.EXT, or NAME-2.EXT when that exists,
// and so on (xx-halv.app gives xx-halv-1.app), made with O_EXCL and never
// through a link, so it can neither overwrite nor divert into anything that
// is there. It is synced before it is closed; a copy that cannot be written
// whole is removed again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace appgen {

// The Number-th name beside Name: "-Number" before the extension of its last
// component (the part from its last dot, if that is not the first
// character), or at its end when it has none.
std::string Copy_Name(const std::string& name, int number);

struct Saved_Copy {
  std::string name;     // the copy's name; the name tried last when it failed
  std::string failure;  // empty when saved, else why not, in words
  bool Saved() const { return failure.empty(); }
};

// Saves Bytes under the first free name beside Name. After_Interruption is
// called when a call is interrupted by a signal, before it is made again.
Saved_Copy Save_Copy_Beside(const std::string& name, std::string_view bytes,
                            const std::function<void()>& after_interruption);

}  // namespace appgen
