// Fixed-width Shift-JIS fields of the parameter blocks as texts: read within the field,
// written cut on a character boundary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pages {

// The text of a field up to its first NUL, never past its width; a lead byte whose trail
// byte lies outside the field is left out.
std::string FieldString(const void* field, size_t width);
// At most n bytes of text, cut so that no double-byte character is split.
std::string CutMb(const std::string& text, size_t n);
// Clears the n bytes of the field and copies at most n bytes of the text, cut on a
// character boundary: the field is unterminated only when the text fills it.
void PutFieldText(void* field, size_t n, const std::string& text);
// True when the text ends with the single-byte character c (a trail byte does not count).
bool EndsWithChar(const std::string& text, char c);
std::string TrimRightBlanks(const std::string& text);
// Single-byte a-z to capitals; double-byte characters untouched.
std::string UpperSingle(const std::string& text);

}  // namespace pages
