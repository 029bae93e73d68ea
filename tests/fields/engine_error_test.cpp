/*
 * Checks how the field engine reports misuse. Each bad call runs through Run_Misuse, which starts
 * the engine on a headless host and then reads back the exit code and the last screen frame. Most
 * cases check three things: the message on row 12 in black on light grey (0x70), an exit code
 * equal to the error number, and the cells after the message left as they were. Other tests cover
 * the heap-size checks, cutting at 80 columns, unknown codes and the wait for a key before the
 * halt.
 */
#include "fields/engine_error.h"

#include <gtest/gtest.h>

#include "engine.h"
#include "support/screen.h"

namespace appgen {
namespace {

// The run-time error address the calls below name.
constexpr Code_Address Test_Site{0x0A0B, 0x00CD};

using test::Run_Engine;

// Keeps both halves of a halted run, so a test can compare the exit code with what row 12 shows.
struct Report {
  Program_Result result;
  Frame screen;
};

// Runs Misuse after a screen of light grey on black blanks; a key is typed
// when the program waits, which ends the report.
Report Run_Misuse(const std::function<void()>& misuse, std::size_t heap_size = 256 * 1024) {
  // The 'k' is queued before the run starts, so the report's wait for a key finds one and the run
  // ends.
  Headless_Host host;
  host.Key('k');
  Report report;
  // Only the heap size changes between tests; the 256 KiB default leaves every non-memory case
  // room to reach its misuse.
  report.result = Run_Engine(host, misuse, Pc_Config{Adapter::Vga, 3, heap_size});
  report.screen = host.Last_Frame();
  return report;
}

// Shared bound variable for the cases that attach a field; its content is never checked.
CountedString slot;

TEST(EngineError, EveryFailureShowsItsMessageOnRow12AndExitsWithItsCode) {
  struct Case {
    const char* what;
    std::function<void()> misuse;
    int code;
    std::string message;
  };
  // Each case goes only as far as its misuse needs, so the reported code shows which check runs
  // first for that call.
  const Case cases[] = {
      {"Create_Fields(41)", [] { Create_Fields(41); }, 1,
       "Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40"},
      {"Create_Fields(0)", [] { Create_Fields(0); }, 1,
       "Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 40"},
      {"Add_Field before Create_Fields",
       [] {
         // A table with no fields yet: Add_Field is refused with error 3, not with an ID or
         // position error.
         Create_Tables(1);
         Add_Field(1, 0, 0, 0, 0, 1, 1);
       },
       3, "Error 3 : Field operation not allowed before before Create_Fields"},
      {"Attach_String_Field after Dispose_fields",
       [] {
         Create_Tables(1);
         Create_Fields(2);
         // Dispose_fields returns the table to its no-fields state, so attaching is refused
         // exactly as before Create_Fields.
         Dispose_fields();
         Attach_String_Field(1, slot, "***");
       },
       3, "Error 3 : Field operation not allowed before before Create_Fields"},
      {"Add_Field(13) on 12 fields",
       [] {
         Create_Tables(1);
         Create_Fields(12);
         Add_Field(13, 1, 1, 1, 1, 10, 10);
       },
       4, "Error 4 : Field ID: 13 out of range"},
      {"Add_Field(0)",
       [] {
         // No Create_Tables here, yet the error is 4 and not 12: with no table ever made
         // Create_Fields goes ahead, unlike after Release_Tables below.
         Create_Fields(12);
         Add_Field(0, 1, 1, 1, 1, 10, 10);
       },
       4, "Error 4 : Field ID: 0 out of range"},
      {"Attach_String_Field(13) on 12 fields",
       [] {
         Create_Fields(12);
         Attach_String_Field(13, slot, "*");
       },
       4, "Error 4 : Field ID: 13 out of range"},
      {"Add_Field at X 81",
       [] {
         Create_Fields(12);
         // Together with the next three cases this fixes X to 1..80 and Y to 1..25; 81, 26 and 0
         // are each refused.
         Add_Field(5, 1, 1, 1, 1, 81, 10);
       },
       6, "Error 6 : Invalid X or Y value defined in Add_Field ID: 5"},
      {"Add_Field at Y 26",
       [] {
         Create_Fields(12);
         Add_Field(5, 1, 1, 1, 1, 10, 26);
       },
       6, "Error 6 : Invalid X or Y value defined in Add_Field ID: 5"},
      {"Add_Field at X 0",
       [] {
         Create_Fields(12);
         Add_Field(7, 1, 1, 1, 1, 0, 10);
       },
       6, "Error 6 : Invalid X or Y value defined in Add_Field ID: 7"},
      {"Add_Field at Y 0",
       [] {
         Create_Fields(12);
         Add_Field(7, 1, 1, 1, 1, 10, 0);
       },
       6, "Error 6 : Invalid X or Y value defined in Add_Field ID: 7"},
      {"Dispose_fields twice",
       [] {
         Create_Tables(1);
         Create_Fields(3);
         Dispose_fields();
         Dispose_fields();
       },
       10, "Error 10 : Cannot Dispose_fields, no fields exist"},
      {"Edit_Fields with a field never placed",
       [] {
         Create_Tables(1);
         Create_Fields(2);
         // Every neighbour of field 1 is field 2, which is attached but never placed by Add_Field,
         // so Edit_Fields names field 2.
         Add_Field(1, 2, 2, 2, 2, 10, 10);
         Attach_String_Field(1, slot, "***");
         Attach_String_Field(2, slot, "***");
         Edit_Fields(1);
       },
       5, "Error 5 : cannot change fields, invalid target field ID: 2"},
      {"Set_Field_Colors before any table", [] { Set_Field_Colors(1, 2, 3, 4, 5, 6); }, 12,
       "Error 12 : Use Create_Tables before Activate_Table"},
      {"Allow_Esc_Exit after Create_Tables(0)",
       [] {
         // Zero tables counts as no table, so the next table call reports 12.
         Create_Tables(0);
         Allow_Esc_Exit(1);
       },
       12, "Error 12 : Use Create_Tables before Activate_Table"},
      {"Create_Fields after Release_Tables",
       [] {
         Create_Tables(1);
         Release_Tables();
         Create_Fields(3);
       },
       12, "Error 12 : Use Create_Tables before Activate_Table"},
      {"Edit_Fields on a table without fields",
       [] {
         Create_Tables(1);
         Edit_Fields(1);
       },
       3, "Error 3 : Field operation not allowed before before Create_Fields"},
      {"Draw_All_Fields with a field never attached",
       [] {
         Create_Fields(1);
         Add_Field(1, 1, 1, 1, 1, 10, 10);
         Draw_All_Fields();
       },
       5, "Error 5 : cannot change fields, invalid target field ID: 1"},
      {"Edit_Fields with no table", [] { Edit_Fields(1); }, 12,
       "Error 12 : Use Create_Tables before Activate_Table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Report report = Run_Misuse(c.misuse);
    EXPECT_EQ(report.result.exit_code, c.code);
    // An empty error_line means the halt came from the engine's own report, not from a run-time
    // error.
    EXPECT_EQ(report.result.error_line, "");
    EXPECT_EQ(test::Text_At(report.screen, 1, 12, static_cast<int>(c.message.size())), c.message);
    for (int column = 1; column <= static_cast<int>(c.message.size()); ++column)
      ASSERT_EQ(report.screen.Attr_At(column, 12), 0x70) << "column " << column;
    // The cell just past the message keeps the light grey on black (0x07) of the starting screen,
    // so only the message's own cells change.
    int after = static_cast<int>(c.message.size()) + 1;
    EXPECT_EQ(report.screen.Char_At(after, 12), ' ') << "the rest of the row is left alone";
    EXPECT_EQ(report.screen.Attr_At(after, 12), 0x07);
  }
}

TEST(EngineError, FieldBlockThatDoesNotFitReportsAvailableAndRequired) {
  // One table block (180, taken as 184) and twelve field blocks (610, taken
  // as 616) fit; the thirteenth record of Create_Fields(12) finds 504 bytes.
  const std::size_t heap = 184 + 12 * 616 + 504;
  // Needed sizes round up to 8: 180 takes 184 and 610 takes 616. The report still shows the
  // unrounded 610 as Required.
  Report report = Run_Misuse([] { Create_Fields(12); }, heap);
  EXPECT_EQ(report.result.exit_code, 2);
  EXPECT_EQ(test::Row_Text(report.screen, 12).substr(0, 66),
            "Error 2 : Insufficient Memory on Heap. Available 504. Required 610");

  // With 104 bytes even the first table block (180) fails, and the whole heap is reported as
  // available.
  Report table = Run_Misuse([] { Create_Tables(1); }, 104);
  EXPECT_EQ(table.result.exit_code, 2);
  EXPECT_EQ(test::Row_Text(table.screen, 12).substr(0, 66),
            "Error 2 : Insufficient Memory on Heap. Available 104. Required 180");
}

// The heap hands out whole 8-byte granules, so a heap whose last piece is not
// one reports only what it can give: the check then refuses (error 2) what
// the allocation could not take, never passing it on to fail there.
TEST(EngineError, MemoryCheckAgreesWithTheHeapsGranules) {
  for (std::size_t rest : {180u, 183u}) {
    // Eight tables use 8 × 184 = 1472 bytes. Of a remaining 180 or 183, only 176 (the whole
    // granules) can be given, so the ninth table's 180 is refused.
    Report tables = Run_Misuse([] { Create_Tables(9); }, 8 * 184 + rest);
    EXPECT_EQ(tables.result.exit_code, 2) << rest << " bytes left: " << tables.result.error_line;
    EXPECT_EQ(test::Row_Text(tables.screen, 12).substr(0, 66),
              "Error 2 : Insufficient Memory on Heap. Available 176. Required 180");
  }
}

TEST(EngineError, SecondCreateFieldsIsRefusedWithItsTextCutTo80Columns) {
  const std::string message =
      "Error 11 : Cannot Create_Fields - fields already created, reset with Dispose_fields";
  // The message is three characters longer than a row, which is what makes the cut visible.
  ASSERT_EQ(message.size(), 83u);
  Report report = Run_Misuse([] {
    // Row 13 is written before the error; if the text wrapped past column 80, it would overwrite
    // this.
    Console_Goto(1, 13);
    Console_Write("row 13");
    Create_Tables(1);
    Create_Fields(3);
    Create_Fields(3);
  });
  EXPECT_EQ(report.result.exit_code, 11);
  EXPECT_EQ(test::Row_Text(report.screen, 12), message.substr(0, 80));
  // Columns 70 to 80 hold the last 11 characters kept, ending just before "lds".
  EXPECT_EQ(test::Row_Text(report.screen, 12).substr(69), "Dispose_fie");
  EXPECT_EQ(test::Text_At(report.screen, 1, 13, 6), "row 13") << "nothing runs on past column 80";
}

TEST(EngineError, UnknownCodesAbort) {
  for (int code : {0, 14, 200, 255}) {
    // None of these codes has a message. Each one exits with 255 and a row beginning "Aborting ".
    Report report = Run_Misuse([code] { Engine_Error(static_cast<std::uint8_t>(code), 7); });
    EXPECT_EQ(report.result.exit_code, 255) << code;
    EXPECT_EQ(test::Text_At(report.screen, 1, 12, 9), "Aborting ") << code;
  }
}

TEST(EngineError, UnraisedCodesKeepTheirTexts) {
  // Calling the formatter directly checks these texts without halting. The second argument is the
  // number placed in the text, as 9 and 21 show.
  EXPECT_EQ(Engine_Error_Message(7, 0, 0).Text(),
            "Error 7 : Cannot Add_message before calling Add_Field");
  EXPECT_EQ(Engine_Error_Message(13, 0, 0).Text(),
            "Error 13 : Cannot Activate_Table - Table outside range");
  // Engine_Error_Message formats through Format_Real, which needs no machine.
  EXPECT_EQ(Engine_Error_Message(8, 9, 0).Text(),
            "Error 8 : Cannot Add_Message, invalid Field ID: 9");
  EXPECT_EQ(Engine_Error_Message(9, 21, 0).Text(),
            "Error 9 : Invalid X or Y coordinate defined in Add_Message ID: 21");
}

TEST(EngineError, WaitsForAKeyAndLeavesItInTheBuffer) {
  Headless_Host host;
  std::int64_t typed_at = 5000;
  // The key arrives only at 5000 ms, so the host clock can show that the report waited for it.
  host.Key_At(typed_at, 'q');
  int halted_with = -1;
  std::uint8_t left_in_buffer = 0;
  Frame during;
  Run_Engine(host, [&] {
    Console_Goto(30, 5);
    // Engine_Error ends by throwing Program_Halted; catching it inside the body lets the test read
    // the screen and the keyboard before Run_Engine returns.
    try {
      Engine_Error(10, 0);
    } catch (const Program_Halted& halt) {
      halted_with = halt.exit_code;
      during = test::Live_Screen();
      EXPECT_GE(host.Now(), Milliseconds(typed_at)) << "the report waited for the key";
      // The waiting key can still be read here, so the report's wait does not use up the key.
      left_in_buffer = Console_Read_Key(Test_Site);
    }
  });
  EXPECT_EQ(halted_with, 10);
  EXPECT_EQ(left_in_buffer, 'q');
  EXPECT_EQ(during.cursor_column, 30) << "the cursor is not moved";
  EXPECT_EQ(during.cursor_row, 5);
}

TEST(EngineError, KeyAlreadyWaitingEndsTheWaitAtOnce) {
  Headless_Host host;
  host.Key_At(0, 'x');
  Program_Result result = Run_Engine(host, [&] {
    // The delay lets the key queued at time 0 arrive before the error, so nothing is left to wait
    // for.
    Delay_Ms(10);  // the key arrives meanwhile
    std::int64_t before = host.Now();
    try {
      Engine_Error(3, 0);
    } catch (const Program_Halted&) {
      EXPECT_EQ(host.Now(), before);
      // Rethrowing lets Run_Engine finish the halt and return exit code 3.
      throw;
    }
  });
  EXPECT_EQ(result.exit_code, 3);
}

}  // namespace
}  // namespace appgen
