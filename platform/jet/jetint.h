// Shared inside the engine.
#pragma once
#include <cstdint>
#include <string>

#include "platform/jet/jetdb.h"

namespace jet {
constexpr uint32_t kCatalogPage = 2;
// Long values up to this many bytes stay in the row.
constexpr size_t kInlineLimit = 64;

bool IsFixedType(uint8_t t);
uint16_t FixedSize(uint8_t t);
bool IsLongValueType(uint8_t t);
int CatalogColumn(const Database& db, const char* name);
bool SameName(const std::string& a, const std::string& b);

// Jet 4 text: UCS-2 little-endian, or the compressed form (FF FE, then one byte for each
// character below U+0100, a NUL switching between one and two bytes a character).
std::string CompressText(const std::string& ucs2);  // the shorter of the two forms
size_t CompressedSize(const std::string& ucs2);
std::string ExpandText(const uint8_t* p, size_t n);
// The bytes a text or memo value takes in the file: Jet 4 columns flagged compressed get the
// compressed form when it is shorter.
inline std::string StoredForm(Version v, const Column& c, const std::string& s) {
  return v == Version::Jet4 && (c.type == kText || c.type == kMemo) && (c.extFlags & 0x01) ? CompressText(s) : s;
}
// Jet 3 rows: the jump table can name at most one entry past the data (a dummy); rows whose
// tail would need more cannot be read back and are refused as too large.
inline bool Jet3JumpsFit(size_t dataEnd, size_t jumps) { return jumps <= dataEnd / 256 + 1; }
}  // namespace jet
