// Terminal input bytes → PC keys and mouse reports.
//
// Decode_Input is a pure function: given the bytes waiting (never empty) it
// answers with one item and its length, "need more bytes", or "dropped".
// At_End says no further byte will follow (the Esc timer ran out, or the input
// ended); it resolves what is still a prefix: a lone ESC becomes Esc, ESC and
// one byte an Alt key, and an unfinished sequence is dropped whole.
//
// Every escape sequence is consumed by its grammar whether it is known or not
// (CSI: parameters 30h-3Fh, intermediates 20h-2Fh, one final byte 40h-7Eh;
// SS3 with optional digits), so an unknown key never leaks stray characters.
// The irregular forms that real terminals send are recognised on top: the
// Linux console's CSI [ A..E, rxvt's CSI n $ and CSI a..d / SS3 a..d, the
// keypad's SS3 keys, and the X10 mouse report CSI M with three raw bytes. A
// C0 byte or ESC inside a sequence aborts it; the byte is then decoded
// afresh, so Ctrl-C always acts. Which key a sequence names, and the PC key
// it gives with its modifiers, come from the PC key table
// (platform/pc_keys.h): each key's regular forms in its row, the keypad's
// and rxvt's other sequences in rows of their own.
//
// Control strings (ESC ] / P / X / _ / ^ up to BEL or ESC \) are consumed only
// where the terminal can be sending one: while a reply the program asked for
// is expected, or when the whole string is there with its terminator and
// nothing but printable bytes inside. Otherwise ESC and the letter are Alt
// with that letter, as typed, and what follows is typed text. ESC ESC is two
// Esc keys, unless a key sequence follows (then Alt with that key).
//
// Input_Decoder adds the state around it: bytes split across reads, the Esc
// timer, letters with marks as their plain letters (platform/plain_letters.h:
// é is e, ß is two keys, a combining accent is left out), and bracketed paste
// (pasted text becomes typed characters, line breaks Enter, tabs spaces,
// other controls nothing, but Ctrl-C still ends the program; each event
// tells which paste it came from). A paste stays text until its end marker,
// however long; one whose end marker never comes ends by itself after
// Paste_Gap without bytes. Only what cannot be decoded yet (part of a
// sequence, at most Sequence_Limit bytes) is kept: the paste itself goes out
// as it comes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/pc_keys.h"

namespace appgen {

// Terminals differ in a few sequences; the family is taken from TERM.
enum class Terminal_Family {
  Xterm,  // xterm and its kin (VTE, Konsole, kitty, iTerm, PuTTY), also tmux and screen
  Rxvt,   // rxvt, urxvt
  Linux,  // the Linux console
};
Terminal_Family Family_Of_Term(std::string_view term);

struct Input_Event {
  enum class Kind : std::uint8_t {
    Key,          // ch, or ch 0 and scan
    Mouse,        // a mouse report
    Text,         // plain letters typed for a letter with marks (Input_Decoder
                  // makes a Key of each)
    Refused,      // a character the PC keyboard cannot type (ring the bell)
    Interrupt,    // Ctrl-C
    Suspend,      // Ctrl-Z
    Paste_Start,  // bracketed paste markers (Input_Decoder consumes them)
    Paste_End,
  };
  Kind kind = Kind::Key;
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  std::string_view text;           // Text: printable ASCII, 1 to 3 characters
  Pc_Key extended = Pc_Key::None;  // what an extended key was, and with
  unsigned mods = 0;               // which modifiers
  // Mouse: cell (1-based), button 0 left, 1 middle, 2 right, 3 none (a legacy
  // release), 4 another (the extra buttons 8-11), and whether it is a release,
  // a motion or a wheel report.
  int x = 0, y = 0;
  int button = 3;
  bool release = false;
  bool motion = false;
  bool wheel = false;
  // The bracketed paste it came from (Input_Decoder numbers them from 1), or
  // 0 for what was typed.
  std::uint32_t paste = 0;
};

struct Decode_Result {
  enum class Status : std::uint8_t { Event, Dropped, Need_More };
  Status status = Status::Need_More;
  std::size_t length = 0;
  Input_Event event{};
  // With Need_More: the rest is only worth a keystroke's wait (the Esc delay),
  // as what is there may as well be keys typed (a lone ESC, ESC and a byte).
  bool brief = false;
};

// Reply_Expected: the program asked the terminal for a report that comes as
// a control string, so one is awaited even while its terminator is missing.
Decode_Result Decode_Input(std::string_view bytes, Terminal_Family family, bool at_end,
                           bool reply_expected = false);

class Input_Decoder {
 public:
  // Longest sequence or string kept; anything longer is dropped.
  static constexpr std::size_t Sequence_Limit = 4096;
  // How long an unfinished sequence (beyond ESC and one byte) may wait for the rest.
  static constexpr Nanoseconds Sequence_Timeout = Milliseconds(500);
  // A bracketed paste without its end marker ends after this long without bytes.
  static constexpr Nanoseconds Paste_Gap = Milliseconds(50);

  explicit Input_Decoder(Terminal_Family family, Nanoseconds esc_delay = Milliseconds(50))
      : family_(family), esc_delay_(esc_delay) {}

  // Bytes read at Now; decoded items are appended to Out.
  void Feed(std::string_view bytes, Nanoseconds now, std::vector<Input_Event>& out);
  // When the bytes still waiting must be resolved as they are, if any wait.
  std::optional<Nanoseconds> Deadline() const;
  // Resolves the waiting bytes if their deadline has come (or always with Force).
  void Expire(Nanoseconds now, std::vector<Input_Event>& out, bool force = false);
  bool In_Paste() const { return in_paste_; }
  // Bytes kept for the next Feed (part of a sequence).
  std::size_t Bytes_Kept() const { return pending_.size(); }
  // The program asked for a report that the terminal sends as a control
  // string: bytes that arrive before Until may hold it, even in pieces.
  void Expect_Reply_Until(Nanoseconds until) { reply_until_ = until; }

 private:
  void Drain(bool at_end, std::vector<Input_Event>& out);
  Terminal_Family family_;
  Nanoseconds esc_delay_;
  std::string pending_;
  bool pending_brief_ = false;
  Nanoseconds last_byte_ = 0;
  Nanoseconds reply_until_ = 0;
  bool reply_expected_ = false;
  bool in_paste_ = false;
  bool paste_after_cr_ = false;
  std::uint32_t pastes_ = 0;  // bracketed pastes begun
};

}  // namespace appgen
