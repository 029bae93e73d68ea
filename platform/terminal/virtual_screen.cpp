/*
 * Plays bytes through Step, which handles CR, LF and ESC [ sequences and writes everything else
 * with Put. The screen is a map from a starting row to a Segment that covers the rows up to the
 * next key: either one row held in full, or a run of identical cells. Row_At splits a run to give
 * one row its own cells, and Fill_Rows merges a range back into a single run. cached_row_ and
 * cached_ remember the last row fetched, so any step that removes segments must reset them.
 */
#include "platform/terminal/virtual_screen.h"

#include <algorithm>
#include <iterator>

namespace appgen {

namespace {

// Parameters are capped while their digits are read, so a long run of digits cannot overflow an
// int.
constexpr int Max_Parameter = 9999;
constexpr int Max_Parameters = 16;  // more in one sequence are read but ignored

bool Blank(std::uint8_t ch) {
  // A NUL or 0xFF counts as empty, just like a space.
  return ch == 0 || ch == ' ' || ch == 0xFF;
}

}  // namespace

bool Cell_Shows(const Cell& cell) {
  // Shown_Bg takes reverse into account, so a reversed space can still leave a mark.
  return !Blank(cell.ch) || cell.look.Shown_Bg() != 0 || cell.look.blink;
}

void Virtual_Screen::Play(std::string_view bytes) {
  // Step returns the next index, which can be past a whole control sequence.
  for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
}

int Virtual_Screen::Shown_Rows() const {
  // Last_Showing_Row can reach Shown_Row_Limit + 1, because the cursor can go one row past the
  // limit.
  return std::min(Last_Showing_Row(), Shown_Row_Limit);
}

bool Virtual_Screen::Cut() const {
  return Last_Showing_Row() > Shown_Row_Limit;
}

void Virtual_Screen::Copy_Row(int row, Screen_Row& into) const {
  if (row < 1 || row > used_rows_) {
    into.fill(Cell{});
    return;
  }
  // The entry before upper_bound is the segment that covers the row; there is one because the
  // segments start at row 1 and cover every row in use.
  auto it = std::prev(segments_.upper_bound(row));
  if (it->second.row && it->first == row)
    into = *it->second.row;
  else
    into.fill(it->second.fill);
}

int Virtual_Screen::Last_Showing_Row() const {
  int end = used_rows_ + 1;  // the row after the segment looked at
  // Going backwards, end holds the key of the later segment, so this segment covers rows it->first
  // to end - 1. With {1: row, 2: blank run} and 9 rows in use, the run is checked first, then row
  // 1 shows, so the result is 1.
  for (auto it = segments_.rbegin(); it != segments_.rend(); end = (it++)->first) {
    const Segment& segment = it->second;
    if (segment.row ? std::any_of(segment.row->begin(), segment.row->end(), Cell_Shows)
                    : Cell_Shows(segment.fill))
      return end - 1;
  }
  return 0;
}

std::size_t Virtual_Screen::Step(std::string_view b, std::size_t i) {
  auto c = static_cast<std::uint8_t>(b[i]);
  if (c == '\r') {
    column_ = 1;
    // Clearing a pending wrap keeps the next glyph on this row, at column 1.
    wrap_ = false;
  } else if (c == '\n') {
    // As a terminal shows a file: a line feed starts the next line.
    column_ = 1;
    Move_To(column_, row_ + 1);
  } else if (c == 0x1B && i + 1 < b.size() && b[i + 1] == '[') {
    // A return of 0 means the sequence is not one this screen knows, so ESC is drawn and the bytes
    // after it come through later steps.
    if (std::size_t end = Control_Sequence(b, i + 2)) return end;
    Put(c);  // not one a viewer knows: its bytes shown as they are
  } else {
    Put(c);  // a control byte here shows its CP437 glyph
  }
  return i + 1;
}

std::size_t Virtual_Screen::Control_Sequence(std::string_view b, std::size_t start) {
  std::size_t j = start;
  while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) ++j;
  if (j >= b.size()) return 0;
  char final = b[j];
  if (std::string_view("ABCDHfJKmsu").find(final) == std::string_view::npos) return 0;
  int p[Max_Parameters];
  int count = 0;
  auto add = [&](int value) {
    if (count < Max_Parameters) p[count++] = value;
  };
  int n = 0;
  bool any = false, separated = false;
  for (std::size_t k = start; k < j; ++k) {
    if (b[k] == ';') {
      add(n);
      n = 0;
      any = false;
      separated = true;
    } else {
      n = std::min(n * 10 + (b[k] - '0'), Max_Parameter);
      any = true;
    }
  }
  // "" gives no parameters, "5;" gives 5 and 0, and ";" gives 0 and 0.
  if (any || separated) add(n);
  // A zero or missing parameter takes the default, so ESC[0A moves up one row, just as ESC[A does.
  auto arg = [&](int k, int def) { return k < count && p[k] != 0 ? p[k] : def; };
  switch (final) {
    case 'A':
      Move_To(column_, row_ - arg(0, 1));
      break;
    case 'B':
      Move_To(column_, row_ + arg(0, 1));
      break;
    case 'C':
      Move_To(column_ + arg(0, 1), row_);
      break;
    case 'D':
      Move_To(column_ - arg(0, 1), row_);
      break;
    case 'H':
    case 'f':
      // The row comes first in the sequence: ESC[5;10H goes to column 10, row 5.
      Move_To(arg(1, 1), arg(0, 1));
      break;
    case 'J':
      // A missing parameter means mode 0.
      Erase_Display(count == 0 ? 0 : p[0]);
      break;
    case 'K':
      Erase_Line(count == 0 ? 0 : p[0]);
      break;
    case 'm':
      Sgr(p, count);
      break;
    case 's':
      // Only one position is saved; u with nothing saved goes to 1,1.
      saved_column_ = column_, saved_row_ = row_;
      break;
    case 'u':
      Move_To(saved_column_, saved_row_);
      break;
  }
  return j + 1;
}

void Virtual_Screen::Move_To(int column, int row) {
  column_ = std::clamp(column, 1, Screen_Columns);
  // The row can be one past the limit; anything written there is the cut part, and rows never grow
  // beyond it.
  row_ = std::clamp(row, 1, Shown_Row_Limit + 1);
  wrap_ = false;
}

void Virtual_Screen::Put(std::uint8_t ch) {
  // Wrapping is deferred: after column 80 the cursor stays there, so 80 glyphs followed by CR LF
  // leave no blank line.
  if (wrap_) Move_To(1, row_ + 1);
  Row_At(row_)[static_cast<std::size_t>(column_ - 1)] = {ch, look_};
  if (column_ == Screen_Columns)
    wrap_ = true;
  else
    ++column_;
}

// Makes Row (1 to the rows in use) start a segment of its own.
void Virtual_Screen::Split_At(int row) {
  auto it = std::prev(segments_.upper_bound(row));
  // The new segment takes the covering run's fill, so every row still reads as it did.
  if (it->first != row) segments_.emplace(row, Segment{it->second.fill, nullptr});
}

Screen_Row& Virtual_Screen::Row_At(int row) {
  // The cached pointer stays valid through map inserts; only Fill_Rows and a full clear remove
  // segments, and both reset it.
  if (row == cached_row_) return *cached_;
  if (row > used_rows_) {
    // The rows between stay blank: one run, however many.
    if (row > used_rows_ + 1) segments_.emplace(used_rows_ + 1, Segment{});
    segments_.emplace(row, Segment{});
    used_rows_ = row;
  }
  Split_At(row);
  // Splitting below keeps the rows under this one as the run they were, while this segment covers
  // only its own row.
  if (row < used_rows_) Split_At(row + 1);
  Segment& segment = segments_.find(row)->second;
  if (!segment.row) {
    segment.row = std::make_unique<Screen_Row>();
    // A new row starts as its run's fill, so nothing changes until it is written.
    segment.row->fill(segment.fill);
  }
  cached_row_ = row;
  cached_ = segment.row.get();
  return *cached_;
}

// Rows First to Last (those in use) become one run of Fill.
void Virtual_Screen::Fill_Rows(int first, int last, const Cell& fill) {
  last = std::min(last, used_rows_);
  if (first > last) return;
  // Splitting at both ends keeps the rows outside First to Last as they read; the cost is the
  // segments erased here.
  if (last < used_rows_) Split_At(last + 1);
  Split_At(first);
  segments_.erase(segments_.lower_bound(first), segments_.upper_bound(last));
  segments_.emplace(first, Segment{fill, nullptr});
  // The cached row may just have been erased.
  cached_row_ = 0;
  cached_ = nullptr;
}

void Virtual_Screen::Erase_Display(int mode) {
  if (mode == 2) {
    // As DOS's ANSI driver does: the screen cleared, the cursor home.
    segments_.clear();
    used_rows_ = 0;
    cached_row_ = 0;
    cached_ = nullptr;
    Move_To(1, 1);
    return;
  }
  // Modes 0 and 1 clear the rows below or above the cursor, then Erase_Line clears the rest of the
  // cursor's own row; any other mode does nothing.
  if (mode == 0) Fill_Rows(row_ + 1, used_rows_, {' ', look_});
  if (mode == 1) Fill_Rows(1, row_ - 1, {' ', look_});
  Erase_Line(mode);
}

void Virtual_Screen::Erase_Line(int mode) {
  if (mode < 0 || mode > 2) return;
  // Erasing a row not yet in use while the background is 0 is skipped, so no row is made for it.
  if (row_ > used_rows_ && look_.bg == 0) return;
  Screen_Row& row = Row_At(row_);
  for (int column = 1; column <= Screen_Columns; ++column)
    if (mode == 2 || (mode == 0 && column >= column_) || (mode == 1 && column <= column_))
      row[static_cast<std::size_t>(column - 1)] = {' ', look_};
}

void Virtual_Screen::Sgr(const int* p, int count) {
  // ESC[m with no parameters resets the look, the same as 0.
  if (count == 0) look_ = Look{};
  // 90 to 97 set foregrounds 8 to 15, and 100 to 107 set backgrounds 0 to 7; after 38 or 48 the
  // remaining parameters are skipped.
  for (int k = 0; k < count; ++k) {
    int n = p[k];
    if (n == 0)
      look_ = Look{};
    else if (n == 1 || n == 22)
      look_.bold = n == 1;
    else if (n == 5 || n == 25)
      look_.blink = n == 5;
    else if (n == 7 || n == 27)
      look_.reverse = n == 7;
    else if (n >= 30 && n <= 37)
      look_.fg = static_cast<std::uint8_t>(n - 30);
    else if (n == 39)
      look_.fg = 7;
    else if (n >= 40 && n <= 47)
      look_.bg = static_cast<std::uint8_t>(n - 40);
    else if (n == 49)
      look_.bg = 0;
    else if (n >= 90 && n <= 97)
      look_.fg = static_cast<std::uint8_t>(n - 90 + 8);
    else if (n >= 100 && n <= 107)
      look_.bg = static_cast<std::uint8_t>(n - 100);
    else if (n == 38 || n == 48)
      k = count;  // colours beyond 16: the rest is theirs
  }
}

}  // namespace appgen
