#include "forms/application_file.h"

namespace appgen {

Text_File Application_File;

void Reset_Application_File() {
  Application_File = Text_File{};
}

}  // namespace appgen
