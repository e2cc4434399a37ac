// Reading and writing field-information and multi-layout files.
#include "engine/datafile/fldfile.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/buffile.h"
#include "common/byteorder.h"
#include "common/osfile.h"
#include "engine/datafile/fldstate.h"
#include "platterlib/codes/textutil.h"

namespace datafile {
namespace {

// More than any of the three forms can use (256 records of 23 bytes; 256 entries of 6
// bytes, the end mark and 256 names; 20 layouts of at most 260 bytes).
constexpr uint32_t kReadMax = 8192;

// The first bytes of a file; false when it cannot be opened.
bool ReadHead(const char* path, std::vector<uint8_t>& out) {
  if (!path || !*path) return false;
  CBufFile f;
  if (!f.Open(path, osfile::kOpenExisting, osfile::kGenericRead)) return false;
  out.resize(kReadMax);
  uint32_t got = f.Read(out.data(), kReadMax);
  // The size becomes the count actually read, and the parsers take that size as the end of the
  // data when they test for cut-off records.
  out.resize(got);
  f.Close();
  return true;
}

// Clears all but the magic, which callers set first. Zeroed slots matter to the parser: bytes that
// a shorter record form doesn't supply stay 0.
void ClearSlots(fldset_s* set) {
  set->count = 0;
  std::memset(set->rec, 0, sizeof(set->rec));
  set->spare = 0;
}

int16_t WriteSet(const char* path, const char* magic, size_t recSize) {
  fldset_s* set = Fs().set;
  if (!set || !path || !*path) return -1;
  std::memcpy(set->magic, magic, 3);
  fldcnt_get();
  // Written beside the file and renamed over it: a failure leaves the old file whole.
  const std::string beside = std::string(path) + ".new";
  CBufFile f;
  if (!f.Open(beside.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite))
    return -1;
  // The first five bytes of the set, magic and count, go out as they lie in memory. The records
  // follow at recSize bytes each, so the QB6 form drops the 23rd byte that V30 keeps.
  bool ok = f.Write(set, 5) == 5;
  for (int i = 0; ok && i < set->count; ++i) ok = f.Write(&set->rec[i], uint32_t(recSize)) == recSize;
  f.Close();
  // Checked after Close and before the rename, so an error held by the file object by then keeps
  // the old file in place.
  if (f.m_dwLastError) ok = false;
  if (ok) ok = osfile::MoveOver(beside.c_str(), path);
  if (!ok) osfile::Remove(beside.c_str());
  // A layout kept for the session may have been this file.
  for (auto& k : Fs().kept) k.parsed = k.built = false;
  return ok ? 0 : -1;
}

// Reads the table, then the field file of each entry, and makes the first readable one the live
// set. Returns 1 rather than 0, so the caller can tell a multi-layout file from a single one;
// every failure is -11. The live set must already exist, as fldlod sees to.
int16_t LoadMulti(const char* path) {
  FieldState& s = Fs();
  if (!s.mlt) {
    s.mlt = new (std::nothrow) mltinf_s;
    if (!s.mlt) return -11;
  }
  // Kept layouts are indexed like the table's entries, so those of the previous table must go
  // before the new one is read in.
  ForgetLayouts();
  if (mltlod(path, s.mlt) != 0) {
    mltterm();
    return -11;
  }
  int chosen = -1;
  for (int i = 0; i < s.mlt->count; ++i) {
    mltent_s& e = s.mlt->ent[i];
    if (e.kind != 0) continue;
    KeptLayout& k = s.kept[i];
    k.set.reset(new (std::nothrow) fldset_s);
    int n = 0;
    // One unreadable layout doesn't fail the load: its entry stays at kind 0 and the loop goes on.
    // Only a table with no readable layout at all is refused below.
    if (!k.set || ReadFieldFile(e.path, k.set.get(), &n) != 0) {
      k.set.reset();
      continue;
    }
    k.parsed = true;
    k.recs = n;
    e.kind = 1;
    if (chosen < 0) chosen = i;
  }
  if (chosen < 0) {
    mltterm();
    return -11;
  }
  // The live set gets a copy, so later changes to it leave the kept layout as it was parsed.
  std::memcpy(s.set, s.kept[chosen].set.get(), sizeof(fldset_s));
  s.setRecs = s.kept[chosen].recs;
  s.cur = -1;
  return 1;
}

// A record asking for more than its attribute holds refuses the whole file.
int16_t CheckRecords(const fldset_s* set, int n) {
  // Slots with a repeat below 1 are passed over unchecked.
  for (int i = 0; i < n; ++i)
    if (set->rec[i].repeat >= 1 && CheckFieldRecord(set->rec[i]) != 0) return -3;
  return 0;
}

}  // namespace

// The set may be partly filled when the result isn't 0, so a caller with a set worth keeping must
// parse into another one first.
int16_t ParseFieldFile(const uint8_t* data, size_t n, fldset_s* set, int* nrec) {
  if (nrec) *nrec = 0;
  if (n < 3) return -1;
  bool v30 = std::memcmp(data, "V30", 3) == 0, qb6 = std::memcmp(data, "QB6", 3) == 0;
  if (v30 || qb6) {
    if (n < 5) return -1;
    // The count copied here is cleared at once and worked out again from the bytes present. A QB6
    // file of 81 bytes holds 5 + 3 * 22 and 10 left over: three records are taken and the tail is
    // ignored.
    std::memcpy(set, data, 5);
    ClearSlots(set);
    size_t size = v30 ? 23 : 22;
    size_t at = 5;
    int i = 0;
    for (; i < kFldRecMax && at + size <= n; ++i, at += size) {
      std::memcpy(&set->rec[i], data + at, size);
      DeriveLengths(set->rec[i]);
    }
    set->count = int16_t(i);
    if (nrec) *nrec = i;
    return CheckRecords(set, i);
  }
  if (std::memcmp(data, "IBF", 3) == 0) {
    std::memcpy(set->magic, "QB6", 3);
    ClearSlots(set);
    size_t at = 3;
    int i = 0;
    bool mark = false;
    // An IBF entry is a two-letter attribute and two little-endian words, digits and decimals:
    // "NU" 05 00 02 00 gives 5 digits and 2 decimals. Level and repeat aren't in this form and
    // become 1.
    for (; i < kFldRecMax && at + 6 <= n; at += 6) {
      const uint8_t* e = data + at;
      if (e[0] == 'N' && e[1] == 'M') {
        mark = true;
        at += 6;
        break;
      }
      fldrec_s& r = set->rec[i++];
      std::memset(r.name, ' ', sizeof(r.name));
      std::memcpy(r.attr, e, 2);
      r.digits = byteorder::GetLe16(e + 2);
      r.decimals = byteorder::GetLe16(e + 4);
      r.level = 1;
      r.repeat = 1;
      DeriveLengths(r);
    }
    // With every slot filled the loop above ends before it looks at the next entry, so the end
    // mark is tested once more here. Without this a full table would lose its names.
    if (!mark && i == kFldRecMax && at + 6 <= n && data[at] == 'N' && data[at + 1] == 'M') {
      mark = true;
      at += 6;
    }
    if (mark)
      for (int k = 0; k < kFldRecMax && at + 10 <= n; ++k, at += 10)
        std::memcpy(set->rec[k].name, data + at, 10);
    set->count = int16_t(i);
    if (nrec) *nrec = mark ? kFldRecMax : i;  // names may reach past the entries
    return CheckRecords(set, i);
  }
  // A layout that names another multi-layout file ends here as unreadable, so loading never nests.
  if (std::memcmp(data, "WM1", 3) == 0) return -11;
  return -2;
}

int16_t ParseMultiLayout(const uint8_t* data, size_t n, mltinf_s* mlt) {
  std::memset(mlt, 0, sizeof(*mlt));
  if (n < 7) return -1;
  std::memcpy(mlt, data, 7);
  if (std::memcmp(mlt->magic, "WM1", 3) != 0) return -2;
  // The count bounds the walk over the fixed entry array, so it is checked before the first entry
  // is touched.
  if (mlt->count < 1 || mlt->count > kMltMax) return -3;
  size_t at = 7;
  for (int i = 0; i < mlt->count; ++i) {
    mltent_s& e = mlt->ent[i];
    std::memset(&e, 0, sizeof(e));
    if (at + 5 > n) return -4;
    std::memcpy(e.sel, data + at, 3);
    // The length is taken as signed: 0 and anything from 0x8000 up (0xFFFF reads as -1) mean an
    // entry without a path. Such an entry gets kind 9, which LoadMulti skips, and no path bytes
    // are consumed.
    int16_t len = int16_t(byteorder::GetLe16(data + at + 3));
    at += 5;
    if (len < 1) {
      e.kind = 9;
      continue;
    }
    // The path must leave room for its terminator in the 256-byte field.
    if (len > int16_t(sizeof(e.path) - 1) || at + size_t(len) > n) return -4;
    // The entry was zeroed above and the path is at most 255 bytes, so the terminator is already
    // in place.
    std::memcpy(e.path, data + at, size_t(len));
    at += size_t(len);
  }
  return 0;
}

int16_t ReadFieldFile(const char* path, fldset_s* set, int* nrec) {
  std::vector<uint8_t> bytes;
  if (!ReadHead(path, bytes)) return -1;
  return ParseFieldFile(bytes.data(), bytes.size(), set, nrec);
}

}  // namespace datafile

using datafile::Fs;

extern "C" {

// Picks the form by content: a single record with y2k set makes the whole file V30, otherwise the
// older QB6 form is written.
int16_t fldsav(const char* path) {
  fldset_s* set = Fs().set;
  if (!set) return -1;
  int n = set->count < 0 ? 0 : (set->count > kFldRecMax ? kFldRecMax : set->count);
  for (int i = 0; i < n; ++i)
    if (set->rec[i].y2k) return datafile::WriteSet(path, "V30", 23);
  return qbn6_fldsav(path);
}

int16_t qbn6_fldsav(const char* path) { return datafile::WriteSet(path, "QB6", 22); }

int16_t fldlod(const char* path, int16_t flag) {
  std::vector<uint8_t> bytes;
  if (!datafile::ReadHead(path, bytes) || bytes.size() < 3) return -1;
  auto& s = Fs();
  s.cur = -1;
  if (std::memcmp(bytes.data(), "WM1", 3) == 0) {
    if (flag != 0) return -11;
    if (!s.set && fldinit() != 0) return -11;
    return datafile::LoadMulti(path);
  }
  // Parsed into a temporary set, so a file that is refused leaves the live set's records as they
  // were.
  fldset_s tmp;
  int n = 0;
  int16_t r = datafile::ParseFieldFile(bytes.data(), bytes.size(), &tmp, &n);
  if (r != 0) return r;
  if (!s.set && fldinit() != 0) return -1;
  std::memcpy(s.set, &tmp, sizeof(tmp));
  s.setRecs = n;
  return 0;
}

// Writes what ParseMultiLayout reads: a 7-byte header, then per entry 3 selector bytes, a
// little-endian length and the path without terminator. The caller's table gets its magic stamped.
// Results -2 to -5 tell which step failed.
int16_t mltsav(const char* path, mltinf_s* mlt) {
  if (!mlt || !path || !*path) return -1;
  // Written beside the file and renamed over it, as the field files are.
  const std::string beside = std::string(path) + ".new";
  CBufFile f;
  if (!f.Open(beside.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite))
    return -1;
  std::memcpy(mlt->magic, "WM1", 3);
  int16_t r = 0;
  if (f.Write(mlt, 7) != 7) r = -2;
  int n = mlt->count < 0 ? 0 : (mlt->count > kMltMax ? kMltMax : mlt->count);
  for (int i = 0; r == 0 && i < n; ++i) {
    const mltent_s& e = mlt->ent[i];
    if (f.Write(e.sel, 3) != 3) {
      r = -3;
      break;
    }
    // At most 255 bytes are measured, the longest path the reader accepts. An empty path is
    // written as length 0 alone and comes back as kind 9.
    int16_t len = nospclen(e.path, int16_t(strnlen(e.path, sizeof(e.path) - 1)));
    if (len < 0) len = 0;
    uint8_t le[2];
    byteorder::PutLe16(le, uint16_t(len));
    if (f.Write(le, 2) != 2) r = -4;
    else if (len > 0 && f.Write(e.path, uint32_t(len)) != uint32_t(len)) r = -5;
  }
  f.Close();
  if (r == 0 && f.m_dwLastError) r = -5;
  // The rename runs only when all writes succeeded, and a failed one is reported like a failed
  // write, with the file beside removed.
  if (r == 0 && !osfile::MoveOver(beside.c_str(), path)) r = -5;
  if (r != 0) osfile::Remove(beside.c_str());
  return r;
}

int16_t mltlod(const char* path, mltinf_s* mlt) {
  if (!mlt) return -1;
  std::vector<uint8_t> bytes;
  if (!datafile::ReadHead(path, bytes)) {
    // An unreadable file leaves a zeroed table with count 0, not the caller's earlier entries.
    std::memset(mlt, 0, sizeof(*mlt));
    return -1;
  }
  return datafile::ParseMultiLayout(bytes.data(), bytes.size(), mlt);
}

}  // extern "C"
