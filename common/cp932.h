// Code page 932 (Shift-JIS) without the process code page: lead-byte test and the
// mapping to and from UTF-16, from the project's own generated tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp932 {

// True for the lead bytes of double-byte characters (0x81-0x9F, 0xE0-0xFC).
inline bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsLead(char c) { return IsLead(static_cast<uint8_t>(c)); }

// Length in bytes of the character at p: 2 for a lead byte followed by a non-NUL byte, else 1.
inline size_t CharLen(const char* p) { return (IsLead(p[0]) && p[1] != 0) ? 2 : 1; }

// Code point of a single byte (0 for lead bytes; byte 0 gives U+0000).
uint16_t SingleToUnicode(uint8_t b);
// Code point of a double-byte code, 0 when the code is not assigned.
uint16_t DoubleToUnicode(uint8_t lead, uint8_t trail);
// Shift-JIS code of a code point: a byte value below 0x100 or a double-byte code
// (lead << 8 | trail); 0 when the code page has no character for it (U+0000 gives 0 too).
uint16_t FromUnicode(uint16_t u);

// Whole strings. Unmapped bytes become U+30FB (katakana middle dot) when decoding, and
// unmapped characters become `fallback` when encoding. A lead byte at the end of the
// input decodes as unmapped.
std::u16string ToUtf16(std::string_view sjis);
std::string FromUtf16(std::u16string_view text, char fallback = '?');

}  // namespace cp932
