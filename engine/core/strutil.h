// Small Shift-JIS-aware string helpers of the core over fixed-width fields.
#pragma once
#include <cstring>
#include <string>

namespace xfm {

// The text of a field: up to its first zero, within its width.
inline std::string Field(const char* f, size_t width) {
  size_t n = 0;
  while (n < width && f[n]) ++n;
  return std::string(f, n);
}
template <size_t N>
inline std::string Field(const char (&f)[N]) {
  return Field(f, N);
}
// Stores a text into a field, cut on a character boundary so that the field ends with zero.
void PutField(char* f, size_t width, const std::string& text);
template <size_t N>
inline void PutField(char (&f)[N], const std::string& text) {
  PutField(f, N, text);
}
// Stores a name into a field: the whole width may be used (no zero after a full field),
// never more.
void PutName(char* f, size_t width, const std::string& text);
template <size_t N>
inline void PutName(char (&f)[N], const std::string& text) {
  PutName(f, N, text);
}
std::string TrimRight(const std::string& s);
std::string Cut(const std::string& s, size_t n);
std::string Upper(const std::string& s);
bool IsEmptyText(const char* f);  // first byte blank or zero

struct PathParts {
  std::string drive, dir, name, ext;
};
PathParts Split(const std::string& path);
bool IsWild(const std::string& path);
// A file of a folder: "folder\name" (natively, where folders are POSIX paths, with a slash).
std::string InFolder(const std::string& folder, const std::string& name);
// The folder of a path: everything before its last separator (either slash).
std::string FolderOf(const std::string& path);

}  // namespace xfm
