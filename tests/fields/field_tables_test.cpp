/*
 * Checks the field tables that hold the form editor's settings and its field records.
 * Create_Tables gives each table one heap block, Create_Fields adds a record per field plus record
 * 0, Add_Field and Attach_String_Field fill in one record, and Dispose_fields and Release_Tables
 * give the memory back. Tests that need the engine run their body inside a fresh headless engine
 * through Run_Fresh. They measure memory by reading Heap_Largest_Free before and after a call, so
 * each allocation shows as a drop in the largest free block. Create_Fields with no table, and
 * attaching before placing a field, are checked too.
 */
#include "fields/field_tables.h"

#include <gtest/gtest.h>

#include "engine.h"

namespace appgen {
namespace {

using test::Run_Engine;

// Holds every setting of a fresh table at its starting value; used both after Create_Tables and
// after Dispose_fields, so both must produce the same numbers.
void Expect_Defaults(const Field_Table& t) {
  EXPECT_EQ(t.Current_Fore, 15);
  EXPECT_EQ(t.Current_Back, 1);
  EXPECT_EQ(t.Normal_Fore, 1);
  EXPECT_EQ(t.Normal_Back, 7);
  EXPECT_EQ(t.Message_Fore, 14);
  EXPECT_EQ(t.Message_Back, 4);
  EXPECT_EQ(t.Field_Count, 40);
  EXPECT_EQ(t.Current_Field, 1);
  EXPECT_EQ(t.Esc_Exits, 0);
  EXPECT_EQ(t.Fields_Created, 0);
  EXPECT_EQ(t.Fields_Drawn, 0);
  EXPECT_EQ(t.Beep_On, 1);
  EXPECT_EQ(t.Fill_Char, 250);
  EXPECT_EQ(t.Prompt_Row, 24);
  EXPECT_EQ(t.Insert_Mode, 1);
  EXPECT_EQ(t.Finish_Key, 196);
}

// Runs Body on a fresh engine and expects it to end normally.
void Run_Fresh(const std::function<void()>& body) {
  Headless_Host host;
  // A body that fails inside the engine shows as a non-zero exit code or a runtime error line, and
  // both must be absent.
  Program_Result result = Run_Engine(host, body);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.error_line, "");
}

TEST(FieldTables, StartUpState) {
  Run_Fresh([] {
    // Before any call no table exists, yet Current_Table already reads 1; the active table stays
    // null until tables are made.
    EXPECT_EQ(Table_Count(), 0);
    EXPECT_FALSE(Tables_Created());
    EXPECT_EQ(Current_Table(), 1);
    EXPECT_EQ(Active_Table(), nullptr);
  });
}

TEST(FieldTables, CreateTablesTakesOneCheckedBlockPerTable) {
  Run_Fresh([] {
    // Read before creating, so the drop afterwards is what the three tables took: 3 × 184 = 552
    // bytes.
    std::size_t free = Heap_Largest_Free();
    Create_Tables(3);
    EXPECT_EQ(Table_Count(), 3);
    EXPECT_TRUE(Tables_Created());
    EXPECT_EQ(free - Heap_Largest_Free(), 3 * 184u) << "three 180-byte blocks (8-byte granules)";
    // Table_Slots counts from 1, and each slot holds a heap handle that Heap_Object turns into the
    // table itself.
    for (int i = 1; i <= 3; ++i) Expect_Defaults(*Heap_Object<Field_Table>(Table_Slots()[i]));
    // Releasing returns every block, so the largest free block is back to its first size, while
    // Current_Table keeps reading 1.
    Release_Tables();
    EXPECT_EQ(Table_Count(), 0);
    EXPECT_TRUE(Tables_Created()) << "never cleared";
    EXPECT_EQ(Current_Table(), 1);
    EXPECT_EQ(Heap_Largest_Free(), free);
  });
}

TEST(FieldTables, CreateTablesOutsideOneToTenMakesNothingAndSaysNothing) {
  // 0 and 11 lie just outside 1 to 10, and 255 is the top of the uint8_t count; each is ignored
  // without an error, and no heap is taken, yet Tables_Created still turns true.
  for (int count : {0, 11, 255}) {
    Run_Fresh([count] {
      std::size_t free = Heap_Largest_Free();
      Create_Tables(static_cast<std::uint8_t>(count));
      EXPECT_EQ(Table_Count(), 0);
      EXPECT_TRUE(Tables_Created());
      EXPECT_EQ(Active_Table(), nullptr);
      EXPECT_EQ(Heap_Largest_Free(), free);
    });
  }
}

TEST(FieldTables, CreateFieldsMakesCountPlusOneRecords) {
  Run_Fresh([] {
    Create_Tables(1);
    // Measured after Create_Tables so only the records count: 12 fields make 13 records of 616
    // bytes, 8008 bytes in all.
    std::size_t free = Heap_Largest_Free();
    Create_Fields(12);
    EXPECT_EQ(free - Heap_Largest_Free(), 13 * 616u);
    Field_Table& table = Require_Table();
    EXPECT_EQ(table.Field_Count, 12);
    EXPECT_EQ(table.Fields_Created, 1);
    // Record 0 exists as well as records 1 to 12, and it starts as empty as they do.
    for (int i = 0; i <= 12; ++i) {
      ASSERT_NE(table.Field_Slots[i], 0u) << i;
      const Field_Record& field = Field(static_cast<std::uint8_t>(i));
      EXPECT_TRUE(field.Field_Value.Empty());
      EXPECT_TRUE(field.Field_Mask.Empty());
      EXPECT_EQ(field.Input_Count, 0);
      EXPECT_EQ(field.Bound_Variable, nullptr);
    }
    // The slot one past the field count stays 0, with no record behind it.
    EXPECT_EQ(table.Field_Slots[13], 0u);
  });
}

TEST(FieldTables, CreateFieldsAsFirstCallMakesTableOne) {
  Run_Fresh([] {
    // Create_Fields with no table yet makes table 1 first, then its records.
    Create_Fields(4);
    EXPECT_TRUE(Tables_Created());
    EXPECT_EQ(Table_Count(), 1);
    EXPECT_EQ(Require_Table().Field_Count, 4);
  });
}

TEST(FieldTables, CreateFieldsLeavesSettingsAndDisposeResetsThem) {
  Run_Fresh([] {
    // The bound variable outlives Dispose_fields; disposing must leave the text it holds
    // unchanged.
    CountedString a = "kept";
    std::size_t free_before_fields = 0;
    Create_Tables(1);
    // Colours set before Create_Fields are kept by it: Current_Fore takes the first argument, 2,
    // and Message_Back the sixth, 0.
    Set_Field_Colors(2, 3, 4, 5, 6, 0);
    Allow_Esc_Exit(1);
    free_before_fields = Heap_Largest_Free();
    Create_Fields(2);
    Field_Table& table = Require_Table();
    EXPECT_EQ(table.Current_Fore, 2);
    EXPECT_EQ(table.Message_Back, 0);
    EXPECT_EQ(table.Esc_Exits, 1);
    Add_Field(1, 2, 2, 2, 2, 5, 5);
    Attach_String_Field(1, a, "******");
    // Disposing frees the records and sets every setting back to its default, even those made
    // before the fields, and gives back exactly the bytes Create_Fields took.
    Dispose_fields();
    Expect_Defaults(table);
    EXPECT_EQ(Heap_Largest_Free(), free_before_fields);
    EXPECT_EQ(a.Text(), "kept");
    // The table can take fields again.
    Create_Fields(3);
    EXPECT_EQ(table.Field_Count, 3);
  });
}

TEST(FieldTables, AddFieldRecordsNeighboursWithinTheTableOnly) {
  Run_Fresh([] {
    Create_Tables(1);
    Create_Fields(12);
    Add_Field(3, 2, 4, 2, 4, 10, 10);
    // Calling Add_Field again on field 3 overwrites it. Up 20 and left 13 name no field of the 12,
    // so the earlier 2 stays for each; down 0 and right 12 are taken.
    Add_Field(3, 20, 0, 13, 12, 80, 25);  // X 80 and Y 25 are on the screen
    const Field_Record& field = Field(3);
    EXPECT_EQ(field.Up_ID, 2) << "20 is not a field: the earlier neighbour stays";
    EXPECT_EQ(field.Down_ID, 0) << "0 is recorded: it ends editing";
    EXPECT_EQ(field.Left_ID, 2);
    EXPECT_EQ(field.Right_ID, 12);
    EXPECT_EQ(field.Field_X, 80);
    EXPECT_EQ(field.Field_Y, 25);
  });
}

TEST(FieldTables, AttachPlacesTheCursorAfterTheValue) {
  struct Case {
    std::string content, mask;
    int index, column, input_count;
    std::string value;
  };
  const std::string ninety(90, 'x');
  // The cursor stops on the input position after the value, or on the last one when the value
  // fills them all. Its column is X plus that position's place in the mask, minus 1. For "1224"
  // under "##/##/##" at X 20, four characters put the cursor on input 5, mask place 7, so the
  // column is 20 + 7 − 1 = 26. The ninety x's are cut to 80 in Field_Value though the mask has 76
  // input positions.
  const Case cases[] = {
      {"1224", "##/##/##", 5, 26, 6, "1224"},
      {"", "##/##/##", 1, 20, 6, ""},
      {"122496", "##/##/##", 6, 27, 6, "122496"},  // full: on the last position
      {"5551234567", "###-###-####", 10, 31, 10, "5551234567"},
      {"555", "###-###-####", 4, 24, 10, "555"},
      {ninety, std::string(76, '*'), 76, 95, 76, std::string(80, 'x')},
      {"ab", "(@@)", 2, 22, 2, "ab"},  // full: the last position, past the literal
      {"", "", 1, 20, 0, ""},          // no input position: the field's first column
      {"abc", "--", 1, 20, 0, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + " with '" + c.content + "'");
    Run_Fresh([&] {
      CountedString variable(c.content);
      Create_Tables(1);
      Create_Fields(1);
      Add_Field(1, 1, 1, 1, 1, 20, 10);
      // Attaching copies the variable's text into Field_Value and keeps its address, and counts
      // the mask's input positions.
      Attach_String_Field(1, variable, CountedString(c.mask));
      const Field_Record& field = Field(1);
      EXPECT_EQ(field.Cursor_Index, c.index);
      EXPECT_EQ(field.Cursor_Column, static_cast<std::uint8_t>(c.column));
      EXPECT_EQ(field.Input_Count, c.input_count);
      EXPECT_EQ(field.Field_Value.Text(), c.value);
      EXPECT_EQ(field.Bound_Variable, &variable);
      EXPECT_EQ(variable.Text(), c.content) << "attaching stores nothing";
    });
  }
}

TEST(FieldTables, AttachBeforeAddFieldKeepsTheCursorColumnInStep) {
  Run_Fresh([] {
    CountedString variable = "12";
    Create_Fields(1);
    Attach_String_Field(1, variable, "##/##");
    // Placing the field after attaching moves the cursor column with the new X. "12" under "##/##"
    // puts the cursor on input 3, mask place 4, so the column is 30 + 4 − 1 = 33.
    Add_Field(1, 1, 1, 1, 1, 30, 4);
    EXPECT_EQ(Field(1).Cursor_Index, 3);
    EXPECT_EQ(Field(1).Cursor_Column, 33);
  });
}

TEST(FieldTables, CountInputPositions) {
  // Only the four input characters # @ * ! count; literals and the space do not, and a mask of 255
  // stars counts all 255.
  EXPECT_EQ(Count_Input_Positions(""), 0);
  EXPECT_EQ(Count_Input_Positions("##/##/##"), 6);
  EXPECT_EQ(Count_Input_Positions("###-###-####"), 10);
  EXPECT_EQ(Count_Input_Positions("!#*@ x-()"), 4);
  EXPECT_EQ(Count_Input_Positions(CountedString(std::string(255, '*'))), 255);
}

TEST(FieldTables, ReleaseWithoutDisposeGivesTheRecordsBackToo) {
  Run_Fresh([] {
    // Release_Tables alone, with 40 fields in each of two tables and no Dispose_fields, still
    // returns every byte the tables and records took.
    std::size_t free = Heap_Largest_Free();
    Create_Tables(2);
    Create_Fields(40);
    Release_Tables();
    EXPECT_EQ(Heap_Largest_Free(), free);
  });
}

}  // namespace
}  // namespace appgen
