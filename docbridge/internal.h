// Shared inside docbridge: Shift-JIS byte classes and path parts.
#pragma once

#include <cstdint>
#include <string>

#include "sysroster/helpers/cp932data.h"
#include "sysroster/helpers/zqhelp.h"

namespace docbridge {

inline bool IsLead(uint8_t c) { return zqhelp::IsLead(c); }
inline bool IsTrail(uint8_t c) { return zqcp932::kTrail[c] != 0; }
// A character of one byte: ASCII graphics, the blank and half-width katakana.
inline bool IsSingleChar(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

// The helper module's path parts, for texts the caller keeps (they only look).
inline const char* FileNamePtr(const char* path) { return getFileNamePtr(const_cast<char*>(path)); }
inline const char* ExtPtr(const char* path) { return getExtPtr(const_cast<char*>(path)); }

// The JIS X 0208 code of a double-byte Shift-JIS code; 0 when it has none.
uint16_t SjisToJis(uint16_t sjis);

// The system's temporary folder ("" when it has none), and the path separator.
std::string TempFolder();
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The size of the first file that matches a pattern with wildcards; 0 when none does.
uint32_t FirstMatchSize(const char* pattern);

}  // namespace docbridge
