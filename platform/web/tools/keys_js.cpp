// Writes the web page's key table from the program's (platform/pc_keys.h),
// so that the page and the terminal give the same PC key for a key.
//
//   keys_js --output FILE.js
//
// The file is an ES module exporting pcKeys, which the page's keys read:
//   keys: by a browser key's KeyboardEvent.key, the PC key [character, scan
//         code] it gives plain, with Shift, with Ctrl and with Alt (null where
//         the PC has none); only the keys the page takes from the browser.
//   alt:  by a character, the scan code of Alt with its key.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/pc_keys.h"

namespace {

using namespace appgen;

std::string Stroke(Pc_Stroke stroke) {
  if (stroke == Pc_Stroke{}) return "null";
  return "[" + std::to_string(stroke.ch) + ", " + std::to_string(stroke.scan) + "]";
}

// Ch as a JavaScript string literal.
std::string Quoted(char ch) {
  std::string text = "'";
  if (ch == '\\' || ch == '\'') text += '\\';
  return text + ch + "'";
}

std::string Keys_Js() {
  std::ostringstream out;
  out << "// The PC keys of browser keys, for keys.js. Written when the page is built\n"
         "// from the program's key table (platform/pc_keys.h) by\n"
         "// platform/web/tools/keys_js.cpp: change that table, not this file.\n"
         "export const pcKeys = {\n"
         "  // [character, scan code] plain, with Shift, with Ctrl, with Alt.\n"
         "  keys: {\n";
  for (const Pc_Key_Row& row : Pc_Keys) {
    if (row.browser.empty()) continue;
    out << "    " << row.browser << ": [" << Stroke(row.plain) << ", " << Stroke(row.shift) << ", "
        << Stroke(row.ctrl) << ", " << Stroke(row.alt) << "],\n";
  }
  out << "  },\n"
         "  // Alt with a character's key: its scan code.\n"
         "  alt: {";
  for (const Alt_Row& row : Alt_Rows) {
    out << "\n   ";
    for (std::size_t i = 0; i < row.keys.size(); ++i)
      out << " " << Quoted(row.keys[i]) << ": " << static_cast<int>(row.first_scan + i) << ",";
  }
  out << "\n  },\n};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--output") {
    std::cerr << "usage: keys_js --output FILE.js\n";
    return 2;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << Keys_Js();
  file.close();
  if (!file) {
    std::cerr << "keys_js: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
