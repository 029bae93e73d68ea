// One whole application per role, typed into the real program in a real
// terminal: the menu, every form with its fields over the brackets, the
// erase-all question, the mouse and a paste, the closing screen, and the
// application file byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "acceptance/acceptance.h"

namespace appgen::test {
namespace {

std::string Digits(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// What Command prints on standard output.
std::string Command_Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

void Write_File(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The essay's instruction screen: cursor hidden until Enter, whatever was
// typed on that line is dropped.
void Pass_Essay_Instructions(const Appgen_Terminal& t, const std::string& typed = "") {
  ASSERT_TRUE(Reaches(t, Stage::Essay_Instructions));
  ASSERT_TRUE(t.Wait_Screen([](const Screen& s) { return s.Text(35, 25, 12) == "press enter."; },
                            Step_Timeout));
  EXPECT_TRUE(Cursor_Hidden(t));
  if (!typed.empty()) t.Type(typed);
  t.Key("Enter");
}

// The essay's fields, empty, and its own help line in the menu's colours.
void Expect_Essay_Ready(const Appgen_Terminal& t) {
  ASSERT_TRUE(Form_Shows(t, Stage::Essay, {}, 1));
  Screen s = t.Capture();
  EXPECT_EQ(s.Text(32, 25, 17), "Press F10 to save");
  EXPECT_TRUE(s.Coloured(32, 25, 17, Light_Magenta, Black));
  EXPECT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Essay, 1, 0)));
}

void Pass_Info(const Appgen_Terminal& t) {
  ASSERT_TRUE(Reaches(t, Stage::Info));
  ASSERT_TRUE(
      t.Wait_Screen([](const Screen& s) { return s.Contains("press enter."); }, Step_Timeout));
  EXPECT_TRUE(Cursor_Hidden(t));
  t.Key("Enter");
}

void Expect_File(const Appgen_Terminal& t, const std::string& expected) {
  std::string file = t.Application_File();
  EXPECT_EQ(file, expected) << First_Difference(file, expected);
}

// The file shown on a terminal of 25 lines (converted from CP437, as a
// terminal of that code page would show it); the lines from the first frame
// line on, including those scrolled off the top.
std::vector<std::string> Shown_On_A_Terminal(const std::string& file) {
  Scratch source;
  Write_File(source.File("xx-halv.app"), file);
  Run_Options o;
  o.setup = "cp " + Shell_Quote(source.File("xx-halv.app")) + " work/";
  o.program = "iconv -f CP437 -t UTF-8 xx-halv.app";
  Appgen_Terminal viewer(o);
  if (!viewer.Wait_End(Step_Timeout) || viewer.Status() != "0") return {};
  Screen s = viewer.Capture(100);
  std::vector<std::string> lines;
  for (int row = 1; row <= static_cast<int>(s.rows.size()); ++row)
    if (!lines.empty() || s.Text(1, row, 15) == "░ personal info") lines.push_back(s.Row(row));
  return lines;
}

// What appgen --answers --json says of the file the run wrote.
nlohmann::ordered_json Answers_Json(const Appgen_Terminal& t) {
  std::string json = Command_Output(std::string(std::getenv("APPGEN_BINARY")) +
                                    " --answers --json '" + t.Work_File("xx-halv.app") + "'");
  return nlohmann::ordered_json::parse(json, nullptr, false);
}

// appgen --answers reads every answer back from the file the run wrote, in
// the forms' order: the personal info's fields, the role form's, the essay's
// lines, each list here filled up with empty answers to its form's size.
void Expect_Answers_Read_Back(const Appgen_Terminal& t, const std::string& role,
                              std::vector<std::string> personal, std::vector<std::string> role_form,
                              std::vector<std::string> essay) {
  constexpr std::size_t Personal_Fields = 12, Essay_Lines = 6;
  nlohmann::ordered_json read = Answers_Json(t);
  ASSERT_TRUE(read.is_object()) << "appgen --answers --json gave no record";
  EXPECT_EQ(read["role"], role);
  std::vector<std::string> answers;
  for (const auto& [label, answer] : read["answers"].items()) answers.push_back(answer);
  ASSERT_GE(answers.size(), Personal_Fields + Essay_Lines);
  personal.resize(Personal_Fields);
  role_form.resize(answers.size() - Personal_Fields - Essay_Lines);
  essay.resize(Essay_Lines);
  std::vector<std::string> typed = personal;
  typed.insert(typed.end(), role_form.begin(), role_form.end());
  typed.insert(typed.end(), essay.begin(), essay.end());
  EXPECT_EQ(answers, typed);
}

class RoleRun : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_APPGEN_TERMINAL(); }
};

// The keyboard only, with the editing keys: arrows, Home, End, Backspace, Del,
// Ins (overwrite), Shift-Tab, Ctrl-Right, a refused character, and the
// erase-all question answered no.
TEST_F(RoleRun, MusicianByKeyboard) {
  Appgen_Terminal t;
  Write_File(t.Work_File("xx-halv.app"), "an application of an earlier run\r\n");
  ASSERT_TRUE(Reaches_Menu(t, 19));
  EXPECT_FALSE(t.Cursor_Now().visible);
  EXPECT_EQ(t.Application_File(), "an application of an earlier run\r\n")
      << "kept until a role is chosen";
  t.Key("Enter");

  std::vector<std::string> p(12);
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 1));
  EXPECT_TRUE(Cursor_Is(t, {12, 17, true}));
  t.Type("Kestrl");
  t.Key("Left");
  t.Type("e");
  t.Key("End");
  t.Type("!");
  t.Keys({"BSpace", "Tab"});
  p[0] = "Kestrel";
  t.Type("jo smith");
  t.Keys({"Home", "IC"});
  t.Type("J");
  t.Keys({"Right", "Right"});
  t.Type("S");
  t.Keys({"IC", "Tab"});
  p[1] = "Jo Smith";
  t.Type("120396");
  t.Key("Tab");
  p[2] = "120396";
  t.Type("1 Example Road");
  t.Key("Tab");
  p[3] = "1 Example Road";
  t.Type("Flat ]2[");
  t.Key("Tab");
  p[4] = "Flat ]2[";
  t.Type("Norway");
  t.Keys({"Up", "Down", "Tab"});
  p[5] = "Norway";
  t.Type("CET");
  t.Key("Tab");
  p[6] = "CET";
  t.Type("5551234567");
  t.Key("Tab");
  p[7] = "5551234567";
  t.Type("555987654x");  // x is no digit: refused
  t.Key("Tab");
  p[8] = "555987654";
  t.Type("jo@example.org");
  t.Key("Tab");
  p[9] = "jo@example.org";
  t.Type("xdaily");
  t.Keys({"Home", "DC", "Tab"});
  p[10] = "daily";
  t.Type("evenings");
  p[11] = "evenings";
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 12));
  EXPECT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Personal, 12, 8)));
  Screen before = t.Capture();
  EXPECT_EQ(before.Text(19, 19, 8), "12/03/96");
  EXPECT_EQ(before.Text(53, 18, 12), "555-987-654·");

  t.Key("M-e");
  Screen prompt;
  ASSERT_TRUE(t.Wait_Screen(Erase_Prompt_Shown, Step_Timeout, &prompt)) << prompt.Dump();
  t.Type("n");
  Screen after;
  ASSERT_TRUE(t.Wait_Screen([&](const Screen& s) { return s.Row(24) == before.Row(24); },
                            Step_Timeout, &after))
      << after.Dump();
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 12)) << "nothing erased";
  t.Key("F10");

  std::vector<std::string> m(7);
  ASSERT_TRUE(Form_Shows(t, Stage::Musician, m, 1)) << "every field starts empty";
  EXPECT_TRUE(Cursor_Is(t, {4, 18, true}));
  m = {"ST3.21", "S3M, XM", "no", "weekly", "4 minutes", "[music]", "fun"};
  for (std::size_t i = 0; i < m.size(); ++i) {
    t.Type(m[i]);
    if (i + 1 < m.size()) t.Key("Tab");
  }
  t.Keys({"BTab", "End"});
  t.Type("!");
  m[5] = "[music]!";
  t.Key("C-Right");
  ASSERT_TRUE(Form_Shows(t, Stage::Musician, m, 7));
  EXPECT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Musician, 7, 3)));
  t.Key("F10");

  ASSERT_NO_FATAL_FAILURE(Pass_Essay_Instructions(t, "hi"));
  ASSERT_NO_FATAL_FAILURE(Expect_Essay_Ready(t));
  std::vector<std::string> e = {Digits(76), "second line", "", "[4]"};
  t.Type(e[0] + "X");  // a full field in insert mode refuses the X
  ASSERT_TRUE(Form_Shows(t, Stage::Essay, {e[0]}, 1));
  EXPECT_TRUE(Cursor_Is(t, {78, 18, true})) << "stays on the last position";
  t.Key("Tab");
  t.Type(e[1]);
  t.Keys({"Tab", "Tab"});
  t.Type(e[3]);
  ASSERT_TRUE(Form_Shows(t, Stage::Essay, e, 4));
  t.Key("F10");

  ASSERT_NO_FATAL_FAILURE(Pass_Info(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Closing(t));
  Expect_File(t, Expected_Application(Role::Musician, p, m, e));

  // Shown on a terminal, each answer stands in its bracket: the three frames
  // one below the other, a blank line between them.
  std::vector<std::string> shown = Shown_On_A_Terminal(t.Application_File());
  ASSERT_GE(shown.size(), 31u);
  auto at = [&](int line, int column, int count) {
    return Parse_Capture(shown[static_cast<std::size_t>(line - 1)] + "\n").Text(column, 1, count);
  };
  EXPECT_EQ(at(3, 11, 18), "[Kestrel..........");
  EXPECT_EQ(at(5, 18, 9), "[120396..") << "the date covers the slashes";
  EXPECT_EQ(at(4, 51, 14), "[555987654...]");
  EXPECT_EQ(at(7, 39, 8), "[daily..");
  EXPECT_EQ(at(11, 1, 80), std::string(80, ' '));
  EXPECT_EQ(at(12, 1, 22), "░ musician application");
  EXPECT_EQ(at(15, 3, 9), "[ST3.21..");
  EXPECT_EQ(at(19, 39, 10), "[[music]!.");
  EXPECT_EQ(at(22, 1, 80), std::string(80, ' '));
  EXPECT_EQ(at(23, 1, 16), "░ personal essay");
  EXPECT_EQ(at(25, 1, 80), "▓ " + e[0] + "▓ ") << "a full line leaves the border";
  EXPECT_EQ(at(26, 1, 14), "█ second line ");

  Expect_Answers_Read_Back(t, "musician", p, m, e);
  EXPECT_EQ(Answers_Json(t)["answers"]["How often do you write music?"], m[3]);
}

// A key typed during the intro waits for the menu; the artist form is driven
// with the mouse (moves past the thresholds change fields, the left button
// goes on) and the essay is left with the right button, as with Esc.
TEST_F(RoleRun, ArtistWithTheMouse) {
  // The intro plays, its cards in real time, and the key waits through it;
  // the clicks are timed against the engine's pauses on the real clock.
  Run_Options o;
  o.arguments = "--reduced-motion";
  Appgen_Terminal t(o);
  Screen intro;
  ASSERT_TRUE(t.Wait_Screen([](const Screen& s) { return s.Contains("Halvoren Productions"); },
                            Menu_Timeout, &intro))
      << intro.Dump();
  t.Key("Down");
  ASSERT_TRUE(Reaches_Menu(t, 20));
  t.Key("Enter");

  std::vector<std::string> p = {"Mouse", "Ann Artist"};
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Type(p[0]);
  t.Key("Tab");
  t.Type(p[1]);
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 2));
  t.Key("F10");

  std::vector<std::string> a(4);
  ASSERT_TRUE(Form_Shows(t, Stage::Artist, a, 1));
  a[0] = "ink";
  t.Type(a[0]);
  ASSERT_TRUE(Form_Shows(t, Stage::Artist, a, 1));
  t.Mouse(35, 40, 13);  // the pointer's first report: where it is, no move
  t.Mouse(35, 40, 16);  // three rows down: the next field
  ASSERT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Artist, 2, 0)));
  a[1] = "weekly";
  t.Type(a[1]);
  // Typed in before the click: on a busy machine the two could arrive in one
  // read, and the engine looks at the buttons before the keys.
  ASSERT_TRUE(Form_Shows(t, Stage::Artist, a, 2));
  // A click: the button is seen held, then let go while the engine pauses.
  t.Mouse(0, 40, 16);
  Pause_Ms(100);
  t.Mouse(0, 40, 16, false);
  ASSERT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Artist, 3, 0)));
  a[2] = "art";
  t.Type(a[2]);
  ASSERT_TRUE(Form_Shows(t, Stage::Artist, a, 3));
  t.Mouse(35, 40, 15);  // one row up
  ASSERT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Artist, 2, 6)));
  t.Mouse(35, 43, 15);  // three columns right
  ASSERT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Artist, 3, 3)));
  t.Mouse(35, 42, 15);  // one column left
  ASSERT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Artist, 2, 6)));
  t.Type("!");
  a[1] = "weekly!";
  ASSERT_TRUE(Form_Shows(t, Stage::Artist, a, 2));
  t.Mouse(35, 42, 18);
  ASSERT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Artist, 3, 3)));
  t.Mouse(35, 42, 21);
  ASSERT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Artist, 4, 0)));
  t.Mouse(35, 42, 23);  // two rows down is below the threshold: no move
  t.Type("x");
  a[3] = "x";
  ASSERT_TRUE(Form_Shows(t, Stage::Artist, a, 4));
  t.Key("F10");

  ASSERT_NO_FATAL_FAILURE(Pass_Essay_Instructions(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Essay_Ready(t));
  t.Type("mouse");
  t.Key("Tab");
  t.Type("lost");
  ASSERT_TRUE(Form_Shows(t, Stage::Essay, {"mouse", "lost"}, 2));
  t.Mouse(2, 42, 23);
  Pause_Ms(100);
  t.Mouse(2, 42, 23, false);
  ASSERT_NO_FATAL_FAILURE(Pass_Info(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Closing(t));
  // The right button, like Esc, leaves the line being edited unsaved.
  Expect_File(t, Expected_Application(Role::Artist, p, a, {"mouse"}));
  Expect_Answers_Read_Back(t, "artist", p, a, {"mouse"});
}

// A name with marks typed and pasted in a UTF-8 terminal: the fields and the
// file hold its plain letters (é is e, curly quotes and the dash plain ones,
// a combining accent left out); a character with none changes nothing.
TEST_F(RoleRun, ArtistNamedWithMarks) {
  Appgen_Terminal t;
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Key("Down");
  ASSERT_TRUE(Reaches_Menu(t, 20));
  t.Key("Enter");

  std::vector<std::string> p = {"Jose Zoe", "Muller \"Strom\" - cafe"};
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Type("José Zoë€");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {p[0]}, 1));
  t.Key("Tab");
  t.Paste("Müller “Ström” – cafe\u0301");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 2));
  t.Key("F10");

  ASSERT_TRUE(Form_Shows(t, Stage::Artist, {}, 1));
  t.Key("F10");
  ASSERT_NO_FATAL_FAILURE(Pass_Essay_Instructions(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Essay_Ready(t));
  t.Key("F10");
  ASSERT_NO_FATAL_FAILURE(Pass_Info(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Closing(t));
  Expect_File(t, Expected_Application(Role::Artist, p, std::vector<std::string>(4), {}));
}

// Answers pasted with the terminal's bracketed paste: a line break in the
// paste moves on as Enter does, a tab is a space; no other key comes of a
// paste.
TEST_F(RoleRun, CoderWithPastedAnswers) {
  Appgen_Terminal t;
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Keys({"Down", "Down"});
  ASSERT_TRUE(Reaches_Menu(t, 21));
  t.Key("Enter");

  std::vector<std::string> p(12);
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 1));
  t.Paste("Paster");
  t.Key("Tab");
  t.Paste("Pat Paste\n120396");
  p[0] = "Paster";
  p[1] = "Pat Paste";
  p[2] = "120396";
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 3));
  t.Keys({"Tab", "Tab", "Tab"});
  t.Paste("Oslo\tNorway\x1b");  // Esc does nothing
  p[5] = "Oslo Norway";
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 6));
  t.Key("Tab");
  t.Paste("CET");
  p[6] = "CET";
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 7));
  t.Key("F10");

  std::vector<std::string> c(7);
  ASSERT_TRUE(Form_Shows(t, Stage::Coder, c, 1));
  t.Paste("C++ and asm\ndemos");
  c[0] = "C++ and asm";
  c[1] = "demos";
  t.Key("Tab");
  c[2] = "tools";
  t.Type(c[2]);
  t.Keys({"Tab", "Tab"});
  c[4] = "yes";
  t.Type(c[4]);
  ASSERT_TRUE(Form_Shows(t, Stage::Coder, c, 5));
  EXPECT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Coder, 5, 3)));
  t.Key("F10");

  ASSERT_NO_FATAL_FAILURE(Pass_Essay_Instructions(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Essay_Ready(t));
  std::vector<std::string> e = {"first pasted line", "second pasted line"};
  t.Paste(e[0] + "\n" + e[1]);
  ASSERT_TRUE(Form_Shows(t, Stage::Essay, e, 2));
  t.Key("F10");
  ASSERT_NO_FATAL_FAILURE(Pass_Info(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Closing(t));
  Expect_File(t, Expected_Application(Role::Coder, p, c, e));
  Expect_Answers_Read_Back(t, "coder", p, c, e);
}

// Down past the last item; the erase-all question answered yes; Alt-D;
// Ctrl-Left; Esc leaves the form with the field being edited unsaved.
TEST_F(RoleRun, OtherWithEraseAllAndEsc) {
  Appgen_Terminal t;
  ASSERT_TRUE(Reaches_Menu(t, 19));
  t.Keys({"Down", "Down", "Down", "Down"});
  ASSERT_TRUE(Reaches_Menu(t, 22));
  t.Key("Enter");

  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Type("temp");
  t.Key("Tab");
  t.Type("temp name");
  t.Key("Tab");
  t.Type("0101");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {"temp", "temp name", "0101"}, 3));
  t.Key("M-e");
  Screen prompt;
  ASSERT_TRUE(t.Wait_Screen(Erase_Prompt_Shown, Step_Timeout, &prompt)) << prompt.Dump();
  t.Type("y");
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  EXPECT_TRUE(Cursor_Is(t, {12, 17, true}));
  std::vector<std::string> p(12);
  p[0] = "Otto";
  p[1] = "Otto Other";
  t.Type(p[0]);
  t.Key("Tab");
  t.Type(p[1]);
  t.Keys({"Tab", "Tab"});
  t.Type("junk");
  t.Key("M-d");
  p[3] = "Real Road";
  t.Type(p[3]);
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 4));
  t.Key("F10");

  std::vector<std::string> o(12);
  ASSERT_TRUE(Form_Shows(t, Stage::Other, o, 1));
  t.Type("sing");
  t.Key("Down");
  t.Type("dance");
  t.Key("Down");
  t.Type("act");
  t.Key("C-Left");
  t.Type("!");
  t.Keys({"Up", "Up"});
  t.Type("unsaved");
  o[0] = "sing";
  o[1] = "dance!";
  o[2] = "act";
  o[11] = "unsaved";
  ASSERT_TRUE(Form_Shows(t, Stage::Other, o, 12));
  t.Key("Escape");
  o[11] = "";

  ASSERT_NO_FATAL_FAILURE(Pass_Essay_Instructions(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Essay_Ready(t));
  std::vector<std::string> e = {"one", "two", "three", "four", "five", "six"};
  for (std::size_t i = 0; i < e.size(); ++i) {
    t.Type(e[i]);
    t.Key("Down");
  }
  ASSERT_TRUE(Form_Shows(t, Stage::Essay, e, 1));
  t.Key("F10");
  ASSERT_NO_FATAL_FAILURE(Pass_Info(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Closing(t));
  Expect_File(t, Expected_Application(Role::Other, p, o, e));
  Expect_Answers_Read_Back(t, "other", p, o, e);
}

// A default terminal window of 80×24: the picture's rows 2 to 25, through a
// whole application, with the window made 25 rows and back, and made too
// small (keys typed meanwhile are discarded with the bell).
TEST_F(RoleRun, MusicianOnTwentyFourRowsWithResizes) {
  Run_Options o;
  o.rows = 24;
  o.picture_rows = true;
  Appgen_Terminal t(o);
  ASSERT_TRUE(Reaches_Menu(t, 19));
  EXPECT_TRUE(t.Terminal_Screen().Row_Contains(14, "halvoren appgen")) << "picture row 15";
  t.Key("Enter");

  std::vector<std::string> p(12);
  p[0] = "Kestrel";
  p[1] = "Jo Smith";
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, {}, 1));
  t.Type(p[0]);
  t.Key("Tab");
  t.Type(p[1]);
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 2));
  EXPECT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Personal, 2, 8)));
  for (int rows : {25, 24}) {
    SCOPED_TRACE(rows);
    t.Resize(80, rows);
    ASSERT_TRUE(t.Wait_Screen([&](const Screen& s) { return s.rows.size() == 25; }, Step_Timeout));
    ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 2));
    EXPECT_TRUE(Cursor_Is(t, Field_Cursor(Stage::Personal, 2, 8)));
  }
  t.Resize(80, 23);
  ASSERT_TRUE(t.Wait_Screen([](const Screen& s) { return s.Contains("80\u00D724"); }, Step_Timeout))
      << t.Capture().Dump();
  t.Type("zz");
  Pause_Ms(500);
  t.Resize(80, 24);
  ASSERT_TRUE(Form_Shows(t, Stage::Personal, p, 2)) << "the keys typed unseen are gone";
  t.Key("F10");

  std::vector<std::string> m(7);
  m[0] = "IT";
  ASSERT_TRUE(Form_Shows(t, Stage::Musician, {}, 1));
  t.Type(m[0]);
  ASSERT_TRUE(Form_Shows(t, Stage::Musician, m, 1));
  t.Key("F10");
  ASSERT_NO_FATAL_FAILURE(Pass_Essay_Instructions(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Essay_Ready(t));
  std::vector<std::string> e = {"on a small screen"};
  t.Type(e[0]);
  ASSERT_TRUE(Form_Shows(t, Stage::Essay, e, 1));
  t.Key("F10");
  ASSERT_NO_FATAL_FAILURE(Pass_Info(t));
  ASSERT_NO_FATAL_FAILURE(Expect_Closing(t));
  Expect_File(t, Expected_Application(Role::Musician, p, m, e));
}

}  // namespace
}  // namespace appgen::test
