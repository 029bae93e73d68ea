// A door's caller, known by the alias the board gave: the Handle field starts
// with it, to be kept or changed as any answer.
#pragma once

#include <string_view>

#include "platform/counted_string.h"

namespace appgen {

// Alias (UTF-8) as the Handle field can hold it, as if the caller had typed
// it: letters with marks as their plain letters, what has no plain form (a
// control, a letter of another script) left out, spaces at either end
// dropped, cut at the field's length (at a character, never inside one).
CountedString Handle_From_Alias(std::string_view alias);

}  // namespace appgen
