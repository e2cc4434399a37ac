// The workbook container and its record stream: a compound file with one stream of BIFF
// records ("Book" for BIFF5, "Workbook" for BIFF8), the sheet list, and the fixed records
// of a new workbook.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/buffile.h"
#include "engine/formats/biff/olestr.h"
#include "platform/cfb/cfb.h"

class OleStorage {
 public:
  OleStorage() = default;
  virtual ~OleStorage();
  int Open(const char* path);    // 0 or -1
  int Create(const char* path);  // 0 or -1, replaces a file of that name
  // -1 when nothing is open, -2 when the storage's close failed (its status in result):
  // a workbook being written is then not put in place of the file.
  int Close();
  void Abandon();                // drops a workbook being written
  static int32_t SeekStream(cfb::Stream* stream, uint32_t position);

  int32_t result = 0;            // status of the last class stamp or stream creation
  std::unique_ptr<cfb::File> storage;
  OleStr names;
};

struct XlSheetNode {
  uint32_t bofPos = 0;
  uint16_t options = 0;
  uint8_t nameLength = 0;
  std::string name;
  int32_t hasCells = 0;
  uint32_t boundsheetPos = 0;
};

class XlBook : public OleStorage {
 public:
  static constexpr uint32_t kRecordMax = 8224;
  static constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kDimensions = 0x0200;

  XlBook() = default;
  ~XlBook() override;

  // Container.
  int OpenRead(const char* path);  // 0, -1 cannot open, -2 no workbook stream, 1 no sheet
  // Reads a workbook stream given directly (the fuzz targets' way in); same results.
  int OpenStreamRead(CBufStream* stream, int biff8);
  int Create(const char* path, const char* const* sheetNames, int flavour);  // 0, -1, -2
  // 0; -1 nothing open; -2 a workbook being written could not be completed (nothing of it
  // is left and a file of its name is as it was).
  int Close();
  // Drops a workbook being written: the file of its name stays as it was.
  void Abandon();

  // Stream primitives.
  uint32_t Seek(uint32_t pos);
  uint32_t Read(void* buf, uint32_t n);
  uint32_t Write(const void* buf, uint32_t n);
  int WriteU16(uint16_t v);
  int WriteEmptyRecord(uint16_t type);
  int WriteU16Record(uint16_t type, uint16_t value);
  // Records of a workbook being written gather in a buffer of kOutBuffer bytes that goes to
  // the stream in one write when full (and before a seek, a read or the close).
  int WriteRecord(uint16_t type, uint16_t length, const void* data) {
    if (out_ && !writeFailed_ && outLen_ + 4u + length <= kOutBuffer) {
      uint8_t* p = out_.get() + outLen_;
      p[0] = static_cast<uint8_t>(type);
      p[1] = static_cast<uint8_t>(type >> 8);
      p[2] = static_cast<uint8_t>(length);
      p[3] = static_cast<uint8_t>(length >> 8);
      // Cell records are 8 to 16 bytes: two fixed 8-byte copies (overlapping), not a call.
      const uint8_t* in = static_cast<const uint8_t*>(data);
      if (length >= 8 && length <= 16) {
        std::memcpy(p + 4, in, 8);
        std::memcpy(p + 4 + length - 8, in + length - 8, 8);
      } else if (length) {
        std::memcpy(p + 4, in, length);
      }
      outLen_ += 4u + length;
      return 0;
    }
    return WriteRecordSlow(type, length, data);
  }
  uint32_t Pos() const;
  // Reads the next record: 0, or -1 at the end or on a short read. A record longer than
  // the buffer is stepped over; its length is reported and none of its data is kept.
  int ReadRecord(uint16_t* type, uint16_t* length);

  // Workbook.
  void SetSheetNames(const char* const* names);
  int WriteBookHeader();
  int WriteBuiltinFormats();
  int WriteBuiltinXfs();
  int WriteStyles();
  int WriteEof();
  // rows: highest 0-based row (the DIMENSIONS record is made true at the sheet's end).
  int WriteSheetHeader(int index, int eofFlag, int32_t rows);
  // Sheet bounds of the cell records written since the sheet header; written back into
  // its DIMENSIONS record.
  void NoteCell(uint32_t row, uint32_t col) {
    // Both bounds start at 0xFFFFFFFF, so the first cell sets them.
    if (row < firstRow_ || firstRow_ == 0xFFFFFFFFu) firstRow_ = row;
    if (col < firstCol_ || firstCol_ == 0xFFFFFFFFu) firstCol_ = col;
    if (row > lastRow_) lastRow_ = row;
    if (col > lastCol_) lastCol_ = col;
  }
  int PatchDimensions();
  int PatchSheetOffsets();
  int ScanSheets();
  XlSheetNode* FindSheet(const char* name);
  std::vector<XlSheetNode>& Sheets() { return sheets_; }
  int Biff8() const { return biff8_; }
  // BIFF5 texts are bytes of the workbook's code page (CODEPAGE record): Shift-JIS as they
  // stand, or UTF-16LE when the page is 1200 (as gnumeric writes BIFF5).
  std::string Biff5Text(const uint8_t* p, uint32_t n) const;
  bool Writing() const { return writing_; }
  uint8_t* Buffer() { return record_; }

 private:
  static constexpr uint32_t kOutBuffer = 256 * 1024;
  int WriteFont(int index);
  int WriteRecordSlow(uint16_t type, uint16_t length, const void* data);
  // The buffered bytes to the stream at outStart_: false (and every later write fails) when
  // the stream refuses them.
  bool Flush();
  cfb::Stream* stream_ = nullptr;
  // Writing: the bytes of [outStart_, outStart_ + outLen_) not yet in the stream.
  std::unique_ptr<uint8_t[]> out_;
  uint32_t outStart_ = 0, outLen_ = 0;
  bool writeFailed_ = false;
  CBufStream* outside_ = nullptr;
  std::unique_ptr<CBufFile> file_;
  int biff8_ = 0;
  uint16_t codepage_ = 932;
  bool writing_ = false;
  uint8_t record_[kRecordMax + 8] = {};
  std::vector<XlSheetNode> sheets_;
  int sheetCount_ = 0;
  // Current sheet: DIMENSIONS position and the bounds met.
  uint32_t dimPos_ = 0;
  uint32_t firstRow_ = 0xFFFFFFFFu, lastRow_ = 0, firstCol_ = 0xFFFFFFFFu, lastCol_ = 0;
};

// The cell record types a sheet substream is scanned for.
bool XlIsCellRecord(uint16_t type);
