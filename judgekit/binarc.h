// Inner routines of the image archive versions and passwords (judgekit/binarc.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BinHead;

namespace judgekit::arc {

// Format constants of the scramblers (obfuscation, not secrets: the same in every copy).
constexpr int16_t kPasswordAddend = 0x2B5D, kMinuteDefault = 23, kSecondDefault = 41,
                  kOffsetA = 0x0133, kOffsetB = 0x0077;

// Files read whole: the plain image with its header fits in 2,000,000 bytes; a compressed
// body is at most 1.6 times its plain body, so no stored file is larger than this.
constexpr size_t kMaxOutput = 2000000;
constexpr size_t kMaxInput = 3300000;

int16_t ReadWhole(const char* path, std::vector<uint8_t>* out);
int16_t WriteOver(const char* path, const uint8_t* p, size_t n);
std::vector<uint8_t> Encode(const uint8_t* p, size_t n);
// Encode, appending to what `into` holds.
void EncodeOnto(const uint8_t* p, size_t n, std::vector<uint8_t>* into);
// False when a record overruns the input, its kind is unknown, or the output would pass limit.
bool Decode(const uint8_t* p, size_t n, size_t limit, std::vector<uint8_t>* out);
void DateTimeNums(const char* date, const char* time, int16_t nums[6]);
uint8_t KeyByte(const char* date, const char* time, int16_t addend, bool password);
void ScrambleBody(const BinHead& h, uint8_t* p, size_t n);
int16_t PlainImage(const char* path, std::vector<uint8_t>* img);
std::vector<uint8_t> Stored(const std::vector<uint8_t>& plain, int16_t version);

// Whether two paths name one existing file (platform code).
bool SameFile(const char* a, const char* b);

// The password verifier stored in the 15-byte field, before the field's scramble: a zero,
// the form tag, a 5-byte salt and 8 bytes of PBKDF2-HMAC-SHA-256 of the text cut to 15 bytes.
constexpr uint8_t kVerifierTag = 0x50;
constexpr uint32_t kPbkdf2Iterations = 100000;
constexpr size_t kSaltLen = 5, kVerifierLen = 8;

}  // namespace judgekit::arc
