// The nine screen images: sizes, colours, the shared logo and frame, every
// text and field area, and the texts the group chose for itself.
#include "images/images.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "support/screen.h"

namespace appgen {
namespace {

// Attribute bytes and glyph codes as stored in the images; the glyph names describe the block and
// shade characters.
constexpr std::uint8_t Grey = 0x07, Dark = 0x08, Magenta = 0x05;
constexpr std::uint8_t Full = 219, Lower = 220, Upper = 223, Light = 176, Medium = 177, Dense = 178;

// One screen cell: the character byte followed by its attribute byte, in image storage order.
struct Cell {
  std::uint8_t ch, attr;
  bool operator==(const Cell&) const = default;
};

// Lets gtest print a mismatching Cell, with the attribute shown in hex.
std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "char " << int(cell.ch) << " attr " << std::hex << int(cell.attr) << std::dec;
}

// Columns and rows start at 1 on an 80-column screen with two bytes per cell. For example, column
// 1 of row 2 is at offset 160, and column 80 of row 25 at offset 3998.
Cell At(const ScreenImage& image, int column, int row) {
  const std::size_t offset = ((row - 1) * 80 + (column - 1)) * 2;
  EXPECT_LT(offset + 1, image.size);
  return {image.data[offset], image.data[offset + 1]};
}

// Reads count consecutive characters of one row, starting at column and moving right.
std::string Text(const ScreenImage& image, int column, int row, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(At(image, column + i, row).ch);
  return text;
}

struct Named {
  const ScreenImage* image;
  const char* name;
};
// The nine images in storage order; index 8 is the closing screen, which several tests treat
// apart.
const std::array<Named, 9> All = {{{&Menu_Screen, "Menu_Screen"},
                                   {&Personal_Info_Screen, "Personal_Info_Screen"},
                                   {&Musician_Screen, "Musician_Screen"},
                                   {&Artist_Screen, "Artist_Screen"},
                                   {&Coder_Screen, "Coder_Screen"},
                                   {&Other_Screen, "Other_Screen"},
                                   {&Essay_Screen, "Essay_Screen"},
                                   {&Info_Screen, "Info_Screen"},
                                   {&Thanks_Screen, "Thanks_Screen"}}};

TEST(Images, SizesAndStorageOrder) {
  for (std::size_t i = 0; i < All.size(); ++i) {
    // 4000 bytes is 80 × 25 cells × 2; the closing screen's 3520 bytes are only 22 rows. Each
    // image's data starts exactly where the previous one ends, so the nine lie back to back.
    const std::size_t expected = i == 8 ? 3520 : 4000;
    EXPECT_EQ(All[i].image->size, expected) << All[i].name;
    if (i > 0) {
      EXPECT_EQ(All[i].image->data, All[i - 1].image->data + All[i - 1].image->size)
          << All[i].name << " follows " << All[i - 1].name;
    }
  }
}

TEST(Images, UseOnlyTheScreenAttributes) {
  const std::set<std::uint8_t> allowed = {0x07, 0x08, 0x05, 0x0D, 0x01, 0x5D,
                                          0x58, 0x50, 0x7D, 0x78, 0x18};
  // Odd offsets hold attributes; the first attribute outside the set stops the test and reports
  // its cell.
  for (const Named& named : All)
    for (std::size_t i = 1; i < named.image->size; i += 2)
      ASSERT_TRUE(allowed.count(named.image->data[i]))
          << named.name << " cell " << i / 2 << " attr " << int(named.image->data[i]);
}

// The frame of images 0-7, as the cells it occupies.
std::vector<std::pair<std::pair<int, int>, Cell>> Frame_Cells() {
  // The frame drawn in dark grey: the left column on rows 16-24, the right column on rows 11-24,
  // and a bottom edge of lower half blocks on row 24 between them. Row 25 stays free for the
  // status line.
  std::vector<std::pair<std::pair<int, int>, Cell>> cells;
  const std::uint8_t left[] = {Light, Medium, Dense, Full, Full, Full, Full, Full, Dense};
  // The shading thickens downwards: row 16 takes left[0], Light, and row 24 takes left[8], Dense.
  for (int row = 16; row <= 24; ++row) cells.push_back({{1, row}, {left[row - 16], Dark}});
  const std::uint8_t right[] = {Light, Light, Light, Medium, Medium, Dense, Dense};
  for (int row = 11; row <= 24; ++row)
    cells.push_back({{80, row}, {row <= 17 ? right[row - 11] : Full, Dark}});
  for (int column = 2; column <= 79; ++column) cells.push_back({{column, 24}, {Lower, Dark}});
  return cells;
}

TEST(Images, FrameOfEveryScreenButTheClosingOne) {
  // Indexes 0-7 cover every image except the closing screen.
  for (std::size_t i = 0; i < 8; ++i)
    for (const auto& [where, cell] : Frame_Cells())
      EXPECT_EQ(At(*All[i].image, where.first, where.second), cell)
          << All[i].name << " column " << where.first << " row " << where.second;
}

// Row 15, columns 42-62: the 21 cells kept blank in the logo for each screen's title.
bool In_Title_Slot(int column, int row) {
  return row == 15 && column >= 42 && column <= 62;
}
// Frame columns down to the bottom of the screen; only rows up to 17 are passed in here, so row 25
// never matters.
bool Is_Frame(int column, int row) {
  return (column == 1 && row >= 16) || (column == 80 && row >= 11);
}

TEST(Images, LogoIsSharedAndLeavesABlankTitleSlot) {
  // The menu has no title, so its slot must be blank grey; column 74 of row 17 is the one logo
  // cell below row 16.
  for (int column = 42; column <= 62; ++column)
    EXPECT_EQ(At(Menu_Screen, column, 15), (Cell{' ', Grey})) << "column " << column;
  EXPECT_EQ(At(Menu_Screen, 74, 17), (Cell{Upper, Dark}));

  const std::set<std::uint8_t> logo_glyphs = {' ', Full,  Upper,  Lower, 221,
                                              222, Light, Medium, Dense, 254};
  std::set<std::uint8_t> attrs;
  int inked = 0;
  for (int row = 1; row <= 16; ++row)
    for (int column = 1; column <= 80; ++column) {
      if (In_Title_Slot(column, row) || Is_Frame(column, row)) continue;
      const Cell cell = At(Menu_Screen, column, row);
      EXPECT_TRUE(logo_glyphs.count(cell.ch)) << "column " << column << " row " << row;
      if (cell.ch != ' ') ++inked, attrs.insert(cell.attr);
      // Every logo cell outside the slot and the frame must be identical on images 1-7 to the
      // menu's, so the logo is drawn once and shared.
      for (std::size_t i = 1; i < 8; ++i)
        ASSERT_EQ(At(*All[i].image, column, row), cell)
            << All[i].name << " column " << column << " row " << row;
    }
  // A real drawing, not a few stray cells: plenty of ink in the logo's tones.
  EXPECT_GT(inked, 400);
  for (std::uint8_t attr : {0x05, 0x5D, 0x58, 0x08, 0x18}) EXPECT_TRUE(attrs.count(attr)) << attr;
}

// Magenta tones at the top, blue among them as a highlight; the grey and blue
// tones, with the light grey patches, towards the bottom.
TEST(Images, LogoShadesFromMagentaAtTheTopToGreyAndBlue) {
  // Gathers the attributes of the inked logo cells in a band of rows, leaving out the title slot
  // and the frame.
  auto tones = [](int first_row, int last_row) {
    std::set<int> attrs;
    for (int row = first_row; row <= last_row; ++row)
      for (int column = 1; column <= 80; ++column) {
        const Cell cell = At(Menu_Screen, column, row);
        if (cell.ch != ' ' && !In_Title_Slot(column, row) && !Is_Frame(column, row))
          attrs.insert(cell.attr);
      }
    return attrs;
  };
  // Rows 1-8 form the top half and rows 9-16 the bottom half.
  const std::set<int> top = tones(1, 8), bottom = tones(9, 16);
  for (int attr : {0x05, 0x5D, 0x7D, 0x0D, 0x01}) EXPECT_TRUE(top.count(attr)) << std::hex << attr;
  for (int attr : {0x58, 0x50, 0x08, 0x18, 0x78})
    EXPECT_TRUE(bottom.count(attr)) << std::hex << attr;
}

TEST(Images, ClosingScreenRepeatsTheLogoWithoutTheFrame) {
  for (int row = 1; row <= 17; ++row)
    for (int column = 1; column <= 80; ++column) {
      // Rows 1-17 must equal the menu's, logo cell at column 74 of row 17 included, except that
      // frame cells become blank grey because the closing screen has no frame.
      const Cell expected = Is_Frame(column, row) ? Cell{' ', Grey} : At(Menu_Screen, column, row);
      ASSERT_EQ(At(Thanks_Screen, column, row), expected) << "column " << column << " row " << row;
    }
}

// Text to place from a 1-based column and row; the attribute defaults to light grey.
struct Placed {
  int column, row;
  std::string text;
  std::uint8_t attr = Grey;
};

// The forms' status line. The escaped bytes are single glyph codes that the images store as they
// are.
const std::string Field_Help =
    "\x14 to move to next field, \x1d/\x12 to change fields, F10 to save. Fill out completely.";
// Field areas: 34 or 37 dots between brackets, 36 or 39 cells in all.
const std::string Area34 = "[" + std::string(34, '.') + "]";
const std::string Area37 = "[" + std::string(37, '.') + "]";

// What each of images 0-7 holds on rows 15 (title) and 17 to 25 besides the
// frame, the logo's cell on row 17 and blanks.
struct Screen_Texts {
  const ScreenImage* image;
  const char* name;
  std::vector<Placed> texts;
};

// The expected texts of images 0-7. The closing screen is left out here because
// ClosingTextAndSignature checks its rows.
std::vector<Screen_Texts> Expected_Texts() {
  std::vector<Screen_Texts> screens;
  screens.push_back({&Menu_Screen,
                     "Menu_Screen",
                     {{1, 25, "use \x12 to select application type, \x14 to choose.", Magenta}}});
  screens.push_back({&Personal_Info_Screen,
                     "Personal_Info_Screen",
                     {{45, 15, "personal info"},
                      {3, 17, "Handle: [" + std::string(26, '.') + "]"},
                      {40, 17, "Voice Phone: [...-...-....]"},
                      {3, 18, "Full Name: [" + std::string(23, '.') + "]"},
                      {40, 18, "Data Phone: [...-...-....]"},
                      {3, 19, "Date of Birth: [../../..]"},
                      {40, 19, "Email address: [" + std::string(22, '.') + "]"},
                      {3, 20, "Address: [" + std::string(25, '.') + "]"},
                      {40, 20, "How frequently do you check your email?"},
                      {12, 21, "[" + std::string(25, '.') + "]"},
                      {40, 21, Area37},
                      {3, 22, "Country: [" + std::string(25, '.') + "]"},
                      {40, 22, "When can you be reached by voice phone?"},
                      {3, 23, "Time Zone: [" + std::string(23, '.') + "]"},
                      {40, 23, Area37},
                      {1, 25, Field_Help, Magenta}}});
  screens.push_back({&Musician_Screen,
                     "Musician_Screen",
                     {{43, 15, "musician application"},
                      {3, 17, "Which tracker do you use(ie,ST3.21)?"},
                      {40, 17, "How often do you write music?"},
                      {3, 18, Area34},
                      {40, 18, Area37},
                      {3, 19, "What formats do you use(ie,MOD,S3M)?"},
                      {40, 19, "What is the average size of your songs?"},
                      {3, 20, Area34},
                      {40, 20, Area37},
                      {3, 21, "Do you have a problem getting your"},
                      {40, 21, "Briefly summarize why you want to join."},
                      {3, 22, "music to me through the internet?"},
                      {40, 22, Area37},
                      {3, 23, Area34},
                      {40, 23, Area37},
                      {1, 25, Field_Help, Magenta}}});
  screens.push_back({&Artist_Screen,
                     "Artist_Screen",
                     {{44, 15, "artist application"},
                      {3, 17, "Note: We do not indivisually release"},
                      {40, 17, "What mediums can you draw in?"},
                      {3, 18, "artwork. The purpose of an artist in"},
                      {40, 18, Area37},
                      {3, 19, "this group is to do artwork that can"},
                      {40, 19, "How often can you draw for the group?"},
                      {3, 20, "be used in info files, programs, WWW"},
                      {40, 20, Area37},
                      {3, 21, "sites, and other places relating to"},
                      {40, 21, "Briefly summarize why you want to join."},
                      {3, 22, "this group. This is a music produc-"},
                      {40, 22, Area37},
                      {3, 23, "tion group, not an art group."},
                      {40, 23, Area37},
                      {1, 25, Field_Help, Magenta}}});
  screens.push_back({&Coder_Screen,
                     "Coder_Screen",
                     {{45, 15, "coder application"},
                      {3, 17, "What language do you code in?"},
                      {40, 17, "Will you be willing to give out a"},
                      {3, 18, Area34},
                      {40, 18, "copy of the source code(s) to the group"},
                      {3, 19, "What have you previously coded?"},
                      {40, 19, "coordinator? It will not be given out"},
                      {3, 20, Area34},
                      {40, 20, "to anyone else. [" + std::string(21, '.') + "]"},
                      {3, 21, "What can you code for the group?"},
                      {40, 21, "Briefly summarize why you want to join."},
                      {3, 22, Area34},
                      {40, 22, Area37},
                      {3, 23, Area34},
                      {40, 23, Area37},
                      {1, 25, Field_Help, Magenta}}});
  Screen_Texts other{&Other_Screen,
                     "Other_Screen",
                     {{45, 15, "other application"},
                      {3, 17, "What can you do for the group?"},
                      {40, 17, "Why do you want to join?"},
                      {1, 25, Field_Help, Magenta}}};
  // The other screen repeats the same pair of areas on each of rows 18-23.
  for (int row = 18; row <= 23; ++row) {
    other.texts.push_back({3, row, Area34});
    other.texts.push_back({40, row, Area37});
  }
  screens.push_back(other);
  screens.push_back(
      {&Essay_Screen,
       "Essay_Screen",
       {{45, 15, "personal essay"},
        {4, 18, "Now, write something you haven't already told us. Be sure to include stuff"},
        {4, 19, "like where you got the application, what group affiliations you currently"},
        {4, 20, "have, and maybe something about your personal life so we can get to know"},
        {4, 21, "you better =) You can also expand on why you want to join halvoren. If you"},
        {4, 22, "have previously released in other groups or music disks, tell us where the"},
        {4, 23, "pack or the music disk can be obtained. Please include any references."},
        {35, 25, "press enter.", Magenta}}});
  screens.push_back(
      {&Info_Screen,
       "Info_Screen",
       {{45, 15, "application info"},
        {4, 18, "Now, all that remains for you to do is to take your application, along"},
        {4, 19, "with 3 to 5 samples of your best work, and zip them into one zip file. The"},
        {4, 20, "filename should be in the format: xx-app.zip, where xx is your two letter"},
        {4, 21, "abbreviation you want to use. You can send your application to us through"},
        {4, 22, "internet email at "},
        {4, 23, "talk to a friend or someone that can let you send the application to us."},
        {35, 25, "press enter.", Magenta}}});
  return screens;
}

// Every cell of row 15's title slot and rows 17 to 25 matches the texts, the
// frame, the logo's cell at column 74 of row 17 and blanks in light grey.
// The texts the group chose (menu notice, submission address) are skipped
// here and checked on their own.
TEST(Images, TextsTitlesAndStatusLinesCellByCell) {
  for (const Screen_Texts& screen : Expected_Texts()) {
    // One extra row lets rows be indexed from 1 directly; row 0 is unused. Columns are indexed
    // from 0.
    std::array<std::array<Cell, 80>, 26> expected{};
    std::array<std::array<bool, 80>, 26> skip{};
    for (auto& row : expected) row.fill({' ', Grey});
    // The frame goes in first, so a text placed on a frame cell would replace it.
    for (const auto& [where, cell] : Frame_Cells()) expected[where.second][where.first - 1] = cell;
    // Row 17, column 74: the logo's cell below row 16.
    expected[17][73] = {Upper, Dark};
    for (const Placed& text : screen.texts)
      for (std::size_t i = 0; i < text.text.size(); ++i) {
        // Each text must end by column 80: column + i may not pass 80.
        ASSERT_LE(text.column + i, 80u) << screen.name << " row " << text.row;
        expected[text.row][text.column - 1 + i] = {static_cast<std::uint8_t>(text.text[i]),
                                                   text.attr};
      }
    if (screen.image == &Menu_Screen) {
      // The menu's help text fills columns 1-46, so column 47 is the gap before the notice. The
      // notice's own columns 48-79 are skipped and checked by MenuNoticeFillsItsColumns.
      expected[25][46] = {' ', Magenta};  // between help and notice, in the row's colour
      for (int column = 48; column <= 79; ++column) skip[25][column - 1] = true;
    }
    if (screen.image == &Info_Screen)
      for (int column = 22; column <= 79; ++column) skip[22][column - 1] = true;
    for (int row = 15; row <= 25; ++row) {
      // Row 16 belongs to the logo and is checked against the menu elsewhere. Of row 15, only the
      // title slot is compared.
      if (row == 16) continue;
      for (int column = 1; column <= 80; ++column) {
        if (skip[row][column - 1] || (row == 15 && !In_Title_Slot(column, row))) continue;
        EXPECT_EQ(At(*screen.image, column, row), expected[row][column - 1])
            << screen.name << " column " << column << " row " << row << ": \""
            << Text(*screen.image, 1, row, 80) << "\"";
      }
    }
  }
}

// field_column is the first dot of an area, so its opening bracket sits one column to the left.
// For example, "Handle: [" at column 3 fills columns 3-11, and the 26 dots start at 12.
TEST(Images, FieldAreasLieUnderTheFormsFields) {
  struct Area {
    const ScreenImage* image;
    int row, field_column, cells;
    const char* inside;  // nullptr: all dots
  };
  std::vector<Area> areas = {
      {&Personal_Info_Screen, 17, 12, 26, nullptr},
      {&Personal_Info_Screen, 17, 54, 12, "...-...-...."},
      {&Personal_Info_Screen, 18, 15, 23, nullptr},
      {&Personal_Info_Screen, 18, 53, 12, "...-...-...."},
      {&Personal_Info_Screen, 19, 19, 8, "../../.."},
      {&Personal_Info_Screen, 19, 56, 22, nullptr},
      {&Personal_Info_Screen, 23, 15, 23, nullptr},
      {&Coder_Screen, 20, 57, 21, nullptr},
  };
  for (int row : {20, 21, 22}) areas.push_back({&Personal_Info_Screen, row, 13, 25, nullptr});
  for (int row : {21, 23}) areas.push_back({&Personal_Info_Screen, row, 41, 37, nullptr});
  for (int row : {18, 20, 23}) areas.push_back({&Musician_Screen, row, 4, 34, nullptr});
  for (int row : {18, 20, 22, 23}) {
    areas.push_back({&Musician_Screen, row, 41, 37, nullptr});
    areas.push_back({&Artist_Screen, row, 41, 37, nullptr});
    areas.push_back({&Coder_Screen, row, 4, 34, nullptr});
  }
  for (int row : {22, 23}) areas.push_back({&Coder_Screen, row, 41, 37, nullptr});
  for (int row = 18; row <= 23; ++row) {
    areas.push_back({&Other_Screen, row, 4, 34, nullptr});
    areas.push_back({&Other_Screen, row, 41, 37, nullptr});
  }
  for (const Area& area : areas) {
    // A null inside means all dots; the phone and date areas carry their separators inside the
    // brackets.
    const std::string inside = area.inside ? area.inside : std::string(area.cells, '.');
    SCOPED_TRACE("row " + std::to_string(area.row) + " column " +
                 std::to_string(area.field_column));
    EXPECT_EQ(Text(*area.image, area.field_column - 1, area.row, area.cells + 2),
              "[" + inside + "]");
    // i from -1 to cells covers both brackets as well as the dots between them, and each must be
    // light grey.
    for (int i = -1; i <= area.cells; ++i)
      EXPECT_EQ(At(*area.image, area.field_column + i, area.row).attr, Grey);
  }
}

TEST(Images, MenuNoticeFillsItsColumns) {
  // The notice takes columns 48-79. A non-blank first and last character means it fills those 32
  // cells exactly.
  const std::string notice = Text(Menu_Screen, 48, 25, 32);
  EXPECT_NE(notice.front(), ' ');
  EXPECT_NE(notice.back(), ' ');
  EXPECT_NE(notice.find("halvoren"), std::string::npos) << notice;
  for (int column = 48; column <= 79; ++column)
    EXPECT_EQ(At(Menu_Screen, column, 25).attr, Magenta) << column;
  // Column 80 of row 25 lies below the frame and stays blank grey.
  EXPECT_EQ(At(Menu_Screen, 80, 25), (Cell{' ', Grey}));
}

TEST(Images, SubmissionAddressIsAtAReservedDomainAndFitsTheFrame) {
  // Columns 22-79 of row 22 must hold an address under example.org or example.com, the fixed
  // sentence after it, and only blanks up to the right frame column.
  const std::string row = Text(Info_Screen, 22, 22, 58);
  const std::smatch match = [&] {
    std::smatch m;
    std::regex_search(
        row, m,
        std::regex(
            R"(^([a-z0-9.-]+@example\.(org|com))\. If you don't have internet access,( *)$)"));
    return m;
  }();
  ASSERT_FALSE(match.empty()) << row;
  for (int column = 22; column <= 79; ++column)
    EXPECT_EQ(At(Info_Screen, column, 22).attr, Grey) << column;
  // Row 22 falls where both frame columns are full blocks: left[6] on the left, and a row past 17
  // on the right.
  EXPECT_EQ(At(Info_Screen, 1, 22), (Cell{Full, Dark}));
  EXPECT_EQ(At(Info_Screen, 80, 22), (Cell{Full, Dark}));
}

TEST(Images, ClosingTextAndSignature) {
  const std::vector<Placed> texts = {
      {2, 18, "thanks for applying to halvoren... we will contact you thought email or voice"},
      {2, 19, "phone. if there in no reply in a week, feel free to contact me again, because"},
      {2, 20, "i may have missed you mail(although it is unlikely). we will contact you"},
      {2, 21, "regardless of whether or not you have made it into halvoren. thanks again for"},
      {2, 22, "applying!"}};
  // Rows 18-22 of the closing screen are indexed directly; row 22's columns 35-78 are skipped for
  // the signature.
  std::array<std::array<Cell, 80>, 23> expected{};
  for (auto& row : expected) row.fill({' ', Grey});
  for (const Placed& text : texts)
    for (std::size_t i = 0; i < text.text.size(); ++i)
      expected[text.row][text.column - 1 + i] = {static_cast<std::uint8_t>(text.text[i]), Grey};
  for (int row = 18; row <= 22; ++row)
    for (int column = 1; column <= 80; ++column) {
      if (row == 22 && column >= 35 && column <= 78) continue;
      EXPECT_EQ(At(Thanks_Screen, column, row), expected[row][column - 1])
          << "column " << column << " row " << row;
    }
  // The signature must fill its 44 columns exactly, with no leading or trailing blank, in light
  // grey.
  const std::string signature = Text(Thanks_Screen, 35, 22, 44);
  EXPECT_NE(signature.front(), ' ') << signature;
  EXPECT_NE(signature.back(), ' ') << signature;
  for (int column = 35; column <= 78; ++column)
    EXPECT_EQ(At(Thanks_Screen, column, 22).attr, Grey) << column;
}

TEST(Images, CopyingTheClosingScreenKeepsTheLastThreeRows) {
  Headless_Host host;
  Frame screen;
  Run_Program(host, {}, [&] {
    // The 80 × 25 text-mode screen is first filled with 'x' on attribute 0x1E. Copying the
    // 3520-byte closing image then covers only rows 1-22, so rows 23-25 must still show the fill.
    std::uint8_t* video = Far_Address(0xB800, 0);
    for (int i = 0; i < 4000; i += 2) video[i] = 'x', video[i + 1] = 0x1E;
    Memory_Copy(Thanks_Screen.data, video, Thanks_Screen.size);
    screen = test::Live_Screen();
  });
  // Column 1 is blank because the closing text starts at column 2.
  EXPECT_EQ(test::Row_Text(screen, 22).substr(0, 10), " applying!");
  for (int row = 23; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(screen.Char_At(column, row), 'x');
      EXPECT_EQ(screen.Attr_At(column, row), 0x1E);
    }
}

}  // namespace
}  // namespace appgen
