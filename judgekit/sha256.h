// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 for the image password verifier.
#pragma once
#include <cstddef>
#include <cstdint>

namespace judgekit::crypto {

void Sha256(const uint8_t* data, size_t n, uint8_t out[32]);
// PBKDF2 with HMAC-SHA-256; out gets outLen bytes.
void Pbkdf2Sha256(const uint8_t* pass, size_t passLen, const uint8_t* salt, size_t saltLen,
                  uint32_t iterations, uint8_t* out, size_t outLen);
// Equal in all n bytes, in time that does not depend on where they differ.
bool ConstantTimeEqual(const uint8_t* a, const uint8_t* b, size_t n);
// Bytes from the system's random source; false when it failed.
bool RandomBytes(uint8_t* out, size_t n);

}  // namespace judgekit::crypto
