// An application file played on a screen 80 columns wide and as tall as the
// file needs, as an ANSI art viewer plays it: CP437 text, cursor moves and
// positions, erasing, line breaks and SGR colours. Anything else is shown as
// the glyphs of its bytes.
//
// The work is linear in the file's size and the memory bounded whatever the
// file holds: the screen is kept as runs of rows that are alike (an erased
// stretch is one run however tall), so erasing costs the runs it removes
// and nothing more, and the cursor never goes below row Shown_Row_Limit + 1.
// Whatever lands on that last row is cut from the picture (Cut()).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

namespace appgen {

constexpr int Screen_Columns = 80;
// The rows a picture shows at most: a real application is about 100 rows.
constexpr int Shown_Row_Limit = 5000;

struct Look {
  std::uint8_t fg = 7, bg = 0;  // ANSI colour numbers; fg 8-15 bright
  bool bold = false, blink = false, reverse = false;
  std::uint8_t Shown_Fg() const { return reverse ? bg : (bold ? fg | 8 : fg); }
  std::uint8_t Shown_Bg() const { return reverse ? (bold ? fg | 8 : fg) & 7 : bg; }
  bool operator==(const Look&) const = default;
};

struct Cell {
  std::uint8_t ch = ' ';
  Look look;
};

using Screen_Row = std::array<Cell, Screen_Columns>;

// Whether Cell leaves a mark: a glyph, a background colour or blinking.
bool Cell_Shows(const Cell& cell);

class Virtual_Screen {
 public:
  void Play(std::string_view bytes);
  // The rows down to the last that shows something, at most Shown_Row_Limit.
  int Shown_Rows() const;
  // Whether something shows below row Shown_Row_Limit (left out).
  bool Cut() const;
  // Row (counted from 1) as it stands.
  void Copy_Row(int row, Screen_Row& into) const;

 private:
  // Rows from the key up to the next key (or the last row in use): one
  // row of its own, or a run of rows all of Fill.
  struct Segment {
    Cell fill;
    std::unique_ptr<Screen_Row> row;
  };
  using Segments = std::map<int, Segment>;

  std::size_t Step(std::string_view b, std::size_t i);
  std::size_t Control_Sequence(std::string_view b, std::size_t start);
  void Move_To(int column, int row);
  void Put(std::uint8_t ch);
  Screen_Row& Row_At(int row);
  void Split_At(int row);
  void Fill_Rows(int first, int last, const Cell& fill);
  void Erase_Display(int mode);
  void Erase_Line(int mode);
  void Sgr(const int* p, int count);
  int Last_Showing_Row() const;

  Segments segments_;
  int used_rows_ = 0;  // rows in use: the segments cover 1 to this
  int cached_row_ = 0;
  Screen_Row* cached_ = nullptr;
  int column_ = 1, row_ = 1;
  int saved_column_ = 1, saved_row_ = 1;
  bool wrap_ = false;
  Look look_;
};

}  // namespace appgen
