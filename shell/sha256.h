// SHA-256 of bytes held in memory, as lowercase hex, through Debian's nettle:
// the web receiver names what it received by it, so that the same file sent
// twice is known as one.
#pragma once

#include <string>
#include <string_view>

namespace appgen {

// The 64 lowercase hex digits of Bytes' SHA-256.
std::string Sha256_Hex(std::string_view bytes);

}  // namespace appgen
