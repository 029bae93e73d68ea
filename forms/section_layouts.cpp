// The sections of the application file, one table per form: the frame's
// texts and the placement steps with the mask and label of each answer. The forms write
// with these tables and appgen --answers reads with them.
#include "forms/section_layouts.h"

namespace appgen {

namespace {

// A mask of N input positions that take any printable character.
template <int N>
struct Stars {
  char text[N + 1] = {};
  constexpr Stars() {
    for (int i = 0; i < N; ++i) text[i] = '*';
  }
};
template <int N>
constexpr Stars<N> Stars_Of{};

// Dates and phone numbers take digits (and - . E e) only.
constexpr const char* Date_Mask = "##/##/##";
constexpr const char* Phone_Mask = "###-###-####";

// The sections of the application file: frame texts from column 3 (the
// bottom line of each frame is all half blocks) and the placement steps.
// These texts differ in places from the screens ("ST3.2)?", "S3M)" without a
// question mark, brackets one dot shorter): the file keeps them as they are.
// The labels are the questions as the screens ask them: a question over two
// rows joined into one, the coder's four-row question cut to its first
// sentence, "Briefly summarize why you want to join." with its full stop in
// every form (the artist's and coder's frames lack it), and the later rows
// of an answer "QUESTION (line N)". They are the columns of the CSV sheet:
// change one only knowing that the group's sheets are keyed by them.
const char* const Personal_Info_Frame[] = {
    "personal info",
    "",
    "Handle: [.........................] Voice Phone: [...-...-....]",
    "Full Name: [......................] Data Phone: [...-...-....]",
    "Date of Birth: [../../..]           Email address: [......................]",
    "Address: [........................] How frequently do you check your email?",
    "         [........................] [.....................................]",
    "Country: [........................] When can you be reached by voice phone?",
    "Time Zone: [......................] [.....................................]"};

const Placement Personal_Info_Placement[] = {
    {8, 11, &Answers::Handle, Stars_Of<26>.text, "Handle"},
    {0, 14, &Answers::Full_Name, Stars_Of<23>.text, "Full Name"},
    {0, 18, &Answers::Birth_Date, Date_Mask, "Date of Birth"},
    {0, 12, &Answers::Address_1, Stars_Of<25>.text, "Address"},
    {0, 12, &Answers::Address_2, Stars_Of<25>.text, "Address (line 2)"},
    {0, 12, &Answers::Country, Stars_Of<25>.text, "Country"},
    {0, 14, &Answers::Time_Zone, Stars_Of<23>.text, "Time Zone"},
    {7, 52, &Answers::Voice_Phone, Phone_Mask, "Voice Phone"},
    {0, 51, &Answers::Data_Phone, Phone_Mask, "Data Phone"},
    {0, 54, &Answers::Email_Address, Stars_Of<22>.text, "Email address"},
    {0, 0, nullptr},
    {0, 39, &Answers::How_Often, Stars_Of<37>.text, "How frequently do you check your email?"},
    {0, 0, nullptr},
    {0, 39, &Answers::Voice_Hours, Stars_Of<37>.text, "When can you be reached by voice phone?"},
    {0, 0, nullptr},
    {0, 0, nullptr}};

const char* const Musician_Frame[] = {
    "musician application",
    "",
    "Which tracker do you use(ie,ST3.2)? How often do you write music?",
    "[.................................] [.....................................]",
    "What formats do you use(ie,MOD,S3M) What is the average size of your songs?",
    "[.................................] [.....................................]",
    "Do you have a problem getting your  Briefly summarize why you want to join.",
    "music to me through the internet?   [.....................................]",
    "[.................................] [.....................................]"};

const Placement Musician_Placement[] = {
    {7, 3, &Answers::Tracker, Stars_Of<34>.text, "Which tracker do you use(ie,ST3.21)?"},
    {0, 0, nullptr},
    {0, 3, &Answers::Formats, Stars_Of<34>.text, "What formats do you use(ie,MOD,S3M)?"},
    {0, 0, nullptr},
    {0, 0, nullptr},
    {0, 3, &Answers::Net_Trouble, Stars_Of<34>.text,
     "Do you have a problem getting your music to me through the internet?"},
    {6, 39, &Answers::How_Often, Stars_Of<37>.text, "How often do you write music?"},
    {0, 0, nullptr},
    {0, 39, &Answers::Song_Size, Stars_Of<37>.text, "What is the average size of your songs?"},
    {0, 0, nullptr},
    {0, 39, &Answers::Why_Join_1, Stars_Of<37>.text, "Briefly summarize why you want to join."},
    {0, 39, &Answers::Why_Join_2, Stars_Of<37>.text,
     "Briefly summarize why you want to join. (line 2)"},
    {0, 0, nullptr},
    {0, 0, nullptr}};

const char* const Artist_Frame[] = {
    "artist application",
    "",
    "Note: We do not indivisually release What mediums can you draw in?",
    "artwork. The purpose of an artist in [....................................]",
    "this group is to do artwork that can How often can you draw for the group?",
    "be used in info files, programs, WWW [....................................]",
    "sites, and other places relating to  Briefly summarize why you want to join",
    "this group. This is a music produc-  [....................................]",
    "tion group, not an art group.        [....................................]"};

const Placement Artist_Placement[] = {
    {7, 40, &Answers::Mediums, Stars_Of<37>.text, "What mediums can you draw in?"},
    {0, 0, nullptr},
    {0, 40, &Answers::How_Often, Stars_Of<37>.text, "How often can you draw for the group?"},
    {0, 0, nullptr},
    {0, 40, &Answers::Why_Join_1, Stars_Of<37>.text, "Briefly summarize why you want to join."},
    {0, 40, &Answers::Why_Join_2, Stars_Of<37>.text,
     "Briefly summarize why you want to join. (line 2)"},
    {0, 0, nullptr},
    {0, 0, nullptr}};

const char* const Coder_Frame[] = {
    "coder application",
    "",
    "What language do you code in?        Will you be willing to give out a",
    "[..................................] copy of the source code(s) to the group",
    "What have you previously coded?      coordinator? It will not be given out",
    "[..................................] to anyone else. [....................]",
    "What can you code for the group?     Briefly summarize why you want to join",
    "[..................................] [....................................]",
    "[..................................] [....................................]"};

const Placement Coder_Placement[] = {
    {7, 3, &Answers::Language, Stars_Of<34>.text, "What language do you code in?"},
    {0, 0, nullptr},
    {0, 3, &Answers::Coded_Before, Stars_Of<34>.text, "What have you previously coded?"},
    {0, 0, nullptr},
    {0, 3, &Answers::For_Group_1, Stars_Of<34>.text, "What can you code for the group?"},
    {0, 3, &Answers::For_Group_2, Stars_Of<34>.text, "What can you code for the group? (line 2)"},
    {4, 56, &Answers::Source_Consent, Stars_Of<21>.text,
     "Will you be willing to give out a copy of the source code(s) to the group coordinator?"},
    {0, 0, nullptr},
    {0, 40, &Answers::Why_Join_1, Stars_Of<37>.text, "Briefly summarize why you want to join."},
    {0, 40, &Answers::Why_Join_2, Stars_Of<37>.text,
     "Briefly summarize why you want to join. (line 2)"},
    {0, 0, nullptr},
    {0, 0, nullptr}};

const char* const Other_Frame[] = {
    "other application",
    "",
    "What can you do for the group?       Why do you want to join?",
    "[..................................] [....................................]",
    "[..................................] [....................................]",
    "[..................................] [....................................]",
    "[..................................] [....................................]",
    "[..................................] [....................................]",
    "[..................................] [....................................]"};

const Placement Other_Placement[] = {
    {7, 3, &Answers::For_Group_1, Stars_Of<34>.text, "What can you do for the group?"},
    {0, 3, &Answers::For_Group_2, Stars_Of<34>.text, "What can you do for the group? (line 2)"},
    {0, 3, &Answers::For_Group_3, Stars_Of<34>.text, "What can you do for the group? (line 3)"},
    {0, 3, &Answers::For_Group_4, Stars_Of<34>.text, "What can you do for the group? (line 4)"},
    {0, 3, &Answers::For_Group_5, Stars_Of<34>.text, "What can you do for the group? (line 5)"},
    {0, 3, &Answers::For_Group_6, Stars_Of<34>.text, "What can you do for the group? (line 6)"},
    {6, 40, &Answers::Why_Join_1, Stars_Of<37>.text, "Why do you want to join?"},
    {0, 40, &Answers::Why_Join_2, Stars_Of<37>.text, "Why do you want to join? (line 2)"},
    {0, 40, &Answers::Why_Join_3, Stars_Of<37>.text, "Why do you want to join? (line 3)"},
    {0, 40, &Answers::Why_Join_4, Stars_Of<37>.text, "Why do you want to join? (line 4)"},
    {0, 40, &Answers::Why_Join_5, Stars_Of<37>.text, "Why do you want to join? (line 5)"},
    {0, 40, &Answers::Why_Join_6, Stars_Of<37>.text, "Why do you want to join? (line 6)"},
    {0, 0, nullptr},
    {0, 0, nullptr}};

const char* const Essay_Frame[] = {"personal essay", "", "", "", "", "", "", ""};

const Placement Essay_Placement[] = {
    {7, 2, &Answers::Essay_1, Stars_Of<76>.text, "Personal essay"},
    {0, 2, &Answers::Essay_2, Stars_Of<76>.text, "Personal essay (line 2)"},
    {0, 2, &Answers::Essay_3, Stars_Of<76>.text, "Personal essay (line 3)"},
    {0, 2, &Answers::Essay_4, Stars_Of<76>.text, "Personal essay (line 4)"},
    {0, 2, &Answers::Essay_5, Stars_Of<76>.text, "Personal essay (line 5)"},
    {0, 2, &Answers::Essay_6, Stars_Of<76>.text, "Personal essay (line 6)"},
    {0, 0, nullptr},
    {0, 0, nullptr}};

}  // namespace

const char* Field_Mask(const Section_Layout& layout, CountedString Answers::*slot) {
  for (const Placement& step : layout.steps)
    if (step.slot == slot) return step.mask;
  return "";
}

const Section_Layout Personal_Info_Section{"personal info", true, Personal_Info_Frame,
                                           Personal_Info_Placement, false};
const Section_Layout Musician_Section{"musician", false, Musician_Frame, Musician_Placement, false};
const Section_Layout Artist_Section{"artist", false, Artist_Frame, Artist_Placement, false};
const Section_Layout Coder_Section{"coder", false, Coder_Frame, Coder_Placement, false};
const Section_Layout Other_Section{"other", false, Other_Frame, Other_Placement, false};
const Section_Layout Essay_Section{"essay", false, Essay_Frame, Essay_Placement, true};

}  // namespace appgen
