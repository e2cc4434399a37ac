// Indexed (SHL1) files as diskettes and PTOS volumes keep them: the SHL1 label sector, and
// the walk of the index in key order. Both file systems read through this one piece; each
// gives it a reader of blocks of its own file.
//
// The label (bytes 0-4 EBCDIC, numbers binary, high byte first): 0-3 "SHL1", 4 organisation
// 'I', 'B' or 'A', 5 a parameter of 'B', 14 and 15 two more, 18-19 data-record length, 20-21
// data-block length, 22-23 index-block length, 24-25 key length, 26-27 kept, 28-30 first
// index block, 32-34, 36-38 and 57-59 further block addresses, kept. Block address a is the
// a-th sector after the label. An index block: byte 0 the level (0 an upper-level block,
// 0xFF unused, else lowest level), bytes 5-7 the next block of the level, entries from
// byte 9 (key, 3-byte block address, for the lowest level the record's index in its block);
// an entry whose first byte is 0xFF ends the block.
#pragma once
#include <cstdint>

namespace shl1 {

constexpr uint32_t kNoBlock = 0xFFFFFF;
constexpr int32_t kIndexBufferBytes = 1024;

struct Header {
  uint8_t org = 0;  // 0 'I' (key order), 1 'B', 2 'A'
  uint8_t p5 = 0, p14 = 0, p15 = 0;
  uint16_t drl = 0, dbl = 0, ibl = 0, keylen = 0, h26 = 0;
  uint32_t firstIdx = kNoBlock, a32 = 0, a36 = 0, a57 = 0;
};

// Parses a label sector (at least 64 bytes); toAscii turns its first 5 bytes to ASCII (the
// layers differ in the EBCDIC table they use for it). False: not a label this library reads, or
// lengths that do not fit (records larger than their blocks, blocks above maxBlock, and for
// organisation 'I' index blocks above the index buffer or too short for one entry).
bool ParseHeader(const uint8_t* sector, void (*toAscii)(void*, const void*, int16_t),
                 int32_t maxBlock, Header* h);

// Where the key-order walk stands. Packed and trivial, so that it can live in the packed
// file records, which are cleared with memset.
#pragma pack(push, 1)
struct Cursor {
  uint32_t next;  // the next index block to load
  int32_t pos;    // the current entry's offset in the index buffer
  int32_t steps;  // index blocks loaded since the start (cuts a cycle off)
  uint8_t end;    // the end of the index was reached
};
#pragma pack(pop)

// Blocks of one file, counted from the sector after its label.
class BlockReader {
 public:
  // bytes from block address addr into buf; false when that lies outside the file or cannot
  // be read.
  virtual bool ReadBlock(uint32_t addr, int32_t bytes, uint8_t* buf) = 0;
  // Sectors of the file after its label: no well-formed chain loads more index blocks.
  virtual int32_t Blocks() const = 0;

 protected:
  ~BlockReader() = default;
};

enum Result : int { kOk = 0, kEnd = -1, kBroken = -2 };

// The index of one open file: its header, cursor and index buffer (kIndexBufferBytes).
struct Index {
  const Header& h;
  Cursor& c;
  uint8_t* buf;
  BlockReader& reader;
};

// Loads the next index block of the chain, passing over unused blocks.
Result NextIndexBlock(Index x);
// From the first index block (organisation 'I').
Result Begin(Index x);
// The next data record in key order: its block address and index in the block. Descends
// from an upper-level block to the block its entry names. At the end c.end is set and every
// later call answers kEnd; a damaged chain answers kBroken.
Result NextEntry(Index x, uint32_t* block, uint8_t* index);
// True when record index i of a data block lies inside it.
bool RecordInBlock(const Header& h, int32_t i);

}  // namespace shl1
