/*
 * Reads and writes the record stream of an Excel workbook held in an OLE compound file, as BIFF5
 * or BIFF8. Reading finds the stream, lists the sheets from the workbook globals and then looks
 * into the worksheets for a first cell. Writing passes through one output buffer that stands for a
 * window of the stream: the globals go first, then the sheets. Sheet positions and cell bounds are
 * unknown when their records go out, so the places of those fields are remembered and overwritten
 * later. A failed write is remembered too, and closing then drops the new workbook.
 */
#include "engine/formats/biff/xlbook.h"

#include <algorithm>
#include <cstring>

#include "common/byteorder.h"
#include "engine/formats/biff/sst.h"

namespace {

// The index is the flavour: 0 is BIFF5 and 1 is BIFF8. OpenRead and Create both set biff8_ from
// it, so the order must stay.
const char16_t* const kStreamNames[2] = {u"Book", u"Workbook"};
const char kWorksheetClass[] = "{00020810-0000-0000-C000-000000000046}";


const uint8_t kBof5Book[8] = {0x00, 0x05, 0x05, 0x00, 0x31, 0x0C, 0xCA, 0x07};
const uint8_t kBof8Book[16] = {0x00, 0x06, 0x05, 0x00, 0x91, 0x0E, 0xCC, 0x07,
                               0x49, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
const uint8_t kWindow1_5[18] = {0xE0, 0x01, 0x3C, 0x00, 0x39, 0x30, 0xAC, 0x17, 0x38,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02};
const uint8_t kWindow1_8[18] = {0xF0, 0x00, 0x69, 0x00, 0x33, 0x36, 0x66, 0x21, 0x38,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02};

// WriteBuiltinFormats builds each record in 64 bytes, five of them taken by the BIFF8 fields, so a
// text may have at most 59 bytes. The longest one here, index 44, has 58.
struct BuiltinFormat {
  uint16_t index;
  const char* text;
};
// Byte for byte as stored; 0x5C is the backslash (the yen sign in Shift-JIS fonts).
const BuiltinFormat kFormats[12] = {
    {5, "\"\\\"#,##0;\"\\\"\\-#,##0"},
    {6, "\"\\\"#,##0;[Red]\"\\\"\\-#,##0"},
    {7, "\"\\\"#,##0.00;\"\\\"\\-#,##0.00"},
    {8, "\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00"},
    {42, "_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ "},
    {41, "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
    {44, "_ \"\\\"* #,##0.00_ ;_ \"\\\"* \\-#,##0.00_ ;_ \"\\\"* \"-\"??_ ;_ @_ "},
    {43, "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
    {23, "\\$#,##0_);\\(\\$#,##0\\)"},
    {24, "\\$#,##0_);[Red]\\(\\$#,##0\\)"},
    {25, "\\$#,##0.00_);\\(\\$#,##0.00\\)"},
    {26, "\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)"},
};

const uint8_t kSheetBof5[8] = {0x00, 0x05, 0x10, 0x00, 0x31, 0x0C, 0xCA, 0x07};
const uint8_t kSheetBof8[16] = {0x00, 0x06, 0x10, 0x00, 0x91, 0x0E, 0xCC, 0x07,
                                0x49, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
const uint8_t kDelta[8] = {0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F};
const uint8_t kSetupFirst5[34] = {0x00, 0x00, 0x51, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x01,
                                  0x57, 0x8F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0xDF, 0x54};
const uint8_t kSetupFirst8[34] = {0x00, 0x00, 0x0E, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0xE0, 0x3F,
                                  0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0xE0, 0x3F, 0x00, 0x00};
const uint8_t kSetupOther[34] = {0x00, 0x00, 0x51, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00,
                                 0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0xDF, 0x54};
const uint8_t kRowFirst[16] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x2C, 0x01,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00};
const uint8_t kWindow2First[10] = {0xB6, 0x06, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kWindow2Other[10] = {0xB6, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

// ScanSheets uses this to decide whether a sheet has content. Blank cells (0x0201, 0x00BE) count
// too, so a sheet of nothing but formatted blanks is not empty.
bool XlIsCellRecord(uint16_t type) {
  switch (type) {
    case 0x0204: case 0x027E: case 0x00BD: case 0x0006: case 0x0207:
    case 0x0201: case 0x0203: case 0x04BC: case 0x00BE: case 0x00FD:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------
// OleStorage

OleStorage::~OleStorage() { Close(); }

// An object holds one storage at a time, and a second Open is refused until Close or Abandon. The
// member is set only after the file has opened, so a failed call leaves the object free for
// another try.
int OleStorage::Open(const char* path) {
  if (storage) return -1;
  names.ToWide(path);
  auto f = std::make_unique<cfb::File>();
  result = path ? f->OpenRead(path) : cfb::kErrInvalidParameter;
  if (result != cfb::kOk) return -1;
  storage = std::move(f);
  return 0;
}

int OleStorage::Create(const char* path) {
  if (storage) return -1;
  names.ToWide(path);
  auto f = std::make_unique<cfb::File>();
  if (!path || f->Create(path) != cfb::kOk) return -1;
  storage = std::move(f);
  return 0;
}

// Returns -1 when nothing is open and -2 when the file could not be closed properly. The storage
// is released in both outcomes, so a failed Close cannot be repeated; result keeps the reason.
int OleStorage::Close() {
  if (!storage) return -1;
  result = storage->Close();
  storage.reset();
  return result == cfb::kOk ? 0 : -2;
}

void OleStorage::Abandon() {
  if (!storage) return;
  storage->Abandon();
  storage.reset();
}

int32_t OleStorage::SeekStream(cfb::Stream* stream, uint32_t position) {
  uint64_t pos = 0;
  if (!stream || stream->Seek(position, 0, &pos) != cfb::kOk) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(pos));
}

// ---------------------------------------------------------------------------------------
// Container

// A workbook being written that nobody closed was not finished: it does not replace the file.
XlBook::~XlBook() {
  if (writing_) Abandon();
  else Close();
}

// Returns 0 on success, 1 when the workbook lists no sheet, -1 when the compound file does not
// open and -2 when it has neither stream. After 1 or -2 the storage is still open and needs Close.
int XlBook::OpenRead(const char* path) {
  writing_ = false;
  if (OleStorage::Open(path) != 0) return -1;
  // The BIFF5 name is tried first, so a file that carries both streams is read as BIFF5.
  for (int i = 0; i < 2; ++i) {
    cfb::Stream* s = nullptr;
    if (storage->OpenStream(kStreamNames[i], &s) == cfb::kOk) {
      stream_ = s;
      file_ = std::make_unique<CBufFile>(s);
      biff8_ = i == 1;
      break;
    }
  }
  if (!stream_) return -2;
  return ScanSheets() == 0 ? 1 : 0;
}

// No storage is opened here, so a later Close finds none and returns -1 after resetting the
// members. The caller must state the flavour, as there is no stream name to tell it.
int XlBook::OpenStreamRead(CBufStream* stream, int biff8) {
  writing_ = false;
  outside_ = stream;
  file_ = std::make_unique<CBufFile>(stream);
  biff8_ = biff8 ? 1 : 0;
  return ScanSheets() == 0 ? 1 : 0;
}

// Returns -1 when the file, the flavour or the class fails and -2 when the stream does. In each
// case writing_ stays true with no storage, the state that Close reports as 0.
int XlBook::Create(const char* path, const char* const* sheetNames, int flavour) {
  writing_ = true;
  if (OleStorage::Create(path) != 0) return -1;
  // A workbook that cannot be begun leaves nothing.
  if (flavour == 0) {
    OleStorage::Abandon();
    return -1;
  }
  cfb::Clsid id;
  names.ToWide(kWorksheetClass);
  cfb::ClsidFromString(kWorksheetClass, &id);
  result = storage->SetClass(id);
  if (result != cfb::kOk) {
    OleStorage::Abandon();
    return -1;
  }
  // Flavour 5 selects BIFF5 and every other value but 0 selects BIFF8; 7, for example, gives index
  // 1.
  int index = flavour == 5 ? 0 : 1;
  cfb::Stream* s = nullptr;
  result = storage->CreateStream(kStreamNames[index], &s);
  if (result != cfb::kOk) {
    OleStorage::Abandon();
    return -2;
  }
  stream_ = s;
  // Written through a buffer of our own: records go in whole, the stream gets large writes.
  out_.reset(new uint8_t[kOutBuffer]);  // not cleared: only what was put in goes out
  // From here on out_ holds the stream's bytes from outStart_ up to outStart_ + outLen_. Seek,
  // Read, Write, Flush and Pos all rely on this.
  outStart_ = outLen_ = 0;
  writeFailed_ = false;
  sheetCount_ = 0;
  // The name array ends at a null pointer; a null array means no sheets.
  for (const char* const* n = sheetNames; n && *n; ++n) ++sheetCount_;
  biff8_ = index == 1;
  SetSheetNames(sheetNames);
  return 0;
}

// Returns -2 when a workbook being written could not be completed, otherwise what the storage's
// Close gives.
int XlBook::Close() {
  bool failed = false;
  const bool writing = writing_;
  // A workbook whose creation failed left nothing to close, and that is no failure.
  if (writing && !storage) {
    writing_ = false;
    return 0;
  }
  if (writing && out_) {
    // The offsets must be patched before the last Flush, because the patches go through the same
    // buffer and the final one would otherwise stay in memory. Flush also reports a write that
    // failed long before, since writeFailed_ is never cleared while writing.
    if (PatchSheetOffsets() != 0) failed = true;
    if (!Flush()) failed = true;
  }
  out_.reset();
  outStart_ = outLen_ = 0;
  // The reader and the stream pointer refer to the storage, so they are dropped before it is
  // closed.
  file_.reset();
  stream_ = nullptr;
  outside_ = nullptr;
  sheets_.clear();
  writing_ = false;
  if (writing && failed && storage) {
    // A workbook that could not be completed is not put in place of the file.
    result = cfb::kErrWriteFault;
    OleStorage::Abandon();
    return -2;
  }
  return OleStorage::Close();
}

// Does the clearing of Close without patching or flushing: bytes still in the buffer are thrown
// away.
void XlBook::Abandon() {
  out_.reset();
  outStart_ = outLen_ = 0;
  file_.reset();
  stream_ = nullptr;
  outside_ = nullptr;
  sheets_.clear();
  writing_ = false;
  OleStorage::Abandon();
}

// ---------------------------------------------------------------------------------------
// Stream primitives

bool XlBook::Flush() {
  // The first failure sticks until the next Create: later calls fail at once, and so does each
  // Write that has bytes to put. Callers may therefore go on and test once at the end.
  if (writeFailed_ || !stream_) return false;
  if (outLen_) {
    // A full buffer is handed to the file whole (taken over without a copy where it can be).
    static_assert(kOutBuffer == cfb::kWriteBlock, "the buffer is the file's block");
    uint32_t put = 0;
    // A short write counts as a failure. WriteBlock receives the pointer itself and may take the
    // buffer over, but Write goes on copying into out_ right after a Flush, so a usable buffer
    // must be left there.
    if (stream_->Seek(outStart_, 0, nullptr) != cfb::kOk ||
        (outLen_ == kOutBuffer ? stream_->WriteBlock(&out_, outLen_, &put) : stream_->Write(out_.get(), outLen_, &put)) !=
            cfb::kOk ||
        put != outLen_) {
      writeFailed_ = true;
      return false;
    }
  }
  outStart_ += outLen_;
  outLen_ = 0;
  return true;
}

uint32_t XlBook::Seek(uint32_t pos) {
  if (out_) {
    // Seeking to the current end of the buffer costs nothing. With 100 bytes buffered from
    // position 0, Seek(100) changes nothing, while Seek(40) flushes and starts an empty buffer at
    // 40. A failure of that Flush shows in the next Write.
    if (pos != outStart_ + outLen_) {
      Flush();
      outStart_ = pos;
      outLen_ = 0;
    }
    return pos;
  }
  return file_ ? file_->Seek(static_cast<int32_t>(pos), 0) : 0;
}

uint32_t XlBook::Read(void* buf, uint32_t n) {
  if (out_) {
    // What was written is read from the stream.
    uint32_t got = 0;
    if (!Flush() || stream_->Seek(outStart_, 0, nullptr) != cfb::kOk ||
        stream_->Read(buf, n, &got) != cfb::kOk)
      return 0;
    // After the Flush the buffer is empty and outStart_ is the current position, so moving it by
    // the bytes read keeps Pos right.
    outStart_ += got;
    return got;
  }
  return file_ ? file_->Read(buf, n) : 0;
}

// Returns n or 0, never a partial count, though part of the data may have gone out before a
// failure.
uint32_t XlBook::Write(const void* buf, uint32_t n) {
  if (out_) {
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    uint32_t done = 0;
    while (done < n) {
      if (writeFailed_) return 0;
      if (outLen_ == kOutBuffer && !Flush()) return 0;
      // Data may straddle buffers. With room for 3 bytes left, a write of 10 copies 3, flushes on
      // the next turn and copies the other 7. A full buffer is flushed only when more bytes
      // arrive.
      uint32_t chunk = std::min(n - done, kOutBuffer - outLen_);
      std::memcpy(out_.get() + outLen_, in + done, chunk);
      outLen_ += chunk;
      done += chunk;
    }
    return writeFailed_ ? 0 : n;
  }
  return file_ ? file_->Write(buf, n) : 0;
}

uint32_t XlBook::Pos() const {
  // Counts bytes that are still in the buffer, so the positions kept for later patching are true
  // stream positions.
  if (out_) return outStart_ + outLen_;
  return file_ ? file_->GetPos() : 0;
}

// Returns 2 on success, not 0 like the record writers, so its result must not be joined to theirs
// with |=.
int XlBook::WriteU16(uint16_t v) {
  uint8_t b[2];
  byteorder::PutLe16(b, v);
  return Write(b, 2) == 2 ? 2 : -1;
}

// Writes type and length in little-endian order, then the data. A length of 0 writes the header
// alone, and data may then be null. Two bytes of data make a single write of 6; 300 bytes make two
// writes.
int XlBook::WriteRecordSlow(uint16_t type, uint16_t length, const void* data) {
  // Short records (every cell) go out with their header in one write.
  uint8_t h[4 + 256];
  byteorder::PutLe16(h, type);
  byteorder::PutLe16(h + 2, length);
  if (length && length <= 256) {
    std::memcpy(h + 4, data, length);
    return Write(h, 4u + length) == 4u + length ? 0 : -1;
  }
  if (Write(h, 4) != 4) return -1;
  if (length && Write(data, length) != length) return -1;
  return 0;
}

int XlBook::WriteEmptyRecord(uint16_t type) { return WriteRecord(type, 0, nullptr); }

int XlBook::WriteU16Record(uint16_t type, uint16_t value) {
  uint8_t b[2];
  byteorder::PutLe16(b, value);
  return WriteRecord(type, 2, b);
}

// Returns 0 for an overlong record as well, with record_ still holding older data. Callers must
// check the length against kRecordMax before they look at record_. A header or body cut off by the
// end of the stream gives -1.
int XlBook::ReadRecord(uint16_t* type, uint16_t* length) {
  uint8_t h[4];
  if (Read(h, 4) != 4) return -1;
  *type = byteorder::GetLe16(h);
  *length = byteorder::GetLe16(h + 2);
  if (*length <= kRecordMax) {
    if (*length && Read(record_, *length) != *length) return -1;
  } else {
    // Too long for the buffer: stepped over, nothing kept.
    if (Pos() + *length > file_->GetSize()) return -1;
    file_->Seek(*length, 1);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Workbook globals

void XlBook::SetSheetNames(const char* const* names) {
  sheets_.clear();
  for (const char* const* n = names; n && *n; ++n) {
    XlSheetNode node;
    node.name = *n;
    // Only the stored length is capped: a name of 300 bytes keeps its whole text and has a
    // nameLength of 255.
    node.nameLength = static_cast<uint8_t>(std::min<size_t>(node.name.size(), 255));
    sheets_.push_back(node);
  }
}

// index must be 0 to 4, the size of the two tables. BIFF5 records have 15 fixed bytes and a 4-byte
// name; BIFF8 records have 16 fixed bytes and 8 UTF-16 units, 32 bytes in all.
int XlBook::WriteFont(int index) {
  uint8_t b[32] = {};
  if (!biff8_) {
    static const uint16_t opt[5] = {0, 1, 2, 3, 0}, weight[5] = {400, 700, 400, 700, 400};
    byteorder::PutLe16(b, 220);
    byteorder::PutLe16(b + 2, opt[index]);
    byteorder::PutLe16(b + 4, 0x7FFF);
    byteorder::PutLe16(b + 6, weight[index]);
    b[12] = 0x80;
    b[13] = 0xA2;
    b[14] = 4;
    std::memcpy(b + 15, "\x96\xBE\x92\xA9", 4);
    return WriteRecord(0x0031, 19, b);
  }
  byteorder::PutLe16(b, index == 4 ? 120 : 220);
  byteorder::PutLe16(b + 4, 0x7FFF);
  byteorder::PutLe16(b + 6, 400);
  b[11] = index == 4 ? 3 : 0;
  b[12] = 0x80;
  b[14] = 8;
  b[15] = 1;
  // "ＭＳ Ｐゴシック" from its Shift-JIS form.
  const char sjis[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
  char16_t w[16];
  // The 15 bytes are seven double-byte characters and a space, which makes the 8 units that b[14]
  // announces. Should fewer come back, the rest of the name stays zero and the record keeps its
  // length.
  int n = OleStr::AnsiToWide(w, sjis, static_cast<int>(sizeof sjis - 1));
  for (int i = 0; i < n && i < 8; ++i) byteorder::PutLe16(b + 16 + 2 * i, w[i]);
  return WriteRecord(0x0031, 32, b);
}

int XlBook::WriteBookHeader() {
  // Each writer gives 0 or -1, so one non-zero result anywhere makes r non-zero and a single test
  // after the run is enough.
  int r = WriteRecord(kBof, biff8_ ? 16 : 8, biff8_ ? kBof8Book : kBof5Book);
  r |= WriteEmptyRecord(0x00E1);
  r |= WriteU16Record(0x00C1, 0);
  r |= WriteEmptyRecord(0x00BF);
  r |= WriteEmptyRecord(0x00C0);
  r |= WriteEmptyRecord(0x00E2);
  // ScanSheets reads this record back as the code page: 1200 is UTF-16, 932 is Shift-JIS. BIFF5
  // sheet names are written below without conversion, so they must already be in Shift-JIS.
  r |= WriteU16Record(0x0042, biff8_ ? 1200 : 932);
  r |= WriteU16Record(0x009C, 14);
  r |= WriteU16Record(0x0019, 0);
  r |= WriteU16Record(0x0012, 0);
  r |= WriteU16Record(0x0013, 0);
  r |= WriteRecord(0x003D, 18, biff8_ ? kWindow1_8 : kWindow1_5);
  r |= WriteU16Record(0x0040, 0);
  r |= WriteU16Record(0x008D, 0);
  r |= WriteU16Record(0x0022, 0);
  r |= WriteU16Record(0x000E, 1);
  r |= WriteU16Record(0x00DA, 0);
  if (r) return -1;
  for (int i = 0; i < 5; ++i)
    if (WriteFont(i)) return -1;
  for (auto& node : sheets_) {
    uint8_t b[8 + 2 * 255] = {};
    uint16_t len;
    const std::string& name = node.name;
    bool high = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    // Excel keeps at most 31 characters of a sheet name.
    if (!biff8_) {
      size_t n = std::min<size_t>(name.size(), 31);
      b[6] = static_cast<uint8_t>(n);
      std::memcpy(b + 7, name.data(), n);
      len = static_cast<uint16_t>(7 + n);
    } else if (!high) {
      // An ASCII name takes one byte per character with a flag of 0: "Sheet1" makes 8 + 6 = 14
      // bytes, against 13 in BIFF5, which has no flag byte.
      size_t n = std::min<size_t>(name.size(), 31);
      b[6] = static_cast<uint8_t>(n);
      b[7] = 0;
      std::memcpy(b + 8, name.data(), n);
      len = static_cast<uint16_t>(8 + n);
    } else {
      std::vector<char16_t> w(name.size() + 1);
      int c = OleStr::AnsiToWide(w.data(), name.data(), static_cast<int>(name.size()));
      // Here the limit counts UTF-16 units, not bytes of the original name, so the longest record
      // has 8 + 2 * 31 = 70 bytes.
      c = std::min(c, 31);
      b[6] = static_cast<uint8_t>(c);
      b[7] = 1;
      for (int i = 0; i < c; ++i) byteorder::PutLe16(b + 8 + 2 * i, w[i]);
      len = static_cast<uint16_t>(8 + 2 * c);
    }
    uint8_t h[4];
    byteorder::PutLe16(h, kBoundSheet);
    byteorder::PutLe16(h + 2, len);
    if (Write(h, 4) != 4) return -1;
    // The data starts with four zero bytes for the position of the sheet's BOF. Their place is
    // kept for PatchSheetOffsets, which is why the header is written by hand and not through
    // WriteRecord.
    node.boundsheetPos = Pos();
    if (Write(b, len) != len) return -1;
  }
  return 0;
}

int XlBook::WriteBuiltinFormats() {
  for (const auto& f : kFormats) {
    uint8_t b[64];
    size_t n = std::strlen(f.text);
    byteorder::PutLe16(b, f.index);
    uint16_t len;
    if (biff8_) {
      byteorder::PutLe16(b + 2, static_cast<uint16_t>(n));
      b[4] = 0;
      std::memcpy(b + 5, f.text, n);
      len = static_cast<uint16_t>(5 + n);
    } else {
      b[2] = static_cast<uint8_t>(n);
      std::memcpy(b + 3, f.text, n);
      len = static_cast<uint16_t>(3 + n);
    }
    if (WriteRecord(0x041E, len, b)) return -1;
  }
  return 0;
}

// A record's number is its place in the sequence, and WriteStyles refers to 0 and 16 to 20 by
// number, so none may be moved or left out. Number 15 is a cell format; the other twenty are style
// formats.
int XlBook::WriteBuiltinXfs() {
  for (int i = 0; i <= 20; ++i) {
    uint16_t font = 0, format = 0, type = 0xFFF5;
    uint8_t attr = 0xF4;
    if (i == 0) attr = 0;
    if (i == 1 || i == 2) font = 1;
    if (i == 3 || i == 4) font = 2;
    if (i == 15) {
      type = 0x0001;
      attr = 0;
    }
    if (i >= 16) {
      static const uint16_t fmt[5] = {9, 38, 40, 6, 8};
      format = fmt[i - 16];
      // BIFF leaves out font number 4, so 5 means the fifth font record, the one from
      // WriteFont(4).
      font = (i <= 18 && biff8_) ? 1 : 5;
      attr = 0xF8;
    }
    uint8_t b[20] = {};
    byteorder::PutLe16(b, font);
    byteorder::PutLe16(b + 2, format);
    byteorder::PutLe16(b + 4, type);
    if (!biff8_) {
      // BIFF5 packs both bytes into one word: 0x20 with attr 0xF4 gives 0xF420, stored as 20 F4 at
      // offsets 6 and 7. BIFF8 keeps them apart, at offsets 6 and 9.
      byteorder::PutLe16(b + 6, static_cast<uint16_t>(0x20 | attr << 8));
      b[8] = 0xC0;
      b[9] = 0x20;
      if (WriteRecord(0x00E0, 16, b)) return -1;
    } else {
      b[6] = 0x20;
      b[9] = attr;
      b[18] = 0xC0;
      b[19] = 0x20;
      if (WriteRecord(0x00E0, 20, b)) return -1;
    }
  }
  return 0;
}

int XlBook::WriteStyles() {
  static const uint8_t st[6][3] = {{16, 5, 0xFF}, {17, 6, 0xFF}, {18, 3, 0xFF},
                                   {19, 7, 0xFF}, {20, 4, 0xFF}, {0, 0, 0xFF}};
  for (const auto& s : st) {
    uint8_t b[4];
    // The high bit marks a built-in style and the low bits hold the number of its XF record from
    // WriteBuiltinXfs.
    byteorder::PutLe16(b, static_cast<uint16_t>(0x8000 | s[0]));
    b[2] = s[1];
    b[3] = s[2];
    if (WriteRecord(0x0293, 4, b)) return -1;
  }
  return 0;
}

int XlBook::WriteEof() { return WriteEmptyRecord(kEof); }

// ---------------------------------------------------------------------------------------
// Sheets

int XlBook::WriteSheetHeader(int index, int eofFlag, int32_t rows) {
  // The position must be taken before the BOF goes out, as it is what the sheet list will point
  // to. A sheet with an index outside the list is still written, but nothing will refer to it.
  if (index >= 0 && static_cast<size_t>(index) < sheets_.size()) sheets_[index].bofPos = Pos();
  const bool first = index == 0;
  int r = WriteRecord(kBof, biff8_ ? 16 : 8, biff8_ ? kSheetBof8 : kSheetBof5);
  r |= WriteU16Record(0x000D, 1);
  r |= WriteU16Record(0x000C, 100);
  r |= WriteU16Record(0x000F, 1);
  r |= WriteU16Record(0x0011, 0);
  r |= WriteRecord(0x0010, 8, kDelta);
  r |= WriteU16Record(0x005F, 1);
  r |= WriteU16Record(0x002A, 0);
  r |= WriteU16Record(0x002B, 0);
  r |= WriteU16Record(0x0082, 0);
  uint8_t guts[8] = {};
  r |= WriteRecord(0x0080, 8, guts);
  const uint8_t defRow[4] = {0x00, 0x00, 0x2C, 0x01};
  r |= WriteRecord(0x0225, 4, defRow);
  if (!biff8_) {
    const uint8_t country[4] = {0x51, 0x00, 0x51, 0x00};
    r |= WriteRecord(0x008C, 4, country);
  }
  r |= WriteU16Record(0x0081, 0x04C1);
  if (!biff8_) {
    r |= WriteRecord(0x0014, 3, "\x02&A");
    r |= WriteRecord(0x0015, 7, "\x06- &P -");
  } else {
    r |= WriteU16Record(0x0014, 0);
    r |= WriteU16Record(0x0015, 0);
  }
  r |= WriteU16Record(0x0083, 0);
  r |= WriteU16Record(0x0084, 0);
  r |= WriteRecord(0x00A1, 34, first ? (biff8_ ? kSetupFirst8 : kSetupFirst5) : kSetupOther);
  r |= WriteU16Record(0x0055, 8);
  // DIMENSIONS: rewritten with the sheet's true bounds when the sheet ends.
  uint8_t dim[14] = {};
  // rows is the 0-based last row and the field holds the row after it: 9 is written as 10. A
  // negative value leaves the bounds zero. BIFF5 has only 16 bits there, hence the cap.
  if (rows >= 0) {
    if (biff8_) {
      byteorder::PutLe32(dim + 4, static_cast<uint32_t>(rows) + 1);
      byteorder::PutLe16(dim + 10, 1);
    } else {
      byteorder::PutLe16(dim + 2, static_cast<uint16_t>(std::min<int32_t>(rows + 1, 0xFFFF)));
      byteorder::PutLe16(dim + 6, 1);
    }
  }
  uint8_t h[4];
  byteorder::PutLe16(h, kDimensions);
  byteorder::PutLe16(h + 2, biff8_ ? 14 : 10);
  r |= Write(h, 4) == 4 ? 0 : -1;
  // Only one such position is kept, so PatchDimensions has to run before the next sheet's header
  // is written.
  dimPos_ = Pos();
  r |= Write(dim, biff8_ ? 14 : 10) == (biff8_ ? 14u : 10u) ? 0 : -1;
  // The highest value marks a sheet without cells; PatchDimensions then writes all zeros.
  firstRow_ = firstCol_ = 0xFFFFFFFFu;
  lastRow_ = lastCol_ = 0;
  if (first) r |= WriteRecord(0x0208, 16, kRowFirst);
  r |= WriteRecord(0x023E, 10, first ? kWindow2First : kWindow2Other);
  if (eofFlag == 1) r |= WriteEof();
  return r ? -1 : 0;
}

int XlBook::PatchDimensions() {
  // Zero means nothing is waiting. It cannot be a real position, since a BOF comes before this
  // record, and clearing it at the end makes a second call harmless.
  if (!dimPos_) return 0;
  uint8_t dim[14] = {};
  if (firstRow_ != 0xFFFFFFFFu) {
    // The ends are exclusive: cells in rows 2 to 9 and columns 0 to 3 give 2, 10, 0 and 4. BIFF8
    // needs 32 bits for rows, because its last row, 65535, is stored as 65536.
    if (biff8_) {
      byteorder::PutLe32(dim, firstRow_);
      byteorder::PutLe32(dim + 4, lastRow_ + 1);
      byteorder::PutLe16(dim + 8, firstCol_);
      byteorder::PutLe16(dim + 10, lastCol_ + 1);
    } else {
      byteorder::PutLe16(dim, firstRow_);
      byteorder::PutLe16(dim + 2, lastRow_ + 1);
      byteorder::PutLe16(dim + 4, firstCol_);
      byteorder::PutLe16(dim + 6, lastCol_ + 1);
    }
  }
  uint32_t back = Pos();
  Seek(dimPos_);
  uint32_t n = biff8_ ? 14 : 10;
  int r = Write(dim, n) == n ? 0 : -1;
  // Goes back to the end of the data, or the next record would overwrite what follows the bounds.
  Seek(back);
  dimPos_ = 0;
  return r;
}

int XlBook::PatchSheetOffsets() {
  for (auto& node : sheets_) {
    // A sheet that was listed but never begun has no BOF position and keeps its zero. The write
    // position is not restored afterwards, so this has to come after the last record.
    if (node.boundsheetPos == 0 || node.bofPos == 0) continue;
    uint8_t b[4];
    byteorder::PutLe32(b, node.bofPos);
    Seek(node.boundsheetPos);
    if (Write(b, 4) != 4) return -1;
  }
  return 0;
}

// Works in two passes, since looking into a sheet moves the read position away from the list.
// Returns the number of sheets listed, with or without cells.
int XlBook::ScanSheets() {
  sheets_.clear();
  codepage_ = 932;
  Seek(0);
  uint16_t type = 0, len = 0;
  int found = 0;
  while (ReadRecord(&type, &len) == 0 && len <= kRecordMax && type != kEof) {
    if (type == 0x0042 && len >= 2) codepage_ = byteorder::GetLe16(record_);
    // Seven bytes are the least a sheet entry needs: four of position, two of options and one of
    // name length.
    if (type != kBoundSheet || len < 7) continue;
    XlSheetNode node;
    node.bofPos = byteorder::GetLe32(record_);
    node.options = byteorder::GetLe16(record_ + 4);
    uint32_t n = record_[6];
    if (!biff8_) {
      // The stored count is not taken at its word: a count of 40 in a record of 17 bytes is cut to
      // the 10 that are there.
      n = std::min<uint32_t>(n, len - 7u);
      node.nameLength = static_cast<uint8_t>(n);
      node.name = Biff5Text(record_ + 7, n);
    } else if (len >= 8) {
      bool wide = record_[7] & 1;
      // Wide names take two bytes per character, so a record of 28 bytes has room for 10 of them,
      // or for 20 narrow ones.
      uint32_t avail = (len - 8u) / (wide ? 2 : 1);
      n = std::min(n, avail);
      node.name = Biff8Chars(record_ + 8, n, wide);
      node.nameLength = static_cast<uint8_t>(wide ? std::min<uint32_t>(2 * n, 255) : n);
    }
    // A NUL inside a stored name ends it, as it does for every caller of the name.
    node.name = std::string(node.name.c_str());
    sheets_.push_back(std::move(node));
    ++found;
  }
  for (auto& node : sheets_) {
    // These bits hold the sheet type. Anything but zero is not a worksheet, a chart for instance,
    // and is not searched for cells.
    if ((node.options & 0x0F00) != 0) continue;
    Seek(node.bofPos);
    // A BOF position that points at another record than a BOF reads no sheet.
    if (ReadRecord(&type, &len) != 0 || type != kBof) continue;
    // Stops at the first cell record, so a large sheet is not read through.
    while (ReadRecord(&type, &len) == 0 && len <= kRecordMax && type != kEof) {
      if (XlIsCellRecord(type)) {
        node.hasCells = 1;
        break;
      }
    }
  }
  return found;
}

std::string XlBook::Biff5Text(const uint8_t* p, uint32_t n) const {
  // An odd number of bytes cannot be UTF-16. The bytes 41 00 42 00 contain a zero and are read as
  // the two characters "AB", while the four bytes of "Data" are returned unchanged. Under other
  // code pages the bytes are never converted.
  if (codepage_ == 1200 && n % 2 == 0) {
    // gnumeric stores printable ASCII texts as bytes even then, and no flag says which form
    // a text has: a text with any other byte is taken as UTF-16.
    for (uint32_t i = 0; i < n; ++i)
      if (p[i] < 0x20 || p[i] > 0x7E) return Biff8Chars(p, n / 2, true);
  }
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Compares byte for byte, case included, and returns the first of several equal names. The pointer
// goes into sheets_ and is dead once the list is cleared, as Close, Abandon, SetSheetNames and
// ScanSheets do.
XlSheetNode* XlBook::FindSheet(const char* name) {
  if (!name) return nullptr;
  for (auto& node : sheets_)
    if (node.name == name) return &node;
  return nullptr;
}
