// The field engine's limits: the tables hold no more than these, and the
// engine's error messages name them.
#pragma once

#include <cstdint>

namespace appgen {

constexpr std::uint8_t Max_Tables = 10;
constexpr std::uint8_t MaxInputFields = 40;

}  // namespace appgen
