// Writes the page's copy of the numbers the web host and the page pass each
// other (platform/web/page_protocol.h), as an ES module for the page's
// script.
//
//   protocol_js --output FILE.js

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/web/page_protocol.h"

namespace {

using namespace appgen;

std::string Protocol_Js() {
  return "// The numbers the web host and the page pass each other. Written when the\n"
         "// page is built from platform/web/page_protocol.h by\n"
         "// platform/web/tools/protocol_js.cpp: change that header, not this file.\n"
         "\n"
         "// The kinds of input event the page queues for the program.\n"
         "export const Event_Kind = Object.freeze({ key: " +
         std::to_string(Key_Event) + ", move: " + std::to_string(Move_Event) +
         ", button: " + std::to_string(Button_Event) +
         " });\n"
         "\n"
         "// The page's answer to whether a host call is replayed.\n"
         "export const Replay_Answer = Object.freeze({ live: " +
         std::to_string(Replay_Live) + ", goesOn: " + std::to_string(Replay_Goes_On) +
         ", failed: " + std::to_string(Replay_Failed) + " });\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--output") {
    std::cerr << "usage: protocol_js --output FILE.js\n";
    return 2;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << Protocol_Js();
  file.close();
  if (!file) {
    std::cerr << "protocol_js: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
