// Random key streams on the forms' own field layouts: after every key the
// engine's invariants must hold, the screen's cursor must stand where the
// current field's cursor is, and the field must show its value.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine.h"
#include "fields/field_masks.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Field_Layout;

// One '*' per position, the input class that takes any printable character.
std::string Stars(int n) {
  return std::string(n, '*');
}

// The six forms' layouts, and one more with every other input class.
std::vector<std::vector<Field_Layout>> Layouts() {
  // Each inner list is one form's fields in order, each with a column, a row and a mask.
  return {
      {{12, 2, 12, 2, 12, 17, Stars(26)},
       {1, 3, 1, 3, 15, 18, Stars(23)},
       {2, 4, 2, 4, 19, 19, "##/##/##"},
       {3, 5, 3, 5, 13, 20, Stars(25)},
       {4, 6, 4, 6, 13, 21, Stars(25)},
       {5, 7, 5, 7, 13, 22, Stars(25)},
       {6, 8, 6, 8, 15, 23, Stars(23)},
       {7, 9, 7, 9, 54, 17, "###-###-####"},
       {8, 10, 8, 10, 53, 18, "###-###-####"},
       {9, 11, 9, 11, 56, 19, Stars(22)},
       {10, 12, 10, 12, 41, 21, Stars(37)},
       {11, 1, 11, 1, 41, 23, Stars(37)}},
      {{7, 2, 7, 2, 4, 18, Stars(34)},
       {1, 3, 1, 3, 4, 20, Stars(34)},
       {2, 4, 2, 4, 4, 23, Stars(34)},
       {3, 5, 3, 5, 41, 18, Stars(37)},
       {4, 6, 4, 6, 41, 20, Stars(37)},
       {5, 7, 5, 7, 41, 22, Stars(37)},
       {6, 1, 6, 1, 41, 23, Stars(37)}},
      {{4, 2, 4, 2, 41, 18, Stars(37)},
       {1, 3, 1, 3, 41, 20, Stars(37)},
       {2, 4, 2, 4, 41, 22, Stars(37)},
       {3, 1, 3, 1, 41, 23, Stars(37)}},
      {{7, 2, 7, 2, 4, 18, Stars(34)},
       {1, 3, 1, 3, 4, 20, Stars(34)},
       {2, 4, 2, 4, 4, 22, Stars(34)},
       {3, 5, 3, 5, 4, 23, Stars(34)},
       {4, 6, 4, 6, 57, 20, Stars(21)},
       {5, 7, 5, 7, 41, 22, Stars(37)},
       {6, 1, 6, 1, 41, 23, Stars(37)}},
      {{12, 2, 12, 2, 4, 18, Stars(34)},
       {1, 3, 1, 3, 4, 19, Stars(34)},
       {2, 4, 2, 4, 4, 20, Stars(34)},
       {3, 5, 3, 5, 4, 21, Stars(34)},
       {4, 6, 4, 6, 4, 22, Stars(34)},
       {5, 7, 5, 7, 4, 23, Stars(34)},
       {6, 8, 6, 8, 41, 18, Stars(37)},
       {7, 9, 7, 9, 41, 19, Stars(37)},
       {8, 10, 8, 10, 41, 20, Stars(37)},
       {9, 11, 9, 11, 41, 21, Stars(37)},
       {10, 12, 10, 12, 41, 22, Stars(37)},
       {11, 1, 11, 1, 41, 23, Stars(37)}},
      {{6, 2, 6, 2, 3, 18, Stars(76)},
       {1, 3, 1, 3, 3, 19, Stars(76)},
       {2, 4, 2, 4, 3, 20, Stars(76)},
       {3, 5, 3, 5, 3, 21, Stars(76)},
       {4, 6, 4, 6, 3, 22, Stars(76)},
       {5, 1, 5, 1, 3, 23, Stars(76)}},
      // Not a form of the program: the "@" and "!" classes, literals inside,
      // and neighbours that end editing or name the field itself.
      {{3, 2, 0, 2, 10, 2, "@@@ @@@@"},
       {1, 3, 1, 2, 10, 3, "!!!!!!"},
       {2, 1, 2, 0, 10, 4, "(##) ##.#"}},
  };
}

// Mirrors each input class: '#' takes digits and "-.Ee", '@' letters and " ,.:;", '!' every
// printable character but a lower-case letter, and '*' any printable character. A literal mask
// character takes nothing, and bytes outside 32 to 126 are refused by every class.
bool Accepts(std::uint8_t mask_char, std::uint8_t ch) {
  if (ch < 32 || ch > 126) return false;
  switch (mask_char) {
    case '#':
      return (ch >= '0' && ch <= '9') || Char_In_Set(ch, "-.Ee");
    case '@':
      return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || Char_In_Set(ch, " ,.:;");
    case '!':
      return !(ch >= 'a' && ch <= 'z');
    default:
      return mask_char == '*';
  }
}

// The first broken invariant, or "".
std::string Broken_Invariant() {
  // The checks run in order, and the first one that fails returns its reason, prefixed with the
  // field's id, value, index and column.
  const Field_Table& table = Require_Table();
  if (table.Current_Field < 1 || table.Current_Field > table.Field_Count)
    return "Current_Field " + std::to_string(table.Current_Field);
  for (int id = 1; id <= table.Field_Count; ++id) {
    const Field_Record& f = Field(static_cast<std::uint8_t>(id));
    const CountedString& mask = f.Field_Mask;
    const CountedString& value = f.Field_Value;
    std::ostringstream why;
    why << "field " << id << " value '" << value.Text() << "' index " << int(f.Cursor_Index)
        << " column " << int(f.Cursor_Column) << ": ";
    // Input_Count must equal the input positions of the mask: "##/##/##" has 6.
    if (f.Input_Count != Count_Input_Positions(mask)) return why.str() + "Input_Count";
    // Cursor_Index counts input positions from 1. It may stand at most one past the end of the
    // value: with "ab" in a field of 6 inputs, it runs from 1 to 3.
    if (f.Cursor_Index < 1 || f.Cursor_Index > f.Input_Count) return why.str() + "index range";
    if (f.Cursor_Index > value.Length() + 1) return why.str() + "index past the value";
    if (value.Length() > f.Input_Count) return why.str() + "value too long";
    // k counts input positions while position counts mask characters. In "(##) ##.#" at column 10,
    // input 3 is mask position 6, so the cursor must be at column 15, and each stored character
    // must be one its own mask character accepts.
    int k = 0;
    for (int position = 1; position <= mask.Length(); ++position) {
      if (!Is_Input_Char(mask.At(position))) continue;
      ++k;
      if (k == f.Cursor_Index && f.Cursor_Column != f.Field_X - 1 + position)
        return why.str() + "cursor not on its input position";
      if (k <= value.Length() && !Accepts(mask.At(position), value.At(k)))
        return why.str() + "character " + std::to_string(k) + " refused by its mask";
    }
    // What a reader of the stored value checks it with (an application
    // file read back) takes every value the editor made.
    for (int i = 1; i <= value.Length(); ++i)
      if (!Field_Can_Hold(mask.Text(), value.At(i)))
        return why.str() + "character " + std::to_string(i) + " not held by the mask's rule";
  }
  const Field_Record& current = Field(table.Current_Field);
  // The screen's hardware cursor must stand on the current field's cursor column and row.
  Frame screen = test::Live_Screen();
  if (screen.cursor_column != current.Cursor_Column || screen.cursor_row != current.Field_Y)
    return "screen cursor at " + std::to_string(screen.cursor_column) + "," +
           std::to_string(screen.cursor_row);
  // Each mask position of the current field must show its literal, the typed character or
  // Fill_Char, all in the current colours. Only the current field is checked.
  int k = 0;
  for (int position = 1; position <= current.Field_Mask.Length(); ++position) {
    int column = current.Field_X - 1 + position;
    std::uint8_t mask_char = current.Field_Mask.At(position);
    std::uint8_t shown = mask_char;
    if (Is_Input_Char(mask_char)) {
      ++k;
      shown = k <= current.Field_Value.Length() ? current.Field_Value.At(k) : table.Fill_Char;
    }
    if (screen.Char_At(column, current.Field_Y) != shown ||
        screen.Attr_At(column, current.Field_Y) !=
            Compose_Attr(table.Current_Fore, table.Current_Back))
      return "current field not shown at column " + std::to_string(column);
  }
  return "";
}

// Codes of the key table, F10 and Esc included; Alt+E's answer is whatever
// comes next.
constexpr KeyCode Table_Keys[] = {Key_Backspace,
                                  Key_Tab,
                                  Key_Enter,
                                  Key_Esc,
                                  Mouse_Up,
                                  Mouse_Down,
                                  Mouse_Left,
                                  Mouse_Right,
                                  Mouse_Right_Button,
                                  Mouse_Left_Button,
                                  Key_Shift_Tab,
                                  Key_Alt_E,
                                  Key_Alt_D,
                                  Key_Home,
                                  Key_Up,
                                  Key_Left,
                                  Key_Right,
                                  Key_End,
                                  Key_Down,
                                  Key_Ins,
                                  Key_Del,
                                  Key_Ctrl_Left,
                                  Key_Ctrl_Right,
                                  Key_F10,
                                  Key_F1,
                                  Key_PgUp};

// Out of 100: 25 are characters a number field might take, plus 'y', which '#' refuses. 25 are
// printable ASCII, 40 are keys from the table, and 10 are any byte from 1 to 255, control codes
// and high bytes included. The string has 15 characters, hence % 15.
KeyCode Random_Key(std::mt19937& random) {
  int kind = std::uniform_int_distribution<int>(0, 99)(random);
  if (kind < 25) return "0123456789-.Eey"[random() % 15];
  if (kind < 50) return static_cast<KeyCode>(std::uniform_int_distribution<int>(32, 126)(random));
  if (kind < 90) return Table_Keys[random() % std::size(Table_Keys)];
  return static_cast<KeyCode>(std::uniform_int_distribution<int>(1, 255)(random));
}

// A value the field's mask accepts, for a field that starts filled in.
CountedString Random_Value(const std::string& mask, std::mt19937& random) {
  // Fills the first length input positions by drawing printable characters until the mask accepts
  // one. For example, '#' takes 14 of the 95.
  std::string value;
  int inputs = Count_Input_Positions(CountedString(mask));
  int length = std::uniform_int_distribution<int>(0, inputs)(random);
  for (char m : mask) {
    if (!Is_Input_Char(static_cast<std::uint8_t>(m))) continue;
    // A length of 0 leaves the value empty, and a full length fills every input position.
    if (static_cast<int>(value.size()) == length) break;
    char ch;
    do ch = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random));
    while (!Accepts(static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(ch)));
    value += ch;
  }
  return CountedString(value);
}

TEST(EditFieldsRandom, InvariantsHoldAfterEveryKey) {
  constexpr int Programs = 40;
  constexpr int Streams_Per_Program = 50;
  const auto layouts = Layouts();
  std::string first_failure;
  long keys = 0;
  for (int program = 0; program < Programs; ++program) {
    // Seeding with 1000 plus the program number makes each program's keys the same on every run.
    std::mt19937 random(1000 + program);
    Headless_Host host;
    host.Set_Recording(false);
    struct Stream {
      std::size_t layout;
      std::vector<CountedString> slots;
    };
    std::vector<Stream> streams;
    bool stream_over = false;
    for (int s = 0; s < Streams_Per_Program; ++s) {
      // Each stream picks a layout, chooses whether every field starts filled or empty, then
      // queues 20 to 200 keys.
      Stream stream{random() % layouts.size(), {}};
      bool filled = random() % 2 == 0;
      for (const Field_Layout& field : layouts[stream.layout])
        stream.slots.push_back(filled ? Random_Value(field.mask, random) : CountedString());
      streams.push_back(stream);
      int length = std::uniform_int_distribution<int>(20, 200)(random);
      for (int k = 0; k < length; ++k) {
        KeyCode code = Random_Key(random);
        test::Press(host, code);
        ++keys;
        // The check is queued right after its key, so it runs once the engine has taken that key.
        // The loop counters are copied because they change before it runs. Only the first failure
        // is kept.
        host.Then([&, program, s, k, code] {
          if (!first_failure.empty()) return;
          std::string broken = Broken_Invariant();
          if (!broken.empty())
            first_failure = "program " + std::to_string(program) + " stream " + std::to_string(s) +
                            " key " + std::to_string(k) + " (code " + std::to_string(code) +
                            "): " + broken;
        });
      }
      // Ends the stream: "n" answers a pending erase-all or is typed; F10 ends.
      host.Then([&] { stream_over = true; });
      host.Key('n');
      test::Press(host, Key_F10);
    }
    // The streams run in the same order their events were queued, so each stream's keys reach its
    // own form.
    Program_Result result = test::Run_Engine(host, [&] {
      // The largest free block is measured before any form is built. After the fields and tables
      // are given back it must be the same again.
      const std::size_t free = Heap_Largest_Free();
      for (Stream& stream : streams) {
        test::Build_Form(layouts[stream.layout], stream.slots.data());
        stream_over = false;
        while (!stream_over) Edit_Fields(Require_Table().Current_Field);
        Dispose_fields();
        Release_Tables();
        ASSERT_EQ(Heap_Largest_Free(), free) << "every block given back";
      }
    });
    ASSERT_EQ(result.error_line, "") << "program " << program;
    ASSERT_EQ(result.exit_code, 0);
    // Every queued key and check was taken, so no stream ended early.
    ASSERT_EQ(host.Events_Left(), 0u);
    ASSERT_EQ(first_failure, "");
  }
  // The total key count goes into the test's recorded properties.
  RecordProperty("keys", std::to_string(keys));
}

}  // namespace
}  // namespace appgen
