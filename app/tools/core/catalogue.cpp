// The lines of the catalogue screen's directory listing.
#include "app/tools/core/catalogue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"

namespace catalogue {
namespace {

// A field of the translated label (positions from 1) as a number.
int32_t Number(const char* ascii, int from, int to) {
  // The span includes both ends: 23 to 27 reads the five characters ascii[22] to ascii[26].
  return atoln(ascii + from - 1, int16_t(to - from + 1));
}

// A stored name field to Shift-JIS, NUL-ended, trailing NULs as blanks.
void Name(char* out, size_t outSize, const uint8_t* stored, int n) {
  // Both snprintf and the array need n below 64; callers pass 17, 14 and 6. A NUL inside the field
  // becomes a blank too, so it can't cut the name short.
  char buf[64] = {};
  inttosj(buf, stored, int16_t(n), 1);
  buf[n] = 0;
  for (int i = 0; i < n; ++i)
    if (buf[i] == 0) buf[i] = ' ';
  std::snprintf(out, outSize, "%s", buf);
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text past 511 characters is cut. The result ends at the first NUL in buf, so a NUL passed
// through %c would lose the rest of the row; label characters go through Shown for that reason.
std::string Printf(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  return buf;
}

// A printable label character: the listing stays plain text whatever the label holds.
char Shown(char c) { return uint8_t(c) < 0x20 ? ' ' : c; }

// Widths are minimums: a count above 99999 pushes the rest of the line to the right.
std::string FreeLine(const VolumeRecord& v) {
  return Printf("[Unused Area]        TOTAL SCTCNT =%5ld Sector    MAX SCTCNT =%5ld Sector",
                long(v.freeTotal), long(v.freeLargest));
}

}  // namespace

// 86 is the width of a DisketteRow whose numbers fit their columns; a PtosRow takes 79.
std::string DashLine() { return std::string(86, '-'); }

// ListDiskette inserts file rows before the last three rows, so the closing dash, free area, dash
// must stay last and in this order.
std::vector<std::string> DisketteFrame(const VolumeRecord& v) {
  char vol[7];
  std::snprintf(vol, sizeof(vol), "%-6.6s", v.volumeId);
  // The drive is a number here, so 1 shows as F1; PtosFrame gets a character already ('1') and
  // prints it as it is.
  std::string head = Printf("DRIVE=F%c:", char('0' + (v.drive & 7)));
  head = Printf("%s  %5d Sector   Vol-ID=", head.c_str(), int(v.sectorSize));
  head = Printf("%s%s     Owner-ID=%s", head.c_str(), vol, v.ownerId);
  return {head, DashLine(),
          "No :FILE-ID          A W T Rsiz BLsiz (BOE) (EOD) (EOE) yymmdd DTcnt ALcnt SCcnt M Vol",
          DashLine(), DashLine(), FreeLine(v), DashLine()};
}

std::vector<std::string> PtosFrame(const VolumeRecord& v) {
  std::string head = Printf("DRIVE=D%c:", Shown(v.drive));
  head = Printf("%s  %5d Sector", head.c_str(), int(v.sectorSize));
  return {head, DashLine(),
          "No :FILE-ID    Rsiz  BLsiz  (BOE)  (EOD)  (EOE)  yymmdd   DTcnt   ALcnt   SCcnt",
          DashLine(), DashLine(), FreeLine(v), DashLine()};
}

FileRecord FromHdr1(const uint8_t* label) {
  char a[129] = {};
  etoan(a, label, 128);
  FileRecord f = FromHdr1Text(a);
  // The name is converted again from the stored bytes, replacing the one FromHdr1Text copied out
  // of the plain character translation.
  Name(f.name, sizeof(f.name), label + 5, 17);
  return f;
}

FileRecord FromHdr1Text(const char* a) {
  FileRecord f;
  std::memset(&f, 0, sizeof(f));
  // Plain indexes count from 0 while Number counts from 1, so a[5] is label position 6. The memset
  // leaves name[17] as the closing NUL.
  for (int i = 0; i < 17; ++i) f.name[i] = a[5 + i] ? a[5 + i] : ' ';
  f.blsiz = Number(a, 23, 27);
  f.rsiz = Number(a, 54, 57);
  // A record length of 0 means the block length applies: block 128 with record 0 lists as 128 and
  // 128.
  if (f.rsiz == 0) f.rsiz = f.blsiz;
  f.a = Shown(a[27]);
  f.w = Shown(a[42]);
  f.t = Shown(a[43]);
  f.boe = Number(a, 29, 33);
  f.eod = Number(a, 75, 79);
  f.eoe = Number(a, 35, 39);
  f.date = Number(a, 48, 53);
  if (a[44] == ' ')
    std::memcpy(f.vol, "---", 4);
  else
    std::snprintf(f.vol, sizeof(f.vol), "%c%c%c", Shown(a[44]), Shown(a[45]), Shown(a[46]));
  f.mark = Shown(a[4]);
  return f;
}

void FromVol1(const uint8_t* label, VolumeRecord* v) {
  Name(v->volumeId, sizeof(v->volumeId), label + 4, 6);
  Name(v->ownerId, sizeof(v->ownerId), label + 37, 14);
}

void SumFreeExtents(const uint8_t* table, int entries, int entrySize, VolumeRecord* v) {
  v->freeTotal = v->freeLargest = 0;
  // Bytes 0 to 5 of each entry are read; with shorter entries both totals stay 0.
  if (entrySize < 6) return;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* e = table + size_t(i) * size_t(entrySize);
    if (e[0] == 0xFF) continue;
    // High byte first: 00 01 2C is 300. Extents of 300 and 50 give a total of 350 and a largest of
    // 300.
    int32_t size = (e[3] << 16) | (e[4] << 8) | e[5];
    v->freeTotal += size;
    if (size > v->freeLargest) v->freeLargest = size;
  }
}

std::string DisketteRow(int n, const FileRecord& f) {
  std::string s = Printf("%03d:%-17.17s", n, f.name);
  // a, w and t are printed unfiltered, so the record must hold printable characters there, as
  // FromHdr1Text leaves them.
  return s + Printf("%c %c %c %4ld %5ld %05ld %05ld %05ld %06ld%6ld%6ld%6ld %c %-3.3s", f.a, f.w,
                    f.t, long(f.rsiz), long(f.blsiz), long(f.boe), long(f.eod), long(f.eoe),
                    long(f.date), long(f.dtcnt), long(f.alcnt), long(f.sccnt), Shown(f.mark),
                    f.vol);
}

std::string PtosRow(int n, const FileRecord& f) {
  std::string s = Printf("%03d:%c %-8.8s ", n, Shown(f.mark), f.name);
  return s + Printf("%4ld  %5ld %6ld %6ld %6ld  %06ld %7ld %7ld %7ld", long(f.rsiz),
                    long(f.blsiz), long(f.boe), long(f.eod), long(f.eoe), long(f.date),
                    long(f.dtcnt), long(f.alcnt), long(f.sccnt));
}

std::vector<std::string> SulCatalogue(const char* libName, const libdir_s& dir, int* members) {
  const std::string dash(55, '-');
  char lib[9] = {};
  std::snprintf(lib, sizeof(lib), "%.8s", libName ? libName : "");
  std::vector<std::string> rows = {Printf("SUL/JML CATALOGUE LIST       LIBRARY-NAME:%-8.8s", lib), dash,
                                   "SEQ  MEMBER-NAME  STEP-COUNT  BLK-COUNT  MEMBER-ADDRESS", dash};
  // A negative count lists nothing, and one above the table's size stops at kLibMembers, so meb is
  // never read past its end.
  int n = dir.loaded < 0 ? 0 : (dir.loaded > kLibMembers ? kLibMembers : dir.loaded);
  for (int i = 0; i < n; ++i) {
    const libmeb_s& m = dir.meb[i];
    char name[9];
    for (int k = 0; k < 8; ++k) name[k] = Shown(char(m.name[k]));
    name[8] = 0;
    rows.push_back(Printf("%04d    %-8.8s      %06d     %06d   %05u - %05u", i + 1, name, int(m.lines),
                          int(m.records), unsigned(m.first), unsigned(m.last)));
  }
  rows.push_back(dash);
  // With lowest 500 and 20 directory records, the line shows 500 and 480.
  rows.push_back(Printf("LAST DATA ADDRESS = %5u   UNUSED SECTOR COUNT = %5u", unsigned(dir.lowest),
                        uint32_t(dir.lowest) - uint32_t(uint16_t(dir.dirrecs))));
  rows.push_back(dash);
  if (members) *members = n;
  return rows;
}

std::vector<std::string> BasCatalogue(const basctlg_s& cat, int* files) {
  const std::string dash(75, '-');
  std::vector<std::string> rows = {
      Printf("BASIC FILE LIST DRIVE=%1c: FILE_TYPE:%s_TYPE", Shown(cat.drive), cat.type ? "NEW" : "OLD"), dash,
      "SEQ  FILE-NAME  FILE-ATTR  BLOCK-CNT   CREATE    UPDATE   COMMENT", dash};
  const int n = cat.count > kBasEntries ? kBasEntries : cat.count;
  for (int i = 0; i < n; ++i) {
    const basmeb_s& m = cat.meb[i];
    char name[9], comment[17];
    for (int k = 0; k < 8; ++k) name[k] = Shown(m.name[k]);
    name[8] = 0;
    for (int k = 0; k < 16; ++k) comment[k] = Shown(m.comment[k]);
    comment[16] = 0;
    // The high half of the type byte picks the kind, the low half the protection letter: 0x81
    // shows BINARY P, 0x42 TEXT R.
    const uint8_t kind = m.type & 0xF0, protect = m.type & 0x0F;
    // Date bytes print as hex digits, so 0x98 0x05 0x21 reads 98/05/21.
    rows.push_back(Printf("%3d  %-8.8s   %s %s     %5u    %02X/%02X/%02X  %02X/%02X/%02X  %-16.16s", i + 1, name,
                          kind == 0x80 ? "BINARY" : kind == 0x40 ? "TEXT  " : "DATA  ",
                          protect == 1 ? "P" : protect == 2 ? "R" : " ", unsigned(m.records), m.created[0],
                          m.created[1], m.created[2], m.updated[0], m.updated[1], m.updated[2], comment));
  }
  if (files) *files = n;
  return rows;
}

}  // namespace catalogue
