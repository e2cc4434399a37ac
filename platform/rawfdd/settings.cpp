// The settings file: which image backs which device, and the drive letters.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/rawfdd/rawfdd.h"

namespace rawfdd {
namespace {

// Turns the settings text into a Settings value in one pass over its lines. A section header
// selects either a device entry or the controller model, and the key lines after it fill whichever
// was selected. Model keys are first collected per library and merged only after the last line, so
// their order in the file does not matter. Any line that makes no sense ends the parse with its
// number, and the caller's Settings is replaced only when the whole text was good.
constexpr size_t kMaxLine = 4096;

// Carriage returns count as blanks, so files with CRLF line ends parse like those with LF. A
// string of blanks gives an empty one.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A letter and colon is enough, so a drive-relative path such as c:disk.d88 is also left without
// the base folder.
bool IsAbsolute(const std::string& p) {
  return (!p.empty() && (p[0] == '/' || p[0] == '\\')) || (p.size() >= 2 && p[1] == ':');
}

bool Number(const std::string& v, uint32_t max, uint32_t* out) {
  // Six digits are at most 999999, so the sum below cannot overflow before it is compared with
  // max. Leading zeros count towards the six.
  if (v.empty() || v.size() > 6) return false;
  uint32_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n > max) return false;
  *out = n;
  return true;
}

// Section names: fd0-fd3 (diskette units 0x90-0x93), hd0-hd3 (hard disks 0-3).
bool DeviceOfSection(const std::string& name, uint16_t* device) {
  std::string n = Lower(name);
  // The length test comes first and guards n[2]. For example, FD2 becomes fd2, unit 2, device
  // 0x92.
  if (n.size() != 3 || n[2] < '0' || n[2] > '3') return false;
  uint16_t unit = static_cast<uint16_t>(n[2] - '0');
  if (n.compare(0, 2, "fd") == 0) {
    *device = static_cast<uint16_t>(0x90 + unit);
    return true;
  }
  if (n.compare(0, 2, "hd") == 0) {
    *device = unit;
    return true;
  }
  return false;
}

// "all", "none" or machine types separated by blanks or commas.
bool ParseTypes(const std::string& v, TypeSet* out) {
  std::string l = Lower(v);
  // The set is built aside and copied out only on success. A fresh TypeSet already lets every type
  // through, which is what "all" needs.
  TypeSet t;
  if (l == "all") {
    *out = t;
    return true;
  }
  t.all = false;
  if (l == "none") {
    *out = t;
    return true;
  }
  size_t i = 0;
  while (i < l.size()) {
    if (l[i] == ' ' || l[i] == ',' || l[i] == '\t') {
      ++i;
      continue;
    }
    // For "7, 11" the first token ends at the comma, giving 7. The comma and blank are then
    // skipped and the second token runs to the end, giving 11.
    size_t j = l.find_first_of(" ,\t", i);
    if (j == std::string::npos) j = l.size();
    uint32_t n = 0;
    if (!Number(l.substr(i, j - i), 9999, &n)) return false;
    t.types.push_back(static_cast<int32_t>(n));
    i = j;
  }
  // An empty value or one of separators alone is refused, so a set that matches nothing can only
  // come from "none".
  if (t.types.empty()) return false;
  *out = t;
  return true;
}

// One library's keys as given; unset keys take the plain ones.
struct ModelKeys {
  // An empty optional means that the key was not given, which differs from a key given as "none".
  std::optional<TypeSet> fm, hd, answers;
  std::optional<bool> genericFm, genericMfm;
};

void Apply(const ModelKeys& k, LibraryModel* m) {
  if (k.fm) m->fm = *k.fm;
  if (k.hd) m->hd = *k.hd;
  if (k.answers) m->answers = *k.answers;
  if (k.genericFm) m->genericFm = *k.genericFm;
  if (k.genericMfm) m->genericMfm = *k.genericMfm;
}

}  // namespace

// The list is ignored while all is set.
bool TypeSet::Has(int32_t t) const {
  if (all) return true;
  for (int32_t x : types) {
    if (x == t) return true;
  }
  return false;
}

int LibraryIndex(const std::string& name) {
  // The order fixes the index into ControllerModel::library and, one higher, into the parser's
  // keys array. The names must stay in lower case, because the input is lowered before the
  // comparison.
  static const char* const names[] = {"rawfdd32", "rawfddnt", "rawfddntv", "rawfddxp"};
  std::string l = Lower(name);
  for (int i = 0; i < 4; ++i) {
    if (l == names[i]) return i;
  }
  return -1;
}

bool ParseSettings(const std::string& text, const std::string& baseDir, Settings* out,
                   std::string* why) {
  Settings result;
  DeviceSetting* cur = nullptr;
  bool inModel = false;
  ModelKeys keys[5];  // the plain keys, then the four libraries'
  size_t lineNo = 0, pos = 0;
  // Captures lineNo by reference, so the message carries the line being read at the time of the
  // call.
  auto fail = [&](const char* what) {
    if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    ++lineNo;
    if (end - pos > kMaxLine) return fail("line too long");
    std::string line = Trim(text.substr(pos, end - pos));
    // For a last line without a newline this steps past the end of the text and stops the loop.
    pos = end + 1;
    // A comment must start its line. A semicolon after a value belongs to the value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail("section without ]");
      uint16_t device = 0;
      std::string section = Trim(line.substr(1, line.size() - 2));
      if (Lower(section) == "model") {
        if (result.model.present) return fail("model given twice");
        result.model.present = true;
        inModel = true;
        cur = nullptr;
        continue;
      }
      inModel = false;
      if (!DeviceOfSection(section, &device)) {
        return fail("unknown device (fd0-fd3, hd0-hd3)");
      }
      for (const DeviceSetting& d : result.devices) {
        if (d.device == device) return fail("device given twice");
      }
      result.devices.emplace_back();
      // Adding an entry may move the vector's storage, so the pointer is taken again after each
      // addition and the old one is not used again.
      cur = &result.devices.back();
      cur->device = device;
      continue;
    }
    // The first equals sign splits the line, so a value such as a path may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    std::string key = Lower(Trim(line.substr(0, eq)));
    std::string value = Trim(line.substr(eq + 1));
    if (inModel) {
      // The drive key is matched before the library prefix is split off, so it exists only in its
      // plain form. With a prefix it ends as an unknown key.
      if (key == "drive") {
        std::string v = Lower(value);
        if (v != "2mode" && v != "3mode") return fail("drive: 2mode or 3mode");
        result.model.twoMode = v == "2mode";
        continue;
      }
      ModelKeys* k = &keys[0];
      size_t dot = key.find('.');
      if (dot != std::string::npos) {
        int lib = LibraryIndex(key.substr(0, dot));
        if (lib < 0) return fail("unknown library (rawfdd32, rawfddnt, rawfddntv, rawfddxp)");
        // For rawfddxp.hd the index is 3, so the value goes to keys[4] under the key hd.
        k = &keys[1 + lib];
        key = key.substr(dot + 1);
      }
      TypeSet t;
      if (key == "fm" || key == "hd" || key == "answers") {
        if (!ParseTypes(value, &t)) return fail("machine types: all, none or a list of 0-9999");
        (key == "fm" ? k->fm : key == "hd" ? k->hd : k->answers) = t;
      } else if (key == "generic") {
        std::string v = Lower(value);
        if (v != "all" && v != "mfm" && v != "fm" && v != "none") {
          return fail("generic: all, mfm, fm or none");
        }
        // One key sets both flags: mfm turns FM off and MFM on, and none turns both off.
        k->genericFm = v == "all" || v == "fm";
        k->genericMfm = v == "all" || v == "mfm";
      } else {
        return fail("unknown key");
      }
      continue;
    }
    if (!cur) return fail("key before the first section");
    uint32_t n = 0;
    if (key == "image") {
      // An empty value stays empty instead of becoming the base folder, because an empty image
      // means a drive with no medium.
      cur->image = value.empty() || IsAbsolute(value) || baseDir.empty()
                       ? value
                       : baseDir + (baseDir.back() == '/' || baseDir.back() == '\\' ? "" :
#ifdef _WIN32
                                                                                      "\\"
#else
                                                                                      "/"
#endif
                                                                                      ) + value;
    } else if (key == "letter") {
      if (value.size() != 1) return fail("letter: one letter A-Z");
      char c = value[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c < 'A' || c > 'Z') return fail("letter: one letter A-Z");
      cur->letter = c;
    } else if (key == "protect") {
      if (value != "0" && value != "1") return fail("protect: 0 or 1");
      cur->protect = value == "1";
    } else if (key == "format") {
      std::string f = Lower(value);
      if (f != "" && f != "auto" && f != "d88" && f != "imd" && f != "raw" && f != "hdd") {
        return fail("format: auto, d88, imd, raw or hdd");
      }
      cur->format = f == "auto" ? "" : f;
    } else if (key == "raw") {
      cur->raw = value;
    } else if (key == "sectorsize") {
      if (!Number(value, 65535, &n) || (n != 256 && n != 512)) return fail("sectorsize: 256 or 512");
      cur->sectorSize = static_cast<uint16_t>(n);
    } else if (key == "heads") {
      if (!Number(value, 255, &n) || n == 0) return fail("heads: 1-255");
      cur->heads = static_cast<uint16_t>(n);
    } else if (key == "sectors") {
      if (!Number(value, 255, &n) || n == 0) return fail("sectors: 1-255");
      cur->sectors = static_cast<uint16_t>(n);
    } else {
      return fail("unknown key");
    }
  }
  Apply(keys[0], &result.model.base);
  for (int i = 0; i < 4; ++i) {
    // Each library starts from the merged plain keys and then takes its own. With "hd = 4 5" and
    // "rawfddxp.hd = all", index 3 lets every type through and the other three only 4 and 5,
    // whichever line came first.
    result.model.library[i] = result.model.base;
    Apply(keys[1 + i], &result.model.library[i]);
  }
  *out = std::move(result);
  return true;
}

}  // namespace rawfdd
