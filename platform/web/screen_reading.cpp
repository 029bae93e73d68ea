#include "platform/web/screen_reading.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/cp437.h"

namespace appgen {

namespace {

constexpr std::uint8_t Filler = 0xFA;  // the dots of a field's empty places
constexpr std::uint8_t Bullet = 0xFE;  // the menu items' square

// Shades, box drawing and blocks, and the menu's bullet: drawn, not read.
bool Is_Art(std::uint8_t c) {
  return (c >= 0xB0 && c <= 0xDF) || c == Bullet;
}
bool Is_Word_Char(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
bool Ends_With(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
// The screens' key signs: the arrows (one, or two joined by a slash, "↔/↕")
// and the Enter key's "¶".
bool Is_Arrow(std::uint8_t c) {
  return c == 0x12 || c == 0x1D || (c >= 0x18 && c <= 0x1B);
}
constexpr std::uint8_t Enter_Sign = 0x14;

// CP437 text in UTF-8, its key signs said in words.
std::string Said(const std::string& cp437) {
  std::string utf8;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(cp437[i]);
    if (c == Enter_Sign) {
      utf8 += "Enter";
    } else if (Is_Arrow(c)) {
      while (i + 2 < cp437.size() && cp437[i + 1] == '/' &&
             Is_Arrow(static_cast<std::uint8_t>(cp437[i + 2])))
        i += 2;
      utf8 += "the arrow keys";
    } else {
      utf8 += Cp437_Utf8(c);
    }
  }
  return utf8;
}

class Screen {
 public:
  explicit Screen(const Frame& frame) : frame_(frame) {}

  std::uint8_t At(int column, int row) const {
    if (column < 1 || column > Frame::Columns || row < 1 || row > Frame::Rows) return ' ';
    return frame_.Char_At(column, row);
  }
  std::uint8_t Attr(int column, int row) const { return frame_.Attr_At(column, row); }
  bool Word_Starts_At(int column, int row) const {
    return Is_Word_Char(At(column, row)) && !Is_Word_Char(At(column - 1, row));
  }

  // The words of columns From to To of Row, in UTF-8: art as spaces, filler
  // dots left out, and so the separators of an empty mask ("··/··") that
  // stand between them; spaces run together, an empty field as "[ ]".
  std::string Words(int row, int from, int to) const {
    std::string cp437;
    for (int column = from; column <= to; ++column) {
      std::uint8_t c = At(column, row);
      if (c == Filler) continue;
      if (At(column - 1, row) == Filler && At(column + 1, row) == Filler && !Is_Word_Char(c))
        continue;
      if (Is_Art(c) || c == 0) c = ' ';
      if (c == ' ' && (cp437.empty() || cp437.back() == ' ')) continue;
      if (c == ']' && !cp437.empty() && cp437.back() == '[') cp437 += ' ';
      cp437 += static_cast<char>(c);
    }
    while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
    return Said(cp437);
  }
  std::string Row_Words(int row) const { return Words(row, 1, Frame::Columns); }

  // Whether columns From to To of Row hold a bracket (another field).
  bool Has_Bracket(int row, int from, int to) const {
    for (int column = from; column <= to; ++column)
      if (At(column, row) == '[' || At(column, row) == ']') return true;
    return false;
  }

  // The lines of words in columns From to To from the row above Row upward,
  // as far as they go (a row of art, a field or a cut word ends them), top first.
  std::string Words_Above(int row, int from, int to) const {
    std::vector<std::string> lines;
    for (int r = row - 1; r >= 1; --r) {
      if (Has_Bracket(r, from, to) || Is_Word_Char(At(from - 1, r)) || Is_Word_Char(At(to + 1, r)))
        break;
      std::string words = Words(r, from, to);
      if (words.empty()) break;
      lines.insert(lines.begin(), words);
    }
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
  }

 private:
  const Frame& frame_;
};

// --- The menu ------------------------------------------------------------------

struct Menu_Item {
  int row;
  std::uint8_t attribute;
  std::string words;
};

std::vector<Menu_Item> Menu_Items(const Screen& screen) {
  std::vector<Menu_Item> items;
  for (int row = 1; row <= Frame::Rows; ++row)
    for (int column = 1; column + 2 <= Frame::Columns; ++column) {
      if (screen.At(column, row) != Bullet || screen.At(column + 1, row) != ' ' ||
          !Is_Word_Char(screen.At(column + 2, row)))
        continue;
      int end = column + 2;
      while (end < Frame::Columns && !Is_Art(screen.At(end + 1, row))) ++end;
      items.push_back({row, screen.Attr(column + 2, row), screen.Words(row, column + 2, end)});
      break;
    }
  return items;
}

// The item drawn in a colour of its own, or -1.
int Chosen_Item(const std::vector<Menu_Item>& items) {
  std::array<int, 256> count{};
  int colours = 0;
  for (const Menu_Item& item : items)
    if (count[item.attribute]++ == 0) ++colours;
  if (colours != 2) return -1;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (count[items[i].attribute] == 1) return static_cast<int>(i);
  return -1;
}

// --- The field being edited ---------------------------------------------------

struct Field {
  int row, first, last;  // the row and columns of its places
  bool bracketed;
  int Left() const { return bracketed ? first - 1 : first; }
  int Right() const { return bracketed ? last + 1 : last; }
};

// The field under the cursor: the run of cells in the cursor's colour.
Field Field_At_Cursor(const Screen& screen, int column, int row) {
  const std::uint8_t attribute = screen.Attr(column, row);
  auto inside = [&](int c) {
    return c >= 1 && c <= Frame::Columns && screen.Attr(c, row) == attribute &&
           !Is_Art(screen.At(c, row));
  };
  Field field{row, column, column, false};
  while (inside(field.first - 1)) --field.first;
  while (inside(field.last + 1)) ++field.last;
  field.bracketed = screen.At(field.first - 1, row) == '[' && screen.At(field.last + 1, row) == ']';
  return field;
}

// Whether Row has a field in the same columns as Field.
bool Field_Shaped(const Screen& screen, const Field& field, int row) {
  if (row < 1 || row > Frame::Rows) return false;
  if (field.bracketed)
    return screen.At(field.first - 1, row) == '[' && screen.At(field.last + 1, row) == ']';
  for (int column = field.first; column <= field.last; ++column)
    if (Is_Art(screen.At(column, row))) return false;
  return true;
}

// The words just before Field's columns on Row, back to the art or the field
// before; none where a wider gap shows they are another column's.
std::string Words_Before(const Screen& screen, const Field& field, int row) {
  if (screen.At(field.Left() - 1, row) == ' ' && screen.At(field.Left() - 2, row) == ' ') return "";
  int start = field.Left() - 1;
  while (start >= 1 && !Is_Art(screen.At(start, row)) && screen.At(start, row) != ']') --start;
  return screen.Words(row, start + 1, field.Left() - 1);
}

// Whether the row below Upper is the next line of the field there: a field
// in the same columns with no label of its own.
bool Continues(const Screen& screen, const Field& field, int upper) {
  return Field_Shaped(screen, field, upper) && Field_Shaped(screen, field, upper + 1) &&
         Words_Before(screen, field, upper + 1).empty();
}

// The label the screen gives a field whose first line is on Row: the words
// before it ending in a colon ("Handle:"), the question above it, or the
// paragraph that the field ends.
std::string Field_Label(const Screen& screen, const Field& field, int row) {
  std::string before = Words_Before(screen, field, row);
  if (Ends_With(before, ":")) return before.substr(0, before.size() - 1);
  if (Ends_With(before, "?")) return before;

  if (screen.Word_Starts_At(field.Left(), row - 1)) {
    std::string question = screen.Words_Above(row, field.Left(), field.Right());
    if (Ends_With(question, "?") || Ends_With(question, ".") || Ends_With(question, ":"))
      return Ends_With(question, ":") ? question.substr(0, question.size() - 1) : question;
  }
  if (before.empty()) return "";
  int paragraph = field.Left() - 1;
  while (paragraph > 1 && !Is_Art(screen.At(paragraph - 1, row)) &&
         screen.At(paragraph - 1, row) != ']' &&
         !(screen.At(paragraph - 1, row) == ' ' && screen.At(paragraph - 2, row) == ' '))
    --paragraph;
  while (screen.At(paragraph, row) == ' ') ++paragraph;
  if (!screen.Word_Starts_At(paragraph, row - 1)) return before;
  std::string above = screen.Words_Above(row, paragraph, field.Right());
  return above.empty() ? before : above + " " + before;
}

// A masked field's expected shape, from its literals: places split by "/"
// or "-" into groups of 2 to 4 ("··/··/··": "6 digits as 2/2/2"); "" for a
// field without them. A "-" typed into a group may hide the shape.
std::string Field_Shape(const Screen& screen, const Field& field) {
  std::vector<int> groups{0};
  char separator = 0;
  for (int column = field.first; column <= field.last; ++column) {
    const std::uint8_t c = screen.At(column, field.row);
    if (c == '/' || c == '-') {
      if (separator && separator != c) return "";
      separator = static_cast<char>(c);
      groups.push_back(0);
    } else {
      ++groups.back();
    }
  }
  int places = 0;
  std::string shape;
  for (int group : groups) {
    if (group < 2 || group > 4) return "";
    places += group;
    shape += (shape.empty() ? "" : std::string(1, separator)) + std::to_string(group);
  }
  return groups.size() < 2 ? "" : std::to_string(places) + " digits as " + shape;
}

void Read_Field(const Screen& screen, const Frame& frame, Screen_Reading& reading) {
  Field field = Field_At_Cursor(screen, frame.cursor_column, frame.cursor_row);
  int above = 0, below = 0;
  while (Continues(screen, field, field.row - above - 1)) ++above;
  while (Continues(screen, field, field.row + below)) ++below;

  std::string label = Field_Label(screen, field, field.row - above);
  if (above + below > 0) {
    const bool sentence = Ends_With(label, "?") || Ends_With(label, ".");
    label += (label.empty() ? ""
              : sentence    ? " "
                            : ", ") +
             std::string("line ") + std::to_string(above + 1) + " of " +
             std::to_string(above + below + 1);
  }
  reading.content = screen.Words(field.row, field.first, field.last);
  reading.label = label;
  reading.shape = Field_Shape(screen, field);
  for (int column = field.first; column <= field.last; ++column) {
    const std::uint8_t c = screen.At(column, field.row);
    reading.places += c == Filler ? "·" : Cp437_Utf8(c);
  }
  reading.cursor = frame.cursor_column - field.first;
  std::string content = reading.content.empty() ? "blank" : reading.content;
  if (!reading.shape.empty()) content += " (" + reading.shape + ")";
  if (label.empty())
    reading.focus = content;
  else
    reading.focus = label + (Ends_With(label, "?") || Ends_With(label, ".") ? " " : ": ") + content;
  reading.place = "field " + std::to_string(field.row) + " " + std::to_string(field.first);
}

}  // namespace

std::string Reading_Text(const Frame& frame) {
  return Read_Screen(frame).text;
}

Screen_Reading Read_Screen(const Frame& frame) {
  Screen screen(frame);
  Screen_Reading reading;
  const std::vector<Menu_Item> items = Menu_Items(screen);
  const int chosen = items.size() >= 2 ? Chosen_Item(items) : -1;
  std::vector<std::string> rows(Frame::Rows + 1);
  int title_row = 0;
  for (int row = 1; row <= Frame::Rows; ++row) {
    rows[row] = screen.Row_Words(row);
    if (rows[row].empty()) continue;
    if (chosen >= 0 && row == items[chosen].row) rows[row] += " (chosen)";
    reading.text += (reading.text.empty() ? "" : "\n") + rows[row];
    if (!title_row) {
      title_row = row;
      reading.title = rows[row];
    }
  }

  for (int row = 1; row <= Frame::Rows; ++row)
    if (Ends_With(rows[row], "(Y/N)")) {
      reading.place = "question";
      reading.focus = rows[row];
      return reading;
    }
  if (items.size() >= 2) {
    for (const Menu_Item& item : items) reading.items.push_back(item.words);
    reading.chosen = chosen;
    reading.place = "menu";
    if (chosen >= 0) {
      reading.place += ' ';
      reading.place += std::to_string(chosen + 1);
      reading.focus = items[chosen].words + ", " + std::to_string(chosen + 1) + " of " +
                      std::to_string(items.size());
    }
    return reading;
  }
  if (!frame.Cursor_Hidden()) {
    Read_Field(screen, frame, reading);
    return reading;
  }
  // A screen that only tells: its words below the title.
  reading.place = "info";
  for (int row = title_row + 1; row <= Frame::Rows; ++row)
    if (!rows[row].empty()) reading.focus += (reading.focus.empty() ? "" : " ") + rows[row];
  return reading;
}

}  // namespace appgen
