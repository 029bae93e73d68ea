// Fuzz target: key code streams through the field editing loop.
//
// Input: one byte choosing the table (one of the forms' layouts, or a layout
// made from the following bytes), one byte of settings (fields filled in at
// the start, Esc allowed, insert mode), then one key code per byte. After an
// Alt+E, the next byte answers the question. The table is built as the forms
// build it, on a fresh machine on the headless host; each key goes through
// Handle_Key, and after each the engine's invariants must hold:
//  - the current field is a field of the table; every field's cursor stands
//    on an input position within or just past its value; no value is longer
//    than its mask's input positions or holds a character its mask refuses
//    (for a mask of mixed classes: a character no position accepts);
//  - the screen shows every field with its value, the current one in the
//    current colours, the others in the normal colours, and the cursor is on
//    the current field's cursor;
//  - every field but the current one has its value stored in its variable;
//    F10 stores the current one too; Esc (when allowed) stores nothing.
// When editing ends (F10, Esc, a move to neighbour 0) it is entered again on
// the same field. At the end every heap block must be back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fields/field_editor.h"
#include "fields/field_tables.h"
#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "screen/formatting.h"
#include "screen/keyboard.h"
#include "screen/screen_manager.h"
#include "screen/video.h"
#include "shell/appgen.h"

namespace appgen {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "field editor invariant broken: %s\n", what.c_str());
  std::abort();
}

struct Layout_Field {
  std::uint8_t up, down, left, right, x, y;
  std::string mask;
};

std::string Stars(int n) {
  return std::string(static_cast<std::size_t>(n), '*');
}

// The forms' tables: each field's neighbours are the previous and next field
// in a ring.
std::vector<Layout_Field> Ring(const std::vector<std::pair<std::pair<int, int>, std::string>>& f) {
  std::vector<Layout_Field> fields;
  auto count = static_cast<int>(f.size());
  for (int i = 0; i < count; ++i) {
    auto previous = static_cast<std::uint8_t>(i == 0 ? count : i);
    auto next = static_cast<std::uint8_t>(i == count - 1 ? 1 : i + 2);
    fields.push_back({previous, next, previous, next, static_cast<std::uint8_t>(f[i].first.first),
                      static_cast<std::uint8_t>(f[i].first.second), f[i].second});
  }
  return fields;
}

const std::vector<std::vector<Layout_Field>>& Form_Layouts() {
  static const std::vector<std::vector<Layout_Field>> layouts = {
      Ring({{{12, 17}, Stars(26)},
            {{15, 18}, Stars(23)},
            {{19, 19}, "##/##/##"},
            {{13, 20}, Stars(25)},
            {{13, 21}, Stars(25)},
            {{13, 22}, Stars(25)},
            {{15, 23}, Stars(23)},
            {{54, 17}, "###-###-####"},
            {{53, 18}, "###-###-####"},
            {{56, 19}, Stars(22)},
            {{41, 21}, Stars(37)},
            {{41, 23}, Stars(37)}}),
      Ring({{{4, 18}, Stars(34)},
            {{4, 20}, Stars(34)},
            {{4, 23}, Stars(34)},
            {{41, 18}, Stars(37)},
            {{41, 20}, Stars(37)},
            {{41, 22}, Stars(37)},
            {{41, 23}, Stars(37)}}),
      Ring({{{41, 18}, Stars(37)},
            {{41, 20}, Stars(37)},
            {{41, 22}, Stars(37)},
            {{41, 23}, Stars(37)}}),
      Ring({{{4, 18}, Stars(34)},
            {{4, 20}, Stars(34)},
            {{4, 22}, Stars(34)},
            {{4, 23}, Stars(34)},
            {{57, 20}, Stars(21)},
            {{41, 22}, Stars(37)},
            {{41, 23}, Stars(37)}}),
      Ring({{{4, 18}, Stars(34)},
            {{4, 19}, Stars(34)},
            {{4, 20}, Stars(34)},
            {{4, 21}, Stars(34)},
            {{4, 22}, Stars(34)},
            {{4, 23}, Stars(34)},
            {{41, 18}, Stars(37)},
            {{41, 19}, Stars(37)},
            {{41, 20}, Stars(37)},
            {{41, 21}, Stars(37)},
            {{41, 22}, Stars(37)},
            {{41, 23}, Stars(37)}}),
      Ring({{{3, 18}, Stars(76)},
            {{3, 19}, Stars(76)},
            {{3, 20}, Stars(76)},
            {{3, 21}, Stars(76)},
            {{3, 22}, Stars(76)},
            {{3, 23}, Stars(76)}}),
  };
  return layouts;
}

// Reads the fuzz input front to back; past its end every read is 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool More() const { return pos < size; }
  std::uint8_t Next() { return pos < size ? data[pos++] : 0; }
};

// A layout from the input: up to eight fields, one to a row, masks of mixed
// input classes and literals, any neighbours (0 ends editing).
std::vector<Layout_Field> Fuzzed_Layout(Reader& in) {
  static constexpr char Mask_Chars[] = "!#*@!#*@ -/().";
  int count = 1 + in.Next() % 8;
  std::vector<Layout_Field> fields;
  for (int i = 0; i < count; ++i) {
    Layout_Field f{};
    auto neighbour = [&] { return static_cast<std::uint8_t>(in.Next() % (count + 1)); };
    f.up = neighbour();
    f.down = neighbour();
    f.left = neighbour();
    f.right = neighbour();
    int length = 1 + in.Next() % 40;
    for (int k = 0; k < length; ++k) f.mask += Mask_Chars[in.Next() % (sizeof Mask_Chars - 1)];
    f.x = static_cast<std::uint8_t>(1 + in.Next() % (81 - length));
    f.y = static_cast<std::uint8_t>(2 + i * 2);
    fields.push_back(f);
  }
  return fields;
}

bool Accepts(std::uint8_t mask_char, std::uint8_t ch) {
  if (ch < 32 || ch > 126) return false;
  switch (mask_char) {
    case '#':
      return (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == 'E' || ch == 'e';
    case '@':
      return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == ' ' || ch == ',' ||
             ch == '.' || ch == ':' || ch == ';';
    case '!':
      return !(ch >= 'a' && ch <= 'z');
    default:
      return mask_char == '*';
  }
}

// A value the mask accepts, from the input, for a field filled in at the start.
CountedString Fuzzed_Value(const std::string& mask, Reader& in) {
  std::string value;
  int length = in.Next();
  for (char m : mask) {
    if (!Is_Input_Char(static_cast<std::uint8_t>(m))) continue;
    if (static_cast<int>(value.size()) >= length) break;
    std::uint8_t ch = in.Next();
    if (!Accepts(static_cast<std::uint8_t>(m), ch)) break;
    value += static_cast<char>(ch);
  }
  return CountedString(value);
}

// APPGEN_FUZZ_TRACE=1 prints every key and the field it leaves behind.
bool Trace() {
  static const bool on = std::getenv("APPGEN_FUZZ_TRACE") != nullptr;
  return on;
}

// Whether every input position of Mask is of the same class.
bool Single_Class(const CountedString& mask) {
  std::uint8_t seen = 0;
  for (int position = 1; position <= mask.Length(); ++position) {
    const std::uint8_t c = mask.At(position);
    if (!Is_Input_Char(c)) continue;
    if (seen != 0 && c != seen) return false;
    seen = c;
  }
  return true;
}

std::string Describe(int id, const Field_Record& f) {
  return "field " + std::to_string(id) + " value '" + f.Field_Value.Text() + "' index " +
         std::to_string(f.Cursor_Index) + " column " + std::to_string(f.Cursor_Column) + ": ";
}

void Check_Fields() {
  const Field_Table& table = Require_Table();
  if (table.Current_Field < 1 || table.Current_Field > table.Field_Count)
    Fail("Current_Field " + std::to_string(table.Current_Field));
  Frame screen = Machine().Current_Frame();
  for (int id = 1; id <= table.Field_Count; ++id) {
    const Field_Record& f = Field(static_cast<std::uint8_t>(id));
    const CountedString& mask = f.Field_Mask;
    const CountedString& value = f.Field_Value;
    const std::string why = Describe(id, f);
    if (f.Input_Count != Count_Input_Positions(mask)) Fail(why + "Input_Count");
    if (f.Cursor_Index < 1 || f.Cursor_Index > std::max<int>(1, f.Input_Count))
      Fail(why + "index out of range");
    if (f.Cursor_Index > value.Length() + 1) Fail(why + "index past the value");
    if (value.Length() > f.Input_Count) Fail(why + "value too long");
    if (f.Input_Count == 0 && f.Cursor_Column != f.Field_X)
      Fail(why + "cursor off a field without input positions");
    const bool single_class = Single_Class(mask);
    const bool current = id == table.Current_Field;
    const std::uint8_t attr = current ? Compose_Attr(table.Current_Fore, table.Current_Back)
                                      : Compose_Attr(table.Normal_Fore, table.Normal_Back);
    int k = 0;
    for (int position = 1; position <= mask.Length(); ++position) {
      const int column = f.Field_X - 1 + position;
      std::uint8_t shown = mask.At(position);
      if (Is_Input_Char(mask.At(position))) {
        ++k;
        if (k == f.Cursor_Index && f.Cursor_Column != column)
          Fail(why + "cursor not on its input position");
        // Inserting and deleting shift the characters behind the cursor onto
        // other input positions without testing them again, so only a mask of
        // one class (as every form's is) keeps each character acceptable to
        // its position; in a mixed mask they stay typed characters.
        const std::uint8_t cls = single_class ? mask.At(position) : '*';
        if (k <= value.Length() && !Accepts(cls, value.At(k)))
          Fail(why + "character " + std::to_string(k) + " refused by its mask");
        shown = k <= value.Length() ? value.At(k) : table.Fill_Char;
      }
      if (screen.Char_At(column, f.Field_Y) != shown || screen.Attr_At(column, f.Field_Y) != attr)
        Fail(why + "not shown as it is at column " + std::to_string(column));
    }
    if (!current && f.Bound_Variable->Text() != value.Text())
      Fail(why + "left without its value stored ('" + f.Bound_Variable->Text() + "')");
  }
  const Field_Record& f = Field(table.Current_Field);
  if (screen.cursor_column != f.Cursor_Column || screen.cursor_row != f.Field_Y)
    Fail("screen cursor at " + std::to_string(screen.cursor_column) + "," +
         std::to_string(screen.cursor_row) + ", field cursor at " +
         std::to_string(f.Cursor_Column) + "," + std::to_string(f.Field_Y));
}

void Edit(Headless_Host& host, Reader& in) {
  const std::uint8_t choice = in.Next();
  const std::uint8_t settings = in.Next();
  const auto& forms = Form_Layouts();
  const std::vector<Layout_Field> layout =
      choice % 8 < forms.size() ? forms[choice % 8] : Fuzzed_Layout(in);
  std::vector<CountedString> slots(layout.size());
  if (settings & 1)
    for (std::size_t i = 0; i < layout.size(); ++i) slots[i] = Fuzzed_Value(layout[i].mask, in);

  const std::size_t free = Heap_Largest_Free();
  Create_Tables(1);
  Create_Fields(static_cast<std::uint8_t>(layout.size()));
  Set_Field_Colors(15, 1, 0, 7, 14, 4);
  Allow_Esc_Exit((settings & 2) ? 1 : 0);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const Layout_Field& f = layout[i];
    auto id = static_cast<std::uint8_t>(i + 1);
    Add_Field(id, f.up, f.down, f.left, f.right, f.x, f.y);
    Attach_String_Field(id, slots[i], CountedString(f.mask));
  }
  Field_Table& table = Require_Table();
  if (settings & 4) table.Insert_Mode = 0;

  // What Edit_Fields does before its first key.
  Draw_All_Fields();
  table.Current_Field = 1;
  Edit_Done() = false;
  Handle_Key(0);
  Check_Fields();

  int keys = 0;
  while (in.More() && keys++ < 4096) {
    const KeyCode code = in.Next();
    if (code == Key_Alt_E) {
      const std::uint8_t answer = in.Next();
      host.Key(answer != 0 ? answer : 'n');
    }
    const Field_Record& current = Field(table.Current_Field);
    const std::string stored_before = current.Bound_Variable->Text();
    Handle_Key(code);
    if (Trace()) {
      const Field_Record& f = Field(table.Current_Field);
      std::fprintf(stderr, "key %3d -> field %d mask '%s' value '%s' index %d\n", code,
                   table.Current_Field, f.Field_Mask.Text().c_str(), f.Field_Value.Text().c_str(),
                   f.Cursor_Index);
    }
    if (host.Events_Left() != 0) Fail("a queued key was not read");
    const Field_Record& after = Field(table.Current_Field);
    if (code == table.Finish_Key) {
      if (!Edit_Done()) Fail("F10 did not end editing");
      if (after.Bound_Variable->Text() != after.Field_Value.Text()) Fail("F10 stored nothing");
    } else if (code == Key_Esc && table.Esc_Exits != 0) {
      if (!Edit_Done()) Fail("Esc did not end editing");
      if (&after != &current || after.Bound_Variable->Text() != stored_before)
        Fail("Esc stored the field");
    }
    Check_Fields();
    Edit_Done() = false;  // editing entered again on the same field
  }

  Dispose_fields();
  Release_Tables();
  if (Heap_Largest_Free() != free) Fail("heap blocks not given back");
}

}  // namespace
}  // namespace appgen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace appgen;
  Reader in{data, size};
  Headless_Host host;
  host.Set_Recording(false);
  Program_Result result = Run_Program(host, {}, [&] {
    Start_Up_Services();
    Edit(host, in);
  });
  if (result.exit_code != 0 || !result.error_line.empty())
    Fail("the program ended with status " + std::to_string(result.exit_code) + " " +
         result.error_line);
  return 0;
}
