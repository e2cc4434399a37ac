// The line reader of macro files: one logical line cut into tokens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CBufFile;

namespace scriptapi {

enum LineResult : int { kLineTokens = 0, kLineEmpty = 1, kLineEof = 2, kLineError = 3 };

constexpr size_t kMaxLineTokens = 255;
constexpr size_t kMaxTokenBytes = 511;

// Raises lineNumber before it reads (and once more for each continued physical line).
// Tokens keep the writer's case; a string token is its opening quote and the characters,
// a comment token the apostrophe and the comment.
int ReadMacroLine(CBufFile& file, int32_t& lineNumber, std::vector<std::string>& tokens);

inline bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsStringToken(const std::string& t) { return !t.empty() && t[0] == '"'; }
inline bool IsCommentToken(const std::string& t) { return !t.empty() && t[0] == '\''; }

}  // namespace scriptapi
