// The floppy driver named by the Flpydisk service's ImagePath (case does not matter).
#include <string>

#include "common/cp932.h"
#include "common/registry.h"

namespace {

// Trail bytes of double-byte characters stay as they are.
std::string Lower(const char* s) {
  std::string out;
  while (s && *s) {
    size_t n = cp932::CharLen(s);
    if (n == 1 && *s >= 'A' && *s <= 'Z') {
      out.push_back(static_cast<char>(*s - 'A' + 'a'));
    } else {
      out.append(s, n);
    }
    s += n;
  }
  return out;
}

}  // namespace

int FloppyDriverKindOfImagePath(const char* imagePath) {
  std::string p = Lower(imagePath);
  if (p.find("necpflpy.sys") != std::string::npos) return 2;
  if (p.find("fjflpy.sys") != std::string::npos) return 3;
  return 4;
}

bool ImagePathIsZqflpy(const char* imagePath) {
  return Lower(imagePath).find("zqflpy.sys") != std::string::npos;
}
