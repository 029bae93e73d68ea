// The application file expected for a set of answers, built from the file
// format alone (frame lines, then cursor moves and answers) and not from the
// program's writer, so that tests can compare the program's file byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/answers.h"

namespace appgen::test {

// The enumerators' order is also the index Role_Name takes into its table of names, so reordering
// them changes those names; each value picks one form in Role_Section.
enum class Role { Musician, Artist, Coder, Other };

// One answer line: up rows up (no up move is written when 0), right columns right from the line's
// start, then the answer; empty_line writes only the line end.
struct Step {
  int up, right;
  std::string answer;
  bool empty_line = false;
};
// For rows with no field, so that the cursor still goes down one row.
inline Step Empty() {
  return {0, 0, "", true};
}

// Each text is padded to 76 columns between two border bytes, so every row, the bottom one
// included, is 79 bytes before its CRLF: the first three rows get the three shade bytes in turn,
// later rows the solid block.
inline std::string Frame_Lines(const std::vector<std::string>& texts) {
  std::string out;
  const char borders[] = {'\xB0', '\xB1', '\xB2'};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    char border = i < 3 ? borders[i] : '\xDB';
    std::string text = texts[i];
    // Reports a text too wide for the frame.
    EXPECT_LE(text.size(), 76u);
    text.append(76 - text.size(), ' ');
    out += border + std::string(" ") + text + border + "\r\n";
  }
  // The bottom row, whose 77 bytes fill the width that a space and 76 columns of text take above
  // it.
  out += '\xDB' + std::string(77, '\xDC') + '\xDB' + "\r\n";
  return out;
}

// Every step ends with CRLF, so fields down a column need up 0, and the first field of the second
// column moves up by the rows the first column went down.
inline std::string Steps(const std::vector<Step>& steps) {
  std::string out;
  for (const Step& s : steps) {
    if (!s.empty_line) {
      // Written only when nonzero, so a step with up 0 has just the right move.
      if (s.up) out += "\x1B[" + std::to_string(s.up) + "A";
      out += "\x1B[" + std::to_string(s.right) + "C" + s.answer;
    }
    out += "\r\n";
  }
  return out;
}

// Both brackets of one row of the other form, 34 and 36 dots wide.
inline const std::string Dots_Row =
    "[..................................] [....................................]";

inline std::string Personal_Section(const Answers& a) {
  std::string file = "\x1B[2J\x1B[0m\r\n";
  file += Frame_Lines(
      {"personal info", "", "Handle: [.........................] Voice Phone: [...-...-....]",
       "Full Name: [......................] Data Phone: [...-...-....]",
       "Date of Birth: [../../..]           Email address: [......................]",
       "Address: [........................] How frequently do you check your email?",
       "         [........................] [.....................................]",
       "Country: [........................] When can you be reached by voice phone?",
       "Time Zone: [......................] [.....................................]"});
  file += Steps({{8, 11, a.Handle.Text()},
                 {0, 14, a.Full_Name.Text()},
                 {0, 18, a.Birth_Date.Text()},
                 {0, 12, a.Address_1.Text()},
                 {0, 12, a.Address_2.Text()},
                 {0, 12, a.Country.Text()},
                 {0, 14, a.Time_Zone.Text()},
                 {7, 52, a.Voice_Phone.Text()},
                 {0, 51, a.Data_Phone.Text()},
                 {0, 54, a.Email_Address.Text()},
                 Empty(),
                 {0, 39, a.How_Often.Text()},
                 Empty(),
                 {0, 39, a.Voice_Hours.Text()},
                 Empty(),
                 Empty()});
  return file;
}

// Has no clear screen; the frame follows the last CRLF of the personal section. Only How_Often is
// named in both sections, so a caller can pass this section its own Answers.
inline std::string Role_Section(Role role, const Answers& a) {
  std::string file;
  switch (role) {
    case Role::Musician:
      file += Frame_Lines(
          {"musician application", "",
           "Which tracker do you use(ie,ST3.2)? How often do you write music?",
           "[.................................] [.....................................]",
           "What formats do you use(ie,MOD,S3M) What is the average size of your songs?",
           "[.................................] [.....................................]",
           "Do you have a problem getting your  Briefly summarize why you want to join.",
           "music to me through the internet?   [.....................................]",
           "[.................................] [.....................................]"});
      // Up 7 from the line under the frame reaches text row 3. After Net_Trouble on row 8 the
      // cursor is on the bottom row, so up 6 returns to row 3 for the second column.
      file += Steps({{7, 3, a.Tracker.Text()},
                     Empty(),
                     {0, 3, a.Formats.Text()},
                     Empty(),
                     Empty(),
                     {0, 3, a.Net_Trouble.Text()},
                     {6, 39, a.How_Often.Text()},
                     Empty(),
                     {0, 39, a.Song_Size.Text()},
                     Empty(),
                     {0, 39, a.Why_Join_1.Text()},
                     {0, 39, a.Why_Join_2.Text()},
                     Empty(),
                     Empty()});
      break;
    case Role::Artist:
      file += Frame_Lines(
          {"artist application", "",
           "Note: We do not indivisually release What mediums can you draw in?",
           "artwork. The purpose of an artist in [....................................]",
           "this group is to do artwork that can How often can you draw for the group?",
           "be used in info files, programs, WWW [....................................]",
           "sites, and other places relating to  Briefly summarize why you want to join",
           "this group. This is a music produc-  [....................................]",
           "tion group, not an art group.        [....................................]"});
      file += Steps({{7, 40, a.Mediums.Text()},
                     Empty(),
                     {0, 40, a.How_Often.Text()},
                     Empty(),
                     {0, 40, a.Why_Join_1.Text()},
                     {0, 40, a.Why_Join_2.Text()},
                     Empty(),
                     Empty()});
      break;
    case Role::Coder:
      file += Frame_Lines(
          {"coder application", "",
           "What language do you code in?        Will you be willing to give out a",
           "[..................................] copy of the source code(s) to the group",
           "What have you previously coded?      coordinator? It will not be given out",
           "[..................................] to anyone else. [....................]",
           "What can you code for the group?     Briefly summarize why you want to join",
           "[..................................] [....................................]",
           "[..................................] [....................................]"});
      // After For_Group_2 on row 8, up 4 reaches row 5, and right 56 passes the 54 characters
      // before the consent bracket.
      file += Steps({{7, 3, a.Language.Text()},
                     Empty(),
                     {0, 3, a.Coded_Before.Text()},
                     Empty(),
                     {0, 3, a.For_Group_1.Text()},
                     {0, 3, a.For_Group_2.Text()},
                     {4, 56, a.Source_Consent.Text()},
                     Empty(),
                     {0, 40, a.Why_Join_1.Text()},
                     {0, 40, a.Why_Join_2.Text()},
                     Empty(),
                     Empty()});
      break;
    case Role::Other:
      file += Frame_Lines({"other application", "",
                           "What can you do for the group?       Why do you want to join?",
                           Dots_Row, Dots_Row, Dots_Row, Dots_Row, Dots_Row, Dots_Row});
      file += Steps({{7, 3, a.For_Group_1.Text()},
                     {0, 3, a.For_Group_2.Text()},
                     {0, 3, a.For_Group_3.Text()},
                     {0, 3, a.For_Group_4.Text()},
                     {0, 3, a.For_Group_5.Text()},
                     {0, 3, a.For_Group_6.Text()},
                     {6, 40, a.Why_Join_1.Text()},
                     {0, 40, a.Why_Join_2.Text()},
                     {0, 40, a.Why_Join_3.Text()},
                     {0, 40, a.Why_Join_4.Text()},
                     {0, 40, a.Why_Join_5.Text()},
                     {0, 40, a.Why_Join_6.Text()},
                     Empty(),
                     Empty()});
      break;
  }
  return file;
}

inline std::string Essay_Section(const Answers& a) {
  // Only six rows of essay and no other text.
  std::string file = Frame_Lines({"personal essay", "", "", "", "", "", "", ""});
  // With eight text rows, the cursor ends one line under the bottom row, and up 7 reaches the
  // first blank row. Right 2 passes only the border and the space, so each answer may fill all 76
  // columns.
  file += Steps({{7, 2, a.Essay_1.Text()},
                 {0, 2, a.Essay_2.Text()},
                 {0, 2, a.Essay_3.Text()},
                 {0, 2, a.Essay_4.Text()},
                 {0, 2, a.Essay_5.Text()},
                 {0, 2, a.Essay_6.Text()},
                 Empty(),
                 Empty()});
  // A closing reset and line end after the last section.
  file += "\x1B[0m\r\n";
  return file;
}

inline std::string Expected_File(Role role, const Answers& a) {
  // Passes the same Answers to all three sections.
  return Personal_Section(a) + Role_Section(role, a) + Essay_Section(a);
}

}  // namespace appgen::test
