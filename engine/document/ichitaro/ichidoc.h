// Ichitaro block documents (JBW, JAW, JSW): a header, numbered blocks chained by a block
// table, and streams of text, attribute runs, line records and page format. One layer
// serves the three formats; what differs between them is the data of `IchiFormat`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/buffile.h"

enum IchiFormatId : int { kIchiJbw = 0, kIchiJaw = 1, kIchiJsw = 2 };

struct IchiFormat {
  IchiFormatId id;
  const char* ext;
  uint16_t version;        // header words 0x012 and 0x0EC
  int32_t block;           // bytes of a block
  int entryBytes;          // width of a chain entry: 4 or 2
  int sec0Entries;         // blocks covered by the table in the header
  int32_t sec0Bytes;       // bytes of the header table
  int secBlocks;           // blocks a further table section takes
  int secEntries;          // blocks it covers
  uint16_t sec0Word7;      // head word [7] of the header table (JBW: see the writer)
  bool sizeWords;          // streams begin with their size
  bool lineRecords;
  bool scrambled;
  bool taggedFormat;       // the reader walks the format records by tag
  int streams;             // 5 or 3
  int formatFirst, formatBlocks;
  int32_t formatSize;
  int32_t dirAt;           // the stream directory's file offset
  // The document information in the format stream (fixed offsets; 0 when read by tag).
  int32_t paperAt, heightAt, widthAt, marginsAt, cplAt, lppAt, vertAt, tabAt;
  const uint8_t* ruledPrefix;  // the 7 bytes in front of every ruled line
};

const IchiFormat& IchiFormatOf(IchiFormatId id);

#pragma pack(push, 1)
struct IchiDocInfo {
  char title[60];
  uint16_t paper;       // 0 A4, 1 B5, 2 B4, 3 A3, 7 other
  uint16_t landscape;
  uint16_t width, height;  // 1/40 mm
  uint16_t margins[4];
  uint16_t charsPerLine;   // half-width columns
  uint16_t linesPerPage;
  uint16_t tabWidth;
  uint16_t vertical;
};
#pragma pack(pop)
static_assert(sizeof(IchiDocInfo) == 84, "IchiDocInfo layout");

// The block scrambling of JSW: XOR with a shift register seeded from the stream parameter p;
// the same call undoes it. mode 0 text, 1 attribute runs, 2 format.
void IchiScramble(uint8_t* data, int32_t n, uint16_t p, int mode);

// Attribute words of ordinary text and of ruled pieces, and the reading back.
void IchiAttrWord(uint8_t attr, bool ruled, uint8_t* word);
uint8_t IchiAttrFromWord(const uint8_t* word, bool ruled);

// The box character of a shape code (4 bits of arms), 0x8140 for 0.
uint16_t IchiShapeChar(int shape);

class IchiDoc {
 public:
  explicit IchiDoc(const IchiFormat& f) : f_(f) {}

  // Writer.
  int16_t Create(CBufFile** h, const IchiDocInfo& info);
  // Returns n, or a negative step code.
  int32_t PutLine(CBufFile** h, const uint8_t* text, const uint8_t* attrs, int32_t n, bool ruled,
                  uint16_t charsPerLine, uint16_t linesPerPage, int32_t lineNumber);
  int16_t Finish(CBufFile** h, const IchiDocInfo& info);

  // Reader: 0, -1 short header (or a read of the file that failed), -2 not "DOC".
  int16_t ReadHeader(CBufFile** h, IchiDocInfo* info);
  // 0, or -1 when the streams cannot be had; a read of the file that fails is -1 as well,
  // never the end of a table section or a stream.
  int16_t OpenStreams(CBufFile** h);
  int16_t ReadFormat(IchiDocInfo* info);
  // The next line: bytes stored (0 at the end); kind 0 normal, 1 to skip, 2 double height.
  int32_t GetLine(const IchiDocInfo& info, std::vector<uint8_t>* text,
                  std::vector<uint8_t>* attrs, int32_t width, int* kind, bool* ruled);

 private:
  struct Stream {
    int32_t first = 0, cur = 0;
    std::vector<uint8_t> buf;
    int32_t fill = 0;
    uint32_t bytes = 0;
  };
  int16_t PutBytes(CBufFile** h, int s, const uint8_t* p, int32_t n);
  int16_t FlushBlock(CBufFile** h, int s);
  int32_t Allocate(int32_t after);
  int16_t PutRun(CBufFile** h, uint8_t attr, int32_t n, bool ruled);
  int16_t AppendRun(CBufFile** h);
  int16_t WriteTable(CBufFile** h);
  void Header(uint8_t* h, const IchiDocInfo& info) const;
  void FormatStream(std::vector<uint8_t>* out, const IchiDocInfo& info) const;
  int16_t WriteBlock(CBufFile** h, int32_t block, const uint8_t* p, int32_t n, int mode);
  // A stream's blocks: 0, -1 when it has none, kChainReadFailed when a read failed.
  static constexpr int16_t kChainReadFailed = -2;
  int16_t ReadChain(CBufFile** h, int32_t first, uint32_t size, int mode,
                    std::vector<uint8_t>* out);
  int16_t LoadTable(CBufFile** h);
  uint16_t Le16Safe(size_t i) const;
  uint8_t AttrAt(size_t i, bool ruled) const;
  void Embedded(size_t i, std::vector<uint8_t>* text, std::vector<uint8_t>* attrs, int32_t* cols);

  const IchiFormat& f_;
  // Writer.
  Stream st_[5];
  std::vector<uint32_t> next_;     // per block: next block, 0xFFFFFFFF end, 0 free
  std::vector<int32_t> sections_;  // first block of each further table section
  int32_t lastCovered_ = 0;
  uint8_t pendWord_[4] = {};
  uint32_t pendLen_ = 0;
  bool pendRuled_ = false;
  uint16_t records_ = 0;
  int pageState_ = 0;  // 0 none, 1 break seen, 2 page start
  int prevRuled_ = -1, prevDouble_ = -1;
  // Reader.
  uint32_t textSize_ = 0;
  int32_t firstBlock_[5] = {};
  uint32_t sizes_[5] = {};
  uint16_t params_[3] = {};
  std::vector<uint8_t> text_;
  std::vector<uint32_t> words_;  // per text byte
  std::vector<uint8_t> format_;
  size_t pos_ = 0;
  int32_t fileBlocks_ = 0;
};
