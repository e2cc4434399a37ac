// Field-information files to and from MS-Access tables.
#include "engine/datafile/access/acsfld.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/buffile.h"
#include "common/cp932.h"
#include "common/pathutil.h"
#include "common/osfile.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/core/engine_state.h"
#include "engine/core/jobrun.h"
#include "engine/datafile/session.h"

namespace datafile {
namespace {

constexpr size_t kNameMax = 10;     // bytes of a definition record's name
constexpr int kColumnsMax = 255;    // field-table entries a table can take

// Through the engine's seam to the system: a box on Windows, nothing natively.
void ShowNotice(const char* text, const char* caption) {
  xfm::Sys().MessageBox(text ? text : "", caption ? caption : "", xfm::kBoxOk);
}

AccessNotice g_notice = ShowNotice;
// The kanji kind the run's field job set.
struct FieldJobKanji {
  uint16_t kind = 3;
};
uint16_t& RunKanji() { return xfm::JobRun::Current().Part<FieldJobKanji>().kind; }

// The kanji kind of the running job: the session's while one runs.
uint16_t JobKanji() {
  if (ibxfmctx_s* c = ibxfm_getxfm()) return c->kanji;
  return RunKanji();
}

// The field set and table exist for the length of one operation; what it created it frees.
class Tables {
 public:
  bool Make() {
    if (!get_fldptr()) {
      if (fldinit() != 0) return false;
      set_ = true;
    }
    if (!get_tblptr()) {
      if (fldtblinit() != 0) return false;
      tbl_ = true;
    }
    return true;
  }
  ~Tables() {
    if (tbl_) fldtblterm();
    if (set_) fldterm();
  }

 private:
  bool set_ = false, tbl_ = false;
};

// Jet compares names without regard to the case of single-byte letters.
bool SameName(const char* a, const char* b) { return StrCmpNoCase(a, b) == 0; }

// Bytes of s that fit in n without splitting a double-byte character.
size_t CutLen(const char* s, size_t len, size_t n) {
  size_t i = 0;
  while (i < len) {
    size_t c = (cp932::IsLead(s[i]) && i + 1 < len) ? 2 : 1;
    if (i + c > n) break;
    i += c;
  }
  return i;
}

bool ReadAll(const char* path, std::vector<uint8_t>& out) {
  if (!path || !*path) return false;
  CBufFile f;
  if (!f.Open(path, osfile::kOpenExisting, osfile::kGenericRead)) return false;
  out.resize(8192);  // more than any field file can use
  out.resize(f.Read(out.data(), uint32_t(out.size())));
  f.Close();
  return true;
}

// The mapping of a field-table attribute to a column: 1 a column, 0 none, -1 unsupported.
int ColumnType(int8_t attr, uint16_t pclen, AcsFieldDef& col) {
  switch (attr) {
    case FA_NU: case FA_SU: case FA_NP: case FA_SP: case FA_B1: case FA_B2: case FA_B4:
    case FA_BL: case FA_BI: case FA_B3: case FA_I3: case FA_NZ: case FA_SZ: case FA_N0:
    case FA_S0:
      col.type = 7;
      col.size = 8;
      return 1;
    case FA_AK: case FA_N1: case FA_N2: case FA_N3: case FA_N4: case FA_BK: case FA_DL:
    case FA_MV: case FA_BD:
      col.type = 10;
      col.size = pclen;
      return 1;
    case FA_SK: case FA_GROUP: return 0;
    default: return -1;
  }
}

}  // namespace

bool AccessTypeSupported(uint16_t type) { return (type >= 1 && type <= 7) || type == 10; }

void CleanAccessName(char* name) {
  size_t len = std::strlen(name);
  for (size_t i = 0; i < len; ++i) {
    if (cp932::IsLead(name[i]) && i + 1 < len) {
      ++i;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || std::strchr(".!'[]", c)) name[i] = ' ';
  }
  size_t b = 0;
  while (b < len && name[b] == ' ') ++b;
  size_t e = len;
  while (e > b && name[e - 1] == ' ') --e;
  std::memmove(name, name + b, e - b);
  name[e - b] = 0;
}

void SetAccessNotice(AccessNotice fn) { g_notice = fn ? fn : ShowNotice; }
void SetAccessKanji(uint16_t kanji) { RunKanji() = kanji; }

uint32_t AccessColumns(const char* fldpath, std::vector<AcsFieldDef>& cols, char* table) {
  cols.clear();
  Tables tables;
  if (!tables.Make()) return kAfNoMemory;
  std::vector<uint8_t> bytes;
  auto set = std::unique_ptr<fldset_s>(new (std::nothrow) fldset_s);
  if (!set) return kAfNoMemory;
  int nrec = 0;
  if (!ReadAll(fldpath, bytes) || bytes.size() < 3 ||
      ParseFieldFile(bytes.data(), bytes.size(), set.get(), &nrec) != 0)
    return kAfLoadFld;
  // The table is built in the live blocks (the flattening works there) and they are put
  // back afterwards, so a running conversion keeps its own.
  fldset_s* liveSet = get_fldptr();
  fldtbl_s* liveTbl = get_tblptr();
  auto savedSet = std::unique_ptr<fldset_s>(new (std::nothrow) fldset_s);
  auto savedTbl = std::unique_ptr<fldtbl_s>(new (std::nothrow) fldtbl_s);
  if (!savedSet || !savedTbl) return kAfNoMemory;
  std::memcpy(savedSet.get(), liveSet, sizeof(fldset_s));
  std::memcpy(savedTbl.get(), liveTbl, sizeof(fldtbl_s));
  std::memcpy(liveSet, set.get(), sizeof(fldset_s));
  int16_t built = fldtblchg(JobKanji(), 0);
  auto tbl = std::unique_ptr<fldtbl_s>(new (std::nothrow) fldtbl_s);
  if (tbl) std::memcpy(tbl.get(), liveTbl, sizeof(fldtbl_s));
  std::memcpy(liveSet, savedSet.get(), sizeof(fldset_s));
  std::memcpy(liveTbl, savedTbl.get(), sizeof(fldtbl_s));
  if (!tbl) return kAfNoMemory;
  if (built < 0) return kAfLoadFld;
  if (tbl->count > kColumnsMax) return kAfTooMany;
  if (table) {
    CleanAccessName(table);
    if (!table[0]) return kAfNoName;
  }

  for (int i = 0; i < tbl->count; ++i) {
    const fldent_s e = tbl->ent[i];  // a copy: the packed fields are read unaligned otherwise
    AcsFieldDef col{};
    int kind = ColumnType(e.attr, e.pclen, col);
    if (kind < 0) return kAfAttribute;
    if (kind == 0) continue;
    size_t n = strnlen(e.name, kNameMax);
    std::memcpy(col.name, e.name, n);
    col.name[n] = 0;
    CleanAccessName(col.name);
    if (!col.name[0]) std::snprintf(col.name, sizeof col.name, "Field%d", int(cols.size() + 1));
    if (col.type == 10 && (col.size < 1 || col.size > 255)) return kAfTextSize;
    cols.push_back(col);
  }
  if (cols.empty()) return kAfNoField;

  // Unique names: a repeated name becomes its first 10 bytes and a counter.
  for (size_t k = 1; k < cols.size(); ++k) {
    char base[sizeof cols[k].name];
    std::memcpy(base, cols[k].name, sizeof base);
    size_t blen = CutLen(base, std::strlen(base), kNameMax);
    int counter = 1;
    for (size_t j = 0; j < k; ++j) {
      if (!SameName(cols[j].name, cols[k].name)) continue;
      std::snprintf(cols[k].name, sizeof cols[k].name, "%.*s%d", int(blen), base, counter++);
      j = size_t(-1);  // from the first column again
    }
  }
  return kAfOk;
}

uint32_t CreateAccessTable(CAccessDB& db, const char* table, const std::vector<AcsFieldDef>& cols) {
  if (db.GetTable(const_cast<char*>(table), 0, 0)) {
    if (!db.DeleteTable(table)) return kAfDeleteTable;
  } else if (db.GetLastError()) {
    return kAfDeleteTable;
  }
  if (!db.CreateTable(table, cols.data(), int(cols.size()))) return kAfCreateTable;
  if (!db.CloseTable()) return kAfCreateTable;
  return kAfOk;
}

}  // namespace datafile

using namespace datafile;

extern "C" {

// Each entry catches what its work throws (a memory shortage above all): nothing crosses
// into a C caller.

int AccessToField(const char* fldpath, const char* dbpath, const char* table) try {
  osfile::SetLastError(0);
  Tables tables;
  if (!tables.Make()) {
    osfile::SetLastError(kAfNoMemory);
    return 0;
  }
  fldset_s* set = get_fldptr();
  auto saved = std::unique_ptr<fldset_s>(new (std::nothrow) fldset_s);
  if (!saved) {
    osfile::SetLastError(kAfNoMemory);
    return 0;
  }
  std::memcpy(saved.get(), set, sizeof(fldset_s));
  CAccessDB db;
  uint32_t err = kAfOk;
  std::string unsupported;
  if (!db.Open(dbpath, 0)) {
    err = kAfOpenDb;
  } else if (!db.OpenTable(table)) {
    err = kAfOpenTable;
  } else {
    std::memset(set->rec, 0, sizeof(set->rec));
    int n = 0;
    AcsFieldDef def{};
    for (int mode = 1; db.GetField(&def, mode); mode = 2) {
      int8_t digits;
      const char* attr;
      switch (def.type) {
        case 1: attr = "NU"; digits = 1; break;
        case 2: attr = "NU"; digits = 3; break;
        case 3: attr = "SU"; digits = 5; break;
        case 4: attr = "SU"; digits = 10; break;
        case 5: attr = "SU"; digits = 15; break;
        case 6: attr = "SU"; digits = 10; break;
        case 7: attr = "SU"; digits = 15; break;
        case 10: attr = "AK"; digits = 0; break;
        default: attr = nullptr; digits = 0; break;
      }
      if (!attr) {
        if (!unsupported.empty()) unsupported += ", ";
        unsupported += def.name;
        continue;
      }
      // More supported fields than a field set holds: the field table cannot be built.
      if (n >= kFldRecMax) {
        err = kAfFieldTable;
        break;
      }
      fldrec_s& r = set->rec[n];
      size_t len = CutLen(def.name, strnlen(def.name, sizeof def.name), kNameMax);
      std::memcpy(r.name, def.name, len);
      r.attr[0] = attr[0];
      r.attr[1] = attr[1];
      r.digits = uint16_t(def.type == 10 ? def.size : uint32_t(digits));
      r.decimals = 0;
      r.level = 1;
      r.repeat = 1;
      fldopt_1(int16_t(n));
      ++n;
    }
    if (!unsupported.empty())
      g_notice(("次のフィールドの型は未対応です。\n\n" + unsupported).c_str(), "確認");
    if (err == kAfOk && n == 0) err = kAfNoField;
    if (err == kAfOk) {
      set->count = int16_t(n);
      if (fldtblchg(JobKanji(), 0) < 0 || get_tblptr()->reclen > kFldRecLenMax)
        err = kAfFieldTable;
      else if (fldsav(fldpath) != 0)
        err = kAfSaveFld;
    }
  }
  db.Close();
  if (err != kAfOk) std::memcpy(set, saved.get(), sizeof(fldset_s));
  osfile::SetLastError(err);
  return err == kAfOk ? 1 : 0;
} catch (...) {
  osfile::SetLastError(kAfNoMemory);
  return 0;
}

int FieldToAccess(const char* dbpath, char* table, const char* fldpath) try {
  osfile::SetLastError(0);
  std::vector<AcsFieldDef> cols;
  uint32_t err = kAfOk;
  err = AccessColumns(fldpath, cols, table);
  if (err == kAfOk) {
    CAccessDB db;
    if (!db.Open(dbpath, 1)) {
      err = kAfOpenDb;
    } else {
      err = CreateAccessTable(db, table, cols);
      if (!db.Close() && err == kAfOk) err = kAfCreateTable;
    }
  }
  osfile::SetLastError(err);
  return err == kAfOk ? 1 : 0;
} catch (...) {
  osfile::SetLastError(kAfNoMemory);
  return 0;
}

}  // extern "C"
