/*
 * Turns two text files, DISK.MNU and KISYU.MNU, into the in-memory tables that the flows choose
 * from, keeping the rows meant for this system kind and PC family. Load reads the first file
 * whole, then holds the text of the second in memory, where the section readers scan it one table
 * at a time until CloseKisyuMnu. The readers share one pattern: clear the table, Prepare room,
 * skip an unwanted row, fill the Slot, and count it with Accept. A row abandoned before Accept is
 * not in the table. Results are kOk or a code naming what failed.
 */
#include "modelpick/core/db.h"

#include <cstdlib>
#include <cstring>

namespace modelpick {

namespace {

int gFailAfter = 0;

// Tells the first byte of a two-byte Shift-JIS character. The second byte can be 0x7E, the code of
// '~', so the scans step over such pairs whole.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Lines as fgets reads them into a buffer of 260 bytes: a longer line comes in pieces. Empty
// lines and comments ("/", ";") are passed over.
class Lines {
 public:
  explicit Lines(const std::string& text) : t_(text) {}
  bool Next(std::string* line) {
    while (pos_ < t_.size()) {
      size_t nl = t_.find('\n', pos_);
      size_t end = nl == std::string::npos ? t_.size() : nl + 1;
      // A line of 300 bytes comes back as 259 and then 41, and the second piece is tested and
      // split as a line of its own.
      if (end - pos_ > kLimit) end = pos_ + kLimit;
      line->assign(t_, pos_, end - pos_);
      pos_ = end;
      if (!line->empty() && line->back() == '\n') line->pop_back();
      if (!line->empty() && line->back() == '\r') line->pop_back();
      if (line->empty() || (*line)[0] == '/' || (*line)[0] == ';') continue;
      return true;
    }
    return false;
  }

 private:
  static constexpr size_t kLimit = 259;
  const std::string& t_;
  size_t pos_ = 0;
};

constexpr int kMaxFields = 40;

// One Row is reused for all lines of a scan, and Split writes only the fields it finds. Fields
// past n still hold text from earlier lines, so Has must be asked before N or f is read.
struct Row {
  std::string f[kMaxFields + 1];  // f[1] is field 1
  int n = 0;
  bool Has(int i) const { return i <= n; }
  uint16_t N(int i) const { return Num16(f[i]); }
};

void Split(const std::string& line, const char* seps, Row* r) {
  SplitFields(line, seps, r->f + 1, kMaxFields, &r->n);
}

// The standard PC-family test of a flag field.
bool FamilyOk(int16_t family, uint16_t flag) { return family == 2 ? flag == 0 : flag == 1; }

const char kKisyuSeps[] = "%~";

}  // namespace

// A null answer leaves the old block valid and still the caller's, as with realloc. The added
// bytes are zeroed because realloc leaves them undefined.
void* TableAlloc::Grow(void* block, size_t oldBytes, size_t newBytes) {
  // Counts down to one forced failure: 1 fails the next call, 2 the one after; the counter is then
  // 0 and growth works again.
  if (gFailAfter > 0 && --gFailAfter == 0) return nullptr;
  void* p = std::realloc(block, newBytes);
  if (p && newBytes > oldBytes) std::memset(static_cast<char*>(p) + oldBytes, 0, newBytes - oldBytes);
  return p;
}

void TableAlloc::FailAfter(int n) { gFailAfter = n; }

// 3 means no usable combination, and callers test for it with > 2. Family 1 gives 0 on systems 1
// to 6; family 2 gives 1 on system 1 and 2 on the others, so system 5 with family 2 gives 2.
int16_t PcFamilyIndexOf(int16_t osKind, int16_t pcFamily) {
  if (osKind < 1 || osKind > 6) return 3;
  if (pcFamily == 1) return 0;
  if (pcFamily == 2) return osKind == 1 ? 1 : 2;
  return 3;
}

// A run of separators counts as one, so a line can't hold an empty field: "A~~B" gives A and B,
// and B is field 2. Text after the last allowed field is dropped.
void SplitFields(const std::string& line, const char* seps, std::string* fields, int maxFields,
                 int* count) {
  *count = 0;
  size_t i = 0, n = line.size();
  // strchr also finds the terminating null, so a zero byte has to be ruled out first.
  auto isSep = [&](unsigned char c) { return c != 0 && std::strchr(seps, c) != nullptr; };
  while (i < n && *count < maxFields) {
    while (i < n && isSep(line[i])) ++i;
    if (i >= n) break;
    size_t start = i;
    while (i < n && !isSep(line[i])) i += (IsLead(line[i]) && i + 1 < n) ? 2 : 1;
    fields[(*count)++].assign(line, start, i - start);
  }
}

// Reads like a 16-bit atoi and reports no error: "12a" gives 12, "x" gives 0, "-1" gives 65535 and
// "65537" gives 1. The sum is unsigned, so long digit strings wrap with no undefined behaviour.
uint16_t Num16(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  uint32_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10u + uint32_t(s[i] - '0');
  return uint16_t(neg ? 0u - v : v);
}

// Cuts at a whole character and leaves room for the terminator: with width 6, three two-byte
// characters are cut to two, as 6 bytes exceed the 5 allowed. Trailing spaces are dropped and the
// rest is zeroed. width must be at least 1, because width - 1 would wrap at 0.
void CopyText(char* dst, size_t width, const std::string& s) {
  size_t n = 0;
  while (n < s.size()) {
    size_t step = (IsLead(s[n]) && n + 1 < s.size()) ? 2 : 1;
    if (n + step > width - 1) break;
    n += step;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  std::memcpy(dst, s.data(), n);
  std::memset(dst + n, 0, width - n);
}

int16_t MachineDb::Load() {
  int16_t r;
  if ((r = disk.Prepare()) || (r = sysVer.Prepare()) || (r = types.Prepare()) ||
      (r = typeMe.Prepare()) || (r = typeSub.Prepare()) || (r = drivers.Prepare()) ||
      (r = kani.Prepare()) || (r = brands.Prepare()) || (r = groups.Prepare()) ||
      (r = machines.Prepare()) || (r = candidates.Prepare()) || (r = recommended.Prepare()) ||
      (r = allTypes.Prepare()))
    return r;
  // The KISYU.MNU text must be open before its sections are read, since they refuse with
  // kKisyuOpen otherwise. The type and driver sections are read here; the rest are left to later
  // calls.
  if ((r = ReadDiskMnu()) || (r = OpenKisyuMnu()) || (r = ReadTypeSection()) ||
      (r = ReadDriverSection()))
    return r;
  return kOk;
}

void MachineDb::Free() {
  disk.Free();
  sysVer.Free();
  types.Free();
  typeMe.Free();
  typeSub.Free();
  drivers.Free();
  kani.Free();
  brands.Free();
  groups.Free();
  machines.Free();
  candidates.Free();
  recommended.Free();
  allTypes.Free();
  CloseKisyuMnu();
}

int16_t MachineDb::ReadDiskMnu() {
  disk.Clear();
  sysVer.Clear();
  std::string text;
  if (!src_->Read(env_->suiteFolder + "DISK.MNU", &text)) return kDiskOpen;
  const int16_t kind = env_->osKind;
  // A system kind without a heading here matches no section, and the empty table then gives
  // kDiskBad. An empty sysVer is not an error.
  const char* driveHead = Is9x(kind) ? "#DISK32" : kind == 4 ? "#DISK" : kind == 5 ? "#FLOPW2K" : nullptr;
  const char* verHead = kind == 4 ? "#SYSVER32" : kind == 5 ? "#SYSVER2K" : nullptr;
  enum { kOutside, kDrives, kVersions } state = kOutside;
  Lines lines(text);
  std::string line;
  Row r;
  while (lines.Next(&line)) {
    if (line == "#END") {
      state = kOutside;
      continue;
    }
    if (state == kOutside) {
      if (driveHead && line == driveHead) state = kDrives;
      else if (verHead && line == verHead) state = kVersions;
      continue;
    }
    Split(line, ",", &r);
    if (state == kDrives) {
      if (disk.Prepare()) return kNoMemory;
      // A line without field 7 fits both families. Otherwise family 2 needs 0 there and other
      // families need 1.
      if (r.Has(7) && !FamilyOk(env_->pcFamily, r.N(7))) continue;
      TypeListRow& row = disk.Slot();
      if (r.Has(1)) CopyText(row.name, sizeof row.name, r.f[1]);
      if (r.Has(2)) row.type = r.N(2);
      if (r.Has(9)) row.sd2hd = r.N(9);
      if (r.Has(10)) row.sd2dd = r.N(10);
      disk.Accept();
    } else {
      if (sysVer.Prepare()) return kNoMemory;
      if (r.Has(2) && r.N(2) == 0) continue;
      if (r.Has(3) && !FamilyOk(env_->pcFamily, r.N(3))) continue;
      SysVerRow& row = sysVer.Slot();
      if (r.Has(1)) CopyText(row.driver, sizeof row.driver, r.f[1]);
      uint32_t hi = r.Has(4) ? r.N(4) : 0, lo = r.Has(5) ? r.N(5) : 0;
      // The two halves make one number that compares in version order: 4 and 10 give 0x0004000A.
      row.minVersion = (hi << 16) | lo;
      sysVer.Accept();
    }
  }
  return disk.count() ? kOk : kDiskBad;
}

int16_t MachineDb::OpenKisyuMnu() {
  // Open text is kept as it is, even if suiteFolder has changed since; CloseKisyuMnu comes first
  // when the file must be read anew.
  if (kisyuOpen_) return kOk;
  kisyu_.clear();
  if (!src_->Read(env_->suiteFolder + "KISYU.MNU", &kisyu_)) return kKisyuOpen;
  kisyuOpen_ = true;
  return kOk;
}

void MachineDb::CloseKisyuMnu() {
  kisyuOpen_ = false;
  kisyu_.clear();
}

namespace {

// Flat sections: the header starts rows until "#END"; then the header is looked for again.
template <class F>
void ScanFlat(const std::string& text, const char* head, F&& onRow) {
  Lines lines(text);
  std::string line;
  Row r;
  bool in = false;
  while (lines.Next(&line)) {
    if (!in) {
      in = line == head;
      continue;
    }
    if (line == "#END") {
      in = false;
      continue;
    }
    Split(line, kKisyuSeps, &r);
    // A false answer ends the scan, but the caller isn't told why, so the readers keep their own
    // out-of-memory flag.
    if (!onRow(r)) return;
  }
}

// Sections with one sub-block per OS group. onRow returns false to stop (no memory).
// Returns the malformed code on a stray "%" line inside the open sub-block.
template <class F>
int16_t ScanOsBlocks(const std::string& text, const char* head, int group, bool nextSubBlock,
                     int16_t bad, F&& onRow) {
  Lines lines(text);
  std::string line;
  Row r;
  enum { kOutside, kSection, kSub } state = kOutside;
  while (lines.Next(&line)) {
    if (line == "#END") {
      state = kOutside;
      continue;
    }
    if (state == kOutside) {
      if (line == head) state = kSection;
      continue;
    }
    if (state == kSection) {
      if (line[0] == '%') {
        Split(line, kKisyuSeps, &r);
        // END is excluded by name because Num16 would read it as 0, which could equal the group.
        if (r.n >= 1 && r.f[1] != "END" && int16_t(r.N(1)) == group) state = kSub;
      }
      continue;
    }
    if (line == "%END") {
      // With nextSubBlock a later block of the same group adds its rows too; without it the scan
      // leaves the section and looks for the heading again.
      state = nextSubBlock ? kSection : kOutside;
      continue;
    }
    // A new block heading here means the %END is missing. Text that simply runs out, or an #END,
    // is accepted.
    if (line[0] == '%') return bad;
    Split(line, kKisyuSeps, &r);
    if (!onRow(r)) return kNoMemory;
  }
  return kOk;
}

// Sections with a sub-block per brand or group number; "#END" does not end them.
template <class F>
int16_t ScanNumbered(const std::string& text, const char* head, int16_t number, int16_t bad,
                     F&& onRow) {
  Lines lines(text);
  std::string line;
  Row r;
  enum { kOutside, kSection, kSub } state = kOutside;
  while (lines.Next(&line)) {
    if (state == kOutside) {
      if (line == head) state = kSection;
      continue;
    }
    if (state == kSection) {
      if (line[0] == '%') {
        Split(line, kKisyuSeps, &r);
        if (r.n >= 1 && r.f[1] != "END" && int16_t(r.N(1)) == number) state = kSub;
      }
      continue;
    }
    if (line == "%END") {
      state = kOutside;
      continue;
    }
    if (line[0] == '%') return bad;
    Split(line, kKisyuSeps, &r);
    if (!onRow(r)) return kNoMemory;
  }
  return kOk;
}

}  // namespace

int16_t MachineDb::ReadTypeSection() {
  types.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  const int16_t kind = env_->osKind;
  // The valid field and the first of rank, boost flag, third number for this system.
  const int valid = Is9x(kind) ? 2 : kind == 4 ? 6 : kind == 5 ? 10 : 0;
  bool oom = false;
  ScanFlat(kisyu_, "#TYPE", [&](const Row& r) {
    if (types.Prepare()) return !(oom = true);
    if (valid && r.Has(valid) && r.N(valid) == 0) return true;
    TypeRow& row = types.Slot();
    if (r.Has(1)) row.type = r.N(1);
    // System 5 has its valid field at 10, so rank, boost and third come from 11, 12 and 13, and
    // nt5Code from 17. A system kind with valid 0 has its rows kept with just the type.
    if (valid) {
      if (r.Has(valid + 1)) row.rank = r.N(valid + 1);
      if (r.Has(valid + 2)) row.boost = r.N(valid + 2);
      if (r.Has(valid + 3)) row.third = r.N(valid + 3);
    }
    if (kind == 5 && r.Has(17)) row.nt5Code = r.N(17);
    types.Accept();
    return true;
  });
  if (oom) return kNoMemory;
  return types.count() ? kOk : kTypeBad;
}

int16_t MachineDb::ReadTypeMeSection() {
  typeMe.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  return ScanOsBlocks(kisyu_, "#TYPEME", OsGroup(env_->osKind), true, kTypeMeBad, [&](const Row& r) {
    if (typeMe.Prepare()) return false;
    uint16_t& t = typeMe.Slot();
    if (r.Has(1)) t = r.N(1);
    typeMe.Accept();
    return true;
  });
}

int16_t MachineDb::ReadTypeSubSection() {
  typeSub.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  return ScanOsBlocks(kisyu_, "#TYPESUB", OsGroup(env_->osKind), true, kTypeMeBad,
                      [&](const Row& r) {
                        if (typeSub.Prepare()) return false;
                        TypeSubRow& row = typeSub.Slot();
                        if (r.Has(1)) row.key = r.N(1);
                        for (int i = 0; i < 5; ++i)
                          if (r.Has(2 + i)) row.sub[i] = r.N(2 + i);
                        typeSub.Accept();
                        return true;
                      });
}

int16_t MachineDb::ReadDriverSection() {
  drivers.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  int16_t res = ScanOsBlocks(kisyu_, "#DRIVER", OsGroup(env_->osKind), false, kDriverBad,
                             [&](const Row& r) {
                               if (drivers.Prepare()) return false;
                               DriverRow& row = drivers.Slot();
                               if (r.Has(1)) CopyText(row.file, sizeof row.file, r.f[1]);
                               if (r.Has(2)) CopyText(row.text, sizeof row.text, r.f[2]);
                               if (r.Has(3)) row.recType = r.N(3);
                               if (r.Has(4)) row.level = r.N(4);
                               // The flag's number stands for the computer too unless a
                               // sixth field follows.
                               if (r.Has(5)) row.notInstalled = row.computer = r.N(5);
                               if (r.Has(6)) row.computer = r.N(6);
                               drivers.Accept();
                               return true;
                             });
  if (res) return res;
  return drivers.count() ? kOk : kDriverBad;
}

int16_t MachineDb::ReadKaniSection() {
  kani.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  const int16_t family = env_->pcFamily;
  int16_t res = ScanOsBlocks(kisyu_, "#KANI", OsGroup(env_->osKind), false, kKaniBad,
                             [&](const Row& r) {
                               if (kani.Prepare()) return false;
                               if (r.Has(4) && r.N(4) == 0) return true;
                               if (r.Has(10)) {
                                 uint16_t f = r.N(10);
                                 // Looser than FamilyOk: family 1 accepts any flag but 0, so a 2
                                 // is kept here and refused there. A family other than 1 or 2
                                 // keeps none of the lines with this field.
                                 bool keep = family == 1 ? f != 0 : family == 2 ? f == 0 : false;
                                 if (!keep) return true;
                               }
                               KaniRow& row = kani.Slot();
                               if (r.Has(1)) row.hd2 = r.N(1);
                               if (r.Has(2)) CopyText(row.name, sizeof row.name, r.f[2]);
                               if (r.Has(3)) row.autoClass = r.N(3);
                               for (int i = 0; i < 5; ++i)
                                 if (r.Has(5 + i)) row.rec[i] = r.N(5 + i);
                               kani.Accept();
                               return true;
                             });
  if (res) return res;
  return kani.count() ? kOk : kKaniBad;
}

namespace {
// The valid field of this system among three consecutive ones starting at first.
int ValidField(int16_t kind, int first) {
  // With first 4, a 9x system reads field 4, system 4 field 5 and system 5 field 6. 0 stands for
  // no such field, and the readers then skip the test.
  return Is9x(kind) ? first : kind == 4 ? first + 1 : kind == 5 ? first + 2 : 0;
}
}  // namespace

int16_t MachineDb::ReadBrandSection() {
  brands.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  const int valid = ValidField(env_->osKind, 4);
  bool oom = false;
  ScanFlat(kisyu_, "#BRAND", [&](const Row& r) {
    if (brands.Prepare()) return !(oom = true);
    if (r.Has(3) && !FamilyOk(env_->pcFamily, r.N(3))) return true;
    if (valid && r.Has(valid) && r.N(valid) == 0) return true;
    BrandRow& row = brands.Slot();
    if (r.Has(1)) CopyText(row.name, sizeof row.name, r.f[1]);
    if (r.Has(2)) row.number = r.N(2);
    brands.Accept();
    return true;
  });
  if (oom) return kNoMemory;
  return brands.count() ? kOk : kBrandBad;
}

int16_t MachineDb::ReadGroupSection(int16_t brand) {
  groups.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  const int valid = ValidField(env_->osKind, 3);
  int16_t res = ScanNumbered(kisyu_, "#GROUP", brand, kGroupBad, [&](const Row& r) {
    if (groups.Prepare()) return false;
    if (valid && r.Has(valid) && r.N(valid) == 0) return true;
    GroupRow& row = groups.Slot();
    if (r.Has(1)) CopyText(row.name, sizeof row.name, r.f[1]);
    if (r.Has(2)) row.number = r.N(2);
    groups.Accept();
    return true;
  });
  if (res) return res;
  return groups.count() ? kOk : kGroupNone;
}

int16_t MachineDb::ReadMachineSection(int16_t group) {
  machines.Clear();
  if (!kisyuOpen_) return kKisyuOpen;
  const int16_t kind = env_->osKind;
  // Field numbers of this system: valid flags, 2HD codes (a later pair replaces an earlier
  // one), first recommended type, check class.
  int valid[2] = {0, 0}, media[2] = {0, 0}, rec = 0, check = 0;
  if (Is9x(kind)) valid[0] = 3, media[0] = 4, rec = 6, check = 27;
  else if (kind == 4) valid[0] = 11, valid[1] = 19, media[0] = 12, rec = 14, check = 28;
  else if (kind == 5) valid[0] = 19, media[0] = 12, media[1] = 20, rec = 22, check = 29;
  int16_t res = ScanNumbered(kisyu_, "#MACHINE", group, kMachineBad, [&](const Row& r) {
    if (machines.Prepare()) return false;
    for (int v : valid)
      if (v && r.Has(v) && r.N(v) == 0) return true;
    // With the field present, only class 8 passes; a line too short to have it is kept.
    if (check && r.Has(check) && r.N(check) != 8) return true;
    MachineRow& row = machines.Slot();
    if (r.Has(1)) CopyText(row.name, sizeof row.name, r.f[1]);
    if (r.Has(2)) row.autoClass = r.N(2);
    // The first code goes to the low byte and the second to the high byte, so 2 and 3 give 0x0302.
    // On system 5 fields 20 and 21 come after 12 and 13 and replace them byte by byte, where the
    // line has them.
    for (int m : media) {
      if (!m) continue;
      if (r.Has(m)) row.media = uint16_t((row.media & 0xFF00) | (r.N(m) & 0xFF));
      if (r.Has(m + 1)) row.media = uint16_t((row.media & 0x00FF) | ((r.N(m + 1) & 0xFF) << 8));
    }
    if (rec)
      for (int i = 0; i < 5; ++i)
        if (r.Has(rec + i)) row.rec[i] = r.N(rec + i);
    if (check && r.Has(check)) row.checkClass = r.N(check);
    machines.Accept();
    return true;
  });
  if (res) return res;
  return machines.count() ? kOk : kMachineNone;
}

// For a type listed twice this finds the earlier row and LastType the later one; null means the
// type isn't there. The pointer is into the table, so a reload or Free ends its use.
const TypeRow* MachineDb::FirstType(uint16_t type) const {
  for (uint16_t i = 0; i < types.count(); ++i)
    if (types[i].type == type) return &types[i];
  return nullptr;
}

const TypeRow* MachineDb::LastType(uint16_t type) const {
  for (uint16_t i = types.count(); i-- > 0;)
    if (types[i].type == type) return &types[i];
  return nullptr;
}

}  // namespace modelpick
