/*
 * Hashes the bytes in one nettle pass and spells the 32-byte digest as 64 lowercase hex digits.
 */
#include "shell/sha256.h"

#include <nettle/sha2.h>

#include <cstdint>

namespace appgen {

std::string Sha256_Hex(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  // High nibble first, so 0xA3 becomes "a3".
  for (std::uint8_t byte : digest) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0xf];
  }
  return hex;
}

}  // namespace appgen
