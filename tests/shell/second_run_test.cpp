// The whole program run again in the same process, as the web page's Start
// again does: whatever earlier runs chose, typed or left behind, the run
// after them shows the same screens, sounds the same tones and writes the
// same file as the first run of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shell_test.h"
#include "support/screen.h"

namespace appgen {
namespace {

using test::Shell_Test;

constexpr std::uint8_t Scan_F10 = 68;
constexpr std::uint8_t Scan_Down = 80;

struct Run_Record {
  Program_Result result;
  std::vector<Frame> frames;
  std::vector<std::pair<Nanoseconds, unsigned>> tones;
  std::string file;
};

// The musician's application with only the handle and the tracker typed:
// what an earlier run left in the other answers would show and be written.
void Musician_Run(Headless_Host& host) {
  host.Key('\r');
  host.Keys("jo").Extended(Scan_F10);
  host.Key('\t').Keys("ST3").Extended(Scan_F10);
  host.Key('\r').Keys("hello").Extended(Scan_F10).Key('\r');
}

// The coder's application, every field reached typed into: leaves answers,
// form colours and the menu's selection on the last row but one.
void Coder_Run(Headless_Host& host) {
  host.Extended(Scan_Down).Extended(Scan_Down).Key('\r');
  for (int field = 0; field < 12; ++field) host.Keys("someone else").Key('\t');
  host.Extended(Scan_F10);
  for (int field = 0; field < 7; ++field) host.Keys("C++").Key('\t');
  host.Extended(Scan_F10);
  host.Key('\r').Keys("another essay").Extended(Scan_F10).Key('\r');
}

// Down to the last item, then Esc: leaves the menu quitting on its last row.
void Leave_At_The_Menu(Headless_Host& host) {
  for (int i = 0; i < 3; ++i) host.Extended(Scan_Down);
  host.Key(27);
}

class Second_Run : public Shell_Test {
 protected:
  Run_Record Record(void (*script)(Headless_Host&)) const {
    Headless_Host host;
    script(host);
    Run_Record record;
    record.result = Run(host);
    EXPECT_EQ(host.Events_Left(), 0u);
    record.frames = host.Frames();
    record.tones = host.Tones();
    record.file = File_Text();
    return record;
  }
};

// Where two frames differ, in words; empty when they are the same.
std::string Difference(const Frame& a, const Frame& b) {
  for (int row = 1; row <= Frame::Rows; ++row)
    for (int column = 1; column <= Frame::Columns; ++column)
      if (a.Char_At(column, row) != b.Char_At(column, row) ||
          a.Attr_At(column, row) != b.Attr_At(column, row))
        return "row " + std::to_string(row) + ": \"" + test::Row_Text(a, row) + "\" then \"" +
               test::Row_Text(b, row) + "\"";
  if (a.dac != b.dac || a.attribute_palette != b.attribute_palette) return "the palette";
  if (a.cursor_column != b.cursor_column || a.cursor_row != b.cursor_row ||
      a.cursor_start != b.cursor_start || a.cursor_end != b.cursor_end)
    return "the cursor";
  if (a.monochrome != b.monochrome) return "the mode";
  if (a.time != b.time) return "the time";
  return a == b ? "" : "a field of the frame";
}

TEST_F(Second_Run, ShowsAndWritesWhatTheFirstRunDid) {
  const Run_Record first = Record(Musician_Run);
  ASSERT_EQ(first.result.exit_code, 0) << first.result.error_line;
  ASSERT_NE(first.file.find("jo"), std::string::npos);

  // Runs in between that change what a run can leave behind.
  EXPECT_EQ(Record(Coder_Run).result.exit_code, 0);
  EXPECT_EQ(Record(Leave_At_The_Menu).result.exit_code, 0);

  const Run_Record again = Record(Musician_Run);
  EXPECT_EQ(again.result.exit_code, first.result.exit_code);
  EXPECT_EQ(again.result.error_line, first.result.error_line);
  EXPECT_EQ(again.file, first.file);
  EXPECT_EQ(again.tones, first.tones);
  std::size_t shared = std::min(first.frames.size(), again.frames.size());
  for (std::size_t i = 0; i < shared; ++i) {
    std::string difference = Difference(first.frames[i], again.frames[i]);
    ASSERT_EQ(difference, "") << "frame " << i << " of " << first.frames.size();
  }
  EXPECT_EQ(again.frames.size(), first.frames.size());
}

}  // namespace
}  // namespace appgen
