// A door's caller: the Handle field starts with the alias the board gave,
// and the file is what it would be had the caller typed it there; the field
// takes keys as any other.
#include <gtest/gtest.h>

#include <string>

#include "forms/caller_handle.h"
#include "shell_test.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Shell_Test;

constexpr std::uint8_t Scan_F10 = 68;
constexpr std::uint8_t Scan_Alt_D = 32;

// The musician's application from the menu: Handle_Keys in the handle field,
// then the tracker and an essay.
void Musician(Headless_Host& host, const std::string& handle_keys, bool clear_first = false) {
  host.Key('\r');
  if (clear_first) host.Extended(Scan_Alt_D);
  host.Keys(handle_keys).Extended(Scan_F10);
  host.Key('\t').Keys("ST3").Extended(Scan_F10);
  host.Key('\r').Keys("hello").Extended(Scan_F10).Key('\r');
}

class Door_Caller : public Shell_Test {
 protected:
  // The file of a run for the caller Alias (none: no door) with Script typed.
  std::string File_Of(const char* alias, const std::function<void(Headless_Host&)>& script,
                      std::string* handle_row = nullptr) {
    Headless_Host host;
    script(host);
    std::function<void()> body = Appgen_Main;
    if (alias != nullptr) body = [alias] { Appgen_Main_For_Caller(alias); };
    Program_Result result = Run_Program(host, {}, body);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(host.Events_Left(), 0u);
    // The personal info form's last picture, its fields drawn.
    if (handle_row != nullptr)
      for (const Frame& frame : host.Frames())
        if (test::Row_Text(frame, 17).find("Handle") != std::string::npos)
          *handle_row = test::Row_Text(frame, 17).substr(0, 40);
    return File_Text();
  }
};

TEST_F(Door_Caller, TheAliasStartsInHandleAndIsWrittenAsIfTyped) {
  std::string row;
  std::string door = File_Of(
      "K\u00ebs", [](Headless_Host& h) { Musician(h, ""); }, &row);
  std::string typed = File_Of(nullptr, [](Headless_Host& h) { Musician(h, "Kes"); });
  EXPECT_EQ(door, typed);
  EXPECT_NE(row.find("Handle: [Kes\xFA"), std::string::npos) << row;
}

TEST_F(Door_Caller, TheHandleTakesKeysAsAnyAnswer) {
  // Typed after the alias, and cleared and typed anew.
  std::string added = File_Of("Kes", [](Headless_Host& h) { Musician(h, "trel"); });
  EXPECT_EQ(added, File_Of(nullptr, [](Headless_Host& h) { Musician(h, "Kestrel"); }));
  std::string replaced = File_Of("Kes", [](Headless_Host& h) { Musician(h, "jo", true); });
  EXPECT_EQ(replaced, File_Of(nullptr, [](Headless_Host& h) { Musician(h, "jo"); }));
}

TEST(CallerHandle, KeepsWhatTheFieldCanHold) {
  const std::pair<std::string, std::string> cases[] = {
      {"Kes", "Kes"},
      {"  Zo\u00eb \u00c5ngstr\u00f6m  ", "Zoe Angstrom"},  // marks off, ends trimmed
      {"Stra\u00dfe", "Strasse"},
      {"\u540d\u524dKes", "Kes"},                            // another script: left out
      {"\x1b[31mKes\x07", "[31mKes"},                        // controls: left out
      {"\xff\xfeKes", "Kes"},                                // bytes outside UTF-8
      {"\U0001F3B5", ""},                                    // nothing the field can hold
      {std::string(30, 'x'), std::string(26, 'x')},          // cut at the field's 26
      {std::string(25, 'x') + " yz", std::string(25, 'x')},  // no space left at the end
  };
  for (const auto& [alias, handle] : cases) {
    CountedString got = Handle_From_Alias(alias);
    EXPECT_EQ(got.Text(), handle) << alias;
  }
}

}  // namespace
}  // namespace appgen
