// SUL/JML library files. The stored pointers name record pointer + 1. Directory chains
// from the volume are bounded: a chain that loops or leaves the file ends with -1.
#include "engine/libraries/sullib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/libraries/sysbas.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"

namespace {

// Keeps a SUL/JML library's header and two-level member directory, and runs the allocate,
// initialise, delete and list jobs on them. Record 0 is the header, record 1 the first index
// record; index entries point to directory records of ten members each. lodlib flattens this into
// a libdir_s, a job edits the array, and savlib rebuilds the whole directory from it. Allocate and
// initialise keep their handle and buffer in the current run until their Term call, while delete
// and list open and close a local handle.
constexpr int kRec = 256;
constexpr int kIndexEntries = 21;
constexpr int kDirEntries = 10;
constexpr uint16_t kNone = 0xFFFF;
// More index records than 1,000 members need: a longer chain is a cycle.
constexpr int kMaxIndexRecords = 64;

// Directory pointers and chain links are little-endian, unlike the 24-bit header values, which are
// big-endian.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint32_t Be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
void PutBe24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v);
}

// Only the first character decides, so a name with a leading blank counts as blank too; n matters
// only when it is 0.
bool Blank(const char* s, int n) { return n == 0 || !s || s[0] == ' ' || s[0] == 0; }

// Adapts a record layer handle to the RecordReader callback, so LoadDirectory needs no ibmhdl_s.
struct HandleReader {
  ibmhdl_s* h;
  static bool Read(void* ctx, int32_t rec, uint8_t* out) {
    return ibm_read(static_cast<HandleReader*>(ctx)->h, rec, out) == 0;
  }
};

bool IsJml(const ibmhdl_s* h) { return h->ismprm[0] == 6; }
// The lowest record of a member: SUL members run downward, JML upward.
uint16_t LowEnd(const libmeb_s& m, bool jml) { return jml ? m.first : m.last; }

// The header values: member count, directory records, lowest member record. Record 0 of
// the library is its label, as the record layer of a volume parses it at open (and a PC
// file's record layer does not).
bool HeaderValues(ibmhdl_s* h, int32_t* count, int32_t* dirrecs, int32_t* lowest) {
  uint8_t rec[kRec];
  if (ibm_read(h, 0, rec) != 0) return false;
  *count = int32_t(Be24(rec + 57));
  *dirrecs = int32_t(Be24(rec + 32));
  *lowest = int32_t(Be24(rec + 36));
  return true;
}

// The handle and buffer a job holds between its calls; the two flags record what is still to be
// undone.
struct Kept {
  ibmhdl_s hdl{};
  bool prepared = false, opened = false;
  std::vector<uint8_t> buf;
  // Closes the file before giving the drive back. The flags are cleared, so a second call does
  // nothing; each Act or Main call starts with it to drop what an earlier call left.
  void Release() {
    if (opened) ibm_close(&hdl);
    if (prepared) ibm_drv_term(&hdl);
    opened = prepared = false;
    buf.clear();
    buf.shrink_to_fit();
  }
};
// The run's allocation and initialisation: a run that ends before their Term calls closes
// the file and gives the drive back.
struct AlcRun : Kept {
  ~AlcRun() { Release(); }
};
struct IniRun : Kept {
  ~IniRun() { Release(); }
};
// AlcRun and IniRun are separate types so that the run holds one handle for each job.
Kept& Alc() { return xfm::JobRun::Current().Part<AlcRun>(); }
Kept& Ini() { return xfm::JobRun::Current().Part<IniRun>(); }

// Blank-pads src to 8 characters. dst needs 9 bytes for the NUL, while src may be a request field
// that fills its 8 bytes without one.
void Name8(char* dst, const char* src) {
  std::memset(dst, ' ', 8);
  for (int i = 0; i < 8 && src[i]; ++i) dst[i] = src[i];
  dst[8] = 0;
}

}  // namespace

namespace sullib {

// One directory record per 10 members and one index record per 210 (21 entries of 10). For 211
// members: 210 / 210 + 210 / 10 + 2 = 24, that is 22 directory and 2 index records. An empty
// library counts 1.
int32_t DirectoryRecords(int32_t n) { return n <= 0 ? 1 : (n - 1) / 210 + (n - 1) / 10 + 2; }

// Builds the header in memory only. The member count at bytes 57-59 stays zero, and the directory
// size at 32-34 starts as 1.
void Header(uint8_t* rec, uint8_t kind, uint16_t lowest) {
  std::memset(rec, 0, kRec);
  atoen(rec, "SHL1B", 5);
  rec[5] = kind;
  std::memset(rec + 6, 0x40, 8);
  rec[18] = 1;  // 256, big-endian
  rec[20] = 1;
  rec[22] = 1;
  rec[28] = 0xFF;
  PutBe24(rec + 32, 1);
  PutBe24(rec + 36, lowest);
  rec[40] = 0xFF;
}

// An index entry is 12 bytes from offset 2: a pointer, then the name at offset 4. The EBCDIC
// blanks (40) put there mark the entry as unused, and FFFF at 254 ends the chain.
void EmptyIndex(uint8_t* rec) {
  std::memset(rec, 0, kRec);
  for (int k = 0; k < kIndexEntries; ++k) std::memset(rec + 4 + 12 * k, 0x40, 8);
  PutLe16(rec + 254, kNone);
}

// Blank names mark the ten slots unused; the F0 bytes are EBCDIC zeros in the version field. The
// link to the next directory record is at 254.
void EmptyDirectory(uint8_t* rec) {
  std::memset(rec, 0, kRec);
  for (int e = 0; e < kDirEntries; ++e) {
    std::memset(rec + 24 * e, 0x40, 8);
    std::memset(rec + 24 * e + 16, 0xF0, 4);
  }
  std::memset(rec + 240, 0x40, 12);
  PutLe16(rec + 254, kNone);
}

// Goes through the index chain and reads the directory records it names, not the links between
// those. It succeeds once `count` members are loaded or the index chain ends, so `loaded` can be
// below `count`; a failed read or an overlong chain gives -1.
int16_t LoadDirectory(RecordReader read, void* ctx, int32_t count, libdir_s* dir, uint8_t* idx,
                      uint8_t* drec) {
  // The cap at kLibMembers also bounds the writes into dir->meb, as loading stops when `want` is
  // reached.
  int32_t want = count < 1 ? 0 : std::min<int32_t>(count, kLibMembers);
  dir->loaded = 0;
  if (want == 0) return 0;
  int32_t rec = 1;
  for (int steps = 0; steps < kMaxIndexRecords; ++steps) {
    if (!read(ctx, rec, idx)) return -1;
    for (int k = 0; k < kIndexEntries; ++k) {
      const uint8_t* ent = idx + 2 + 12 * k;
      // The first blank name ends this record's entries; the chain link at 254 is still followed.
      if (ent[2] == 0x40) break;
      if (!read(ctx, int32_t(Le16(ent)) + 1, drec)) return -1;
      for (int e = 0; e < kDirEntries; ++e) {
        const uint8_t* m = drec + 24 * e;
        if (m[0] == 0x40) break;
        std::memcpy(&dir->meb[dir->loaded++], m, sizeof(libmeb_s));
        if (dir->loaded == want) return 0;
      }
    }
    uint16_t next = Le16(idx + 254);
    if (next == kNone) return 0;
    rec = int32_t(next) + 1;
  }
  return -1;
}

}  // namespace sullib

extern "C" {

// Accepts only handles whose label says SUL (1) or JML (6). dir->count keeps the header's number
// even above 1,000, so a caller can tell that not all members were loaded.
int16_t lodlib(ibmhdl_s* h, libdir_s* dir, uint8_t* buf1, uint8_t* buf2) {
  std::memset(dir, 0, sizeof(*dir));
  std::memset(buf1, 0, kRec);
  std::memset(buf2, 0, kRec);
  if (h->ismflg != 1 || h->ismorg != 1 || (h->ismprm[0] != 1 && h->ismprm[0] != 6)) return -1;
  if (h->reclen != kRec) return -1;  // the record buffers hold 256 bytes
  int32_t count = 0, dirrecs = 0, lowest = 0;
  if (!HeaderValues(h, &count, &dirrecs, &lowest)) return -1;
  dir->count = count;
  dir->dirrecs = int16_t(dirrecs);
  dir->lowest = uint16_t(lowest);
  HandleReader r{h};
  return sullib::LoadDirectory(HandleReader::Read, &r, count, dir, buf1, buf2);
}

// Writes the directory from record 1 on, sorted by name in internal code, then updates the header.
// dir->meb is sorted in place, and both buffers are overwritten.
int16_t savlib(ibmhdl_s* h, libdir_s* dir, uint8_t* idx, uint8_t* drec) {
  // With more members than the array holds, a rewrite would drop those that were not loaded.
  if (dir->count > kLibMembers || h->reclen != kRec) return -1;
  int32_t n = dir->loaded;
  if (n < 0 || n > kLibMembers) return -1;
  std::qsort(dir->meb, size_t(n), sizeof(libmeb_s),
             [](const void* a, const void* b) { return std::memcmp(a, b, 8); });
  auto put = [h](int32_t rec, const uint8_t* b) { return ibm_write(h, rec, b) == 0; };
  if (n == 0) {
    sullib::EmptyIndex(idx);
    sullib::EmptyDirectory(drec);
    if (!put(1, idx) || !put(2, drec)) return -1;
  } else {
    int32_t dirs = (n + kDirEntries - 1) / kDirEntries;
    int32_t rec = 1;
    // Each round reserves an index record, writes up to 21 directory records after it, and then
    // the index record itself, whose entries are complete only by then. 215 members take index 1,
    // directories 2-22, index 23 and directory 24.
    for (int32_t d = 0; d < dirs;) {
      int32_t idxRec = rec++;
      sullib::EmptyIndex(idx);
      int groupEnd = std::min<int32_t>(dirs, d + kIndexEntries);
      for (int k = 0; d < groupEnd; ++k, ++d) {
        int32_t dirRec = rec++;
        sullib::EmptyDirectory(drec);
        int32_t m0 = d * kDirEntries, m1 = std::min<int32_t>(n, m0 + kDirEntries);
        for (int32_t m = m0; m < m1; ++m) std::memcpy(drec + 24 * (m - m0), &dir->meb[m], 24);
        // The next directory record follows, or the next index record and then it.
        bool last = d + 1 == dirs;
        // In that example directory 22 ends its group: rec is 23, the next index record, so the
        // link names record 24 and is stored as 23.
        int32_t nextDir = d + 1 == groupEnd ? rec + 1 : rec;
        PutLe16(drec + 254, last ? kNone : uint16_t(nextDir - 1));
        PutLe16(idx + 2 + 12 * k, uint16_t(dirRec - 1));
        // The index holds the highest name of each directory record, which relies on the sort
        // above.
        std::memcpy(idx + 4 + 12 * k, dir->meb[m1 - 1].name, 8);
        if (!put(dirRec, drec)) return -1;
      }
      PutLe16(idx + 254, d == dirs ? kNone : uint16_t(rec - 1));
      if (!put(idxRec, idx)) return -1;
    }
  }
  int32_t dirrecs = sullib::DirectoryRecords(n);
  // The index buffer is free by now and takes the header. It is read back so that only the
  // directory size, lowest record and member count change; of each 24-bit value the low two bytes
  // are set.
  uint8_t* hdr = idx;
  if (ibm_read(h, 0, hdr) != 0) return -1;
  hdr[33] = uint8_t(dirrecs >> 8);
  hdr[34] = uint8_t(dirrecs);
  hdr[37] = uint8_t(dir->lowest >> 8);
  hdr[38] = uint8_t(dir->lowest);
  hdr[58] = uint8_t(n >> 8);
  hdr[59] = uint8_t(n);
  if (!put(0, hdr)) return -1;
  dir->dirrecs = int16_t(dirrecs);
  dir->count = n;
  return 0;
}

// Checks the request without opening anything; Act does not repeat the checks on kind and record
// count. The limit of 65535 keeps the highest record number within 16 bits.
int16_t SulAlc_Init(const sulalcreq_s* req) {
  if (fd_rdychk(int16_t(req->devcode), 3) != 0) return 810;
  if (Blank(req->libname, 8)) return 806;
  if (req->kind != 1 && req->kind != 2) return 808;
  if (req->records < 4 || req->records > 65535) return 809;
  return 0;
}

// Creates the file and writes all its records in order: header, empty index, then zeros. On an
// error the handle stays with the run until Term or the next Act releases it.
int16_t SulAlc_Act(const sulalcreq_s* req) {
  Kept& k = Alc();
  k.Release();
  ibmhdl_s& h = k.hdl;
  int16_t kind = int16_t(ibm_drv_init(req->devcode, &h, 0xFFFF));
  if (kind == -2) return 802;
  if (kind < 1) return 803;
  k.prepared = true;
  ibm_data_unlink(&h);
  if (kind == 2) return 807;
  if (kind == 1 && fd_rdychk(int16_t(req->devcode), 0) != 0) return 803;
  char name[9];
  Name8(name, req->libname);
  std::memcpy(h.fname, name, 9);
  h.reclen = h.blklen = 256;
  // One more than requested, for the header in record 0; the requested number is thus also the
  // last record's number.
  int32_t cap = req->records + 1;
  if (kind == 1 && cap > 3848) return 807;
  if (kind == 3) h.ptdrv = req->devcode;
  h.maxrec = cap;
  h.opnmode = 1;
  h.ismflg = 1;
  h.ismorg = 1;
  if (ibm_open(&h) != 0) {
    switch (ibm_errno(&h)) {
      case 1:
        return 802;
      case 2:
        return 810;
      case 11:
        return 803;
      case 23:
        return 804;
      case 99:
        return 801;
      default:
        return 811;
    }
  }
  k.opened = true;
  if (h.maxrec < cap) return 807;
  try {
    k.buf.assign(2 * kRec, 0);
  } catch (const std::bad_alloc&) {
    return 804;
  }
  sullib::Header(k.buf.data(), req->kind == 2 ? 6 : 1, uint16_t(req->records));
  sullib::EmptyIndex(k.buf.data() + kRec);
  if (ibm_swrite(&h, k.buf.data()) != 0 || ibm_swrite(&h, k.buf.data() + kRec) != 0) return 805;
  // The whole area is written (zero records), so that it counts as the file's records.
  std::memset(k.buf.data(), 0, kRec);
  for (int32_t n = 2; n < cap; ++n)
    if (ibm_swrite(&h, k.buf.data()) != 0) return 805;
  // Cleared before the close, so that Release does not close the file a second time even when this
  // close fails.
  k.opened = false;
  if (ibm_close(&h) != 0) return 807;
  return 0;
}

void SulAlc_Term(void) { Alc().Release(); }

// Empties an existing library by replacing only its header and first index record. Old directory
// and member records keep their bytes but are no longer reached. The file stays open until the
// Term call.
int16_t SulIni_Main(const suliniireq_s* req) {
  Kept& k = Ini();
  k.Release();
  if (fd_rdychk(int16_t(req->devcode), 3) != 0) return 809;
  if (Blank(req->libname, 8)) return 805;
  ibmhdl_s& h = k.hdl;
  int16_t kind = int16_t(ibm_drv_init(req->devcode, &h, 0xFFFF));
  if (kind == -2) return 801;
  if (kind < 1) return 802;
  k.prepared = true;
  if (kind == 2) return 808;
  char name[9];
  Name8(name, req->libname);
  std::memcpy(h.fname, name, 9);
  if (kind == 3) h.ptdrv = req->devcode;
  h.opnmode = 6;
  if (ibm_open(&h) != 0) {
    switch (ibm_errno(&h)) {
      case 1:
        return 801;
      case 2:
        return 809;
      case 11:
        return 802;
      case 33:
        return 807;
      case 99:
        return 808;
      default:
        return 810;
    }
  }
  k.opened = true;
  if (h.ismflg != 1 || h.ismorg != 1 || h.reclen != kRec) return 807;
  try {
    k.buf.assign(2 * kRec, 0);
  } catch (const std::bad_alloc&) {
    return 803;
  }
  // The last record number, numrec - 1, has to fit the 16-bit lowest value.
  if (h.numrec > 65536) return 806;
  // The free area reaches the last record, as a freshly allocated library states it.
  sullib::Header(k.buf.data(), IsJml(&h) ? 6 : 1, uint16_t(h.numrec - 1));
  sullib::EmptyIndex(k.buf.data() + kRec);
  if (ibm_write(&h, 0, k.buf.data()) != 0 || ibm_write(&h, 1, k.buf.data() + kRec) != 0) return 804;
  return 0;
}

void SulIni_Term(void) { Ini().Release(); }

// Removes the member from the directory only; its data records are not touched. req->member is
// changed to upper case in place.
int16_t SulDel_Main(suldelreq_s* req) {
  sysbas::UpperName(req->member, 8);
  if (fd_rdychk(int16_t(req->devcode), 3) != 0) return 852;
  if (Blank(req->libname, 8)) return 855;
  if (Blank(req->member, 8)) return 856;
  std::vector<uint8_t> bufs;
  libdir_s* dir = new (std::nothrow) libdir_s;
  if (!dir) return 854;
  struct Free {
    libdir_s* d;
    ~Free() { delete d; }
  } freeDir{dir};
  try {
    bufs.assign(2 * kRec, 0);
  } catch (const std::bad_alloc&) {
    return 854;
  }
  ibmhdl_s h;
  int16_t kind = int16_t(ibm_drv_init(req->devcode, &h, 0xFFFF));
  if (kind == -2) return 854;
  if (kind < 1) return 853;
  if (kind == 2) {
    ibm_drv_term(&h);
    return 851;
  }
  char name[9];
  Name8(name, req->libname);
  std::memcpy(h.fname, name, 9);
  if (kind == 3) h.ptdrv = req->devcode;
  h.opnmode = 6;
  if (ibm_open(&h) != 0) {
    int16_t e = ibm_errno(&h);
    ibm_drv_term(&h);
    switch (e) {
      case 1:
        return 854;
      case 2:
        return 852;
      case 11:
        return 853;
      case 33:
        return 855;
      case 99:
        return 851;
      default:
        return 860;
    }
  }
  int16_t r = 0;
  if (lodlib(&h, dir, bufs.data(), bufs.data() + kRec) != 0 || dir->count > kLibMembers) {
    r = 857;
  } else {
    char m8[9];
    Name8(m8, req->member);
    uint8_t want[8];
    // Directory names are stored in internal code, so the wanted name is converted before
    // comparing.
    sjtoint(want, m8, 8, 1);
    int i = 0;
    while (i < dir->loaded && std::memcmp(dir->meb[i].name, want, 8) != 0) ++i;
    if (i == dir->loaded) {
      r = 858;
    } else {
      std::memmove(&dir->meb[i], &dir->meb[i + 1], sizeof(libmeb_s) * size_t(dir->loaded - i - 1));
      --dir->loaded;
      dir->count = dir->loaded;
      bool jml = IsJml(&h);
      // The lowest record is worked out anew from the members left. With low ends 900 and 850 it
      // becomes 850; with no member left it is the last record of the file. Deleting a member
      // above the lowest one leaves it unchanged.
      int32_t low = h.numrec - 1;
      for (int j = 0; j < dir->loaded; ++j) low = std::min<int32_t>(low, LowEnd(dir->meb[j], jml));
      dir->lowest = uint16_t(low);
      if (savlib(&h, dir, bufs.data(), bufs.data() + kRec) != 0) r = 853;
    }
  }
  // A failing close fails the job, but does not hide an earlier error code.
  if (ibm_close(&h) != 0 && r == 0) r = 853;
  ibm_drv_term(&h);
  return r;
}

// Loads the directory for a listing, with its own negative codes instead of the 8xx ones. The
// names are converted in place from internal code afterwards, so this dir must not be passed to
// savlib.
int16_t SulCtlg(uint16_t devcode, const char* libname, libdir_s* dir) {
  ibmhdl_s h;
  int16_t kind = int16_t(ibm_drv_init(devcode, &h, 0xFFFF));
  if (kind == -2) return -1;
  if (kind < 1) return -2;
  if (kind == 1 && fd_rdychk(int16_t(devcode), 0) != 0) {
    ibm_drv_term(&h);
    return -2;
  }
  if (kind == 2) {
    ibm_drv_term(&h);
    return -3;
  }
  char name[9];
  Name8(name, libname);
  std::memcpy(h.fname, name, 9);
  if (kind == 3) h.ptdrv = devcode;
  h.opnmode = 0;
  if (ibm_open(&h) != 0) {
    ibm_drv_term(&h);
    return -4;
  }
  uint8_t b1[kRec], b2[kRec];
  int16_t r = lodlib(&h, dir, b1, b2) == 0 ? 0 : -5;
  ibm_close(&h);
  ibm_drv_term(&h);
  if (r == 0)
    for (int i = 0; i < dir->loaded; ++i)
      inttosj(reinterpret_cast<char*>(dir->meb[i].name), dir->meb[i].name, 8, 1);
  return r;
}

}  // extern "C"
