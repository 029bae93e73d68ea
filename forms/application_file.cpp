#include "forms/application_file.h"

namespace appgen {

Text_File Application_File;

}  // namespace appgen
