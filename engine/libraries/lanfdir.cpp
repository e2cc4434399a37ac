// Reading the LANFILE directory SYS@DIR into the directory table and the field table.
#include "engine/libraries/lanfdir.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/core/jobrun.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/driver/rawfddio.h"

namespace lanfdir {
namespace {

// ReadRecords steps through its buffer by this size and the work buffers are sized in it, which is
// why OpenDirectory turns away a file with any other record length.
constexpr int kRec = 256;
constexpr int32_t kExtendedExtent = 209;  // sectors a directory needs for its extensions

// Work buffers of one loddir or dirtofld call, by the records each holds.
struct Buffers {
  uint8_t* header = nullptr;    // 2
  uint8_t* basic = nullptr;     // 8
  uint8_t* group = nullptr;     // 3
  uint8_t* ext = nullptr;       // 10
  uint8_t* supparea = nullptr;  // 4
  uint8_t* supp = nullptr;      // 3
  Buffers() = default;
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;
  ~Buffers() { Free(); }
  // Each pointer is cleared after its delete, so lfbuf_term may be followed by the destructor or
  // by another lfbuf_init without freeing twice.
  void Free() {
    for (uint8_t** p : {&header, &basic, &group, &ext, &supparea, &supp}) {
      delete[] *p;
      *p = nullptr;
    }
  }
};
// The run's buffers: a run that ends between lfbuf_init and lfbuf_term frees them.
Buffers& Buf() { return xfm::JobRun::Current().Part<Buffers>(); }

// Low byte first and signed: 2C 01 gives 300, while a high byte of 80 or more gives a negative
// number, hence the checks below zero on counts and lengths.
int16_t Le16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }

// The translation runs in place over the whole block once every record is in, so after a failure
// the buffer may hold some records still untranslated. The byte count is passed as int16_t, which
// limits count to 127; the largest read here is 10.
bool ReadRecords(RecordReader read, void* ctx, int32_t first, int count, uint8_t* out) {
  for (int i = 0; i < count; ++i)
    if (!read(ctx, first + i, out + i * kRec)) return false;
  etoan(out, out, int16_t(count * kRec));
  return true;
}

// Only the names are filled in, without a terminator; the status stays as read, and dirsrh goes by
// that status before it compares names.
void Undefined(lfdirent_s& e) {
  std::memset(e.dataname, ' ', 8);
  std::memset(e.filename, '*', 8);
}

bool HandleReader(void* ctx, int32_t rec, uint8_t* out) {
  return ibm_read(static_cast<ibmhdl_s*>(ctx), rec, out) == 0;
}

// Opens SYS@DIR on the block's directory device: 0, -1, -2, -3, or -4 for a file whose
// records are not the directory's 256 bytes.
int16_t OpenDirectory(ibxfmprm_s* p, ibmhdl_s* h, bool formatCheck) {
  int16_t kind = int16_t(ibm_drv_init(p->lfdirdrive, h, 65535));
  if (kind < 1) return -1;
  std::memset(h->fname, 0, sizeof(h->fname));
  if (kind == 1) {
    if (fd_rdychk(int16_t(p->lfdirdrive), 0) != 0) {
      ibm_drv_term(h);
      return -3;
    }
    std::memcpy(h->fname, "SYS@DIR          ", 17);
  } else if (kind == 2) {
    // One byte less than the field is copied, so the zero from the memset above still ends the
    // path.
    std::memcpy(h->fname, p->lfdirpath, sizeof(h->fname) - 1);
    h->reclen = p->commreclen;
    h->blklen = p->commblklen;
  } else {
    std::memcpy(h->fname, "SYS@DIR ", 8);
    h->ptdrv = p->lfdirdrive;
  }
  h->opnmode = 0;
  if (ibm_open(h) != 0) {
    ibm_drv_term(h);
    // The format check runs only for loddir, and its outcome does not alter the -2 returned.
    if (formatCheck) {
      uint16_t fmt = 0;
      dskfmtchk(p->lfdirdrive, 0, -1, &fmt);
    }
    return -2;
  }
  // The handle is closed here because callers call CloseDirectory only after a result of 0.
  if (h->reclen != kRec) {
    ibm_close(h);
    ibm_drv_term(h);
    return -4;
  }
  return 0;
}

void CloseDirectory(ibmhdl_s* h) {
  ibm_close(h);
  ibm_drv_term(h);
}

int32_t Extent(const ibmhdl_s& h) {
  // Both end sectors count: 100 to 308 is 209 sectors, just enough for the extensions to be read.
  return int32_t(uint32_t(h.eoesct) - uint32_t(h.bgnsct) + 1u);
}

}  // namespace

// Needs the buffers of lfbuf_init, else -1. Basic entries go to ent[0..15] and extension group j
// to the 16 entries from 16 * (j + 1). A failed read gives -3 and contents out of range -4;
// entries stored before the failure stay in the table.
int16_t ParseDirectory(RecordReader read, void* ctx, int32_t extent, lfdirbuf_s* dir) {
  Buffers& b = Buf();
  uint8_t* hdr = b.header;
  uint8_t* rec = b.basic;
  if (!hdr || !rec || !b.group) return -1;
  if (!ReadRecords(read, ctx, 0, 2, hdr)) return -3;
  if (hdr[0] != 'D') return -4;
  for (int i = 0; i < 16; ++i) {
    const uint8_t* slot = hdr + 2 + 30 * i;
    lfdirent_s& e = dir->ent[i];
    e.status = int8_t(slot[8]);
    if (e.status != 1) {
      Undefined(e);
      continue;
    }
    inttosj(e.dataname, slot, 8, 0);
    e.defrec = Le16(slot + 10);
    // The header slot gives only the data name and the definition's record number; file name, item
    // count and record length come from the first record of the definition itself.
    if (!ReadRecords(read, ctx, e.defrec, 1, rec)) return -3;
    inttosj(e.filename, rec + 2, 8, 0);
    e.items = Le16(rec + 10);
    e.reclen = Le16(rec + 12);
    e.kind = 0;
    // Zero items or a zero length pass here, so the entry is still listed; dirtofld is the one
    // that refuses them.
    if (e.items < 0 || e.items > 100 || e.reclen < 0 || e.reclen > 1024) return -4;
  }
  // A directory without room for extensions is complete at this point; groups keeps the value the
  // caller set, 0 after loddir.
  if (extent < kExtendedExtent) return 0;
  if (!ReadRecords(read, ctx, 158, 1, rec)) return -3;
  dir->groups = int8_t(rec[201]);
  if (dir->groups < 0 || dir->groups > 5) {
    // The count is put back to 0 so that the table never carries one outside 0..5.
    dir->groups = 0;
    return -4;
  }
  for (int j = 0; j < dir->groups; ++j) {
    // Groups lie 163 records apart, at 208, 371, 534, 697 and 860. The last of the 16 slots starts
    // at byte 660, within the three records read.
    if (!ReadRecords(read, ctx, 208 + 163 * j, 3, b.group)) return -3;
    for (int k = 0; k < 16; ++k) {
      const uint8_t* slot = b.group + 44 * k;
      // Slot 3 of group 0 becomes ent[19]; slot 15 of group 4 becomes ent[95], the last entry.
      lfdirent_s& e = dir->ent[16 * (j + 1) + k];
      e.status = int8_t(slot[12]);
      if (e.status != 1) {
        Undefined(e);
        continue;
      }
      e.defrec = Le16(slot + 14);
      inttosj(e.dataname, slot + 4, 8, 0);
      inttosj(e.filename, slot + 34, 8, 0);
      e.kind = 1;
    }
  }
  return 0;
}

}  // namespace lanfdir

using namespace lanfdir;

extern "C" {

lfdirbuf_s* dirbuf_init(void) {
  lfdirbuf_s* d = new (std::nothrow) lfdirbuf_s;
  if (d) std::memset(d, 0, sizeof(*d));
  return d;
}

int16_t dirbuf_term(lfdirbuf_s* dir) {
  delete dir;
  return 0;
}

// Gives back any earlier set first, so a repeated call does not leak, but pointers into that set
// become invalid. Either all six buffers exist afterwards or none does.
int16_t lfbuf_init(void) {
  lfbuf_term();
  Buffers& b = Buf();
  b.header = new (std::nothrow) uint8_t[2 * kRec];
  b.basic = new (std::nothrow) uint8_t[8 * kRec];
  b.group = new (std::nothrow) uint8_t[3 * kRec];
  b.ext = new (std::nothrow) uint8_t[10 * kRec];
  b.supparea = new (std::nothrow) uint8_t[4 * kRec];
  b.supp = new (std::nothrow) uint8_t[3 * kRec];
  if (!b.header || !b.basic || !b.group || !b.ext || !b.supparea ||
      !b.supp) {
    lfbuf_term();
    return -1;
  }
  return 0;
}

int16_t lfbuf_term(void) {
  Buf().Free();
  return 0;
}

// The table is cleared first, so entries the parse does not reach have status 0 and are passed
// over by dirsrh. The run's buffers are replaced and then freed, so nothing may hold on to them
// across this call.
int16_t loddir(ibxfmprm_s* prm, lfdirbuf_s* dir) {
  if (!prm || !dir) return -1;
  std::memset(dir, 0, sizeof(*dir));
  if (lfbuf_init() != 0) return -1;
  ibmhdl_s h;
  int16_t r = OpenDirectory(prm, &h, true);
  if (r == 0) {
    r = ParseDirectory(HandleReader, &h, Extent(h), dir);
    CloseDirectory(&h);
  }
  lfbuf_term();
  return r;
}

// The name is cut or padded to 8 bytes and put in capitals: "sales" is sought as "SALES   ". The
// first defined match wins, so a basic entry comes before an extension of the same name.
int16_t dirsrh(const lfdirbuf_s* dir, const char* name) {
  if (!dir || !name) return -1;
  char want[9];
  std::snprintf(want, sizeof(want), "%-8.8s", name);
  for (int i = 0; i < 8;) {
    uint8_t c = uint8_t(want[i]);
    // A Shift-JIS lead byte is skipped with its trail byte, since a trail byte can equal a small
    // letter: in 83 61 the 61 must not become 41.
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < 8) {
      i += 2;
      continue;
    }
    if (c >= 'a' && c <= 'z') want[i] = char(c - 'a' + 'A');
    ++i;
  }
  for (int i = 0; i < kLfDirEntries; ++i)
    if (dir->ent[i].status == 1 && std::memcmp(dir->ent[i].dataname, want, 8) == 0)
      return int16_t(i);
  return -1;
}

// Reads the definition of entry prm->lfdirindex into the caller's blocks: 8 records for basic or
// 10 for ext, 4 for supparea and 3 for supp.
int16_t loditem(ibxfmprm_s* prm, lfdirbuf_s* dir, uint8_t* supparea, uint8_t* basic, uint8_t* supp,
                uint8_t* ext) {
  if (!prm || !dir) return -1;
  int n = prm->lfdirindex;
  if (n < 0 || n >= kLfDirEntries) return -3;
  ibmhdl_s h;
  int16_t r = OpenDirectory(prm, &h, false);
  if (r == -4) r = -3;
  if (r != 0) return r;
  const lfdirent_s& e = dir->ent[n];
  bool isBasic = e.kind == 0;
  bool ok = isBasic ? ReadRecords(HandleReader, &h, e.defrec, 8, basic)
                    : ReadRecords(HandleReader, &h, e.defrec, 10, ext);
  // Zeros tell the caller that there is no supplement, as the read below happens only when the
  // entry's slot is marked 1.
  if (ok && supp) std::memset(supp, 0, 3 * kRec);
  if (ok && isBasic && Extent(h) >= kExtendedExtent) {
    ok = ReadRecords(HandleReader, &h, 156, 4, supparea);
    const uint8_t* slot = supparea + 44 * n;
    if (ok && slot[16] == 1) ok = ReadRecords(HandleReader, &h, Le16(slot + 18), 3, supp);
  }
  CloseDirectory(&h);
  return ok ? 0 : -3;
}

// Builds the field table in two passes, first names, digits and attributes, then lengths and
// offsets. Any failure of loditem is reported as -1, and a definition out of range as -4.
int16_t dirtofld(ibxfmprm_s* prm, lfdirbuf_s* dir, fldtbl_s* tbl) {
  if (!prm || !dir || !tbl) return -1;
  std::memset(tbl, 0, sizeof(*tbl));
  if (lfbuf_init() != 0) return -1;
  Buffers& b = Buf();
  int16_t r = loditem(prm, dir, b.supparea, b.basic, b.supp, b.ext);
  if (r != 0) {
    lfbuf_term();
    return -1;
  }
  bool isBasic = dir->ent[prm->lfdirindex].kind == 0;
  const uint8_t* def = isBasic ? b.basic : b.ext;
  int16_t items = Le16(def + (isBasic ? 10 : 2));
  int16_t reclen = Le16(def + (isBasic ? 12 : 4));
  // These limits also keep the item loop within tbl->ent and within the definition's records.
  if (items < 1 || items > 100 || reclen < 1 || reclen > 1024) {
    lfbuf_term();
    return -4;
  }
  tbl->count = items;
  tbl->reclen = reclen;
  // A digit 1 to 9 in byte 1 of a basic definition selects the second pair of digit counts, at
  // bytes 16 and 17 of each item.
  bool second = isBasic && def[1] >= '1' && def[1] <= '9';
  for (int k = 0; k < items; ++k) {
    // Basic items follow on from byte 48, the hundredth ending exactly at byte 2048. Extension
    // items start in the second record, 12 to a record, and none crosses into the next: item 13 is
    // at 256 + 256 + 20 = 532.
    const uint8_t* it = isBasic ? def + 48 + 20 * k : def + 256 + 256 * (k / 12) + 20 * (k % 12);
    fldent_s& e = tbl->ent[k];
    int d = int8_t(it[second ? 16 : 12]), f = int8_t(it[second ? 17 : 13]);
    // Negative counts from a damaged definition would wrap the widths.
    if (d < 0) d = 0;
    if (f < 0) f = 0;
    e.digits = uint16_t(d);
    e.decimals = uint16_t(f);
    inttosj(e.name, it, 10, 0);
    char a = char(it[14]);
    // This letter refines only type 'A'; with 0 for extensions, their 'A' items come out as FA_AK.
    char b = isBasic ? char(it[18]) : 0;
    switch (a) {
      case 'A': e.attr = b == 'B' ? FA_B2 : b == 'D' ? FA_B4 : b == 'P' ? FA_SP : FA_AK; break;
      case 'B': e.attr = FA_B2; break;
      case 'D': e.attr = FA_B4; break;
      case 'K': e.attr = FA_N4; break;
      case 'N': e.attr = FA_SU; break;
      case 'P': e.attr = FA_SP; break;
      default: e.attr = FA_AK; break;
    }
  }
  int32_t sum = 0;
  for (int k = 0; k < items; ++k) {
    fldent_s& e = tbl->ent[k];
    // With 7 digits and 2 decimals, FA_SU gets pclen 9 and ibmlen 7, and FA_SP gets pclen 9 and
    // ibmlen 7 / 2 + 1 = 4.
    int d = e.digits, point = e.decimals > 0 ? 1 : 0;
    switch (e.attr) {
      case FA_SU: e.pclen = uint16_t(d + 1 + point); e.ibmlen = uint16_t(d); break;
      case FA_SP: e.pclen = uint16_t(d + 1 + point); e.ibmlen = uint16_t(d / 2 + 1); break;
      case FA_B2: e.pclen = uint16_t(d + 1); e.ibmlen = 2; break;
      case FA_B4: e.pclen = uint16_t(d + 1); e.ibmlen = 4; break;
      default: e.pclen = uint16_t(d); e.ibmlen = uint16_t(d); break;
    }
    e.offset = int16_t(sum);
    sum += e.ibmlen;
    // OpenDirectory takes the directory's own lengths from these same fields for kind 2, so they
    // must be set again before the block is used to open it once more.
    prm->commreclen = uint16_t(sum);
    prm->commblklen = uint16_t(sum);
  }
  lfbuf_term();
  return 0;
}

// Rounds up to the next of 32, 64, 128 and 256 and leaves longer lengths alone: 100 gives 128, 300
// stays 300.
int16_t lfrlen(int16_t len) {
  if (len < 1 || len > 1024) return -1;
  if (len <= 32) return 32;
  if (len <= 64) return 64;
  if (len <= 128) return 128;
  if (len <= 256) return 256;
  return len;
}

int16_t lfblen(int16_t len) {
  if (len < 1 || len > 1024) return -1;
  return len <= 256 ? 256 : len;
}

// Records are placed hdl->reclen apart and left untranslated, unlike in ReadRecords; buf must hold
// count of them.
int16_t lf_sctred(ibmhdl_s* hdl, uint8_t* buf, int32_t first, int16_t count) {
  for (int i = 0; i < count; ++i)
    if (ibm_read(hdl, first + i, buf + size_t(i) * hdl->reclen) != 0) return -1;
  return 0;
}

// Stops at the first failure, with the records before it already written.
int16_t lf_sctwrt(ibmhdl_s* hdl, const uint8_t* buf, int32_t first, int16_t count) {
  for (int i = 0; i < count; ++i)
    if (ibm_write(hdl, first + i, buf + size_t(i) * hdl->reclen) != 0) return -1;
  return 0;
}

}  // extern "C"
