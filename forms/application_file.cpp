/*
 * Keeps the single application file in run-owned state, reached by reference through
 * Application_File.
 */
#include "forms/application_file.h"

#include "platform/run_owned.h"

namespace appgen {

namespace {

struct File_State {
  Text_File Application_File;
};

}  // namespace

Text_File& Application_File() {
  return Run_Owned<File_State>().Application_File;
}

}  // namespace appgen
