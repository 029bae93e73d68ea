// appgen: the halvoren application generator in a terminal.
#include <cstdio>

#include "platform/headless_host.h"
#include "platform/runtime.h"
#include "shell/appgen.h"

int main() {
  // Until the terminal host lands the program runs headless and reports.
  appgen::Headless_Host host;
  appgen::Program_Result result =
      appgen::Run_Program(host, appgen::Pc_Config{}, appgen::Appgen_Main);
  if (!result.error_line.empty()) std::fprintf(stderr, "%s\n", result.error_line.c_str());
  return result.exit_code;
}
