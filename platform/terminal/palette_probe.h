// Whether the terminal's palette may be redefined for the fades.
//
// Redefining the 16 palette colours makes a fade step cost a few hundred
// bytes instead of the cells it recolours, but not every terminal has a
// palette that can be set, and the change outlives the program unless it is
// reset. So palette mode is chosen only where the terminal proves it can: at
// start-up the host asks for the 16 palette entries (OSC 4 ; n ; ?) and right
// after them for the device attributes (DA1, which every terminal answers). A
// terminal that knows OSC 4 answers the colours first; one that does not
// answers only the attributes (tmux 3.3, screen). The colours answered are
// the user's palette, put back exactly as answered when appgen hands the
// terminal back; an entry not answered (or answered in a form not
// understood) is reset to the terminal's default instead. The Linux console is known by TERM=linux
// and has its own palette sequences. APPGEN_PALETTE=1 forces palette mode,
// APPGEN_PALETTE=0 refuses it.
//
// The replies arrive on the terminal's input, among any keys typed meanwhile:
// Palette_Probe takes the replies out and hands back the other bytes, in
// order, for the key decoder.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace appgen {

enum class Palette_Choice {
  Refuse,         // never (APPGEN_PALETTE=0)
  Force,          // always (APPGEN_PALETTE=1)
  Linux_Console,  // the Linux console: ESC ] P without asking
  Ask,            // if the terminal answers the query
};

// From APPGEN_PALETTE and the terminal family.
Palette_Choice Palette_Choice_Of(std::string_view appgen_palette, Terminal_Family family);

// The colour queries for entries 0 to 15 and, right after them, the
// device-attributes request.
std::string Palette_Query();

// The user's 16 palette colours as the terminal answered them ("rgb:…"),
// empty where unknown.
using User_Palette = std::array<std::string, 16>;

class Palette_Probe {
 public:
  // Longest reply kept while waiting for its end.
  static constexpr std::size_t Reply_Limit = 256;

  // Bytes read from the terminal after the query.
  void Feed(std::string_view bytes);
  // The device attributes have been answered: the probe is over.
  bool Done() const { return done_; }
  // The colour query was answered before the device attributes.
  bool Palette_Answered() const { return done_ && colour_answered_; }
  // The colours answered so far.
  const User_Palette& Colours() const { return colours_; }
  // No more replies are awaited (the wait is over): whatever is still held
  // back as the start of a reply counts as other bytes.
  void Finish();
  // The bytes that were not replies, in order, taken out of the probe.
  std::string Take_Other_Bytes();

 private:
  void Scan();
  void Note_Colour(std::string_view reply);
  std::string pending_;
  std::string other_;
  bool done_ = false;
  bool finished_ = false;
  bool colour_answered_ = false;
  User_Palette colours_;
};

}  // namespace appgen
