#include "platform/terminal/key_decoder.h"

#include <array>

#include "platform/plain_letters.h"

namespace appgen {

namespace {

using Status = Decode_Result::Status;
using Kind = Input_Event::Kind;
constexpr char Esc = 0x1B;  // the byte that begins a sequence
constexpr Pc_Stroke Esc_Key = Pc_Key_Of(Pc_Key::Esc).plain;
constexpr Pc_Stroke Enter_Key = Pc_Key_Of(Pc_Key::Enter).plain;
constexpr Pc_Stroke Backspace_Key = Pc_Key_Of(Pc_Key::Backspace).plain;

Decode_Result Need_More(bool brief = false) {
  return {Status::Need_More, 0, {}, brief};
}

Decode_Result Dropped(std::size_t length) {
  return {Status::Dropped, length, {}, false};
}

Decode_Result Event(std::size_t length, Input_Event event) {
  return {Status::Event, length, event, false};
}

Decode_Result Character(std::size_t length, std::uint8_t ch) {
  Input_Event e;
  e.ch = ch;
  return Event(length, e);
}

Decode_Result Scan(std::size_t length, std::uint8_t scan) {
  if (scan == 0) return Dropped(length);
  Input_Event e;
  e.scan = scan;
  return Event(length, e);
}

Decode_Result Extended(std::size_t length, Pc_Key key, unsigned mods) {
  std::uint8_t scan = Pc_Key_Scan(key, mods);
  if (scan == 0) return Dropped(length);
  Input_Event e;
  e.scan = scan;
  e.extended = key;
  e.mods = mods;
  return Event(length, e);
}

// A character, or else a scan code.
Decode_Result Stroke(std::size_t length, Pc_Stroke stroke) {
  return stroke.ch != 0 ? Character(length, stroke.ch) : Scan(length, stroke.scan);
}

// What a sequence of Pc_Key_Sequences gives.
Decode_Result Sequence(std::size_t length, const Pc_Key_Sequence& row) {
  if (row.key != Pc_Key::None) return Extended(length, row.key, row.mods);
  return Stroke(length, row.stroke);
}

Decode_Result Of_Kind(std::size_t length, Kind kind) {
  Input_Event e;
  e.kind = kind;
  return Event(length, e);
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
unsigned Xterm_Mods(int parameter) {
  if (parameter < 2) return 0;
  unsigned bits = static_cast<unsigned>(parameter - 1);
  unsigned mods = 0;
  if (bits & 1) mods |= Mod_Shift;
  if (bits & (2 | 8)) mods |= Mod_Alt;
  if (bits & 4) mods |= Mod_Ctrl;
  return mods;
}

// A non-ASCII character typed, as UTF-8: typed as its plain letters (one
// or more keys), left out when it only marks the letter before it, refused
// when it has none. A byte that starts no valid sequence is refused alone.
Decode_Result Utf8_Character(std::string_view bytes, std::size_t start, bool at_end) {
  auto lead = static_cast<std::uint8_t>(bytes[start]);
  std::size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                    : 1;
  std::size_t have = 1;
  while (have < need && start + have < bytes.size() &&
         (static_cast<std::uint8_t>(bytes[start + have]) & 0xC0) == 0x80)
    ++have;
  if (have < need && start + have == bytes.size() && !at_end) return Need_More();
  std::optional<std::string_view> plain;
  if (auto code = Utf8_Code_Point(bytes.substr(start, have))) plain = Plain_Letters(*code);
  if (!plain) return Of_Kind(start + have, Kind::Refused);
  if (plain->empty()) return Dropped(start + have);
  Input_Event e;
  e.kind = Kind::Text;
  e.text = *plain;
  return Event(start + have, e);
}

// The numeric parameters of a CSI or SS3 body ("1;5" → {1, 5}); empty ones are 0.
// False if the body holds anything but digits and semicolons.
bool Parse_Parameters(std::string_view body, std::array<int, 4>& values, int& count) {
  values.fill(0);
  count = body.empty() ? 0 : 1;
  for (char c : body) {
    if (c == ';') {
      if (count == static_cast<int>(values.size())) return false;
      ++count;
    } else if (c >= '0' && c <= '9') {
      int& v = values[count - 1];
      if (v < 10000) v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

// The key whose row has Value (never 0, which stands for none) where Sends looks.
Pc_Key Key_Of(bool (*sends)(const Pc_Key_Row&, int), int value) {
  if (value == 0) return Pc_Key::None;
  for (const Pc_Key_Row& row : Pc_Keys)
    if (row.key != Pc_Key::None && sends(row, value)) return row.key;
  return Pc_Key::None;
}

// The key of CSI x and SS3 x.
Pc_Key Cursor_Key(char final) {
  return Key_Of([](const Pc_Key_Row& row, int c) { return row.final == c; }, final);
}

// The key of the Linux console's CSI [ x.
Pc_Key Linux_Function_Key(char final) {
  return Key_Of([](const Pc_Key_Row& row, int c) { return row.linux_final == c; }, final);
}

// The key of CSI n ~ (and rxvt's CSI n $ / ^ / @), with the Shift the
// numbering itself carries (the function keys past F12 are Shift-F keys).
Pc_Key Tilde_Key(int n, Terminal_Family family, unsigned& mods) {
  Pc_Key key = Key_Of(
      [](const Pc_Key_Row& row, int v) { return row.tilde[0] == v || row.tilde[1] == v; }, n);
  if (key != Pc_Key::None) return key;
  for (const Shifted_Function& row : Shifted_Functions) {
    if (row.tilde != n) continue;
    mods |= Mod_Shift;
    return family == Terminal_Family::Linux ? row.linux_key : row.key;
  }
  return Pc_Key::None;
}

// The modifiers a final byte of CSI n ~ and its kin carry, or false when
// it is no such final.
bool Tilde_Final_Mods(char final, unsigned& mods) {
  for (const Tilde_Final& row : Tilde_Finals) {
    if (row.final != final) continue;
    mods = row.mods;
    return true;
  }
  return false;
}

// Code: the button in bits 0-1, motion 32, wheel 64, and 128 for the extra
// buttons 8-11 ("back", "forward"), which are neither left nor right.
Decode_Result Mouse_Report(std::size_t length, int code, int x, int y, bool release) {
  Input_Event e;
  e.kind = Kind::Mouse;
  e.x = x;
  e.y = y;
  e.motion = (code & 32) != 0;
  e.wheel = (code & 64) != 0;
  e.button = (code & 128) != 0 ? 4 : code & 3;
  e.release = release;
  return Event(length, e);
}

// CSI with its body (parameter and intermediate bytes) and final byte.
Decode_Result Csi_Item(std::size_t length, std::string_view body, char final,
                       Terminal_Family family) {
  if (!body.empty() && body[0] == '<' && (final == 'M' || final == 'm')) {
    std::array<int, 4> p;
    int count = 0;
    if (!Parse_Parameters(body.substr(1), p, count) || count != 3) return Dropped(length);
    return Mouse_Report(length, p[0], p[1], p[2], final == 'm');
  }
  std::array<int, 4> p;
  int count = 0;
  if (!Parse_Parameters(body, p, count)) return Dropped(length);
  if (final == '~' && count == 1 && (p[0] == 200 || p[0] == 201))
    return Of_Kind(length, p[0] == 200 ? Kind::Paste_Start : Kind::Paste_End);
  unsigned mods = count >= 2 ? Xterm_Mods(p[1]) : 0;
  if (unsigned final_mods = 0; Tilde_Final_Mods(final, final_mods)) {
    Pc_Key key = Tilde_Key(p[0], family, mods);
    if (key == Pc_Key::None) return Dropped(length);
    return Extended(length, key, mods | final_mods);
  }
  if (const Pc_Key_Sequence* row = Pc_Key_Sequence_Of(Sequence_Introducer::Csi, final)) {
    if (row->bare && count != 0) return Dropped(length);
    return Sequence(length, *row);
  }
  Pc_Key key = Cursor_Key(final);
  if (key == Pc_Key::None || count > 2 || (count >= 1 && p[0] > 1)) return Dropped(length);
  return Extended(length, key, mods);
}

// ESC [ ... from Start (just past the '[').
Decode_Result Decode_Csi(std::string_view bytes, std::size_t start, Terminal_Family family,
                         bool at_end) {
  const std::size_t n = bytes.size();
  if (start == n) return at_end ? Scan(start, Alt_Scan('[')) : Need_More();
  char first = bytes[start];
  if (first == '[') {  // the Linux console's F1-F5: CSI [ A..E
    if (start + 1 == n) return at_end ? Dropped(n) : Need_More();
    auto c = static_cast<std::uint8_t>(bytes[start + 1]);
    if (c < 0x20 || c == 0x7F) return Dropped(start + 1);
    Pc_Key key = Linux_Function_Key(static_cast<char>(c));
    if (key != Pc_Key::None) return Extended(start + 2, key, 0);
    return Dropped(start + 2);
  }
  if (first == 'M') {  // X10 mouse: CSI M and three raw bytes, each value + 32
    // A raw byte is never below 32: a control byte there aborts the report.
    for (std::size_t i = start + 1; i < n && i < start + 4; ++i)
      if (static_cast<std::uint8_t>(bytes[i]) < 0x20) return Dropped(i);
    if (start + 4 > n) return at_end ? Dropped(n) : Need_More();
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[start + i]) - 32; };
    int code = b(1);
    bool release = (code & 3) == 3 && (code & (32 | 64 | 128)) == 0;
    return Mouse_Report(start + 4, code, b(2), b(3), release);
  }
  bool intermediates = false, malformed = false, digits_only = true;
  for (std::size_t i = start; i < n; ++i) {
    auto c = static_cast<std::uint8_t>(bytes[i]);
    if (i - start >= Input_Decoder::Sequence_Limit) return Dropped(i);
    if (c < 0x20 || c >= 0x7F) return Dropped(i);  // aborted: the byte is decoded afresh
    if (c <= 0x2F) {
      // rxvt ends Shift-modified keys in '$' (CSI 2 $): final there, after digits.
      if (c == '$' && !intermediates && digits_only && i > start)
        return Csi_Item(i + 1, bytes.substr(start, i - start), '$', family);
      intermediates = true;
      digits_only = false;
    } else if (c <= 0x3F) {
      if (intermediates) malformed = true;
      if (c < '0' || c > '9') digits_only = false;
    } else {
      if (malformed || intermediates) return Dropped(i + 1);
      return Csi_Item(i + 1, bytes.substr(start, i - start), static_cast<char>(c), family);
    }
  }
  return at_end ? Dropped(n) : Need_More();
}

// ESC O ... from Start (just past the 'O'): optional digits, then one byte.
Decode_Result Decode_Ss3(std::string_view bytes, std::size_t start, bool at_end) {
  const std::size_t n = bytes.size();
  if (start == n) return at_end ? Scan(start, Alt_Scan('O')) : Need_More();
  for (std::size_t i = start; i < n; ++i) {
    auto c = static_cast<std::uint8_t>(bytes[i]);
    if (i - start >= 16) return Dropped(i);
    if (c < 0x20 || c >= 0x7F) return Dropped(i);
    if ((c >= '0' && c <= '9') || c == ';') continue;
    std::array<int, 4> p;
    int count = 0;
    std::string_view body = bytes.substr(start, i - start);
    if (c < 0x40 || !Parse_Parameters(body, p, count)) return Dropped(i + 1);
    // Modifiers as SS3 1;m P or the older SS3 m P.
    unsigned mods = Xterm_Mods(count >= 2 ? p[1] : p[0]);
    std::size_t length = i + 1;
    if (const Pc_Key_Sequence* row =
            Pc_Key_Sequence_Of(Sequence_Introducer::Ss3, static_cast<char>(c)))
      return Sequence(length, *row);
    Pc_Key key = Cursor_Key(static_cast<char>(c));
    if (key == Pc_Key::None) return Dropped(length);
    return Extended(length, key, mods);
  }
  return at_end ? Dropped(n) : Need_More();
}

// ESC ] / P / _ / ^ / X: a string up to BEL or ESC \, dropped whole. Without
// a reply expected it must be whole and well-formed to count as one (a
// terminal sends nothing else unasked); anything else was typed: Alt with
// the letter, and the bytes after it decoded afresh.
Decode_Result Decode_String(std::string_view bytes, bool at_end, bool reply_expected) {
  const std::size_t n = bytes.size();
  const Decode_Result typed = Scan(2, Alt_Scan(static_cast<std::uint8_t>(bytes[1])));
  // A malformed or overlong string: an expected reply is cut off there (the
  // byte decoded afresh); unasked, it was no string.
  auto broken = [&](std::size_t at) { return reply_expected ? Dropped(at) : typed; };
  for (std::size_t i = 2; i < n; ++i) {
    auto c = static_cast<std::uint8_t>(bytes[i]);
    if (c == '\a') return Dropped(i + 1);
    if (c == Esc) {
      if (i + 1 == n) break;
      return bytes[i + 1] == '\\' ? Dropped(i + 2) : broken(i);
    }
    if (c < 0x20 || c == 0x7F) return broken(i);
    if (i >= Input_Decoder::Sequence_Limit) return broken(i);
  }
  if (!at_end) return Need_More(!reply_expected);
  return n == 2 ? typed : broken(n);
}

Decode_Result Decode_Escape_Body(std::string_view bytes, Terminal_Family family, bool at_end,
                                 bool reply_expected) {
  const std::size_t n = bytes.size();
  if (n == 1) return at_end ? Stroke(1, Esc_Key) : Need_More();
  auto b = static_cast<std::uint8_t>(bytes[1]);
  switch (b) {
    case '[':
      return Decode_Csi(bytes, 2, family, at_end);
    case 'O':
      return Decode_Ss3(bytes, 2, at_end);
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      return Decode_String(bytes, at_end, reply_expected);
    case 0x1B: {
      // ESC before a key sequence is Alt with that key (rxvt, the console);
      // otherwise the first ESC is an Esc of its own and the rest comes afresh.
      if (n == 2) return at_end ? Stroke(1, Esc_Key) : Need_More();
      if (bytes[2] != '[' && bytes[2] != 'O') return Stroke(1, Esc_Key);
      Decode_Result inner = Decode_Escape_Body(bytes.substr(1), family, at_end, reply_expected);
      if (inner.status == Status::Need_More) return inner;
      if (inner.status == Status::Event && inner.event.extended != Pc_Key::None)
        return Extended(inner.length + 1, inner.event.extended, inner.event.mods | Mod_Alt);
      return Stroke(1, Esc_Key);
    }
    case '\t':
      return family == Terminal_Family::Linux ? Extended(2, Pc_Key::Tab, Mod_Shift)
                                              : Extended(2, Pc_Key::Tab, Mod_Alt);
    case '\r':
      return Scan(2, Pc_Key_Scan(Pc_Key::Enter, Mod_Alt));
    case 0x7F:
    case 0x08:
      return Scan(2, Pc_Key_Scan(Pc_Key::Backspace, Mod_Alt));
    default:
      break;
  }
  if (b == 0x03) return Of_Kind(2, Kind::Interrupt);  // Ctrl-C, whatever came before
  if (b < 0x20) return Dropped(2);                    // Ctrl-Alt with a letter: no PC key
  if (b >= 0x80) {
    // Alt with a letter with marks: Alt with its plain letter, if one.
    Decode_Result r = Utf8_Character(bytes, 1, at_end);
    if (r.status != Status::Event || r.event.kind != Kind::Text) return r;
    if (r.event.text.size() != 1) return Of_Kind(r.length, Kind::Refused);
    return Scan(r.length, Alt_Scan(static_cast<std::uint8_t>(r.event.text[0])));
  }
  if (b == ' ') return Character(2, ' ');
  return Scan(2, Alt_Scan(b));
}

Decode_Result Decode_Escape(std::string_view bytes, Terminal_Family family, bool at_end,
                            bool reply_expected) {
  Decode_Result r = Decode_Escape_Body(bytes, family, at_end, reply_expected);
  // ESC alone, or with one byte that is not '[': as likely typed as sent.
  if (r.status == Status::Need_More &&
      (bytes.size() == 1 || (bytes.size() == 2 && bytes[1] != '[')))
    r.brief = true;
  return r;
}

}  // namespace

Terminal_Family Family_Of_Term(std::string_view term) {
  if (term == "linux" || term.starts_with("linux-")) return Terminal_Family::Linux;
  if (term.starts_with("rxvt")) return Terminal_Family::Rxvt;
  return Terminal_Family::Xterm;
}

Decode_Result Decode_Input(std::string_view bytes, Terminal_Family family, bool at_end,
                           bool reply_expected) {
  auto b = static_cast<std::uint8_t>(bytes[0]);
  switch (b) {
    case 0x1B:
      return Decode_Escape(bytes, family, at_end, reply_expected);
    case 0x03:
      return Of_Kind(1, Kind::Interrupt);
    case 0x1A:
      return Of_Kind(1, Kind::Suspend);
    case 0x7F:
    case 0x08:
      return Stroke(1, Backspace_Key);
    case 0x00:
      return Stroke(1, Ctrl_At_Stroke);
    default:
      break;
  }
  if (b >= 0x80) return Utf8_Character(bytes, 0, at_end);
  return Character(1, b);
}

// --- Input_Decoder ---------------------------------------------------------------

void Input_Decoder::Feed(std::string_view bytes, Nanoseconds now, std::vector<Input_Event>& out) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ = now;
  reply_expected_ = now < reply_until_;
  Drain(false, out);
}

std::optional<Nanoseconds> Input_Decoder::Deadline() const {
  if (!pending_.empty()) return last_byte_ + (pending_brief_ ? esc_delay_ : Sequence_Timeout);
  if (in_paste_) return last_byte_ + Paste_Gap;
  return std::nullopt;
}

void Input_Decoder::Expire(Nanoseconds now, std::vector<Input_Event>& out, bool force) {
  std::optional<Nanoseconds> deadline = Deadline();
  if (!deadline || (!force && now < *deadline)) return;
  if (!pending_.empty()) Drain(true, out);
  // Nothing more came: a paste whose end marker was lost ends here.
  if (pending_.empty() && (force || now >= last_byte_ + Paste_Gap)) in_paste_ = false;
}

void Input_Decoder::Drain(bool at_end, std::vector<Input_Event>& out) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(pos);
    auto b = static_cast<std::uint8_t>(rest[0]);
    if (in_paste_ && b != 0x1B && b < 0x80) {
      // Pasted text: characters as typed, any line break as one Enter, a
      // tab as a space (in copied text it is spacing, not a move to the
      // next field).
      bool after_cr = paste_after_cr_;
      paste_after_cr_ = b == '\r';
      ++pos;
      Input_Event e;
      e.paste = pastes_;
      if (b == 0x03)
        e.kind = Kind::Interrupt;  // Ctrl-C ends the program even inside a paste
      else if (b == '\r' || (b == '\n' && !after_cr))
        e.ch = Enter_Key.ch;
      else if (b == '\t')
        e.ch = ' ';
      else if (b >= 0x20 && b < 0x7F)
        e.ch = b;
      else
        continue;
      out.push_back(e);
      continue;
    }
    Decode_Result r = Decode_Input(rest, family_, at_end, reply_expected_);
    if (r.status == Decode_Result::Status::Need_More) {
      pending_brief_ = r.brief;
      break;
    }
    pos += r.length;
    const bool pasted = in_paste_;
    if (r.status == Decode_Result::Status::Dropped) continue;
    paste_after_cr_ = false;
    switch (r.event.kind) {
      case Kind::Paste_Start:
        if (!in_paste_) ++pastes_;
        in_paste_ = true;
        break;
      case Kind::Paste_End:
        in_paste_ = false;
        break;
      case Kind::Text:
        // A letter with marks: a key for each of its plain letters.
        for (char c : r.event.text) {
          Input_Event key;
          key.ch = static_cast<std::uint8_t>(c);
          if (pasted) key.paste = pastes_;
          out.push_back(key);
        }
        break;
      case Kind::Refused:
      case Kind::Interrupt:
        out.push_back(r.event);
        if (pasted) out.back().paste = pastes_;
        break;
      default:
        if (!pasted) out.push_back(r.event);  // no keys or commands from inside a paste
        break;
    }
  }
  pending_.erase(0, pos);
}

}  // namespace appgen
