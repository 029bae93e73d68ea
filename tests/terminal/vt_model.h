// A small model of a terminal: just the sequences the terminal host emits.
// Anything else it is fed (an unknown sequence, a stray control byte) is
// recorded as an error, so a test also proves the host emits nothing more.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace appgen::test {

// Tests feed the host's output through Apply or Feed, then read the cells, the cursor, the
// counters and errors.
class Vt_Model {
 public:
  // Colours are "default", "16:n" for the basic sixteen, "256:n" or "rgb:r,g,b", as Sgr sets them.
  struct Cell {
    char32_t ch = U' ';
    std::string fg = "default", bg = "default";
    bool underline = false, blink = false;
    bool bold = false, reverse = false;
  };

  // Cells are stored row by row, columns * rows of them, all starting as blank spaces with default
  // colours.
  Vt_Model(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

  // Apply takes bytes as whole: a sequence cut off at the end is reported as unterminated, and a
  // cut UTF-8 character is decoded from the bytes present.
  void Apply(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  // Bytes as they come from a stream: a sequence or character cut off at the
  // end waits for the rest.
  void Feed(std::string_view bytes) {
    carry_ += bytes;
    // Complete_Prefix finds where the last unfinished sequence or character begins; everything
    // before it is applied, and the rest stays in carry_ for the next call.
    std::size_t end = Complete_Prefix(carry_);
    Apply(std::string_view(carry_).substr(0, end));
    carry_.erase(0, end);
  }

  // Columns and rows count from 1: column 1 of row 2 is cells_[columns_].
  const Cell& At(int column, int row) const { return cells_[(row - 1) * columns_ + column - 1]; }
  std::string Row_Text(int row) const {
    std::string s;
    // Each cell's code point is encoded back to UTF-8, so a row compares directly with a string
    // literal.
    for (int c = 1; c <= columns_; ++c) Append_Utf8(s, At(c, row).ch);
    return s;
  }
  // Bytes from 80h up are CP437 characters (a CP437 terminal), not UTF-8.
  bool cp437 = false;
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursor_column = 1, cursor_row = 1;
  bool cursor_visible = true;
  int cursor_shape = 0;  // DECSCUSR parameter
  int sync_depth = 0;    // synchronized-output marks open
  int bells = 0;
  int scrolls = 0;
  // The 16 palette entries as set by OSC 4 or ESC ] P ("rgb:r,g,b"), empty
  // where the user's own colour is in force; resets counts OSC 104 and ESC ] R.
  std::string palette[16];
  int palette_resets = 0;
  // Requests a terminal answers: device attributes (CSI c), palette colour (OSC 4 ; n ; ?).
  int attribute_requests = 0;
  int colour_queries = 0;
  int status_requests = 0;  // CSI 5 n
  // A cell colour as the terminal shows it: a palette entry the program set
  // shows as its RGB colour.
  std::string Shown(const std::string& colour) const {
    // Only "16:" colours go through the palette: "16:3" shows as palette[3] when that entry is
    // set, otherwise as "16:3".
    if (colour.rfind("16:", 0) != 0) return colour;
    const std::string& set = palette[std::stoi(colour.substr(3))];
    return set.empty() ? colour : set;
  }
  // Every byte or sequence the model does not know adds a message here; a test of clean output
  // expects this to stay empty.
  std::vector<std::string> errors;
  std::vector<std::string> modes;  // private modes set, reset, saved, restored
  // Each private mode's setting (1 set, 0 reset) and the one saved for it
  // (CSI ? n s / r), where known.
  std::map<int, int> mode_state, mode_saved;

  // Encodes up to three bytes: U+2588 becomes E2 96 88.
  static void Append_Utf8(std::string& s, char32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

 private:
  // Returns how many leading bytes can be applied now. Only the last ESC is checked, and only if
  // it lies within the last 512 bytes. A CSI is complete once a byte in 40h–7Eh follows "ESC [".
  // ESC ] R is complete at three bytes, ESC ] P needs ten, and any other OSC needs a BEL.
  static std::size_t Complete_Prefix(std::string_view b) {
    std::size_t esc = b.rfind('\x1b');
    if (esc != std::string_view::npos && b.size() - esc < 512) {
      std::string_view s = b.substr(esc);
      bool complete = s.size() >= 2;
      if (complete && s[1] == '[') {
        complete = false;
        for (std::size_t i = 2; i < s.size() && !complete; ++i)
          complete = s[i] >= 0x40 && s[i] <= 0x7E;
      } else if (complete && s[1] == ']') {
        if (s.size() < 3)
          complete = false;
        else if (s[2] == 'P')
          complete = s.size() >= 10;
        else if (s[2] != 'R')
          complete = s.find('\a') != std::string_view::npos;
      }
      // Any cut-off sequence is held back from its ESC onward.
      if (!complete) return esc;
    }
    std::size_t i = b.size();
    int continuation = 0;
    while (i > 0 && continuation < 3 && (b[i - 1] & 0xC0) == 0x80) --i, ++continuation;
    if (i > 0) {
      auto c = static_cast<unsigned char>(b[i - 1]);
      int need = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (need > continuation) return i - 1;
    }
    return b.size();
  }

  // Handles one character or sequence starting at i and returns the index where the next one
  // starts.
  std::size_t Step(std::string_view b, std::size_t i) {
    auto c = static_cast<unsigned char>(b[i]);
    if (c == 0x1B) return Escape(b, i);
    if (c == '\n') {
      Line_Feed();
      return i + 1;
    }
    if (c == '\r') {
      cursor_column = 1;
      // A carriage return also cancels a pending wrap, so the next character lands in column 1 of
      // the same row.
      wrap_ = false;
      return i + 1;
    }
    if (c == '\a') {
      ++bells;
      return i + 1;
    }
    // Any other C0 control byte, or DEL, is an error, not an action.
    if (c < 0x20 || c == 0x7F) {
      errors.push_back("control byte " + std::to_string(c));
      return i + 1;
    }
    if (cp437) {
      Put(Cp437_Code_Point(c));
      return i + 1;
    }
    // UTF-8.
    char32_t cp = c;
    std::size_t n = 1;
    // The lead byte sets the length and supplies its low bits; each continuation byte adds six
    // more.
    if (c >= 0xF0)
      cp = c & 0x07, n = 4;
    else if (c >= 0xE0)
      cp = c & 0x0F, n = 3;
    else if (c >= 0xC0)
      cp = c & 0x1F, n = 2;
    else if (c >= 0x80)
      errors.push_back("stray UTF-8 continuation");
    // At the end of the buffer fewer bytes are read, and the returned index runs past the end,
    // which stops Apply's loop.
    for (std::size_t k = 1; k < n && i + k < b.size(); ++k) cp = (cp << 6) | (b[i + k] & 0x3F);
    Put(cp);
    return i + n;
  }

  // On the last row a line feed scrolls. The top row's cells are erased, blank default cells are
  // appended, and the cursor stays where it is.
  void Line_Feed() {
    wrap_ = false;
    if (cursor_row < rows_) {
      ++cursor_row;
      return;
    }
    ++scrolls;
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(columns_ * rows_);
  }

  // Writing in the last column sets wrap_ instead of moving on. With 80 columns, the 80th
  // character on the bottom row does not scroll; only a further character does.
  void Put(char32_t cp) {
    if (wrap_) {
      cursor_column = 1;
      Line_Feed();
    }
    Cell& cell = cells_[(cursor_row - 1) * columns_ + cursor_column - 1];
    cell = {cp, fg_, bg_, underline_, blink_, bold_, reverse_};
    if (cursor_column == columns_)
      wrap_ = true;
    else
      ++cursor_column;
  }

  std::size_t Escape(std::string_view b, std::size_t i) {
    if (i + 1 < b.size() && b[i + 1] == ']') return Osc(b, i);
    if (i + 1 < b.size() && b[i + 1] == '\\') return i + 2;  // a lone string terminator
    if (i + 1 >= b.size() || b[i + 1] != '[') {
      errors.push_back("escape not CSI");
      return i + 1;
    }
    std::size_t j = i + 2;
    while (j < b.size() && b[j] >= 0x20 && b[j] <= 0x3F) ++j;
    if (j >= b.size()) {
      errors.push_back("unterminated CSI");
      return j;
    }
    std::string body(b.substr(i + 2, j - i - 2));
    Csi(body, b[j]);
    return j + 1;
  }

  // ESC ] P nrrggbb and ESC ] R (the Linux console), or an OSC string up to
  // BEL or ESC \\: 4 ; n ; rgb:RR/GG/BB (pairs repeated) and 104.
  std::size_t Osc(std::string_view b, std::size_t i) {
    auto hex = [](char c) {
      // Only lowercase hex digits are accepted; any other character gives -1.
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (i + 2 < b.size() && b[i + 2] == 'R') {
      ++palette_resets;
      for (std::string& entry : palette) entry.clear();
      return i + 3;
    }
    if (i + 2 < b.size() && b[i + 2] == 'P') {
      if (i + 10 > b.size()) {
        errors.push_back("short ESC ] P");
        return b.size();
      }
      // The first digit picks the entry and the next six give red, green and blue in pairs:
      // "P3ff8000" sets palette[3] to "rgb:255,128,0".
      int v[7];
      for (int k = 0; k < 7; ++k) v[k] = hex(b[i + 3 + k]);
      for (int k = 0; k < 7; ++k)
        if (v[k] < 0) errors.push_back("bad ESC ] P");
      palette[v[0]] = "rgb:" + std::to_string(v[1] * 16 + v[2]) + "," +
                      std::to_string(v[3] * 16 + v[4]) + "," + std::to_string(v[5] * 16 + v[6]);
      return i + 10;
    }
    // The OSC string ends at BEL or at ESC \; an ESC followed by anything else is an error.
    std::size_t end = b.find_first_of("\a\x1b", i + 2);
    if (end == std::string_view::npos ||
        (b[end] == 0x1B && (end + 1 >= b.size() || b[end + 1] != '\\'))) {
      errors.push_back("unterminated OSC");
      return end == std::string_view::npos ? b.size() : end;
    }
    std::string body(b.substr(i + 2, end - i - 2));
    std::size_t next = b[end] == '\a' ? end + 1 : end + 2;
    if (body == "104") {
      ++palette_resets;
      for (std::string& entry : palette) entry.clear();
      return next;
    }
    // "104;1;3" counts one reset and clears entries 1 and 3 only.
    if (body.rfind("104;", 0) == 0) {  // the entries listed
      ++palette_resets;
      for (int n : Numbers(body.substr(4))) {
        if (n < 0 || n > 15) errors.push_back("bad OSC 104 " + body);
        if (n >= 0 && n <= 15) palette[n].clear();
      }
      return next;
    }
    if (body.rfind("4;", 0) != 0) {
      errors.push_back("unknown OSC " + body);
      return next;
    }
    // "4;n;?" asks for a colour and changes nothing.
    if (body.ends_with(";?")) {
      ++colour_queries;
      return next;
    }
    // The fields come in index and colour pairs, so one OSC 4 can set several entries.
    std::stringstream fields(body.substr(2));
    for (std::string entry, colour;
         std::getline(fields, entry, ';') && std::getline(fields, colour, ';');) {
      int n = std::stoi(entry);
      if (n < 0 || n > 15 || colour.rfind("rgb:", 0) != 0) {
        errors.push_back("bad OSC 4 " + body);
        return next;
      }
      // Twelve characters is the "rgb:RR/GG/BB" form: "rgb:ff/80/00" is stored as "rgb:255,128,0".
      // Any other length is kept word for word.
      if (colour.size() != 12) {  // a colour put back as the terminal gave it
        palette[n] = "as given:" + colour;
        continue;
      }
      palette[n] = "rgb:" + std::to_string(hex(colour[4]) * 16 + hex(colour[5])) + "," +
                   std::to_string(hex(colour[7]) * 16 + hex(colour[8])) + "," +
                   std::to_string(hex(colour[10]) * 16 + hex(colour[11]));
    }
    return next;
  }

  // Splits on semicolons, taking an empty field as 0: "1;;3" gives 1, 0, 3, "5;" gives 5, 0, and
  // an empty string gives nothing.
  static std::vector<int> Numbers(std::string_view s) {
    std::vector<int> v;
    int n = 0;
    bool any = false;
    for (char c : s) {
      if (c == ';') {
        v.push_back(any ? n : 0);
        n = 0;
        any = false;
      } else if (c >= '0' && c <= '9') {
        n = n * 10 + (c - '0');
        any = true;
      }
    }
    if (any || !s.empty()) v.push_back(any ? n : 0);
    return v;
  }

  void Csi(const std::string& body, char final) {
    // Any CSI cancels a pending wrap.
    wrap_ = false;
    if (!body.empty() && body[0] == '?') {
      std::vector<int> p = Numbers(body.substr(1));
      // Mode 25 shows or hides the cursor. Mode 2026 counts nested synchronized-output marks, and
      // a reset never takes the count below zero. Every other mode, and any save or restore, goes
      // into modes.
      if (final == 'h' || final == 'l' || final == 's' || final == 'r') {
        for (int n : p) {
          if (n == 25 && final != 's' && final != 'r')
            cursor_visible = final == 'h';
          else if (n == 2026 && final == 'h')
            ++sync_depth;
          else if (n == 2026 && final == 'l')
            sync_depth = sync_depth > 0 ? sync_depth - 1 : 0;
          else
            modes.push_back(std::to_string(n) + final);
          if (final == 'h' || final == 'l') mode_state[n] = final == 'h';
          if (final == 's' && mode_state.count(n)) mode_saved[n] = mode_state[n];
          if (final == 'r' && mode_saved.count(n)) mode_state[n] = mode_saved[n];
        }
        return;
      }
      if (final == 'c' && p.size() == 1) {  // the Linux console's cursor shape
        cursor_shape = p[0];
        return;
      }
      errors.push_back("unknown private CSI " + body + final);
      return;
    }
    // "n SP q" sets the cursor shape.
    if (!body.empty() && body.back() == ' ' && final == 'q') {
      cursor_shape = Numbers(body.substr(0, body.size() - 1))[0];
      return;
    }
    std::vector<int> p = Numbers(body);
    // A missing or zero parameter takes the default, as in VT sequences.
    auto arg = [&](std::size_t k, int def) { return k < p.size() && p[k] != 0 ? p[k] : def; };
    switch (final) {
      case 'H':
        // A position past the edge is clamped to the last row or column.
        cursor_row = std::min(arg(0, 1), rows_);
        cursor_column = std::min(arg(1, 1), columns_);
        return;
      case 'C':
        cursor_column = std::min(cursor_column + arg(0, 1), columns_);
        return;
      case 'A':
        cursor_row = std::max(cursor_row - arg(0, 1), 1);
        return;
      case 'J':
        // Only CSI 2 J clears the screen. Cells keep the current background but lose every other
        // attribute, and the cursor does not move.
        if (arg(0, 0) != 2) break;
        for (Cell& cell : cells_) cell = {U' ', "default", bg_, false, false};
        return;
      case 'm':
        // An SGR with no parameters is a full reset.
        Sgr(p.empty() ? std::vector<int>{0} : p);
        return;
      case 'n':
        // A cursor position request is accepted without being counted; a status request (5) is
        // counted.
        if (arg(0, 0) == 6) return;  // a cursor position request
        if (arg(0, 0) == 5) {
          ++status_requests;
          return;
        }
        break;
      case 'c':
        if (arg(0, 0) != 0) break;
        ++attribute_requests;
        return;
      default:
        break;
    }
    errors.push_back("unknown CSI " + body + final);
  }

  // Applies parameters left to right. 38 and 48 consume the extra parameters of "5;n" or
  // "2;r;g;b"; a malformed one ends processing there.
  void Sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
      int n = p[k];
      if (n == 0)
        fg_ = bg_ = "default", underline_ = blink_ = bold_ = reverse_ = false;
      else if (n == 1 || n == 22)
        bold_ = n == 1;
      else if (n == 7 || n == 27)
        reverse_ = n == 7;
      else if (n == 4 || n == 24)
        underline_ = n == 4;
      else if (n == 5 || n == 25)
        blink_ = n == 5;
      else if (n >= 30 && n <= 37)
        fg_ = "16:" + std::to_string(n - 30);
      else if (n >= 90 && n <= 97)
        fg_ = "16:" + std::to_string(n - 90 + 8);
      else if (n >= 40 && n <= 47)
        bg_ = "16:" + std::to_string(n - 40);
      else if (n >= 100 && n <= 107)
        bg_ = "16:" + std::to_string(n - 100 + 8);
      else if ((n == 38 || n == 48) && k + 1 < p.size()) {
        std::string colour;
        if (p[k + 1] == 5 && k + 2 < p.size()) {
          colour = "256:" + std::to_string(p[k + 2]);
          k += 2;
        } else if (p[k + 1] == 2 && k + 4 < p.size()) {
          colour = "rgb:" + std::to_string(p[k + 2]) + "," + std::to_string(p[k + 3]) + "," +
                   std::to_string(p[k + 4]);
          k += 4;
        } else {
          errors.push_back("bad extended colour");
          return;
        }
        (n == 38 ? fg_ : bg_) = colour;
      } else {
        errors.push_back("unknown SGR " + std::to_string(n));
      }
    }
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  // Set once a character fills the last column; the next printable character moves to a new line
  // first.
  bool wrap_ = false;
  std::string carry_;  // Feed: the start of a sequence still to come
  // The current attributes, copied into every cell that Put writes.
  std::string fg_ = "default", bg_ = "default";
  bool underline_ = false, blink_ = false;
  bool bold_ = false, reverse_ = false;
};

}  // namespace appgen::test
