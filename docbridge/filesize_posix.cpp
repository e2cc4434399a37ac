// Natively the pattern's folder is listed and its names matched the way DOS matches them:
// "*" any run, "?" one character, letters without regard to case.
#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "docbridge/internal.h"

namespace docbridge {
namespace {

// A star tries each tail of the name, the empty one included: for "*.TXT" and "a.txt" it takes "a"
// and the rest matches letter by letter.
bool Match(const char* pat, const char* name) {
  if (!*pat) return !*name;
  if (*pat == '*') {
    for (const char* n = name;; ++n) {
      if (Match(pat + 1, n)) return true;
      if (!*n) return false;
    }
  }
  if (!*name) return false;
  if (*pat != '?' && std::tolower(static_cast<unsigned char>(*pat)) !=
                         std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return Match(pat + 1, name + 1);
}

}  // namespace

// Takes the first regular file in the order the folder is listed. The folder part keeps its slash,
// so "/x" is looked up in "/" and names can be joined on directly.
uint32_t FirstMatchSize(const char* pattern) {
  std::string path(pattern);
  for (char& c : path)
    if (c == '\\') c = '/';
  size_t cut = path.rfind('/');
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  std::string pat = cut == std::string::npos ? path : path.substr(cut + 1);
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  uint32_t size = 0;
  while (dirent* e = readdir(d)) {
    if (!Match(pat.c_str(), e->d_name)) continue;
    struct stat st;
    std::string full = (cut == std::string::npos ? "" : folder) + e->d_name;
    // Folders and entries that cannot be examined are passed over, and the search goes on.
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Sizes of 4 GB and more keep their low 32 bits.
    size = static_cast<uint32_t>(st.st_size);
    break;
  }
  closedir(d);
  return size;
}

}  // namespace docbridge

#include <cstdlib>

namespace docbridge {

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace docbridge
