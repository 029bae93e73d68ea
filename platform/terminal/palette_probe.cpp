/*
 * Separates the terminal's replies to the palette query from other input bytes. Palette_Query
 * builds the request: 16 OSC 4 colour queries, then a DA1 request. Feed adds bytes to pending_,
 * and Scan walks them. Bytes that are not replies go to other_, colour replies are recorded
 * through Note_Colour, and the attributes reply sets done_. A reply cut off at the end of the
 * bytes stays in pending_ until more bytes arrive or Finish releases it as ordinary input. Once
 * done_ or finished_ is set, fed bytes go straight to other_, which Take_Other_Bytes empties.
 */
#include "platform/terminal/palette_probe.h"

namespace appgen {

namespace {

// Partial means the bytes so far could still grow into a reply, so Scan holds them back rather
// than passing them on.
enum class Match { No, Partial, Colour_Reply, Attributes_Reply };

// What the bytes at the start of S (beginning with ESC) are: a whole reply,
// the start of one, or no reply. Length receives a whole reply's length.
Match Match_Reply(std::string_view s, std::size_t& length) {
  // OSC 4 ; n ; <colour> ended by BEL or ESC \.
  constexpr std::string_view Colour = "\x1b]4;";
  // CSI ? <digits and semicolons> c.
  constexpr std::string_view Attributes = "\x1b[?";
  // A lone ESC, or ESC ], is shorter than either introducer but a prefix of it, so it cannot be
  // judged yet.
  if (s.size() < Colour.size() && Colour.starts_with(s)) return Match::Partial;
  if (s.size() < Attributes.size() && Attributes.starts_with(s)) return Match::Partial;
  if (s.starts_with(Colour)) {
    for (std::size_t i = Colour.size(); i < s.size(); ++i) {
      if (s[i] == '\a') {
        length = i + 1;
        return Match::Colour_Reply;
      }
      if (s[i] == '\x1b') {
        if (i + 1 == s.size()) return Match::Partial;
        if (s[i + 1] != '\\') return Match::No;
        length = i + 2;
        return Match::Colour_Reply;
      }
      // Any other control byte inside the body means this is not a colour reply.
      if (static_cast<unsigned char>(s[i]) < 0x20) return Match::No;
    }
    // A body without a terminator is waited on only while it is shorter than Reply_Limit (256
    // bytes); past that the ESC is treated as ordinary input, so the bytes held back stay bounded.
    return s.size() < Palette_Probe::Reply_Limit ? Match::Partial : Match::No;
  }
  if (s.starts_with(Attributes)) {
    for (std::size_t i = Attributes.size(); i < s.size(); ++i) {
      if (s[i] == 'c') {
        length = i + 1;
        return Match::Attributes_Reply;
      }
      // Only digits and semicolons may come between the introducer and the final 'c'.
      if (!(s[i] >= '0' && s[i] <= '9') && s[i] != ';') return Match::No;
    }
    return s.size() < Palette_Probe::Reply_Limit ? Match::Partial : Match::No;
  }
  return Match::No;
}

bool Is_Hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A colour as xterm answers it, rgb: and three groups of 1 to 4 hex digits.
bool Is_Rgb_Colour(std::string_view colour) {
  // Example: "rgb:ffff/0000/8080" passes; "rgb:ff/00" fails because no '/' follows the second
  // group.
  if (!colour.starts_with("rgb:")) return false;
  colour.remove_prefix(4);
  for (int group = 0; group < 3; ++group) {
    std::size_t digits = 0;
    while (digits < colour.size() && Is_Hex(colour[digits])) ++digits;
    if (digits < 1 || digits > 4) return false;
    colour.remove_prefix(digits);
    if (group < 2) {
      if (colour.empty() || colour[0] != '/') return false;
      colour.remove_prefix(1);
    }
  }
  // Anything after the third group rejects the colour.
  return colour.empty();
}

}  // namespace

std::string Palette_Query() {
  std::string query;
  // Each query is ESC ] 4 ; n ; ? and is closed by ST (ESC \).
  for (int entry = 0; entry < 16; ++entry) query += "\x1b]4;" + std::to_string(entry) + ";?\x1b\\";
  // DA1 is sent last, so its reply comes after any colour replies and marks the end of the probe.
  return query + "\x1b[c";
}

// Reply: OSC 4 ; n ; colour, with its terminator (BEL or ESC \).
void Palette_Probe::Note_Colour(std::string_view reply) {
  // This is set even if the reply is rejected below, so a terminal that answers OSC 4 in a form
  // not understood still counts as having answered.
  colour_answered_ = true;
  reply.remove_prefix(4);  // ESC ] 4 ;
  reply.remove_suffix(reply.back() == '\a' ? 1 : 2);
  std::size_t semicolon = reply.find(';');
  // The entry number must have 1 or 2 characters before its semicolon; for example "12;rgb:…" has
  // its semicolon at index 2.
  if (semicolon == std::string_view::npos || semicolon == 0 || semicolon > 2) return;
  int entry = 0;
  for (char c : reply.substr(0, semicolon)) {
    if (c < '0' || c > '9') return;
    entry = entry * 10 + (c - '0');
  }
  std::string_view colour = reply.substr(semicolon + 1);
  // An entry of 16 or more, or a colour that is not rgb:, leaves that slot empty, so
  // Set_User_Palette resets it instead of restoring it.
  if (entry < 16 && Is_Rgb_Colour(colour)) colours_[static_cast<std::size_t>(entry)] = colour;
}

Palette_Choice Palette_Choice_Of(std::string_view appgen_palette, Terminal_Family family) {
  // APPGEN_PALETTE takes precedence over the terminal family; any value other than "0" or "1"
  // falls through to the family.
  if (appgen_palette == "0") return Palette_Choice::Refuse;
  if (appgen_palette == "1") return Palette_Choice::Force;
  if (family == Terminal_Family::Linux) return Palette_Choice::Linux_Console;
  return Palette_Choice::Ask;
}

void Palette_Probe::Feed(std::string_view bytes) {
  // Once the probe is over, bytes are not scanned and go on as input, in order.
  if (done_ || finished_) {
    other_ += bytes;
    return;
  }
  // A partial reply held back from an earlier Feed comes first, so a reply split across reads is
  // matched whole.
  pending_ += bytes;
  Scan();
}

void Palette_Probe::Scan() {
  std::size_t i = 0;
  while (i < pending_.size() && !done_) {
    if (pending_[i] != '\x1b') {
      other_ += pending_[i++];
      continue;
    }
    std::size_t length = 0;
    switch (Match_Reply(std::string_view(pending_).substr(i), length)) {
      case Match::Partial:
        // The bytes before i have already gone to other_; only the partial reply from i onwards is
        // kept.
        pending_.erase(0, i);
        return;
      case Match::Colour_Reply:
        Note_Colour(std::string_view(pending_).substr(i, length));
        i += length;
        break;
      case Match::Attributes_Reply:
        done_ = true;
        i += length;
        break;
      case Match::No:
        // An ESC that starts no reply is passed on by itself, and scanning resumes at the byte
        // after it.
        other_ += pending_[i++];
        break;
    }
  }
  // This covers both a completed scan and the bytes that follow the attributes reply once done_
  // stops the loop.
  other_.append(pending_, i);
  pending_.clear();
}

void Palette_Probe::Finish() {
  finished_ = true;
  // Held bytes, such as an ESC from a key press, go on as input rather than being lost.
  other_ += pending_;
  pending_.clear();
}

std::string Palette_Probe::Take_Other_Bytes() {
  std::string bytes;
  // The swap leaves other_ empty for the next bytes.
  bytes.swap(other_);
  return bytes;
}

}  // namespace appgen
