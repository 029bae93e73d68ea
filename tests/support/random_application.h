// Applications with random answers for the tests: the file as the format
// describes it (expected_file.h), and every answer in the forms' order.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected_file.h"

namespace appgen::test {

// The characters a date or phone number field takes (its mask is all "#").
inline constexpr const char* Number_Chars = "0123456789-.Ee";

struct Field_Slot {
  CountedString Answers::*slot;
  int capacity;
  const char* takes = nullptr;  // the characters the field takes; null: any of 32 to 126
};

inline std::vector<Field_Slot> Personal_Slots() {
  return {{&Answers::Handle, 26},
          {&Answers::Full_Name, 23},
          {&Answers::Birth_Date, 6, Number_Chars},
          {&Answers::Address_1, 25},
          {&Answers::Address_2, 25},
          {&Answers::Country, 25},
          {&Answers::Time_Zone, 23},
          {&Answers::Voice_Phone, 10, Number_Chars},
          {&Answers::Data_Phone, 10, Number_Chars},
          {&Answers::Email_Address, 22},
          {&Answers::How_Often, 37},
          {&Answers::Voice_Hours, 37}};
}

// The role form's fields and then the essay's, in the order of their IDs.
inline std::vector<Field_Slot> Role_And_Essay_Slots(Role role) {
  std::vector<Field_Slot> slots;
  switch (role) {
    case Role::Musician:
      slots = {{&Answers::Tracker, 34},   {&Answers::Formats, 34},   {&Answers::Net_Trouble, 34},
               {&Answers::How_Often, 37}, {&Answers::Song_Size, 37}, {&Answers::Why_Join_1, 37},
               {&Answers::Why_Join_2, 37}};
      break;
    case Role::Artist:
      slots = {{&Answers::Mediums, 37},
               {&Answers::How_Often, 37},
               {&Answers::Why_Join_1, 37},
               {&Answers::Why_Join_2, 37}};
      break;
    case Role::Coder:
      slots = {{&Answers::Language, 34},       {&Answers::Coded_Before, 34},
               {&Answers::For_Group_1, 34},    {&Answers::For_Group_2, 34},
               {&Answers::Source_Consent, 21}, {&Answers::Why_Join_1, 37},
               {&Answers::Why_Join_2, 37}};
      break;
    case Role::Other:
      slots = {
          {&Answers::For_Group_1, 34}, {&Answers::For_Group_2, 34}, {&Answers::For_Group_3, 34},
          {&Answers::For_Group_4, 34}, {&Answers::For_Group_5, 34}, {&Answers::For_Group_6, 34},
          {&Answers::Why_Join_1, 37},  {&Answers::Why_Join_2, 37},  {&Answers::Why_Join_3, 37},
          {&Answers::Why_Join_4, 37},  {&Answers::Why_Join_5, 37},  {&Answers::Why_Join_6, 37}};
      break;
  }
  for (auto slot : {&Answers::Essay_1, &Answers::Essay_2, &Answers::Essay_3, &Answers::Essay_4,
                    &Answers::Essay_5, &Answers::Essay_6})
    slots.push_back({slot, 76});
  return slots;
}

struct Random_Application {
  std::string file;
  std::vector<std::string> answers;  // in the forms' order
};

// Text the field takes, up to its capacity: printable text rich in what CSV
// must quote (commas, quotes and spaces at either end) and in what starts a
// spreadsheet formula (= + - @ and ' first), or for a date or phone number
// its digits and marks, often "-" first.
inline std::string Random_Answer(std::mt19937& random, const Field_Slot& field) {
  std::string text(std::uniform_int_distribution<int>(0, field.capacity)(random), ' ');
  for (char& ch : text) {
    if (field.takes) {
      std::string_view takes = field.takes;
      ch = takes[std::uniform_int_distribution<std::size_t>(0, takes.size() - 1)(random)];
      continue;
    }
    int pick = std::uniform_int_distribution<int>(0, 9)(random);
    ch = pick == 0   ? ','
         : pick == 1 ? '"'
         : pick == 2 ? ' '
                     : static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random));
  }
  if (!text.empty() && std::uniform_int_distribution<int>(0, 3)(random) == 0)
    text[0] = field.takes ? '-' : "=+-@'"[std::uniform_int_distribution<int>(0, 4)(random)];
  return text;
}

// The personal info's how-often answer and the role form's differ: the
// program empties the slot between the two forms.
inline Random_Application Make_Random_Application(Role role, std::mt19937& random) {
  Answers personal, rest;
  Random_Application application;
  for (const Field_Slot& field : Personal_Slots()) {
    application.answers.push_back(Random_Answer(random, field));
    personal.*field.slot = CountedString(application.answers.back());
  }
  for (const Field_Slot& field : Role_And_Essay_Slots(role)) {
    application.answers.push_back(Random_Answer(random, field));
    rest.*field.slot = CountedString(application.answers.back());
  }
  application.file = Personal_Section(personal) + Role_Section(role, rest) + Essay_Section(rest);
  return application;
}

inline const char* Role_Name(Role role) {
  const char* names[] = {"musician", "artist", "coder", "other"};
  return names[static_cast<int>(role)];
}

}  // namespace appgen::test
