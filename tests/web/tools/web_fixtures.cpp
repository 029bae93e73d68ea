// Writes what the web edition's browser tests compare against, from the
// native build: the expected application file of each role's answers (the
// headless tests' file builder), the answers themselves for the browser to
// type, the menu as the terminal host shows it (glyph and colours of every
// cell), the moment the menu takes input, the VGA font with the code page's
// characters so the test can read glyphs off the canvas, and each expected
// file's picture as appgen --show --png draws it (RGBA, 720 pixels wide) and
// its answers as appgen --answers reads them.
//
// usage: appgen_web_fixtures OUTPUT_DIRECTORY
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forms/answers.h"
#include "forms/application_reader.h"
#include "platform/cp437.h"
#include "platform/display/vga_font.h"
#include "platform/display/vga_picture.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "platform/runtime.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/show_file.h"
#include "shell/appgen.h"
#include "support/expected_file.h"
#include "terminal/vt_model.h"

namespace appgen::test {
namespace {

using Strings = std::vector<std::string>;

struct Role_Answers {
  const char* name;
  Role role;
  int menu_row;  // 0 musician .. 3 other
  Strings personal, role_form, essay;
};

// The fields in tab order, as the forms take them.
const std::vector<Role_Answers> Roles = {
    {"musician",
     Role::Musician,
     0,
     {"Kestrel", "Jo Smith", "120396", "1 Example Road", "Flat 2", "Norway", "CET", "5551234567",
      "5559876543", "jo@example.org", "daily", "evenings"},
     {"ST3.21", "S3M, XM", "no", "weekly", "4 minutes", "[music]!", "fun"},
     {"I write tunes in the evenings.", "Mostly chiptunes and some ambient.", "", "Thanks!"}},
    {"artist",
     Role::Artist,
     1,
     {"Mouse", "Ann Artist"},
     {"ink", "weekly", "art", "x"},
     {"mouse", "made"}},
    {"coder",
     Role::Coder,
     2,
     {"Coda", "Cody Coder", "010180"},
     {"C++", "demos", "tools", "", "yes", "code", ""},
     {"one line"}},
    // The artist as typed with letters with marks ("José Zoë"): the file
    // holds their plain letters.
    {"artist-marks",
     Role::Artist,
     1,
     {"Jose Zoe", "Muller \"Strom\" - cafe"},
     {"ink", "weekly", "art", "x"},
     {"mouse", "made"}},
    // The artist whose handle and full name came from an input method
    // ("Renée Åsa" committed with no key events): their plain letters.
    {"artist-committed",
     Role::Artist,
     1,
     {"Renee Asa", "Renee Asa"},
     {"ink", "weekly", "art", "x"},
     {"mouse", "made"}},
    {"other",
     Role::Other,
     3,
     {"Otto", "Otto Other", "", "Real Road"},
     {"sing", "dance", "act", "", "", "", "why", "not"},
     {"one", "two", "three", "four", "five", "six"}},
};

std::string At(const Strings& v, std::size_t i) {
  return i < v.size() ? v[i] : std::string();
}

Answers Answers_Of(const Role_Answers& r) {
  Answers a;
  const Strings& p = r.personal;
  a.Handle = At(p, 0);
  a.Full_Name = At(p, 1);
  a.Birth_Date = At(p, 2);
  a.Address_1 = At(p, 3);
  a.Address_2 = At(p, 4);
  a.Country = At(p, 5);
  a.Time_Zone = At(p, 6);
  a.Voice_Phone = At(p, 7);
  a.Data_Phone = At(p, 8);
  a.Email_Address = At(p, 9);
  a.How_Often = At(p, 10);
  a.Voice_Hours = At(p, 11);
  return a;
}

// The role form and essay share slots with the personal form (How_Often).
Answers With_Role(Answers a, const Role_Answers& r) {
  const Strings& f = r.role_form;
  a.How_Often = "";
  switch (r.role) {
    case Role::Musician:
      a.Tracker = At(f, 0), a.Formats = At(f, 1), a.Net_Trouble = At(f, 2);
      a.How_Often = At(f, 3), a.Song_Size = At(f, 4);
      a.Why_Join_1 = At(f, 5), a.Why_Join_2 = At(f, 6);
      break;
    case Role::Artist:
      a.Mediums = At(f, 0), a.How_Often = At(f, 1);
      a.Why_Join_1 = At(f, 2), a.Why_Join_2 = At(f, 3);
      break;
    case Role::Coder:
      a.Language = At(f, 0), a.Coded_Before = At(f, 1);
      a.For_Group_1 = At(f, 2), a.For_Group_2 = At(f, 3), a.Source_Consent = At(f, 4);
      a.Why_Join_1 = At(f, 5), a.Why_Join_2 = At(f, 6);
      break;
    case Role::Other:
      a.For_Group_1 = At(f, 0), a.For_Group_2 = At(f, 1), a.For_Group_3 = At(f, 2);
      a.For_Group_4 = At(f, 3), a.For_Group_5 = At(f, 4), a.For_Group_6 = At(f, 5);
      a.Why_Join_1 = At(f, 6), a.Why_Join_2 = At(f, 7), a.Why_Join_3 = At(f, 8);
      a.Why_Join_4 = At(f, 9), a.Why_Join_5 = At(f, 10), a.Why_Join_6 = At(f, 11);
      break;
  }
  const Strings& e = r.essay;
  a.Essay_1 = At(e, 0), a.Essay_2 = At(e, 1), a.Essay_3 = At(e, 2);
  a.Essay_4 = At(e, 3), a.Essay_5 = At(e, 4), a.Essay_6 = At(e, 5);
  return a;
}

std::string Expected_Application(const Role_Answers& r) {
  Answers first = Answers_Of(r);
  Answers rest = With_Role(first, r);
  return Personal_Section(first) + Role_Section(r.role, rest) + Essay_Section(rest);
}

// File played as --show plays it, drawn in the power-on colours as the page
// draws files; its rows.
int Write_Picture(const std::string& file, const std::string& path) {
  int rows = 0;
  std::vector<std::uint8_t> cells = Played_Cells(file, rows);
  std::vector<Rgba> pixels(static_cast<std::size_t>(rows) * Vga_Picture::Cell_Height *
                           Vga_Picture::Width);
  Draw_Cells(cells.data(), rows, Frame_Colours(Power_On_Frame()), false, true, pixels.data());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pixels.data()),
             static_cast<std::streamsize>(pixels.size() * sizeof(Rgba)));
  return rows;
}

std::string Json_String(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Json_Strings(const Strings& v) {
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    out += Json_String(v[i]);
  }
  return out + "]";
}

}  // namespace
}  // namespace appgen::test

int main(int argc, char** argv) {
  using namespace appgen;
  using namespace appgen::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: appgen_web_fixtures OUTPUT_DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code made;
  std::filesystem::create_directories(dir, made);

  // The menu: the program runs until it first waits for a key.
  Headless_Host host(true);
  Frame menu;
  Nanoseconds menu_time = -1;
  host.Then([&] {
    menu_time = host.Now();
    menu = host.Last_Frame();
  });
  Run_Program(host, Pc_Config{}, Appgen_Main);
  if (menu_time < 0) {
    std::fprintf(stderr, "appgen_web_fixtures: the program never waited for input\n");
    return 1;
  }
  Screen_Renderer renderer({Colour_Depth::True_Colour, false});
  std::string bytes;
  renderer.Render(menu, bytes);
  Vt_Model terminal(Frame::Columns, Frame::Rows);
  terminal.Apply(bytes);

  // A run-time error: a directory where the file goes, refused at start-up.
  std::string error_line;
  {
    char scratch[] = "/tmp/appgen-web-fixtures-XXXXXX";
    char here[4096];
    if (!mkdtemp(scratch) || !getcwd(here, sizeof here) || chdir(scratch) != 0 ||
        mkdir("xx-halv.app", 0755) != 0) {
      std::perror("appgen_web_fixtures: scratch directory");
      return 1;
    }
    Headless_Host quiet(true);
    error_line = Run_Program(quiet, Pc_Config{}, Appgen_Main).error_line;
    rmdir("xx-halv.app");
    if (chdir(here) != 0) return 1;
    rmdir(scratch);
  }

  std::string json = "{\n\"menu_ms\": " + std::to_string(menu_time / 1e6) + ",\n\"menu\": [";
  for (int row = 1; row <= Frame::Rows; ++row)
    for (int column = 1; column <= Frame::Columns; ++column) {
      const Vt_Model::Cell& cell = terminal.At(column, row);
      json += (row == 1 && column == 1 ? "" : ",");
      json += '[';
      json += std::to_string(static_cast<std::uint32_t>(cell.ch)) + "," + Json_String(cell.fg) +
              "," + Json_String(cell.bg) + "]";
    }
  json += "],\n\"directory_error_line\": " + Json_String(error_line);
  json += ",\n\"menu_text\": [";
  for (int row = 1; row <= Frame::Rows; ++row)
    json += (row > 1 ? "," : "") + Json_String(terminal.Row_Text(row));
  json += "],\n\"code_points\": [";
  for (int code = 0; code < 256; ++code)
    json += (code ? "," : "") + std::to_string(static_cast<std::uint32_t>(
                                    Cp437_Code_Point(static_cast<std::uint8_t>(code))));
  json += "],\n\"font\": [";
  for (int i = 0; i < 256 * 16; ++i) json += (i ? "," : "") + std::to_string(Vga_Font[i]);
  json += "],\n\"roles\": [";
  for (std::size_t i = 0; i < Roles.size(); ++i) {
    const Role_Answers& r = Roles[i];
    std::string file_name = std::string(r.name) + ".app";
    const std::string file = Expected_Application(r);
    std::ofstream(dir + "/" + file_name, std::ios::binary) << file;
    const std::string picture_name = std::string(r.name) + ".rgba";
    const int picture_rows = Write_Picture(file, dir + "/" + picture_name);
    json += std::string(i ? ",\n" : "\n") + "{\"name\": " + Json_String(r.name) +
            ", \"menu_row\": " + std::to_string(r.menu_row) +
            ", \"personal\": " + Json_Strings(r.personal) +
            ", \"role_form\": " + Json_Strings(r.role_form) +
            ", \"essay\": " + Json_Strings(r.essay) + ", \"file\": " + Json_String(file_name) +
            ", \"picture\": " + Json_String(picture_name) +
            ", \"picture_rows\": " + std::to_string(picture_rows) + ", \"read\": [";
    const Application_Reading reading = Read_Application(file);
    for (const Labelled_Answer& answer : reading.answers)
      json += std::string(&answer == reading.answers.data() ? "" : ",") + "[" +
              Json_String(answer.label) + "," + Json_String(answer.text) + "]";
    json += "]}";
  }
  json += "]\n}\n";
  std::ofstream out(dir + "/fixtures.json", std::ios::binary);
  out << json;
  return out ? 0 : 1;
}
