// appgen: the halvoren application generator in a terminal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "platform/runtime.h"
#include "platform/terminal/terminal_host.h"
#include "shell/appgen.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "appgen: needs an interactive terminal (standard input and output)\n");
    return 1;
  }
  appgen::Program_Result result;
  int ending_signal = 0;
  {
    appgen::Terminal_Host host(appgen::Terminal_Options_From_Environment());
    try {
      result = appgen::Run_Program(host, appgen::Pc_Config{}, appgen::Appgen_Main);
    } catch (const std::exception& error) {
      host.Restore();
      std::fprintf(stderr, "appgen: internal error: %s\n", error.what());
      return 70;
    }
    host.Restore();
    ending_signal = host.Ending_Signal();
  }
  if (!result.error_line.empty()) std::fprintf(stderr, "%s\n", result.error_line.c_str());
  if (ending_signal != 0) {
    // Ended by a signal: die of it, so that whoever started us sees that.
    std::fflush(stderr);
    signal(ending_signal, SIG_DFL);
    raise(ending_signal);
  }
  return result.exit_code;
}
