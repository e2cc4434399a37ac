// Image file header: reading and rewriting it in place, the creation stamp, and the queries
// and display names of its types.
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "common/osfile.h"
#include "judgekit/images.h"
#include "judgekit/internal.h"

namespace {

// Subtype name families (the order of judgekit's subtype tables) by WP type; -1: none.
int SubFamilyOf(int16_t wpType) {
  // The values index judgekit::SubName, so their order is fixed. kBun7 is not returned by the
  // switch but must keep its place: without it kRupo would drop from 3 to 2.
  enum { kOasys, kBun5, kBun7, kRupo, kTosw, kBung, kRipo, kWpal, kCano, kBank, kPana };
  switch (wpType) {
    case 1: return kRupo;
    case 2: return kTosw;
    case 3: return kOasys;
    case 4: return kCano;
    case 7: case 14: return kBun5;
    case 9: return kBung;
    case 11: return kRipo;
    case 12: return kWpal;
    case 25: return kBank;
    default: return -1;
  }
}

// The terminator is copied too, so out needs room for the whole name plus one byte. A null out is
// handed back untouched.
char* CopyOut(char* out, const char* text) {
  if (out) std::memcpy(out, text, std::strlen(text) + 1);
  return out;
}

// The header of a path, or false when it cannot be read as an image.
bool ReadHead(const char* path, BinHead* h) { return getBinFileInfo(path, h) == kBinOk; }

}  // namespace

extern "C" {

// Reads the header as raw struct bytes. The magic is tested only after a full read, so a file
// shorter than BinHead gives kBinIo, not kBinNotImage. With kBinNotImage, out already holds the
// bytes that were read.
int16_t getBinFileInfo(const char* path, BinHead* out) {
  if (!path || !out) return kBinNoFile;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return kBinNoFile;
  std::memset(out, 0, sizeof *out);
  size_t got = std::fread(out, 1, sizeof *out, f);
  std::fclose(f);  // read only: nothing of ours to lose
  if (got != sizeof *out) return kBinIo;
  if (!binhead::HasMagic(reinterpret_cast<const uint8_t*>(out))) return kBinNotImage;
  return kBinOk;
}

// Overwrites just the first sizeof(BinHead) bytes of a file that must already exist; whatever
// follows the header stays as it is.
int16_t setBinFileInfo(const char* path, const BinHead* in) {
  if (!path || !in) return kBinNoFile;
  osfile::Handle f = osfile::Open(path, osfile::kOpenExisting,
                                  osfile::kGenericRead | osfile::kGenericWrite);
  if (!f) return kBinNoFile;
  uint32_t done = 0;
  bool ok = osfile::WriteAt(f, 0, in, sizeof *in, &done) && done == sizeof *in;
  // The call stands left of && so that Flush and Close run even after a failed write; ok still
  // remembers the earlier failure.
  ok = osfile::Flush(f) && ok;
  ok = osfile::Close(f) && ok;
  return ok ? kBinOk : kBinIo;
}

void packDosDateTime(uint16_t* date, uint16_t* time) {
  sysclock::LocalTime t = sysclock::Now();
  // The packed year has seven bits counted from 1980, so years are clamped to 1980 through 2107.
  // 2024-05-17 becomes 44 << 9 | 5 << 5 | 17 = 22705.
  int year = t.year - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  if (date) *date = static_cast<uint16_t>(year << 9 | (t.month & 15) << 5 | (t.day & 31));
  // Seconds are halved to fit five bits: 13:45:31 packs to 28079 and unpacks as 13:45:30.
  if (time)
    *time = static_cast<uint16_t>((t.hour & 31) << 11 | (t.minute & 63) << 5 | (t.second / 2 & 31));
}

void stampBinHead(BinHead* h) {
  if (!h) return;
  uint16_t d = 0, t = 0;
  // The stamp goes through the packed form and back, so the text written to the header has an even
  // second.
  packDosDateTime(&d, &t);
  std::memset(h->binMagic, 0, sizeof h->binMagic);
  std::memcpy(h->binMagic, binhead::kMagic, sizeof binhead::kMagic);
  std::memset(h->binExt, 0, sizeof h->binExt);
  std::memcpy(h->binExt, binhead::kExt, sizeof binhead::kExt);
  char date[32], time[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", (d >> 9) + 1980, d >> 5 & 15, d & 31);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t >> 11, t >> 5 & 63, (t & 31) * 2);
  std::memset(h->makeDate, 0, sizeof h->makeDate);
  std::memset(h->makeTime, 0, sizeof h->makeTime);
  // Exactly 10 and 8 characters are copied, without a terminator; bytes beyond them in the fields
  // stay zero from the memset.
  std::memcpy(h->makeDate, date, 10);
  std::memcpy(h->makeTime, time, 8);
}

// An unreadable file gives 0, the same answer as a header whose type is 0. The two getters below
// behave alike.
int16_t getBinFdType(const char* path) {
  BinHead h;
  return ReadHead(path, &h) ? h.fdType : 0;
}
int16_t getBinWpType(const char* path) {
  BinHead h;
  return ReadHead(path, &h) ? h.wpType : 0;
}
int16_t binArcVer(const char* path) {
  BinHead h;
  return ReadHead(path, &h) ? h.arcVer : 0;
}
int16_t getBinFdType2(const BinHead* h) { return h ? h->fdType : 0; }
int16_t getBinWpType2(const BinHead* h) { return h ? h->wpType : 0; }

int16_t getBinHeadWp1moji(const BinHead* h) {
  if (!h) return 0;
  // This one subtype has its own letter, so it must be tested before the table, which is searched
  // by wpType alone.
  if (h->wpType == 7 && h->wpSubType == 3) return 'G';
  const judgekit::HeadRow* rows = judgekit::HeadRows();
  for (int i = 0; i < judgekit::kHeadRows; ++i)
    if (rows[i].wpType == h->wpType) return rows[i].kasira & 0xFF;
  return 0;
}
int16_t getBinFileWp1moji(const char* path) {
  BinHead h;
  return ReadHead(path, &h) ? getBinHeadWp1moji(&h) : 0;
}

char* fdType2str(const BinHead* h, char* out) {
  return CopyOut(out, h && h->fdType >= 0 && h->fdType < judgekit::kFdTypeNames
                          ? judgekit::FdTypeName(h->fdType)
                          : "");
}
char* wpType2str(const BinHead* h, char* out) {
  return CopyOut(out, h && h->wpType >= 0 && h->wpType < judgekit::kWpNames
                          ? judgekit::WpNameRows()[h->wpType].name
                          : "");
}
// The family comes from wpType and the name from wpSubType within it; types 7 and 14 therefore
// share one set of names. A type without a family gives an empty string.
char* wpsType2str(const BinHead* h, char* out) {
  int family = h ? SubFamilyOf(h->wpType) : -1;
  return CopyOut(out, family < 0 ? "" : judgekit::SubName(family, h->wpSubType));
}

int16_t isSeqBinFile(const char* path) {
  BinHead h;
  // A file that cannot be read counts as sequential, like the types not listed below.
  if (!ReadHead(path, &h)) return 1;
  switch (h.wpType) {
    case 16: case 23: case 24: case 28: case 32: return 0;
    default: return 1;
  }
}
int16_t isMacBinFile(const char* path) {
  BinHead h;
  if (!ReadHead(path, &h)) return 1;
  return h.wpType == 35 ? 0 : 1;
}

}  // extern "C"
