// The LANFILE directory editor's operations on SYS@DIR.
#include "app/tools/core/lfdirdisk.h"

#include <cstring>
#include <vector>

#include "engine/datafile/xfmprm.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"

namespace lfdisk {
namespace {

// Creates, searches, reads and changes the LANFILE directory held in SYS@DIR. To search, create or
// write, an LfDir function opens the file on a drive, wraps the handle in HandleRecords and calls
// the lfdisk functions, which see only numbered 256-byte records; loading goes through loditem and
// LoadAreas instead. Directories 0 to 15 have fixed places near the start, with their colours kept
// apart, and those from 16 on lie in extension blocks with a layout of their own. The definition
// being edited is an EditBuffer, and CountRows and RecordLength must have set its totals before
// Write.
constexpr const char kEndRecord[] = "##EOD LANFILE4 REV=04.000 COMN    A 610601";

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void PutLe16(uint8_t* p, int v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// A run of records, translated to ASCII as it is read and back as it is written.
struct Area {
  std::vector<uint8_t> b;
  int32_t first;
  int count;
  Area(int32_t f, int n) : b(size_t(n) * kRec, 0), first(f), count(n) {}
  uint8_t* data() { return b.data(); }
  bool Load(Records& f) {
    if (!f.Read(first, count, b.data())) return false;
    // The whole run is translated, binary numbers included, so counts and offsets may be read or
    // set only in this ASCII image. The size is passed as 16 bits; the longest run here, 10
    // records, is 2560 bytes.
    etoan(b.data(), b.data(), int16_t(b.size()));
    return true;
  }
  bool Store(Records& f) const {
    std::vector<uint8_t> out(b.size());
    atoen(out.data(), b.data(), int16_t(b.size()));
    return f.Write(first, count, out.data());
  }
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool Same(const char attr[2], const char* code) {
  return Upper(attr[0]) == code[0] && Upper(attr[1]) == code[1];
}

bool Numeric(const char attr[2]) { return AttrClass(attr) >= 1; }

// A name of the buffer as stored: NUL padding read as blanks, then to internal code.
void StoreName(uint8_t* out, const char* text, int n) {
  // n must not exceed 10, the size of this buffer; the callers pass 8 or 10.
  char padded[10];
  bool end = false;
  for (int i = 0; i < n; ++i) {
    if (text[i] == 0) end = true;
    padded[i] = end ? ' ' : text[i];
  }
  sjtoint(out, padded, int16_t(n), 0);
}

// The primary layout knows only 'A', 'K' and 'N' here, so "NP", "B2" and "B4" all become 'A' and
// the subtype letter tells them apart: "B4" is stored as 'A' and 'D'.
char TypeLetter(const char attr[2]) {
  if (Same(attr, "NU")) return 'N';
  if (Same(attr, "K ")) return 'K';
  return 'A';
}

char SubtypeLetter(const char attr[2]) {
  if (Same(attr, "K ")) return 'K';
  if (Same(attr, "NU")) return 'N';
  if (Same(attr, "NP")) return 'P';
  if (Same(attr, "B2")) return 'B';
  if (Same(attr, "B4")) return 'D';
  return 'A';
}

char ExtTypeLetter(const char attr[2]) {
  char s = SubtypeLetter(attr);
  return s;
}

void AttrFromLetters(char type, char sub, char out[2]) {
  const char* code = "A ";
  switch (type) {
    // Undoes TypeLetter and SubtypeLetter: 'A' with 'D' gives back "B4". An extension item has a
    // single letter and passes 0 as sub, so 'B', 'D' and 'P' need cases of their own.
    case 'A': code = sub == 'P' ? "NP" : sub == 'B' ? "B2" : sub == 'D' ? "B4" : "A "; break;
    case 'B': code = "B2"; break;
    case 'D': code = "B4"; break;
    case 'K': code = "K "; break;
    case 'N': code = "NU"; break;
    case 'P': code = "NP"; break;
    default: break;
  }
  out[0] = code[0];
  out[1] = code[1];
}

// The edit-mask number of a row, giving a numeric row without a mask the mask 'O'.
int MaskNumber(EditRow& r) {
  if (!Numeric(r.attr)) return 0;
  // This changes the caller's row too, so the buffer shows the mask that is stored. 'A' gives 1
  // and 'O' gives 15.
  if (uint8_t(r.mask) < 'A') r.mask = 'O';
  return uint8_t(r.mask) - 'A' + 1;
}

char Letter(uint8_t c) { return c < ' ' ? ' ' : char(c); }

int UsedItems(const EditBuffer& buf) {
  int n = 0;
  for (const EditRow& r : buf.row)
    if (r.used) ++n;
  return n;
}

int WritePrimary(Records& f, int n, const char* name, EditBuffer* buf) {
  int items = UsedItems(*buf);
  if (items < 1 || items > kMaxItems) return -4;
  // Definition n takes 8 records from 2 + 8 * n. Its 2048 bytes hold a 48-byte head and 100 items
  // of 20 bytes, so kMaxItems may not grow past 100.
  Area def(2 + 8 * n, 8);
  if (!def.Load(f)) return -4;
  uint8_t* d = def.data();
  d[1] = '1';
  StoreName(d + 2, buf->dataFile, 8);
  int k = 0, offset = 0;
  for (EditRow& r : buf->row) {
    if (!r.used) continue;
    uint8_t* it = d + 48 + 20 * k++;
    StoreName(it, r.name, 10);
    // The offset is stored before this field's length is added: 10 digits of "A " and then 7 of
    // "NP" give offsets 0 and 10 and a record of 10 + 4 = 14 bytes.
    PutLe16(it + 10, offset);
    int len = ByteLength(r.attr, r.digits);
    offset += len;
    int mask = MaskNumber(r);
    bool zoned = Same(r.attr, "NU");
    it[12] = uint8_t(len);
    it[13] = uint8_t(zoned ? r.decimals : 0);
    it[14] = uint8_t(TypeLetter(r.attr));
    // Only "NU" keeps a mask number here, with 15 and above folded to 1: mask 'O' is 1 in this
    // byte and 15 in byte 19.
    it[15] = uint8_t(!zoned ? 0 : (mask == 1 || mask >= 15) ? 1 : mask);
    it[16] = uint8_t(r.digits);
    it[17] = uint8_t(r.decimals);
    it[18] = uint8_t(SubtypeLetter(r.attr));
    it[19] = uint8_t(mask);
  }
  PutLe16(d + 10, items);
  PutLe16(d + 12, offset);
  if (!def.Store(f)) return -4;

  if (f.Extent() >= kExtendedExtent) {
    Area table(156, 4);
    if (!table.Load(f)) return -5;
    uint8_t* e = table.data() + 44 * n;
    StoreName(e + 8, name, 8);
    e[16] = 1;
    PutLe16(e + 18, 160 + 3 * n);
    PutLe16(e + 38, buf->rows);
    PutLe16(e + 40, buf->reclen);
    Area part(160 + 3 * n, 3);
    if (!part.Load(f)) return -5;
    int i = 0;
    for (const EditRow& r : buf->row) {
      if (!r.used) continue;
      part.data()[256 + 4 * i] = uint8_t(r.colour);
      part.data()[257 + 4 * i] = uint8_t(r.position);
      ++i;
    }
    if (!part.Store(f) || !table.Store(f)) return -5;
  }

  // The index comes last, so a new slot is marked used only once its other areas have been stored.
  Area index(0, 2);
  if (!index.Load(f)) return -3;
  uint8_t* s = index.data() + 2 + 30 * n;
  StoreName(s, name, 8);
  s[8] = 1;
  PutLe16(s + 10, 2 + 8 * n);
  PutLe16(s + 12, 8);
  int used = 0;
  // Counting the used slots afresh keeps the count right when an existing directory is rewritten.
  for (int k2 = 0; k2 < 16; ++k2)
    if (index.data()[2 + 30 * k2 + 8] == 1) ++used;
  index.data()[1] = uint8_t(used);
  return index.Store(f) ? 0 : -3;
}

int WriteExtension(Records& f, int n, const char* name, EditBuffer* buf) {
  // An extension block is 163 records: 3 of index and 16 definitions of 10. Directory 35 has j = 1
  // and m = 3, so its block starts at 208 + 163 = 371 and its definition at 211 + 163 + 30 = 404.
  int j = n / 16 - 1, m = n % 16;
  int items = UsedItems(*buf);
  if (items < 1 || items > kMaxItems) return -7;
  int32_t defFirst = 211 + 163 * j + 10 * m;
  if (f.Extent() < 208 + 163 * (j + 1)) return -6;
  Area def(defFirst, 10);
  if (!def.Load(f)) return -7;
  uint8_t* d = def.data();
  d[1] = '2';
  PutLe16(d + 4, buf->reclen);
  int k = 0, offset = 0;
  for (EditRow& r : buf->row) {
    if (!r.used) continue;
    // Twelve items of 20 bytes take 240 of a record's 256, so no item crosses into the next
    // record. Counted from 0, item 13 lies in record 2 of the definition at byte 20.
    uint8_t* it = d + 256 * (1 + k / 12) + 20 * (k % 12);
    ++k;
    StoreName(it, r.name, 10);
    PutLe16(it + 10, offset);
    offset += ByteLength(r.attr, r.digits);
    it[12] = uint8_t(r.digits);
    it[13] = uint8_t(r.decimals);
    it[14] = uint8_t(ExtTypeLetter(r.attr));
    it[15] = uint8_t(MaskNumber(r));
    it[16] = uint8_t(r.colour);
    it[17] = uint8_t(r.position);
  }
  PutLe16(d + 2, items);
  if (!def.Store(f)) return -7;

  Area index(208 + 163 * j, 3);
  if (!index.Load(f)) return -6;
  uint8_t* s = index.data() + 4 + 44 * m;
  StoreName(s, name, 8);
  s[8] = 1;
  PutLe16(s + 10, defFirst);
  StoreName(s + 30, buf->dataFile, 8);
  int used = 0;
  for (int k2 = 0; k2 < 16; ++k2)
    if (index.data()[4 + 44 * k2 + 8] == 1) ++used;
  index.data()[1] = uint8_t(used);
  return index.Store(f) ? 0 : -6;
}

}  // namespace

int AttrClass(const char attr[2]) {
  if (Same(attr, "A ") || Same(attr, "K ")) return 0;
  if (Same(attr, "NU") || Same(attr, "NP")) return 1;
  if (Same(attr, "B2")) return 2;
  if (Same(attr, "B4")) return 3;
  return -1;
}

int ByteLength(const char attr[2], int32_t digits) {
  if (Same(attr, "A ") || Same(attr, "K ") || Same(attr, "NU")) return digits;
  // Two digits go into a byte, with half a byte more at least: 7 digits take 4 bytes and 8 take 5.
  if (Same(attr, "NP")) return digits / 2 + 1;
  if (Same(attr, "B2")) return 2;
  if (Same(attr, "B4")) return 4;
  return 0;
}

void ClearBuffer(EditBuffer* buf) {
  std::memset(buf, 0, sizeof(*buf));
  std::memset(buf->dataFile, ' ', sizeof(buf->dataFile));
}

void RecordLength(EditBuffer* buf) {
  int32_t sum = 0;
  for (const EditRow& r : buf->row)
    if (r.used) sum += ByteLength(r.attr, r.digits);
  buf->reclen = sum;
}

void CountRows(EditBuffer* buf) {
  // This counts the unbroken run from row 0, so a gap hides the rows after it, while RecordLength
  // and Write still take every used row.
  int32_t n = 0;
  while (n < kRows && buf->row[n].used) ++n;
  buf->rows = n;
}

int InsertBufferRow(EditBuffer* buf, int i) {
  // A used last row would be pushed out and lost, so the insert is refused. The new row starts
  // unused, and rows and reclen are not updated, so the caller fills the row and counts again.
  if (i < 0 || i >= kRows || buf->row[kRows - 1].used || !buf->row[i].used) return -1;
  std::memmove(&buf->row[i + 1], &buf->row[i], sizeof(EditRow) * size_t(kRows - 1 - i));
  std::memset(&buf->row[i], 0, sizeof(EditRow));
  return 0;
}

int DeleteBufferRow(EditBuffer* buf, int i) {
  if (i < 0 || i >= kRows) return -1;
  std::memmove(&buf->row[i], &buf->row[i + 1], sizeof(EditRow) * size_t(kRows - 1 - i));
  std::memset(&buf->row[kRows - 1], 0, sizeof(EditRow));
  return 0;
}

int FindFreeSlot(Records& f) {
  Area index(0, 2);
  if (!index.Load(f)) return -3;
  if (index.data()[0] != 'D') return -4;
  for (int k = 0; k < 16; ++k)
    if (index.data()[2 + 30 * k + 8] != 1) return k;
  if (f.Extent() < kExtendedExtent) return -5;
  Area rec(158, 1);
  if (!rec.Load(f)) return -3;
  // Byte 201 of record 158 is byte 713 of the table that starts at record 156, just past its
  // sixteen entries, which end at 8 + 16 * 44 = 712. Read as signed, values from 0x80 up turn
  // negative and are refused.
  int blocks = int8_t(rec.data()[201]);
  if (blocks < 0 || blocks > 5) return -5;
  for (int j = 0; j < blocks; ++j) {
    Area ext(208 + 163 * j, 3);
    if (!ext.Load(f)) return -3;
    // Place 3 of block 1 gives 16 * 2 + 3 = 35, the number that WriteExtension splits back into
    // the same block and place.
    for (int m = 0; m < 16; ++m)
      if (ext.data()[4 + 44 * m + 8] != 1) return 16 * (j + 1) + m;
  }
  return -5;
}

int Initialise(Records& f, int32_t records) {
  // The end record goes to record 155, so at least 156 records are needed.
  if (records < 156) return -31;
  Area index(0, 2);
  uint8_t* h = index.data();
  h[0] = 'D';
  for (int k = 0; k < 16; ++k) {
    uint8_t* s = h + 2 + 30 * k;
    // Byte 8 keeps the 0 it has from Area, so FindFreeSlot sees the slot as free.
    std::memset(s, ' ', 8);
    PutLe16(s + 10, 2 + 8 * k);
    PutLe16(s + 12, 8);
    std::memset(s + 14, ' ', 16);
  }
  const int desc[3][2] = {{146, 8}, {130, 4}, {138, 8}};
  for (int d = 0; d < 3; ++d) {
    uint8_t* p = h + 482 + 6 * d;
    p[1] = ' ';
    PutLe16(p + 2, desc[d][0]);
    PutLe16(p + 4, desc[d][1]);
  }
  if (!index.Store(f)) return -31;
  for (int k = 0; k < 16; ++k) {
    Area def(2 + 8 * k, 8);
    // Byte 1 becomes a blank and not a digit, so LoadAreas refuses a definition that was never
    // written.
    std::memset(def.data(), ' ', def.b.size());
    def.data()[0] = 'M';
    if (!def.Store(f)) return -32;
  }
  for (int32_t r = 130; r <= 153; ++r) {
    Area blank(r, 1);
    std::memset(blank.data(), ' ', kRec);
    if (!blank.Store(f)) return -33;
  }
  // A zero colour table, so that the extension block count of a new file reads as 0
  // whatever its sectors held before.
  if (records >= kExtendedExtent) {
    Area table(156, 4);
    if (!table.Store(f)) return -34;
  }
  Area end(155, 1);
  std::memset(end.data(), ' ', kRec);
  std::memcpy(end.data(), kEndRecord, sizeof(kEndRecord) - 1);
  return end.Store(f) ? 0 : -34;
}

int Write(Records& f, int number, const char* name, EditBuffer* buf) {
  if (number >= 0 && number < 16) return WritePrimary(f, number, name, buf);
  if (number >= 16 && number < kLfDirEntries) return WriteExtension(f, number, name, buf);
  return -3;
}

int LoadAreas(const lfdirent_s& entry, const uint8_t* basic, const uint8_t* colours,
              const uint8_t* ext, EditBuffer* buf) {
  bool primary = entry.kind == 0;
  const uint8_t* d = primary ? basic : ext;
  if (!d) return -1;
  if (primary && (d[1] < '1' || d[1] > '9')) return -1;
  int items = int16_t(Le16(d + (primary ? 10 : 2)));
  int reclen = int16_t(Le16(d + (primary ? 12 : 4)));
  // The checks come before the first row is filled, so -1 leaves buf as it was. Rows beyond
  // `items` are not touched later either, so buf must be cleared beforehand.
  if (items < 1 || items > kMaxItems || reclen < 1 || reclen > 1024) return -1;
  for (int i = 0; i < items; ++i) {
    const uint8_t* it = primary ? d + 48 + 20 * i : d + 256 * (1 + i / 12) + 20 * (i % 12);
    EditRow& r = buf->row[i];
    inttosj(r.name, it, 10, 0);
    int number;
    if (primary) {
      r.digits = it[16];
      r.decimals = it[17];
      number = it[19];
      AttrFromLetters(char(it[14]), char(it[18]), r.attr);
      r.colour = Letter(colours ? colours[256 + 4 * i] : 0);
      r.position = Letter(colours ? colours[257 + 4 * i] : 0);
    } else {
      r.digits = it[12];
      r.decimals = it[13];
      number = it[15];
      AttrFromLetters(char(it[14]), 0, r.attr);
      r.colour = Letter(it[16]);
      r.position = Letter(it[17]);
    }
    // Number 15 becomes 'O'. Above 20 the mask is '@', which lies below 'A', so MaskNumber turns
    // it into 'O' when a numeric row is next written.
    r.mask = Letter(uint8_t(number == 0 ? ' ' : number > 20 ? '@' : 'A' + number - 1));
    r.used = 1;
  }
  buf->rows = items;
  buf->reclen = reclen;
  return 0;
}

}  // namespace lfdisk

namespace {

constexpr int kRecBytes = 256;
constexpr int kWrongRecords = -100;  // a file of other records: no directory

// SYS@DIR opened through the volume library.
class HandleRecords : public lfdisk::Records {
 public:
  explicit HandleRecords(ibmhdl_s* h) : h_(h) {}
  int32_t Extent() const override {
    return int32_t(uint32_t(h_->eoesct) - uint32_t(h_->bgnsct) + 1u);
  }
  bool Read(int32_t first, int count, uint8_t* out) override {
    return lf_sctred(h_, out, first, int16_t(count)) == 0;
  }
  bool Write(int32_t first, int count, const uint8_t* in) override {
    return lf_sctwrt(h_, in, first, int16_t(count)) == 0;
  }

 private:
  ibmhdl_s* h_;
};

// Prepares the handle: the device kind (1 diskette, 3 PTOS), -1 for a failure or a PC-file
// drive, `notReady` for a diskette that is not ready.
int Prepare(uint16_t drive, ibmhdl_s* h, int notReady, bool unlink = false) {
  std::memset(h, 0, sizeof(*h));
  // Once this succeeds, each error return below ends the drive itself; after a successful return
  // the caller must call ibm_drv_term.
  int kind = int(ibm_drv_init(drive, h, 65535));
  if (kind < 1 || kind > 3) return -1;
  if (kind == 2) {
    ibm_drv_term(h);
    return -1;
  }
  if (unlink) ibm_data_unlink(h);
  if (kind == 1 && fd_rdychk(int16_t(drive), 0) != 0) {
    ibm_drv_term(h);
    return notReady;
  }
  std::memset(h->fname, 0, sizeof(h->fname));
  if (kind == 1) {
    std::memcpy(h->fname, "SYS@DIR          ", 17);
  } else {
    std::memcpy(h->fname, "SYS@DIR ", 8);
    h->ptdrv = drive;
  }
  return kind;
}

int OpenDir(uint16_t drive, ibmhdl_s* h, uint16_t mode, int notReady) {
  int r = Prepare(drive, h, notReady);
  if (r < 0) return r;
  h->opnmode = mode;
  if (ibm_open(h) != 0) {
    ibm_drv_term(h);
    return -2;
  }
  // Runs of records go into 256-byte slots of the work areas.
  if (h->reclen != kRecBytes) {
    ibm_close(h);
    ibm_drv_term(h);
    return kWrongRecords;
  }
  return 0;
}

void CloseDir(ibmhdl_s* h) {
  ibm_close(h);
  ibm_drv_term(h);
}

}  // namespace

int LfDirFindFreeSlot(uint16_t drive) {
  ibmhdl_s h;
  int r = OpenDir(drive, &h, 0, -3);
  if (r == kWrongRecords) return -4;
  if (r != 0) return r;
  HandleRecords f(&h);
  r = lfdisk::FindFreeSlot(f);
  CloseDir(&h);
  return r;
}

int LfDirCreate(uint16_t drive) {
  ibmhdl_s h;
  int r = Prepare(drive, &h, -3, true);
  if (r < 0) return r;
  h.reclen = 256;
  h.blklen = 256;
  h.maxrec = 0;
  h.opnmode = 1;
  if (ibm_open(&h) != 0) {
    ibm_drv_term(&h);
    return -2;
  }
  HandleRecords f(&h);
  int32_t records = h.maxrec > 0 ? h.maxrec : f.Extent();
  r = lfdisk::Initialise(f, records);
  // A failed close makes the whole call fail, but it does not replace the code of an earlier
  // error.
  if (ibm_close(&h) != 0 && r == 0) r = -34;
  ibm_drv_term(&h);
  return r;
}

int LfDirLoadDefinition(uint16_t drive, const lfdirbuf_s* dir, int number,
                        lfdisk::EditBuffer* buf) {
  lfdisk::ClearBuffer(buf);
  if (!dir || number < 0 || number >= kLfDirEntries) return -1;
  const lfdirent_s& e = dir->ent[number];
  // The data file name is set before the load, so the caller has it even when the definition
  // cannot be read.
  std::memcpy(buf->dataFile, e.filename, 8);
  std::vector<uint8_t> supparea(1024), basic(2048), supp(768), ext(2560);
  ibxfmprm_s prm;
  std::memset(&prm, 0, sizeof(prm));
  prm.lfdirdrive = drive;
  prm.lfdirindex = int16_t(number);
  lfdirbuf_s copy = *dir;
  if (loditem(&prm, &copy, supparea.data(), basic.data(), supp.data(), ext.data()) != 0)
    return -1;
  if (lfdisk::LoadAreas(e, basic.data(), supp.data(), ext.data(), buf) != 0) {
    lfdisk::ClearBuffer(buf);
    std::memcpy(buf->dataFile, e.filename, 8);
    return -1;
  }
  return 0;
}

int LfDirWrite(uint16_t drive, int number, const char* name, lfdisk::EditBuffer* buf) {
  ibmhdl_s h;
  int r = OpenDir(drive, &h, 6, -7);
  if (r == kWrongRecords) return -2;
  if (r != 0) return r;
  HandleRecords f(&h);
  r = lfdisk::Write(f, number, name, buf);
  if (ibm_close(&h) != 0 && r == 0) r = -3;
  ibm_drv_term(&h);
  return r;
}
