// What appgen's screens look like from outside: which screen is showing, where
// each form's fields lie (over the brackets of its picture), and how a field
// with a given value is drawn.
#pragma once

#include <string>
#include <vector>

#include "acceptance/appgen_terminal.h"
#include "support/expected_file.h"

namespace appgen::test {

enum class Stage {
  Unknown,  // the start-up picture, the intro cards, fades between screens
  Menu,
  Personal,
  Musician,
  Artist,
  Coder,
  Other,
  Essay_Instructions,
  Essay,
  Info,
  Thanks,
};

inline const char* Stage_Name(Stage stage) {
  static const char* names[] = {"unknown", "menu",  "personal", "musician",
                                "artist",  "coder", "other",    "essay instructions",
                                "essay",   "info",  "thanks"};
  return names[static_cast<int>(stage)];
}

// Whether the title in the logo's slot (row 15) is Title: on the essay's
// instructions and the info screen what is typed is echoed from where the
// cursor stands (in rows 18 to 23) over up to 127 cells, and an echoed line
// feed at the bottom scrolls the whole picture up, title and all.
inline bool Title_Is(const Screen& s, const std::string& title) {
  for (int row = 1; row <= 15; ++row)
    if (s.Row_Contains(row, title)) return true;
  return false;
}

// The screen by its texts (present as soon as the picture is copied, while
// it still fades in), each one that typing cannot overwrite: the essay's
// instructions and the info screen by their titles, and the essay form by
// its status line, which it writes on row 25 after the instructions.
inline Stage Stage_Of(const Screen& s) {
  if (s.Contains("thanks for applying to halvoren")) return Stage::Thanks;
  if (Title_Is(s, "application info")) return Stage::Info;
  if (Title_Is(s, "personal essay"))
    return s.Row_Contains(25, "Press F10 to save") ? Stage::Essay : Stage::Essay_Instructions;
  if (s.Row_Contains(17, "Handle:")) return Stage::Personal;
  if (s.Contains("Which tracker do you use")) return Stage::Musician;
  if (s.Contains("What mediums can you draw in?")) return Stage::Artist;
  if (s.Contains("What language do you code in?")) return Stage::Coder;
  if (s.Contains("What can you do for the group?")) return Stage::Other;
  if (s.Contains("halvoren appgen") && s.Contains("apply as musician")) return Stage::Menu;
  return Stage::Unknown;
}

inline Stage Stage_Of(Role role) {
  switch (role) {
    case Role::Musician:
      return Stage::Musician;
    case Role::Artist:
      return Stage::Artist;
    case Role::Coder:
      return Stage::Coder;
    case Role::Other:
      return Stage::Other;
  }
  return Stage::Unknown;
}

// --- Fields ----------------------------------------------------------------------------

struct Field {
  int x, y;
  std::string mask;  // "*" runs, "##/##/##" or "###-###-####"
};

inline std::string Stars(int n) {
  return std::string(static_cast<std::size_t>(n), '*');
}

inline std::vector<Field> Fields_Of(Stage stage) {
  const std::string date = "##/##/##", phone = "###-###-####";
  switch (stage) {
    case Stage::Personal:
      return {{12, 17, Stars(26)}, {15, 18, Stars(23)}, {19, 19, date},      {13, 20, Stars(25)},
              {13, 21, Stars(25)}, {13, 22, Stars(25)}, {15, 23, Stars(23)}, {54, 17, phone},
              {53, 18, phone},     {56, 19, Stars(22)}, {41, 21, Stars(37)}, {41, 23, Stars(37)}};
    case Stage::Musician:
      return {{4, 18, Stars(34)},  {4, 20, Stars(34)},  {4, 23, Stars(34)}, {41, 18, Stars(37)},
              {41, 20, Stars(37)}, {41, 22, Stars(37)}, {41, 23, Stars(37)}};
    case Stage::Artist:
      return {{41, 18, Stars(37)}, {41, 20, Stars(37)}, {41, 22, Stars(37)}, {41, 23, Stars(37)}};
    case Stage::Coder:
      return {{4, 18, Stars(34)},  {4, 20, Stars(34)},  {4, 22, Stars(34)}, {4, 23, Stars(34)},
              {57, 20, Stars(21)}, {41, 22, Stars(37)}, {41, 23, Stars(37)}};
    case Stage::Other: {
      std::vector<Field> fields;
      for (int row = 18; row <= 23; ++row) fields.push_back({4, row, Stars(34)});
      for (int row = 18; row <= 23; ++row) fields.push_back({41, row, Stars(37)});
      return fields;
    }
    case Stage::Essay: {
      std::vector<Field> fields;
      for (int row = 18; row <= 23; ++row) fields.push_back({3, row, Stars(76)});
      return fields;
    }
    default:
      return {};
  }
}

inline int Width(const Field& f) {
  return static_cast<int>(f.mask.size());
}

// The field as drawn: literals as they are, input positions the value's
// characters or the fill character (a middle dot).
inline std::string Field_Image(const Field& f, const std::string& value) {
  std::string image;
  std::size_t next = 0;
  for (char m : f.mask) {
    if (m == '*' || m == '#') {
      image += next < value.size() ? std::string(1, value[next]) : std::string("·");
      ++next;
    } else {
      image += m;
    }
  }
  return image;
}

// The screen column of the cursor standing after Typed characters of the value.
inline int Cursor_Column(const Field& f, std::size_t typed) {
  std::size_t inputs = 0;
  for (std::size_t i = 0; i < f.mask.size(); ++i) {
    if (f.mask[i] != '*' && f.mask[i] != '#') continue;
    if (inputs == typed) return f.x + static_cast<int>(i);
    ++inputs;
  }
  // A full field: the cursor stays on the last input position.
  return f.x + static_cast<int>(f.mask.find_last_of("*#"));
}

// Empty when the form shows Values in its fields, Current in white and the
// others in light grey on black, each field between its brackets (the essay
// has none); otherwise what differs.
inline std::string Form_Mismatch(const Screen& s, Stage stage,
                                 const std::vector<std::string>& values, int current) {
  if (Stage_Of(s) != stage) return std::string("screen is ") + Stage_Name(Stage_Of(s));
  std::vector<Field> fields = Fields_Of(stage);
  std::string problems;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    std::string value = i < values.size() ? values[i] : "";
    std::string id = "field " + std::to_string(i + 1) + ": ";
    std::string shown = s.Text(f.x, f.y, Width(f));
    if (shown != Field_Image(f, value))
      problems += id + "shows \"" + shown + "\", expected \"" + Field_Image(f, value) + "\"\n";
    int fg = static_cast<int>(i) + 1 == current ? White : Light_Grey;
    if (!s.Coloured(f.x, f.y, Width(f), fg, Black)) problems += id + "colours\n";
    if (stage != Stage::Essay &&
        (s.At(f.x - 1, f.y).glyph != "[" || s.At(f.x + Width(f), f.y).glyph != "]"))
      problems += id + "not between brackets\n";
  }
  return problems;
}

// The erase-all question: row 24 whole, white on black.
inline bool Erase_Prompt_Shown(const Screen& s) {
  const std::string text =
      std::string(20, ' ') + "Erase all entries!  Are you sure? (Y/N)" + std::string(21, ' ');
  return s.Row(24) == text && s.Coloured(1, 24, 80, White, Black);
}

// The menu, faded in, with Row (19 to 22) highlighted.
inline bool Menu_Shown(const Screen& s, int highlighted_row) {
  static const char* items[] = {"■ apply as musician", "■ apply as artist", "■ apply as coder",
                                "■ apply as other"};
  if (s.Text(45, 15, 15) != "halvoren appgen" || !s.Coloured(45, 15, 15, Light_Grey, Black))
    return false;
  for (int row = 19; row <= 22; ++row) {
    std::string item = items[row - 19];
    int length = static_cast<int>(item.size()) - 2;  // "■" is three bytes, one cell
    if (s.Text(31, row, length) != item) return false;
    if (!s.Coloured(31, row, length, row == highlighted_row ? Light_Magenta : Magenta, Black))
      return false;
  }
  return true;
}

}  // namespace appgen::test
