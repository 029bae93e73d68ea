#include "fields/field_tables.h"

namespace appgen {

void Init_Field_Engine() {}

}  // namespace appgen
