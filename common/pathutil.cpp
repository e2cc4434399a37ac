/*
 * Takes apart and rebuilds Windows paths, device names and command lines held as Shift-JIS bytes.
 * Scans for a separator, quote or dot step by whole characters, because a trail byte can have the
 * value of a backslash or a letter. SplitPath first makes a path absolute and then cuts it in
 * four; ChangeFileExt and IsWildPath work on its pieces and free them.
 */
#include "common/pathutil.h"

#include <cstdio>
#include <cstring>

#include "common/cp932.h"

namespace {

char* NewString(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Index of the last occurrence of c at a character boundary at or after `from`, or npos.
size_t LastCharAt(const std::string& s, char c, size_t from) {
  size_t found = std::string::npos;
  for (size_t i = from; i < s.size(); i += cp932::CharLen(s.c_str() + i))
    if (s[i] == c) found = i;
  return found;
}

// `from` must be a character boundary; a scan begun on a trail byte would pair the following bytes
// wrongly.
size_t FirstCharAt(const std::string& s, char c, size_t from) {
  for (size_t i = from; i < s.size(); i += cp932::CharLen(s.c_str() + i))
    if (s[i] == c) return i;
  return std::string::npos;
}

// Checking the last byte alone would mistake the character 0x95 0x5C for a closing backslash.
bool EndsWithBackslash(const std::string& s) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < s.size(); i += cp932::CharLen(s.c_str() + i)) last = i;
  return last != std::string::npos && s[last] == '\\';
}

}  // namespace

// Returns 1 with the requested parts filled, or 0 with them null. "C:\a\b.tar.gz" gives "C:",
// "\a\", "b.tar" and ".gz". The caller frees each part with delete[]; a null out pointer skips
// that part.
int SplitPath(const char* path, char** drive, char** dir, char** name, char** ext) {
  char** outs[4] = {drive, dir, name, ext};
  for (char** o : outs)
    if (o) *o = nullptr;
  if (!path) return 0;

  std::string s(path);
  size_t lead = s.find_first_not_of(' ');
  s = lead == std::string::npos ? std::string() : s.substr(lead);
  if (!s.empty() && s[0] == '"') {
    // With no closing quote the rest of the string is taken.
    size_t close = FirstCharAt(s, '"', 1);
    s = s.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }

  bool unc = s.size() >= 2 && s[0] == '\\' && s[1] == '\\';
  bool hasColon = s.size() >= 2 && s[1] == ':' && !cp932::IsLead(s[0]);
  if (!unc) {
    if (!s.empty() && s[0] == '\\') {
      s = CurrentDirectory().substr(0, 2) + s;
    } else if (!hasColon) {
      std::string cwd = CurrentDirectory();
      s = cwd + (EndsWithBackslash(cwd) ? "" : "\\") + s;
    }
    // "D:x" becomes "D:\x" and "D:" becomes "D:\"; the current directory of that drive is not
    // consulted.
    if (s.size() >= 2 && s[1] == ':' && (s.size() == 2 || s[2] != '\\')) s = s.substr(0, 2) + '\\' + s.substr(2);
  }

  size_t driveEnd;
  if (unc) {
    // For "\\srv\share\f" the drive part is "\\srv" and the directory "\share\".
    driveEnd = FirstCharAt(s, '\\', 2);
    if (driveEnd == std::string::npos) return 0;
  } else {
    if (s.size() < 2 || s[1] != ':' || cp932::IsLead(s[0])) return 0;
    driveEnd = 2;
  }
  size_t lastSlash = LastCharAt(s, '\\', driveEnd);
  if (lastSlash == std::string::npos) return 0;
  // Searched only after the last backslash, so a dot in a folder name starts no extension.
  size_t dot = LastCharAt(s, '.', lastSlash + 1);

  std::string parts[4] = {
      s.substr(0, driveEnd),
      s.substr(driveEnd, lastSlash + 1 - driveEnd),
      dot == std::string::npos ? s.substr(lastSlash + 1) : s.substr(lastSlash + 1, dot - lastSlash - 1),
      dot == std::string::npos ? std::string() : s.substr(dot),
  };
  for (int i = 0; i < 4; ++i)
    if (outs[i]) *outs[i] = NewString(parts[i]);
  return 1;
}

// `ext` comes without its dot; null leaves a bare dot at the end. A relative path comes back
// absolute, so dest needs room for the full path. When the path can't be split, dest becomes
// empty.
void ChangeFileExt(char* dest, const char* path, const char* ext) {
  char *drive = nullptr, *dir = nullptr, *name = nullptr;
  if (!SplitPath(path, &drive, &dir, &name, nullptr)) {
    dest[0] = 0;
    return;
  }
  std::string r = std::string(drive) + dir + name + "." + (ext ? ext : "");
  std::memcpy(dest, r.c_str(), r.size() + 1);
  delete[] drive;
  delete[] dir;
  delete[] name;
}

// Wildcards count only in the name and extension, not in the folders; a path that can't be split
// gives 0.
int IsWildPath(const char* path) {
  char *name = nullptr, *ext = nullptr;
  if (!SplitPath(path, nullptr, nullptr, &name, &ext)) return 0;
  auto wild = [](const char* s) {
    for (const char* p = s; *p; p += cp932::CharLen(p))
      if (*p == '?' || *p == '*') return true;
    return false;
  };
  int r = (wild(name) || wild(ext)) ? 1 : 0;
  delete[] name;
  delete[] ext;
  return r;
}

// n leaves out the terminator, so dest needs n + 1 bytes.
void StrCopyMb(char* dest, const char* src, int n) {
  int i = 0;
  while (i < n && src[i]) {
    int len = static_cast<int>(cp932::CharLen(src + i));
    // A double-byte character that would be cut in half is left out: with n 3, two such characters
    // copy as 2 bytes.
    if (i + len > n) break;
    std::memcpy(dest + i, src + i, static_cast<size_t>(len));
    i += len;
  }
  dest[i] = 0;
}

char* StrUpperMb(char* s) {
  for (char* p = s; *p; p += cp932::CharLen(p))
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  return s;
}

char* StrTrimRightMb(char* s) {
  char* cut = s;  // just after the last character that is not a single-byte blank
  for (char* p = s; *p;) {
    size_t len = cp932::CharLen(p);
    // A double-byte character always counts as text, so a full-width space at the end is kept.
    if (len == 2 || *p != ' ') cut = p + len;
    p += len;
  }
  *cut = 0;
  return s;
}

// One rule in both builds: the upper-cased copies compared byte by byte as unsigned values
// (Shift-JIS code order), -1, 0 or 1. lstrcmpA's order depends on the system's locale.
int StrCmpNoCase(const char* a, const char* b) {
  std::string ua(a), ub(b);
  StrUpperMb(ua.data());
  StrUpperMb(ub.data());
  int r = std::strcmp(ua.c_str(), ub.c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// 0x91 gives "FDD1" and 0x03 "HDD3"; a high digit other than 9 means HDD. The caller frees the
// string with delete[].
char* DevNoToName(uint16_t devCode) {
  char* s = new char[32];
  std::snprintf(s, 32, ((devCode & 0xF0) == 0x90) ? "FDD%d" : "HDD%d", devCode & 0x0F);
  return s;
}

// "hdd2" gives 2 and "FDD1" gives 0x91. Names not starting with HDD, null included, get an FDD
// code, and a missing digit counts as 0.
uint16_t NameToDevNo(const char* name) {
  std::string u(name ? name : "");
  StrUpperMb(u.data());
  int digit = (u.size() >= 4 && u[3] >= '0' && u[3] <= '9') ? u[3] - '0' : 0;
  if (u.compare(0, 3, "HDD") == 0) return static_cast<uint16_t>(digit);
  return static_cast<uint16_t>(0x90 | digit);
}

// Creates the folders that are followed by a backslash, outermost first: "C:\a\b\f.txt" makes
// "C:\a", then "C:\a\b". The last component is not created unless a backslash follows it.
int MakeDirTreeWith(const char* path, const std::function<bool(const std::string&)>& exists,
                    const std::function<bool(const std::string&)>& create) {
  std::string s(path ? path : "");
  size_t start;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    // \\server\share\...: the server and the share are not folders to create.
    size_t server = FirstCharAt(s, '\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : FirstCharAt(s, '\\', server + 1);
    if (share == std::string::npos) return 1;
    start = share + 1;
  } else {
    // Skips the root, as in "C:\".
    start = std::min<size_t>(3, s.size());
  }
  for (size_t i = start; i < s.size(); i += cp932::CharLen(s.c_str() + i)) {
    if (s[i] != '\\') continue;
    std::string prefix = s.substr(0, i);
    // The first failure ends the walk; folders already made stay.
    if (!exists(prefix) && !create(prefix)) return 0;
  }
  return 1;
}

// Gives the program in quotes followed by its arguments up to the file name: c:\a b\x.exe /p "%1"
// becomes "C:\A B\X.EXE" /p. Without quotes the program ends at the first blank after .EXE or
// .DLL, so blanks in folder names do no harm.
std::string AssocCommandFromLine(const std::string& line) {
  std::string program, args;
  if (!line.empty() && line[0] == '"') {
    size_t close = FirstCharAt(line, '"', 1);
    if (close == std::string::npos) {
      program = line.substr(1);
    } else {
      program = line.substr(1, close - 1);
      args = line.substr(close + 1);
    }
  } else {
    std::string upper(line);
    StrUpperMb(upper.data());
    size_t cut = std::string::npos;
    for (size_t i = 0; i < upper.size(); i += cp932::CharLen(upper.c_str() + i)) {
      if (upper[i] == ' ' && i >= 4 &&
          (upper.compare(i - 4, 4, ".EXE") == 0 || upper.compare(i - 4, 4, ".DLL") == 0)) {
        cut = i;
        break;
      }
    }
    if (cut == std::string::npos) {
      program = upper;
    } else {
      program = upper.substr(0, cut);
      // Upper-casing keeps byte offsets, so the cut also fits the original line, from which the
      // arguments keep their case.
      args = line.substr(cut);
    }
  }
  // Cut the arguments where the file name goes.
  size_t q = args.find("\"%1\"");
  // The quoted form goes first, as cutting at the bare %1 would leave its opening quote behind.
  // Whatever follows the placeholder is dropped too.
  if (q != std::string::npos) args.erase(q);
  size_t p = args.find("%1");
  if (p != std::string::npos) args.erase(p);
  size_t keep = args.size();
  while (keep > 0 && args[keep - 1] == ' ') --keep;
  args.erase(keep);
  return "\"" + program + "\"" + args;
}
