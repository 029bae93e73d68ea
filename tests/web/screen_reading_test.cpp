// The screen read as words: the program's real screens, taken from headless
// runs, read as a screen reader gets them (the text, and the focus of the
// live region).
#include "platform/web/screen_reading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "shell/appgen.h"
#include "support/screen.h"

namespace appgen {
namespace {

// Keyboard scan codes for the keys the scripts press. The arrows move between menu items and
// fields, F10 saves a form, and Alt+E brings up the erase-all question.
constexpr std::uint8_t Scan_Up = 72, Scan_Down = 80, Scan_F10 = 68, Scan_Alt_E = 18;

// The screens of two runs (a coder's and an artist's), by name.
class ScreenReading : public ::testing::Test {
 protected:
  // Both runs happen once for the whole suite, inside a scratch directory named after the process
  // id, so that any files the program writes land there. The working directory is restored before
  // the directory is removed, so later tests do not run in a deleted directory.
  static void SetUpTestSuite() {
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("appgen-reading-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    Run_Coder();
    Run_Artist();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
  }

  // Queues a step after the keys queued so far. The step stores the live screen under Name, so
  // each stored screen shows the effect of the keys before it. A repeated name would overwrite the
  // earlier screen.
  static void Take(Headless_Host& host, const std::string& name) {
    host.Then([name] { screens[name] = test::Live_Screen(); });
  }
  static void Tabs(Headless_Host& host, int count) {
    for (int i = 0; i < count; ++i) host.Key('\t');
  }

  // The menu starts on the musician item, so two Downs reach coder. The typed "1203" shows as
  // "12/03/" because the date field is read as 6 digits in the shape 2/2/2.
  static void Run_Coder() {
    Headless_Host host;
    Take(host, "menu");
    host.Extended(Scan_Down).Extended(Scan_Down);
    Take(host, "menu at coder");
    host.Key('\r');
    Take(host, "personal info");
    host.Keys("Kes").Key('\t');
    Take(host, "full name");
    host.Key('\t').Keys("1203");
    Take(host, "date of birth, half typed");
    host.Key('\t').Key('\t');
    Take(host, "address, second line");
    Tabs(host, 6);
    Take(host, "how often, under its question");
    // Three Ups from the "how often" field climb back to the voice phone field.
    host.Extended(Scan_Up).Extended(Scan_Up).Extended(Scan_Up);
    Take(host, "voice phone");
    host.Extended(Scan_Alt_E);
    Take(host, "erase-all question");
    // 'n' answers no to the erase question, so the entries are kept. F10 then saves the personal
    // form and leads to the coder form.
    host.Key('n').Extended(Scan_F10);
    Take(host, "coder form");
    host.Key('\t').Key('\t').Key('\t');
    Take(host, "for the group, second line");
    Tabs(host, 1);
    Take(host, "source consent, ending a paragraph");
    host.Extended(Scan_F10);
    Take(host, "essay instructions");
    host.Key('\r').Keys("hello").Key('\r');
    Take(host, "essay, second line");
    host.Extended(Scan_F10);
    Take(host, "application info");
    host.Key('\r');
    host.Set_Recording(false);
    // The program runs only here, against the queued script, so `screens` is filled only during
    // this call. A nonzero exit fails the suite setup.
    ASSERT_EQ(Run_Program(host, {}, Appgen_Main).exit_code, 0);
  }

  // Down once selects artist. F10 saves the personal form with only its defaults, which leads
  // straight to the artist form.
  static void Run_Artist() {
    Headless_Host host;
    host.Extended(Scan_Down).Key('\r').Extended(Scan_F10);
    Take(host, "artist form");
    host.Extended(Scan_F10).Key('\r').Extended(Scan_F10).Key('\r');
    host.Set_Recording(false);
    ASSERT_EQ(Run_Program(host, {}, Appgen_Main).exit_code, 0);
  }

  // A missing name fails the check. `screens[name]` then inserts a default Frame, so reading goes
  // on with a blank screen instead of stopping.
  static Screen_Reading Read(const std::string& name) {
    EXPECT_EQ(screens.count(name), 1u) << name;
    return Read_Screen(screens[name]);
  }

  // This map is shared by every test and filled once in SetUpTestSuite. A test that changes a
  // screen must work on a copy, as the colour test does.
  static inline std::map<std::string, Frame> screens;
};

// The art is left out; rows are joined by newlines and each field appears as brackets around what
// was typed.
TEST_F(ScreenReading, TheTextKeepsTheWordsAndFieldsAndLeavesOutTheArt) {
  Screen_Reading menu = Read("menu");
  EXPECT_EQ(menu.text,
            "halvoren appgen\n"
            "apply as musician (chosen)\n"
            "apply as artist\n"
            "apply as coder\n"
            "apply as other\n"
            "use the arrow keys to select application type, Enter to choose. (c) 1996 halvoren: "
            "keep tracking");
  EXPECT_NE(Read("menu at coder").text.find("\napply as coder (chosen)\n"), std::string::npos);

  std::string form = Read("date of birth, half typed").text;
  EXPECT_NE(
      form.find("\nEnter to move to next field, the arrow keys to change fields, F10 to save."),
      std::string::npos)
      << form;
  // The two columns of the form are read side by side, so each line joins a left field with the
  // field to its right.
  EXPECT_EQ(form.substr(0, form.find("\nEnter")),
            "personal info\n"
            "Handle: [Kes] Voice Phone: [ ]\n"
            "Full Name: [ ] Data Phone: [ ]\n"
            "Date of Birth: [12/03/] Email address: [ ]\n"
            "Address: [ ] How frequently do you check your email?\n"
            "[ ] [ ]\n"
            "Country: [ ] When can you be reached by voice phone?\n"
            "Time Zone: [ ] [ ]");

  std::string essay = Read("essay, second line").text;
  EXPECT_NE(essay.find("personal essay\nhello\nPress F10 to save"), std::string::npos) << essay;
}

TEST_F(ScreenReading, TheFocusIsTheChosenItemTheFieldWithItsLabelTheQuestionOrTheWords) {
  struct Case {
    const char* screen;
    const char* title;
    const char* place;
    const char* focus;
  };
  const Case cases[] = {
      {"menu", "halvoren appgen", "menu 1", "apply as musician, 1 of 4"},
      {"menu at coder", "halvoren appgen", "menu 3", "apply as coder, 3 of 4"},
      {"personal info", "personal info", "field 17 12", "Handle: blank"},
      {"full name", "personal info", "field 18 15", "Full Name: blank"},
      {"date of birth, half typed", "personal info", "field 19 19",
       "Date of Birth: 12/03/ (6 digits as 2/2/2)"},
      {"voice phone", "personal info", "field 17 54", "Voice Phone: blank (10 digits as 3-3-4)"},
      {"address, second line", "personal info", "field 21 13", "Address, line 2 of 2: blank"},
      {"how often, under its question", "personal info", "field 21 41",
       "How frequently do you check your email? blank"},
      {"erase-all question", "personal info", "question", "Erase all entries! Are you sure? (Y/N)"},
      {"coder form", "coder application", "field 18 4", "What language do you code in? blank"},
      {"for the group, second line", "coder application", "field 23 4",
       "What can you code for the group? line 2 of 2: blank"},
      {"source consent, ending a paragraph", "coder application", "field 20 57",
       "Will you be willing to give out a copy of the source code(s) to the group "
       "coordinator? It will not be given out to anyone else. blank"},
      {"artist form", "artist application", "field 18 41", "What mediums can you draw in? blank"},
      {"essay, second line", "personal essay", "field 19 3", "line 2 of 6: blank"},
  };
  // Every check names its screen, so a failing case says which one it is.
  for (const Case& c : cases) {
    Screen_Reading reading = Read(c.screen);
    EXPECT_EQ(reading.title, c.title) << c.screen;
    EXPECT_EQ(reading.place, c.place) << c.screen;
    EXPECT_EQ(reading.focus, c.focus) << c.screen;
  }
  // `content` holds only the typed characters, without the empty places or the shape.
  EXPECT_EQ(Read("date of birth, half typed").content, "12/03/");
}

// What a phone shows large: the field's label, its places with the cursor
// among them and its shape; the menu's items and the chosen one.
TEST_F(ScreenReading, TheFieldAndTheMenuAreGivenInPartsToShowLarge) {
  // `places` shows the typed characters and then one "·" per empty place. "12/03/" fills 6 of the
  // date's 8 places, so the cursor stands at 6, the first empty one.
  Screen_Reading date = Read("date of birth, half typed");
  EXPECT_EQ(date.label, "Date of Birth");
  EXPECT_EQ(date.places, "12/03/··");
  EXPECT_EQ(date.cursor, 6);
  EXPECT_EQ(date.shape, "6 digits as 2/2/2");
  Screen_Reading name = Read("full name");
  EXPECT_EQ(name.label, "Full Name");
  std::string dots;
  for (int i = 0; i < 23; ++i) dots += "·";
  EXPECT_EQ(name.places, dots);
  EXPECT_EQ(name.cursor, 0);
  EXPECT_EQ(name.shape, "");
  EXPECT_EQ(Read("address, second line").label, "Address, line 2 of 2");
  Screen_Reading menu = Read("menu at coder");
  EXPECT_EQ(menu.items, (std::vector<std::string>{"apply as musician", "apply as artist",
                                                  "apply as coder", "apply as other"}));
  // `chosen` counts from zero. Coder is the third item, so it is 2 here, while the focus text says
  // "3 of 4".
  EXPECT_EQ(menu.chosen, 2);
  EXPECT_TRUE(Read("personal info").items.empty());
}

// Screens with no field are given place "info", and their whole text becomes the focus.
TEST_F(ScreenReading, ScreensThatOnlyTellAreReadWhole) {
  Screen_Reading essay = Read("essay instructions");
  EXPECT_EQ(essay.place, "info");
  EXPECT_EQ(essay.focus.substr(0, 41), "Now, write something you haven't already ");
  EXPECT_TRUE(essay.focus.ends_with("Please include any references. press enter.")) << essay.focus;
  Screen_Reading info = Read("application info");
  EXPECT_EQ(info.title, "application info");
  EXPECT_EQ(info.place, "info");
  EXPECT_NE(info.focus.find("halvoren@example.org"), std::string::npos) << info.focus;
}

// The chosen item is found by its colour wherever the items stand, and
// nothing is chosen while every item has the same colour.
TEST_F(ScreenReading, TheChosenMenuItemIsTheOneInAColourOfItsOwn) {
  // The frame is a copy. Each column's attribute from row 20 is copied to every row from 19 to 22,
  // so all four items share one colour and none can be told apart as chosen.
  Frame frame = screens["menu at coder"];
  for (int column = 1; column <= Frame::Columns; ++column)
    for (int row = 19; row <= 22; ++row)
      frame.cells[Frame::Offset(column, row) + 1] = frame.Attr_At(column, 20);
  EXPECT_EQ(Read_Screen(frame).place, "menu");
  EXPECT_EQ(Read_Screen(frame).focus, "");
  // The attribute byte follows the character at Offset+1. Giving one cell of the last item's row
  // an attribute of its own is enough to make that item the chosen one.
  frame.cells[Frame::Offset(33, 22) + 1] = 0x0D;
  EXPECT_EQ(Read_Screen(frame).focus, "apply as other, 4 of 4");
}

}  // namespace
}  // namespace appgen
