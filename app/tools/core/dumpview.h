// The lines of the dump view: sixteen bytes a line in hexadecimal and as characters under
// two heading lines, and the blocks of a PC file dumped by record length.
#pragma once
#include <cstdint>
#include <string>

namespace dumpview {

extern const char kHeading[];  // "           +0 +1 ... | 0123456789ABCDEF |"
extern const char kRule[];     // "ADDRESS  +----...+----...+"

// The GRID's last row bounds the lines of one block: two heading rows and at most 65,520
// lines, so a block holds at most this many bytes.
constexpr int32_t kMaxBlockBytes = 65520 * 16;

// One line of up to 16 bytes at `address` (79 characters); `ebcdic` turns each byte into
// ASCII first.
std::string Line(uint32_t address, const uint8_t* bytes, int n, bool ebcdic);

// A block of a PC file: where it starts, how many bytes it holds and its 0-based index.
struct Block {
  int64_t offset;
  int32_t length;
  int32_t index;
  int64_t base;  // address of the block's first byte: its file offset in whole-file blocks
};
// Record length 0 takes the whole file as one block, or blocks of kMaxBlockBytes for a
// file that does not fit one; a record length above that is cut to it as well. An index
// past the end shows the short last record (0 bytes when the size is a multiple).
Block PcBlock(uint64_t fileSize, int32_t recordLength, int32_t index);

}  // namespace dumpview
