/*
 * Moves text between strings and fixed-width fields and takes paths apart without splitting
 * double-byte characters. Both field writers zero the field and then rely on Cut for the length.
 * The multibyte routines work in place on zero-ended buffers, so the wrappers copy the string
 * first and return the text up to its first zero.
 */
#include "engine/core/strutil.h"

#include <vector>

#include "common/cp932.h"
#include "common/pathutil.h"

namespace xfm {

void PutField(char* f, size_t width, const std::string& text) {
  std::memset(f, 0, width);
  if (width == 0) return;
  // One byte is held back for the closing zero, so a field of 18 takes at most 17 bytes.
  std::string s = Cut(text, width - 1);
  std::memcpy(f, s.data(), s.size());
}

void PutName(char* f, size_t width, const std::string& text) {
  std::memset(f, 0, width);
  std::string s = Cut(text, width);
  std::memcpy(f, s.data(), s.size());
}

std::string TrimRight(const std::string& s) {
  std::vector<char> buf(s.begin(), s.end());
  buf.push_back('\0');
  StrTrimRightMb(buf.data());
  return buf.data();
}

std::string Cut(const std::string& s, size_t n) {
  std::vector<char> buf(n + 1, '\0');
  std::string src = s.c_str();  // up to the first zero
  StrCopyMb(buf.data(), src.c_str(), static_cast<int>(n));
  return buf.data();
}

std::string Upper(const std::string& s) {
  std::vector<char> buf(s.begin(), s.end());
  buf.push_back('\0');
  StrUpperMb(buf.data());
  return buf.data();
}

bool IsEmptyText(const char* f) { return f[0] == ' ' || f[0] == '\0'; }

PathParts Split(const std::string& path) {
  char *d = nullptr, *r = nullptr, *n = nullptr, *e = nullptr;
  PathParts parts;
  SplitPath(path.c_str(), &d, &r, &n, &e);
  parts.drive = d ? d : "";
  parts.dir = r ? r : "";
  parts.name = n ? n : "";
  parts.ext = e ? e : "";
  // The parts are arrays handed over by SplitPath, so they are released once copied.
  delete[] d;
  delete[] r;
  delete[] n;
  delete[] e;
  return parts;
}

bool IsWild(const std::string& path) { return IsWildPath(path.c_str()) != 0; }

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + (!folder.empty() && folder[0] == '/' ? "/" : "\\") + name;
}

std::string FolderOf(const std::string& path) {
  size_t last = std::string::npos;
  // Steps by whole characters because the second byte of a Shift-JIS character can equal the
  // backslash, as in 表 (95 5C).
  for (size_t i = 0; i < path.size(); i += cp932::CharLen(path.c_str() + i))
    if (path[i] == '\\' || path[i] == '/') last = i;
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

}  // namespace xfm
