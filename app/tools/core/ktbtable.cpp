// The special-kanji table file: the editor's writer and text import.
#include "app/tools/core/ktbtable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/osfile.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/pcfile/msfile.h"

namespace ktb {
namespace {

// Turns the editor's entries into the bytes of a special-kanji table and reads entries from text.
// Codes typed as Shift-JIS, JIS or kuten pass through ConvertDosCode, and IsSjisDouble decides
// whether the result is usable. ImportText feeds lines through ImportLines to ParseLine, which
// takes the office code as JIS. WriteFile needs office codes in that JIS form, since BuildFile
// converts them to the stored form before sorting; entries handed back through `written` are
// already converted and must go through ToJis before they are written again.
bool Lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool Trail(uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

void PutLe(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

bool Separator(char c) {
  return c == ',' || c == '.' || c == ';' || c == ':' || c == ' ' || c == '"' || c == '\t';
}

// The next value of a line; false when none is left.
bool NextValue(const char* line, int len, int* pos, std::string* value) {
  int i = *pos;
  while (i < len && Separator(line[i])) ++i;
  if (i >= len || line[i] == 0) return false;
  int start = i;
  while (i < len && line[i] != 0 && !Separator(line[i])) ++i;
  value->assign(line + start, size_t(i - start));
  *pos = i;
  return true;
}

// Leading digits of the value in the base, as strtoul takes them (bounded so that no long
// value overflows).
uint32_t Number(const std::string& s, int base) {
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * uint32_t(base) + uint32_t(d);
    // The test follows each digit, so v is at most 0xFFFFFF before the next step and at most
    // 0xFFFFFFF after it, well within 32 bits.
    if (v > 0xFFFFFFu) break;
  }
  return v;
}

}  // namespace

bool IsSjisDouble(uint32_t v) {
  return v <= 0xFFFF && Lead(uint8_t(v >> 8)) && Trail(uint8_t(v));
}

uint16_t SjisToJis(uint32_t v) {
  if (!IsSjisDouble(v)) return 0;
  int s1 = int(v >> 8), s2 = int(v & 0xFF);
  // Lead bytes from 0xE0 up move down to follow 0x9F, which closes the gap left for single-byte
  // codes.
  if (s1 >= 0xE0) s1 -= 0x40;
  int j1 = (s1 - 0x81) * 2 + 0x21, j2;
  // Each lead byte covers two JIS rows, split at trail byte 0x9F: 0x889F gives row 0x2F + 1 = 0x30
  // and cell 0x9F - 0x7E = 0x21, so 0x3021.
  if (s2 >= 0x9F) {
    ++j1;
    j2 = s2 - 0x7E;
  } else {
    // 0x7F is no trail byte, so trail bytes from 0x80 up are taken down by one more.
    j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
  }
  return uint16_t(j1 * 256 + j2);
}

uint16_t JisToSjis(uint32_t v) {
  int j1 = int(v >> 8), j2 = int(v & 0xFF);
  if (v > 0xFFFF || j1 < 0x21 || j1 > 0x97 || j2 < 0x21 || j2 > 0x7E) return 0;
  int s1 = ((j1 + 1) >> 1) + 0x70;
  if (s1 >= 0xA0) s1 += 0x40;
  int s2;
  if (j1 & 1) {
    s2 = j2 + 0x1F;
    if (s2 >= 0x7F) ++s2;
  } else {
    s2 = j2 + 0x7E;
  }
  uint32_t r = uint32_t(s1 * 256 + s2);
  return IsSjisDouble(r) ? uint16_t(r) : 0;
}

uint32_t JisToKuten(uint32_t v) {
  int ku = int((v >> 8) & 0xFF) - 0x20, ten = int(v & 0xFF) - 0x20;
  if (v > 0xFFFF || ku < 0 || ten < 0) return v;
  char text[16];
  std::snprintf(text, sizeof(text), "%2.2d%2.2d", ku, ten);
  // Row 16 and cell 1 print as "1601" and are read as 0x1601, which is 5633; KutenToJis expects
  // the decimal 1601, so this result cannot be passed to it directly.
  return Number(text, 16);
}

uint32_t KutenToJis(uint32_t v) {
  uint32_t ku = v / 100, ten = v % 100;
  return (ku + 0x20) * 256 + ten + 0x20;
}

uint32_t ConvertDosCode(int from, int to, uint32_t value) {
  // Equal codes return unchecked, so the callers here test the result with IsSjisDouble; a failed
  // conversion comes out as 0.
  if (value == 0 || from == to) return value;
  if (from == kSjis) return to == kJis ? SjisToJis(value) : JisToKuten(SjisToJis(value));
  if (from == kJis) return to == kSjis ? JisToSjis(value) : JisToKuten(value);
  if (from == kKuten) return to == kSjis ? JisToSjis(KutenToJis(value)) : KutenToJis(value);
  return value;
}

uint16_t ToStored(uint16_t jis, uint8_t form) {
  uint8_t b[2] = {uint8_t(jis >> 8), uint8_t(jis)};
  if (form == kNecInternal) jCodetoiCode(b, 2, 1);
  else if (form == kJipse) jCodetojpCode(b, 2);
  return uint16_t(b[0] * 256 + b[1]);
}

uint16_t ToJis(uint16_t stored, uint8_t form) {
  uint8_t b[2] = {uint8_t(stored >> 8), uint8_t(stored)};
  if (form == kNecInternal) iCodetojCode(b, 2, 1);
  else if (form == kJipse) jpCodetojCode(b, 2);
  return uint16_t(b[0] * 256 + b[1]);
}

int CheckCharacterCell(const char* cell, uint16_t* dos) {
  uint32_t v = cell && cell[0] ? uint32_t(uint8_t(cell[0])) * 256 + uint8_t(cell[1]) : 0;
  // Nothing entered leaves *dos as it was. A lone 'A' followed by NUL is 0x4100 and fails the next
  // test.
  if (v <= 0x2020) return 0;
  if (!IsSjisDouble(v)) return 106;
  *dos = uint16_t(v);
  return 0;
}

int CheckCodeCell(uint32_t number, int input, uint16_t* dos) {
  uint32_t v = ConvertDosCode(input, kSjis, number);
  if (!IsSjisDouble(v)) return 106;
  *dos = uint16_t(v);
  return 0;
}

bool Changed(const Entry* working, const Entry* reference, int n, uint8_t form) {
  for (int i = 0; i < n; ++i) {
    // An empty slot stays 0 without conversion, so it equals an empty reference slot whatever the
    // form.
    uint16_t office = working[i].dos || working[i].office ? ToStored(working[i].office, form) : 0;
    if (working[i].dos != reference[i].dos || office != reference[i].office) return true;
  }
  return false;
}

Sizing SizeFor(int n) {
  // A full table gets no spare row after its last entry. Below that, 20 entries give 22 rows with
  // entry row 21, and 5 entries give the minimum of 13 rows.
  if (n >= kMaxEntries) return {kMaxEntries + 1, 4, kMaxEntries};
  if (n < 0) n = 0;
  return {n + 2 > 13 ? n + 2 : 13, 2, n + 1};
}

// With valid codes in slots 0 and 2 and none in slot 1, the count is 3 and *bad is 1.
int WriteCount(const Entry* slots, int n, int* bad) {
  int count = 0;
  if (n > kMaxEntries) n = kMaxEntries;
  for (int i = 0; i < n; ++i)
    if (IsSjisDouble(slots[i].dos)) count = i + 1;
  if (bad) {
    *bad = -1;
    for (int i = 0; i < count; ++i)
      if (!IsSjisDouble(slots[i].dos)) {
        *bad = i;
        break;
      }
  }
  return count;
}

std::vector<uint8_t> BuildFile(const Entry* entries, int n, uint8_t form,
                               std::vector<Entry>* written) {
  if (n < 0) n = 0;
  if (n > kMaxEntries) n = kMaxEntries;
  std::vector<Entry> copy(entries, entries + n);
  for (Entry& e : copy) e.office = ToStored(e.office, form);
  std::vector<uint8_t> out{'E', 'T', 'K'};
  out.reserve(size_t(9 + 8 * n));
  PutLe(out, uint16_t(n));
  std::stable_sort(copy.begin(), copy.end(),
                   [](const Entry& a, const Entry& b) { return a.dos < b.dos; });
  std::vector<Entry> byOffice = copy;
  // byOffice starts in DOS order and the sort is stable, so entries that share an office code stay
  // in DOS order.
  std::stable_sort(byOffice.begin(), byOffice.end(),
                   [](const Entry& a, const Entry& b) { return a.office < b.office; });
  for (const auto* table : {&copy, &byOffice})
    for (const Entry& e : *table) {
      PutLe(out, e.dos);
      PutLe(out, e.office);
    }
  out.push_back(1);
  PutLe(out, 1);
  out.push_back(form);
  if (written) *written = copy;
  return out;
}

int WriteFile(const char* path, const Entry* entries, int n, uint8_t form,
              std::vector<Entry>* written) {
  if (!path || !*path || WriteCount(entries, n, nullptr) < 1) return -1;
  std::vector<Entry> table;
  std::vector<uint8_t> bytes = BuildFile(entries, n, form, &table);
  std::string beside = std::string(path) + ".new";
  osfile::Handle h = osfile::Open(beside.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return -1;
  uint32_t done = 0;
  bool ok = osfile::Write(h, bytes.data(), uint32_t(bytes.size()), &done) &&
            done == bytes.size();
  // Flush and Close stand before `&& ok` so that they run even after a failed write, and the
  // handle is closed before the rename or the removal.
  ok = osfile::Flush(h) && ok;
  ok = osfile::Close(h) && ok;
  if (ok) ok = osfile::MoveOver(beside.c_str(), path);
  if (!ok) {
    osfile::Remove(beside.c_str());
    return -1;
  }
  if (written) *written = table;
  return 0;
}

bool ParseLine(const char* line, int len, int input, Entry* out) {
  int pos = 0;
  std::string first, second;
  if (!NextValue(line, len, &pos, &first) || !NextValue(line, len, &pos, &second)) return false;
  // For "1601,3021" in kuten, 1601 is read as decimal, becomes JIS 0x3021 and then Shift-JIS
  // 0x889F.
  uint32_t dos = Number(first, input == kKuten ? 10 : 16);
  dos = ConvertDosCode(input, kSjis, dos);
  if (!IsSjisDouble(dos)) return false;
  out->dos = uint16_t(dos);
  out->office = uint16_t(Number(second, 16));
  return true;
}

int ImportLines(LineReader next, void* ctx, int input, std::vector<Entry>* out) {
  std::vector<Entry> taken;
  char line[257];
  while (int(taken.size()) < kMaxEntries) {
    int len = next(ctx, line, 256);
    // A file that cannot be read to its end fails as a whole, as a bad line does.
    if (len < 0) return -1;
    if (len == 0) break;
    if (line[0] == 0) return -1;
    Entry e;
    // A line that ParseLine refuses is skipped and the import goes on; only a leading NUL or a
    // failed read ends it with -1.
    if (ParseLine(line, len, input, &e)) taken.push_back(e);
  }
  *out = std::move(taken);
  return int(out->size());
}

namespace {
int FileLine(void* ctx, char* buf, int size) {
  int16_t n = ms_fgets2(static_cast<CBufFile*>(ctx), buf, int16_t(size));
  return n < 0 ? -1 : n;  // a read that failed (or no line buffer) is not the end
}
}  // namespace

int ImportText(const char* path, int input, std::vector<Entry>* out) {
  CBufFile* f = path ? ms_open(path, 0) : nullptr;
  if (!f) return -1;
  int r = ImportLines(FileLine, f, input, out);
  ms_close(f, 0);
  return r;
}

}  // namespace ktb
