// Field tables and field definition (the field input engine's data).
#pragma once

namespace appgen {

// Start-up of the field engine: no tables, Current_Table 1.
void Init_Field_Engine();

}  // namespace appgen
