// Fuzz target: answers typed into the real forms, written by Write_Section.
//
// Input: one byte choosing the role, then what the applicant types: printable
// bytes are typed, a line feed goes to the next field, a zero ends the form
// with F10, and bytes from 80h are editing keys (cursor moves, Backspace,
// Del, Ins, Alt+D, previous field). The personal, role and essay forms run as
// in an application, on the headless host, into a scratch file. The file is
// then read back without the writer's help and checked:
//  - lines end in CR LF, and nothing else holds a CR or LF;
//  - each section is a frame of 79-byte lines with its borders (B0, B1, B2,
//    then DB) and the bottom line DB, 77 × DC, DB; the first section clears
//    the screen first, the last resets the colours last;
//  - every step line is at most a cursor-up, a cursor-right and an answer of
//    printable characters only;
//  - drawn as a terminal would, each answer lies inside the frame (below its
//    top line, never on the borders, so that nothing wraps), starts right
//    after a '[' (or on an empty line), covers only a bracket's filler and at
//    most its closing bracket, and no two answers share a cell;
//  - the answers written are exactly the values of the form's fields at F10;
//  - appgen --answers's reader accepts the file, whatever was typed (a date
//    or phone number in part, blanks, refused keys), and reads back exactly
//    those values.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fields/field_editor.h"
#include "fields/field_tables.h"
#include "forms/answers.h"
#include "forms/application_file.h"
#include "forms/application_reader.h"
#include "forms/forms.h"
#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "screen/keyboard.h"
#include "screen/palette.h"
#include "screen/screen_manager.h"
#include "screen/video.h"
#include "shell/appgen.h"

namespace appgen {
namespace {

// The run-time error address the calls below name.
constexpr Code_Address Fuzz_Site{0x0F0F, 0x0001};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "application file check failed: %s\n", what.c_str());
  std::abort();
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

const std::string& Scratch_Path() {
  static const std::string path = [] {
    std::string p = "/tmp/appgen-fuzz-" + std::to_string(::getpid()) + ".app";
    std::atexit(
        [] { std::remove(("/tmp/appgen-fuzz-" + std::to_string(::getpid()) + ".app").c_str()); });
    return p;
  }();
  return path;
}

// BIOS scan codes of the editing keys bytes 80h and up stand for (0: Backspace).
constexpr std::uint8_t Editing_Scans[] = {Pc_Key_Scan(Pc_Key::Left, 0),
                                          Pc_Key_Scan(Pc_Key::Right, 0),
                                          Pc_Key_Scan(Pc_Key::Home, 0),
                                          Pc_Key_Scan(Pc_Key::End, 0),
                                          0,
                                          Pc_Key_Scan(Pc_Key::Delete, 0),
                                          Pc_Key_Scan(Pc_Key::Insert, 0),
                                          Pc_Key_Scan(Pc_Key::Up, 0),
                                          Pc_Key_Scan(Pc_Key::Down, 0),
                                          Pc_Key_Scan(Pc_Key::Tab, Mod_Shift),
                                          Alt_Scan('d')};
constexpr std::uint8_t Scan_F10 = Pc_Key_Scan(Pc_Key::F10, 0);

// Queues the keys for one form from the input; Values receives the fields'
// values just before F10.
void Script_Form(Headless_Host& host, const std::uint8_t*& data, const std::uint8_t* end,
                 bool essay, std::vector<std::string>& values) {
  if (essay) host.Key(Key_Enter);  // past the instructions
  int keys = 0;
  while (data < end && keys++ < 1000) {
    std::uint8_t b = *data++;
    if (b == 0) break;
    if (b == '\n')
      host.Key(Key_Tab);
    else if (b >= 0x20 && b < 0x7F)
      host.Key(b);
    else if (b >= 0x80) {
      std::uint8_t scan = Editing_Scans[b % sizeof Editing_Scans];
      if (scan == 0)
        host.Key(Key_Backspace);
      else
        host.Extended(scan);
    }
  }
  host.Then([&values] {
    const Field_Table& table = Require_Table();
    for (int id = 1; id <= table.Field_Count; ++id)
      values.push_back(Field(static_cast<std::uint8_t>(id)).Field_Value.Text());
  });
  host.Extended(Scan_F10);
}

std::vector<std::string> Split_Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find("\r\n", pos);
    Check(end != std::string::npos, "the file does not end with CR LF");
    std::string line = file.substr(pos, end - pos);
    Check(line.find_first_of("\r\n") == std::string::npos, "a lone CR or LF");
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

// Parses "ESC [ digits Final" at Pos; the count, or -1 when it is not there.
int Cursor_Move(const std::string& line, std::size_t& pos, char final) {
  if (line.compare(pos, 2, "\x1B[") != 0) return -1;
  std::size_t i = pos + 2, start = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == start || i == line.size() || line[i] != final || i - start > 3) return -1;
  int n = std::stoi(line.substr(start, i - start));
  pos = i + 1;
  return n;
}

bool Frame_Line(const std::string& line) {
  return line.size() == 79 && line.front() == line.back() &&
         (line[0] == '\xB0' || line[0] == '\xB1' || line[0] == '\xB2' || line[0] == '\xDB');
}

const std::string Bottom_Line = '\xDB' + std::string(77, '\xDC') + '\xDB';

// One section from Lines[Index]: its frame, then its steps up to the next
// frame or the colour reset. Returns the answers it places, in order.
std::vector<std::string> Check_Section(const std::vector<std::string>& lines, std::size_t& index) {
  std::vector<std::string> frame;
  static constexpr char Borders[] = {'\xB0', '\xB1', '\xB2'};
  while (index < lines.size() && lines[index] != Bottom_Line) {
    const std::string& line = lines[index];
    const std::size_t row = frame.size();
    Check(Frame_Line(line), "frame line " + std::to_string(row) + " malformed");
    Check(line[0] == (row < 3 ? Borders[row] : '\xDB'), "frame border");
    Check(line[1] == ' ', "frame line without its blank");
    frame.push_back(line);
    ++index;
  }
  Check(index < lines.size(), "a frame without its bottom line");
  Check(!frame.empty(), "a frame without lines");
  frame.push_back(lines[index++]);

  std::vector<std::string> written(frame.size(), std::string(79, ' '));
  std::vector<std::string> answers;
  int row = static_cast<int>(frame.size());  // the cursor is below the frame
  while (index < lines.size() && !Frame_Line(lines[index]) && lines[index] != "\x1B[0m") {
    const std::string& line = lines[index++];
    std::size_t pos = 0;
    int up = Cursor_Move(line, pos, 'A');
    int right = Cursor_Move(line, pos, 'C');
    if (up > 0) row -= up;
    std::string answer = line.substr(pos);
    for (char c : answer)
      Check(c >= 0x20 && c <= 0x7E, "a byte outside printable ASCII on a step line");
    if (right >= 0) {
      answers.push_back(answer);
      Check(row >= 1 && row < static_cast<int>(frame.size()) - 1,
            "an answer placed outside the frame, row " + std::to_string(row));
      const int first = right;  // 0-based column
      const std::string& cells = frame[static_cast<std::size_t>(row)];
      Check(cells[static_cast<std::size_t>(first - 1)] == '[' ||
                cells.find_first_not_of(' ', 2) == 78,
            "an answer not at the start of a bracket on row " + std::to_string(row));
      for (std::size_t k = 0; k < answer.size(); ++k) {
        const std::size_t column = static_cast<std::size_t>(first) + k;
        Check(column >= 2 && column <= 77,
              "an answer reaches the border or wraps: '" + answer + "'");
        const char under = cells[column];
        const bool filler = under == '.' || under == '-' || under == '/' || under == ' ';
        const bool closing = under == ']' && k + 1 == answer.size();
        Check(filler || closing, "an answer covers the form's text: '" + answer + "'");
        Check(written[static_cast<std::size_t>(row)][column] == ' ', "two answers share a cell");
        written[static_cast<std::size_t>(row)][column] = 'x';
      }
    } else {
      Check(up < 0 && answer.empty(), "a step line that is not an empty line");
    }
    ++row;
  }
  return answers;
}

void Check_File(const std::string& file, const std::vector<std::vector<std::string>>& values) {
  std::vector<std::string> lines = Split_Lines(file);
  Check(!lines.empty() && lines[0] == "\x1B[2J\x1B[0m", "the file does not clear the screen first");
  std::size_t index = 1;
  for (std::size_t section = 0; section < values.size(); ++section) {
    std::vector<std::string> answers = Check_Section(lines, index);
    std::vector<std::string> expected = values[section];
    std::sort(answers.begin(), answers.end());
    std::sort(expected.begin(), expected.end());
    Check(answers == expected,
          "section " + std::to_string(section) + " does not hold the fields' values");
  }
  Check(index + 1 == lines.size() && lines[index] == "\x1B[0m",
        "the file does not end with the colour reset");
}

}  // namespace
}  // namespace appgen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace appgen;
  if (size < 1) return 0;
  static void (*const Role_Form_List[])() = {Musician_Form, Artist_Form, Coder_Form, Other_Form};
  void (*role_form)() = Role_Form_List[data[0] % 4];
  const std::uint8_t* p = data + 1;
  const std::uint8_t* end = data + size;

  Headless_Host host;
  host.Set_Recording(false);
  std::vector<std::vector<std::string>> values(3);
  Script_Form(host, p, end, false, values[0]);
  Script_Form(host, p, end, false, values[1]);
  Script_Form(host, p, end, true, values[2]);

  Program_Result result = Run_Program(host, {}, [&] {
    Start_Up_Services();
    Text_Bind(Application_File(), Scratch_Path());
    Text_Create(Application_File(), Fuzz_Site);
    Personal_Info_Form();
    role_form();
    Essay_Form();
    Text_Close(Application_File(), Fuzz_Site);
  });
  Check(
      result.exit_code == 0 && result.error_line.empty(),
      "the forms ended with status " + std::to_string(result.exit_code) + " " + result.error_line);
  Check(host.Events_Left() == 0, "keys left unread");

  std::ifstream in(Scratch_Path(), std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Check_File(file, values);

  // What the forms wrote is a genuine application to the reader.
  Application_Reading reading = Read_Application(file);
  Check(reading.accepted,
        "the reader refuses what the forms wrote: " + reading.reason + ", at " + reading.place);
  std::vector<std::string> typed, read;
  for (const std::vector<std::string>& form : values)
    typed.insert(typed.end(), form.begin(), form.end());
  for (const Labelled_Answer& answer : reading.answers) read.push_back(answer.text);
  std::sort(typed.begin(), typed.end());
  std::sort(read.begin(), read.end());
  Check(read == typed, "the reader's answers are not the fields' values");
  return 0;
}
