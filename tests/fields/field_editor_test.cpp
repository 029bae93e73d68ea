/*
 * Drives Edit_Fields with scripted keys on a three-field form and checks field values, cursor
 * placement, screen cells and beeps. Session holds a Headless_Host and the three bound slots.
 * After Run it also holds what the engine kept: each field's value and cursor, the current field
 * and the insert mode. Keys, Key and Then queue events in order. A Then step runs while editing
 * waits at that point in the script, so it can inspect Field, Require_Table and Live_Screen in the
 * middle of editing. Run checks that editing ended exactly when the script did, neither before nor
 * after.
 */
#include "fields/field_editor.h"

#include <gtest/gtest.h>

#include "engine.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Beeps;
using test::Field_Layout;
using test::Press;
using test::Text_At;

const std::string Dots(int n) {
  // Empty mask positions read back as this character, so expected screen text is built from it.
  return std::string(n, '\xFA');
}

// Three fields in a ring; field 3's right neighbour ends editing.
const std::vector<Field_Layout> Small_Form = {
    {3, 2, 3, 2, 20, 5, "##/##/##"},
    {1, 3, 1, 3, 20, 6, "@@@@@"},
    {2, 1, 2, 0, 20, 7, "!!!!"},
};
// These follow the first four colours Build_Form passes to Set_Field_Colors: the current field,
// then every other field.
constexpr std::uint8_t Current_Attr = 0x1F;  // 15 on 1
constexpr std::uint8_t Normal_Attr = 0x70;   // 0 on 7

// One editing session on the small form: keys are queued, Edit_Fields runs,
// and what the engine holds afterwards is kept for the test.
struct Session {
  // The flag goes to the host; only the mouse-movement tests turn it on.
  explicit Session(bool mouse = false) : host(mouse) {}

  Headless_Host host;
  // The non-empty defaults let a test tell a stored field from one the editor left alone.
  CountedString slots[3] = {"old1", "old2", "old3"};
  std::uint8_t esc_exits = 1;
  std::uint8_t start = 1;

  Program_Result result;
  Frame screen;
  std::string value[3];
  int index[3] = {};
  int column[3] = {};
  int current = 0;
  // Stays -1 if Run never reached the point where it reads the table.
  int insert_mode = -1;

  // Each queuing method returns the session, so a script can chain its keys.
  Session& Keys(std::string_view text) {
    host.Keys(text);
    return *this;
  }
  Session& Key(KeyCode code) {
    Press(host, code);
    return *this;
  }
  Session& Then(std::function<void()> step) {
    host.Then(std::move(step));
    return *this;
  }

  // Builds the form with empty values first, then binds the slots' content.
  void Run() {
    // Everything is read inside the program body, after Edit_Fields returns but before Run_Engine
    // ends.
    result = test::Run_Engine(host, [&] {
      test::Build_Form(Small_Form, slots, esc_exits);
      Edit_Fields(start);
      screen = test::Live_Screen();
      for (int i = 0; i < 3; ++i) {
        const Field_Record& field = Field(static_cast<std::uint8_t>(i + 1));
        value[i] = field.Field_Value.Text();
        index[i] = field.Cursor_Index;
        column[i] = field.Cursor_Column;
      }
      current = Require_Table().Current_Field;
      insert_mode = Require_Table().Insert_Mode;
    });
    // With the check below, this ties the script to exactly the events editing used up.
    EXPECT_EQ(result.error_line, "") << "the script ran out before editing ended";
    EXPECT_EQ(host.Events_Left(), 0u) << "editing ended before the script did";
  }
};

// Starts every session with empty fields.
Session Empty_Session(bool mouse = false) {
  Session s(mouse);
  // Clearing the slots before Run means Build_Form binds empty values.
  for (CountedString& slot : s.slots) slot = CountedString();
  return s;
}

TEST(EditFields, DateMaskSkipsItsLiterals) {
  Session s = Empty_Session();
  s.Keys("1224");
  s.Then([] {
    Frame screen = test::Live_Screen();
    EXPECT_EQ(Text_At(screen, 20, 5, 8), "12/24/" + Dots(2));
    EXPECT_EQ(screen.Attr_At(20, 5), Current_Attr);
    // The cursor index counts input positions, not columns. The fifth position skips the '/' at
    // columns 22 and 25, so 20 + 6 = 26.
    EXPECT_EQ(screen.cursor_column, 26) << "the fifth input position";
    EXPECT_EQ(screen.cursor_row, 5);
    EXPECT_EQ(Field(1).Cursor_Index, 5);
  });
  s.Key(Key_F10).Run();
  EXPECT_EQ(s.value[0], "1224");
  EXPECT_EQ(s.slots[0].Text(), "1224");
  EXPECT_EQ(Beeps(s.host), 0);
}

TEST(EditFields, MaskClassesAcceptAndConvert) {
  struct Case {
    std::uint8_t field;
    std::string typed, value;
    int beeps;
  };
  // Field 1's mask takes digits, E, e, '-' and '.'. Field 2's takes letters, space, ',', '.', ':'
  // and ';'. Field 3's takes any character and upper-cases it. Every refused key beeps once.
  const Case cases[] = {
      {1, "0123456789", "012345", 4},  // full after six: insert beeps
      {1, "E", "E", 0},
      {1, "e-.", "e-.", 0},
      {1, "x", "", 1},  // a letter other than E or e
      {1, " ", "", 1},
      {1, "+", "", 1},
      {2, "Ab ,.", "Ab ,.", 0},
      {2, ":;", ":;", 0},
      {2, "7", "", 1},
      {2, "!", "", 1},
      {2, "a-z", "az", 1},
      {3, "q", "Q", 0},
      {3, "qz1?", "QZ1?", 0},
      {3, "~ ", "~ ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " typed '" + c.typed + "'");
    Session s = Empty_Session();
    s.start = c.field;
    s.Keys(c.typed).Key(Key_F10).Run();
    EXPECT_EQ(s.value[c.field - 1], c.value);
    EXPECT_EQ(s.slots[c.field - 1].Text(), c.value);
    EXPECT_EQ(Beeps(s.host), c.beeps);
  }
}

TEST(EditFields, FullFieldInsertBeepsOverwriteReplacesTheLast) {
  Session s = Empty_Session();
  s.start = 3;
  // Insert is the starting mode, which the underline cursor below shows.
  s.Keys("abcde");  // insert mode: the e is refused
  s.Then([] {
    EXPECT_EQ(Field(3).Field_Value.Text(), "ABCD");
    EXPECT_EQ(Field(3).Cursor_Index, 4);
    Frame screen = test::Live_Screen();
    EXPECT_EQ(screen.cursor_start, 6) << "underline in insert mode";
    EXPECT_EQ(screen.cursor_end, 7);
  });
  s.Key(Key_Ins).Then([] {
    Frame screen = test::Live_Screen();
    EXPECT_EQ(screen.cursor_start, 0) << "full cell in overwrite mode";
    EXPECT_EQ(screen.cursor_end, 7);
  });
  // Overwriting on the last position replaces it, and the cursor stays there because there is no
  // position past a full field.
  s.Keys("e").Then([] {
    EXPECT_EQ(Field(3).Field_Value.Text(), "ABCE");
    EXPECT_EQ(Field(3).Cursor_Index, 4) << "the cursor stays on the last position";
  });
  // Home then two overwrites: X and Y replace A and B, leaving the cursor on the third position.
  s.Key(Key_Home).Keys("xy").Then([] {
    EXPECT_EQ(Field(3).Field_Value.Text(), "XYCE");
    EXPECT_EQ(Field(3).Cursor_Index, 3);
  });
  s.Key(Key_Ins).Then([] {
    Frame screen = test::Live_Screen();
    EXPECT_EQ(screen.cursor_start, 6);
  });
  s.Key(Key_F10).Run();
  EXPECT_EQ(s.value[2], "XYCE");
  // The second Ins returned to insert mode, and the table still holds that mode after editing
  // ends.
  EXPECT_EQ(s.insert_mode, 1);
  EXPECT_EQ(Beeps(s.host), 1);
}

TEST(EditFields, OverwriteInsideAndPastTheValue) {
  Session s = Empty_Session();
  s.start = 2;
  // Left moves from index 4 to 3; X overwrites 'c'. Y then lands past the value and is appended,
  // so the index becomes 5 of a five-position field.
  s.Keys("abc").Key(Key_Ins).Key(Key_Left).Keys("XY").Key(Key_F10).Run();
  EXPECT_EQ(s.value[1], "abXY") << "c replaced, then Y appended past the end";
  EXPECT_EQ(s.index[1], 5);
  EXPECT_EQ(s.insert_mode, 0) << "the mode stays with the table";
}

TEST(EditFields, CursorMovesAndDeletion) {
  Session s = Empty_Session();
  s.start = 2;
  // At the ends: no change and no beep.
  s.Key(Key_Left).Key(Key_Right).Key(Key_Backspace).Key(Key_Del);
  s.Then([] {
    EXPECT_EQ(Field(2).Cursor_Index, 1);
    EXPECT_EQ(Field(2).Cursor_Column, 20);
  });
  // With four characters the cursor may stand one past the end (index 5), and Del there removes
  // nothing.
  s.Keys("abcd").Key(Key_Right).Key(Key_Del).Then([] {
    EXPECT_EQ(Field(2).Cursor_Index, 5) << "one past the last character, no further";
    EXPECT_EQ(Field(2).Field_Value.Text(), "abcd");
  });
  s.Key(Key_Home).Then([] {
    EXPECT_EQ(Field(2).Cursor_Index, 1);
    EXPECT_EQ(test::Live_Screen().cursor_column, 20);
  });
  // Backspace at index 1 does nothing, and Del takes the 'a' under the cursor.
  s.Key(Key_Backspace).Key(Key_Del).Then([] {
    EXPECT_EQ(Field(2).Field_Value.Text(), "bcd") << "Del removes under the cursor";
    EXPECT_EQ(Field(2).Cursor_Index, 1);
  });
  // End goes one past the last of three characters: index 4, column 20 + 3 = 23.
  s.Key(Key_End).Then([] {
    EXPECT_EQ(Field(2).Cursor_Index, 4);
    EXPECT_EQ(test::Live_Screen().cursor_column, 23);
  });
  // From index 4, Left gives 3, and Backspace removes the 'c' before it, leaving index 2.
  s.Key(Key_Left).Key(Key_Backspace).Then([] {
    EXPECT_EQ(Field(2).Field_Value.Text(), "bd");
    EXPECT_EQ(Field(2).Cursor_Index, 2);
    EXPECT_EQ(Text_At(test::Live_Screen(), 20, 6, 5), "bd" + Dots(3));
  });
  // Typing in insert mode at index 2 gives "bxyzd". End then stops on position 5, because the
  // field is full.
  s.Keys("xyz").Key(Key_End).Then([] {
    EXPECT_EQ(Field(2).Field_Value.Text(), "bxyzd");
    EXPECT_EQ(Field(2).Cursor_Index, 5) << "a full field: the last position";
  });
  s.Key(Key_F10).Run();
  EXPECT_EQ(Beeps(s.host), 0);
}

TEST(EditFields, BackspaceStepsBackOverLiterals) {
  Session s = Empty_Session();
  // Backspace from index 5 (column 26) removes the '4' and moves the cursor to index 4, column 24,
  // stepping over the '/' at 25.
  s.Keys("1224").Key(Key_Backspace).Then([] {
    EXPECT_EQ(Field(1).Field_Value.Text(), "122");
    EXPECT_EQ(Field(1).Cursor_Index, 4);
    EXPECT_EQ(test::Live_Screen().cursor_column, 24);
  });
  // Del at the first position removes the '1', and the rest moves up through the literals.
  s.Key(Key_Home).Key(Key_Del).Key(Key_F10).Run();
  EXPECT_EQ(s.value[0], "22");
  EXPECT_EQ(Text_At(s.screen, 20, 5, 8), "22/" + Dots(2) + "/" + Dots(2));
}

TEST(EditFields, F10StoresTheCurrentFieldOnly) {
  Session s;
  // Default slots: Alt_D clears field 1 and F10 writes only that field back, so the other two keep
  // their old values.
  s.Key(Key_Alt_D).Keys("12").Key(Key_F10).Run();
  EXPECT_EQ(s.slots[0].Text(), "12");
  EXPECT_EQ(s.slots[1].Text(), "old2");
  EXPECT_EQ(s.slots[2].Text(), "old3");
  EXPECT_EQ(s.screen.Attr_At(20, 5), Current_Attr) << "the last field stays current";
}

TEST(EditFields, EscLeavesTheCurrentFieldUnstored) {
  Session s = Empty_Session();
  s.start = 2;
  // Tab stores field 2 as it leaves it. The 'xy' typed into field 3 is held upper-cased but never
  // written to its slot.
  s.Keys("ab").Key(Key_Tab).Keys("xy").Key(Key_Esc).Run();
  EXPECT_EQ(s.slots[1].Text(), "ab") << "stored when it was left";
  EXPECT_EQ(s.slots[2].Text(), "") << "typed since it was entered: not stored";
  EXPECT_EQ(s.value[2], "XY");
  EXPECT_EQ(s.current, 3);
  EXPECT_EQ(Beeps(s.host), 0);
}

TEST(EditFields, EscBeepsWhenItMayNotEndEditing) {
  Session s = Empty_Session();
  s.esc_exits = 0;
  // With Esc not allowed to end editing, it only beeps, so the '2' still goes into field 1.
  s.Keys("1").Key(Key_Esc).Keys("2").Key(Key_F10).Run();
  EXPECT_EQ(Beeps(s.host), 1);
  EXPECT_EQ(s.slots[0].Text(), "12");
}

TEST(EditFields, NavigationThroughTheRingStoresEachFieldLeft) {
  Session s = Empty_Session();
  auto on = [&s](int id) {
    s.Then([id] {
      EXPECT_EQ(Require_Table().Current_Field, id);
      const Field_Record& field = Field(static_cast<std::uint8_t>(id));
      Frame screen = test::Live_Screen();
      EXPECT_EQ(screen.cursor_column, field.Cursor_Column);
      EXPECT_EQ(screen.cursor_row, field.Field_Y);
      EXPECT_EQ(screen.Attr_At(20, field.Field_Y), Current_Attr);
    });
  };
  s.Keys("31");
  // The comma queues the key first and then the check of the field it should reach.
  s.Key(Key_Tab), on(2);
  s.Keys("ab");
  s.Key(Key_Enter), on(3);
  s.Key(Key_Down), on(1);
  s.Then([&s] {
    EXPECT_EQ(s.slots[0].Text(), "31");
    EXPECT_EQ(s.slots[1].Text(), "ab");
    // Field 1 was left after "31", at index 3, and comes back with the cursor in the same place.
    EXPECT_EQ(Field(1).Cursor_Index, 3) << "each field keeps its cursor";
    Frame screen = test::Live_Screen();
    EXPECT_EQ(screen.Attr_At(20, 6), Normal_Attr);
    EXPECT_EQ(screen.Attr_At(20, 7), Normal_Attr);
  });
  s.Key(Key_Up), on(3);
  // Shift_Tab and Ctrl_Left both go from 3 to 2 and from 2 to 1, the same steps as the left
  // neighbours in Small_Form.
  s.Key(Key_Shift_Tab), on(2);
  s.Key(Key_Ctrl_Left), on(1);
  s.Key(Key_Ctrl_Right), on(2);
  // The mouse direction codes follow the same links as the arrow keys: down, up, left, right.
  s.Key(Mouse_Down), on(3);
  s.Key(Mouse_Up), on(2);
  s.Key(Mouse_Left), on(1);
  s.Key(Mouse_Right), on(2);
  // The left button moves from 2 to 3, as Enter did from field 2 earlier.
  s.Key(Mouse_Left_Button), on(3);
  s.Keys("z");
  s.Key(Key_Tab).Run();  // field 3's right neighbour is 0: editing ends
  EXPECT_EQ(s.current, 3);
  EXPECT_EQ(s.slots[2].Text(), "Z") << "stored on the way out";
  EXPECT_EQ(s.screen.Attr_At(20, 7), Current_Attr) << "redrawn by the last pass";
  EXPECT_EQ(Beeps(s.host), 0);
}

TEST(EditFields, TheMouseMovesBetweenFields) {
  Session s = Empty_Session(true);
  // Movement is turned into single field steps: three rows down moves only from field 1 to 2.
  s.host.Move(0, 3);  // three rows down
  s.Then([] { EXPECT_EQ(Require_Table().Current_Field, 2); });
  // Then right (2 to 3), left (3 to 2) and up (2 to 1) follow each field's neighbour links.
  s.host.Move(3, 0);  // three columns right
  s.Then([] { EXPECT_EQ(Require_Table().Current_Field, 3); });
  s.host.Move(-1, 0);
  s.Then([] { EXPECT_EQ(Require_Table().Current_Field, 2); });
  s.host.Move(0, -1);
  s.Then([] { EXPECT_EQ(Require_Table().Current_Field, 1); });
  s.Key(Key_F10).Run();
  EXPECT_EQ(s.current, 1);
}

TEST(EditFields, MouseButtonsActAsEnterAndEsc) {
  Session s = Empty_Session();
  // The left button stores field 1 and moves on, as Enter does. The right button ends editing as
  // Esc does, leaving the 'a' unstored.
  s.Keys("9").Key(Mouse_Left_Button).Keys("a").Key(Mouse_Right_Button).Run();
  EXPECT_EQ(s.current, 2);
  EXPECT_EQ(s.slots[0].Text(), "9");
  EXPECT_EQ(s.slots[1].Text(), "");
  EXPECT_EQ(s.value[1], "a");
}

TEST(EditFields, AltDClearsOnlyTheFieldUnderTheCursor) {
  Session s;
  s.start = 2;
  // Alt_D empties the value, puts the cursor back on position 1 and redraws the field.
  s.Key(Key_Alt_D).Then([&s] {
    EXPECT_EQ(Field(2).Field_Value.Text(), "");
    EXPECT_EQ(Field(2).Cursor_Index, 1);
    EXPECT_EQ(test::Live_Screen().cursor_column, 20);
    EXPECT_EQ(Text_At(test::Live_Screen(), 20, 6, 5), Dots(5));
    EXPECT_EQ(s.slots[1].Text(), "old2") << "clearing stores nothing";
  });
  s.Key(Key_Esc).Run();
  EXPECT_EQ(s.value[0], "old1") << "attached content is not tested against the mask";
  EXPECT_EQ(s.value[2], "old3");
  EXPECT_EQ(s.slots[1].Text(), "old2");
  EXPECT_EQ(Beeps(s.host), 0);
}

TEST(EditFields, EraseAllConfirmedEmptiesEveryFieldAndVariable) {
  for (char answer : {'y', 'Y'}) {
    Session s = Empty_Session();
    // All three fields get content before Alt_E, so the erase is seen to reach every field and
    // slot.
    s.Keys("12").Key(Key_Tab).Keys("abc").Key(Key_Tab).Keys("q").Key(Key_Alt_E);
    s.Then([] {
      Frame screen = test::Live_Screen();
      const std::string question = "Erase all entries!  Are you sure? (Y/N)";
      // The 39-character question is padded with 20 and 21 spaces to fill the 80 columns of row
      // 24.
      EXPECT_EQ(test::Row_Text(screen, 24), std::string(20, ' ') + question + std::string(21, ' '));
      EXPECT_EQ(screen.Attr_At(1, 24), 0x4E);
      EXPECT_EQ(screen.Attr_At(80, 24), 0x4E);
    });
    // Both cases of 'y' confirm. After the erase, field 1 is current and the cursor is on its
    // first position.
    s.Key(static_cast<KeyCode>(answer)).Then([&s] {
      Frame screen = test::Live_Screen();
      EXPECT_EQ(Text_At(screen, 20, 5, 8), Dots(2) + "/" + Dots(2) + "/" + Dots(2));
      EXPECT_EQ(Text_At(screen, 20, 6, 5), Dots(5));
      EXPECT_EQ(Text_At(screen, 20, 7, 4), Dots(4));
      EXPECT_EQ(screen.Attr_At(20, 5), Current_Attr);
      EXPECT_EQ(screen.Attr_At(20, 6), Normal_Attr);
      EXPECT_EQ(screen.Attr_At(20, 7), Normal_Attr);
      EXPECT_EQ(screen.cursor_column, 20);
      EXPECT_EQ(screen.cursor_row, 5);
      EXPECT_EQ(test::Row_Text(screen, 24), std::string(80, ' ')) << "the row is put back";
      EXPECT_EQ(Require_Table().Current_Field, 1);
      for (const CountedString& slot : s.slots) EXPECT_EQ(slot.Text(), "");
    });
    s.Key(Key_F10).Run();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.value[i], "") << i;
      EXPECT_EQ(s.slots[i].Text(), "") << "what F10 writes is what the screen shows";
    }
    EXPECT_EQ(Beeps(s.host), 1) << "the prompt's own beep";
  }
}

TEST(EditFields, EraseAllAnsweredOtherwiseChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(Session&)> answer;
  };
  // Any key other than Y, and even a mouse movement, turns the prompt down.
  const Case cases[] = {
      {"N", [](Session& s) { s.Keys("N"); }},
      {"Esc", [](Session& s) { s.Key(Key_Esc); }},
      {"F10", [](Session& s) { s.Key(Key_F10); }},
      {"a mouse movement", [](Session& s) { s.host.Move(0, -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s = Empty_Session(true);
    s.Keys("12").Key(Key_Tab).Keys("ab").Key(Key_Alt_E);
    c.answer(s);
    s.Then([] {
      EXPECT_EQ(test::Row_Text(test::Live_Screen(), 24), std::string(80, ' '));
      // After the prompt is turned down, field 2 is still current and editing goes on, so the next
      // 'c' gives "abc".
      EXPECT_EQ(Require_Table().Current_Field, 2);
    });
    s.Keys("c").Key(Key_F10).Run();
    EXPECT_EQ(s.value[0], "12");
    EXPECT_EQ(s.value[1], "abc");
    EXPECT_EQ(s.slots[0].Text(), "12");
    EXPECT_EQ(s.slots[1].Text(), "abc");
    // The only beep is the one the prompt gives itself.
    EXPECT_EQ(Beeps(s.host), 1);
  }
}

TEST(EditFields, UnmappedKeysBeepAndCodeZeroDoesNothing) {
  Session s = Empty_Session();
  s.Keys("1");
  // Each of these six codes has no action and beeps once.
  for (KeyCode code : {Key_F1, Key_PgUp, Key_PgDn, KeyCode{1}, KeyCode{127}, KeyCode{255}})
    s.Key(code);
  s.Then([] {
    // Code 0 comes from no key: hand it to the loop directly.
    Video_Write(20, 5, 4, 4, "xxxxxxxx");
    Handle_Key(0);
    EXPECT_FALSE(Edit_Done());
    EXPECT_EQ(Field(1).Field_Value.Text(), "1");
    EXPECT_EQ(Text_At(test::Live_Screen(), 20, 5, 3), "1" + Dots(1) + "/")
        << "the field is redrawn all the same";
  });
  s.Key(Key_F10).Run();
  EXPECT_EQ(Beeps(s.host), 6);
  EXPECT_EQ(s.value[0], "1");
}

TEST(EditFields, BeepIs750HzFor150Ms) {
  Session s = Empty_Session();
  s.Key(Key_F1).Key(Key_F10).Run();
  // The beep is two tone events: 750 Hz to start it and 0 to stop it 150 ms later.
  ASSERT_EQ(s.host.Tones().size(), 2u);
  EXPECT_EQ(s.host.Tones()[0].second, 750u);
  EXPECT_EQ(s.host.Tones()[1].second, 0u);
  EXPECT_EQ(s.host.Tones()[1].first - s.host.Tones()[0].first, Milliseconds(150));
}

// A paste into a full field: the refused keys waiting in the buffer cut each
// beep short, so the Tab typed after them is answered at once, with a beep.
TEST(EditFields, RefusedKeysTypedAheadPileUpNoBacklog) {
  Session s = Empty_Session();
  // Only "12" fits the digit mask. Each refused 'x' finds more keys waiting, so its beep is cut
  // short.
  for (char ch : std::string("12") + std::string(4000, 'x') + "\t") s.host.Key_At(1000, ch);
  s.host.Extended_At(1000, 68);  // F10
  s.Run();
  EXPECT_EQ(s.value[0], "12") << "the field takes only digits";
  EXPECT_EQ(s.current, 2) << "the Tab was read";
  EXPECT_LT(s.host.Now(), Milliseconds(1000 + 2000)) << "and soon";
  EXPECT_GE(Beeps(s.host), 1);
}

TEST(EditFields, StartFieldOutsideTheTableMeansFieldOne) {
  // 0, 4 and 200 all fall outside the three fields, so editing starts on field 1 in insert mode.
  for (int start : {0, 4, 200}) {
    Session s = Empty_Session();
    s.start = static_cast<std::uint8_t>(start);
    s.Then([] {
      Frame screen = test::Live_Screen();
      EXPECT_EQ(screen.cursor_row, 5);
      EXPECT_EQ(screen.cursor_column, 20);
      EXPECT_EQ(screen.cursor_start, 6);
    });
    s.Key(Key_F10).Run();
    EXPECT_EQ(s.current, 1) << start;
  }
}

TEST(EditFields, FirstEditDrawsEveryField) {
  Session s;
  // Only field 1 gets a value that fits its mask, so the first draw can show its literals around
  // typed digits.
  s.slots[0] = "1224";
  s.start = 2;
  s.Then([] {
    Frame screen = test::Live_Screen();
    EXPECT_EQ(Text_At(screen, 20, 5, 8), "12/24/" + Dots(2));
    EXPECT_EQ(screen.Attr_At(20, 5), Normal_Attr);
    EXPECT_EQ(Text_At(screen, 20, 6, 5), "old2" + Dots(1));
    // The empty fifth position of the current field is still drawn in the current field's colour.
    EXPECT_EQ(screen.Attr_At(24, 6), Current_Attr);
    EXPECT_EQ(Text_At(screen, 20, 7, 4), "old3");
    EXPECT_EQ(screen.Attr_At(23, 7), Normal_Attr);
    EXPECT_EQ(screen.Char_At(19, 5), ' ') << "nothing outside the fields";
    EXPECT_EQ(screen.Char_At(28, 5), ' ');
    // The table records that the first edit drew every field.
    EXPECT_EQ(Require_Table().Fields_Drawn, 1);
  });
  s.Key(Key_F10).Run();
}

}  // namespace
}  // namespace appgen
