// The record of answers the forms fill in, and the colours every form hands
// to the field engine. Both live for the whole run.
#pragma once

#include <cstdint>

#include "platform/counted_string.h"

namespace appgen {

// One slot per answer. A slot holds what was typed into its field's input
// positions (mask literals are not stored), at most the mask's input count.
// Several forms bind the same slot: How_Often (personal, musician, artist),
// For_Group_1/2 (coder, other) and Why_Join_1/2 (every role form).
struct Answers {
  CountedString Handle, Full_Name, Birth_Date, Address_1, Address_2, Country, Time_Zone;
  CountedString Voice_Phone, Data_Phone, Email_Address, How_Often, Voice_Hours;
  CountedString Tracker, Formats, Net_Trouble, Song_Size;
  CountedString Mediums;
  CountedString Language, Coded_Before, Source_Consent;
  CountedString For_Group_1, For_Group_2, For_Group_3, For_Group_4, For_Group_5, For_Group_6;
  CountedString Why_Join_1, Why_Join_2, Why_Join_3, Why_Join_4, Why_Join_5, Why_Join_6;
  CountedString Essay_1, Essay_2, Essay_3, Essay_4, Essay_5, Essay_6;
};

struct Colors {
  std::uint8_t Message_Fore, Message_Back;
  std::uint8_t Current_Fore, Current_Back;
  std::uint8_t Normal_Fore, Normal_Back;
};

// The running program's (platform/run_owned.h): at start-up every slot
// empty, the colours unset (zero).
Answers& Application_Answers();
Colors& Form_Colors();

}  // namespace appgen
