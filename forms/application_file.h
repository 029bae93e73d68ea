// The application file, "xx-halv.app" in the current directory: the shell
// opens it at start-up, truncates it when a role flow begins and closes it
// at the end; the forms append their sections to it in between.
#pragma once

#include "platform/text_file.h"

namespace appgen {

inline constexpr const char* Application_File_Name = "xx-halv.app";

// The running program's (platform/run_owned.h): unbound and closed at
// start-up.
Text_File& Application_File();

}  // namespace appgen
