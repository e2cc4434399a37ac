// The macro parameter keys: each key names a field of the engine's own main or option block.
#pragma once
#include <cstdint>

namespace xfm {

enum PrmBlockKind : uint8_t { kKeyNone, kKeyMain, kKeyOpt };
// How a field holds its value: a text, a number, a character flag ('0'/'1') or a drive code.
enum PrmValueKind : uint8_t { kValText, kValNumber, kValFlag, kValDrive, kValCommand };

struct PrmKey {
  const char* key;
  PrmBlockKind block;
  uint16_t offset;
  uint16_t width;
  uint32_t id;
  PrmValueKind value;
};

// The table, ended by a row without a key.
extern const PrmKey g_PrmKey[];
const PrmKey* FindPrmKey(const char* key);  // upper-cased a-z; null when unknown
uint8_t* PrmKeyField(const PrmKey& row);    // in the engine's own blocks; null for commands

}  // namespace xfm
