// The SHL1 label and the key-order walk shared by the diskette and PTOS file layers.
#include "platterlib/filecore/shl1.h"

#include <cstring>


namespace shl1 {
namespace {

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be24(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }
// Any address whose high byte is 0xFF, such as FF 00 12, means no block.
uint32_t Addr(const uint8_t* p) { return p[0] == 0xFF ? kNoBlock : Be24(p); }

constexpr int32_t kFirstEntry = 9;

// Key, 3 address bytes and the record index: a 10-byte key puts entries 14 bytes apart.
int32_t Step(const Header& h) { return int32_t{h.keylen} + 4; }

}  // namespace

// Fields gather in a local Header, so a false return leaves *h as it was.
bool ParseHeader(const uint8_t* b, void (*toAscii)(void*, const void*, int16_t),
                 int32_t maxBlock, Header* h) {
  uint8_t head[5];
  toAscii(head, b, 5);
  if (std::memcmp(head, "SHL1", 4) != 0) return false;
  Header r;
  switch (head[4]) {
    case 'I': r.org = 0; break;
    case 'B':
      r.org = 1;
      r.p5 = b[5];
      break;
    case 'A': r.org = 2; break;
    default: return false;
  }
  r.p14 = b[14];
  r.p15 = b[15];
  r.drl = Be16(b + 18);
  r.dbl = Be16(b + 20);
  r.ibl = Be16(b + 22);
  r.keylen = Be16(b + 24);
  r.h26 = Be16(b + 26);
  r.firstIdx = Addr(b + 28);
  r.a32 = Addr(b + 32);
  r.a36 = Addr(b + 36);
  r.a57 = Be24(b + 57);
  if (r.drl < 1 || r.dbl < r.drl || r.dbl > maxBlock) return false;
  if (r.org == 0 &&
      (r.ibl > kIndexBufferBytes || r.keylen < 1 || kFirstEntry + Step(r) > r.ibl))
    return false;
  *h = r;
  return true;
}

Result NextIndexBlock(Index x) {
  // ParseHeader bounds ibl for organisation 'I' alone; this keeps any other header from
  // overrunning buf.
  if (x.h.ibl < 1 || x.h.ibl > kIndexBufferBytes) return kBroken;
  for (;;) {
    if (x.c.next >= kNoBlock) return kEnd;
    // A well-formed chain visits each block once: a longer one loops.
    if (++x.c.steps > x.reader.Blocks()) return kBroken;
    if (!x.reader.ReadBlock(x.c.next, x.h.ibl, x.buf)) return kBroken;
    // The link to the next block of the level is the default; NextEntry overwrites it when it
    // descends from an upper-level block.
    x.c.next = Be24(x.buf + 5);
    if (x.buf[0] != 0xFF) return kOk;
  }
}

Result Begin(Index x) {
  x.c = Cursor();
  x.c.next = x.h.firstIdx;
  Result r = NextIndexBlock(x);
  // One step short of the first entry, because NextEntry advances before it reads.
  x.c.pos = kFirstEntry - Step(x.h);
  return r;
}

Result NextEntry(Index x, uint32_t* block, uint8_t* index) {
  if (x.c.end) return kEnd;
  const int32_t step = Step(x.h);
  for (;;) {
    x.c.pos += step;
    const int32_t p = x.c.pos;
    // The whole entry must fit: with ibl 256 and step 14, offset 233 is the last one read, since
    // 247 + 14 passes 256.
    if (p >= kFirstEntry && p + step <= x.h.ibl && x.buf[p] != 0xFF) {
      const uint8_t* e = x.buf + p + x.h.keylen;
      if (x.buf[0] != 0) {
        *block = Be24(e);
        *index = e[3];
        return kOk;
      }
      x.c.next = Be24(e);  // an upper-level block: down to the block it names
    }
    Result r = NextIndexBlock(x);
    if (r == kEnd) x.c.end = 1;
    if (r != kOk) return r;
    x.c.pos = kFirstEntry - step;
  }
}

bool RecordInBlock(const Header& h, int32_t i) {
  // With drl 80 and dbl 256, indexes 0 to 2 pass; index 3 would end at byte 320.
  return i >= 0 && (i + 1) * int32_t{h.drl} <= h.dbl;
}

}  // namespace shl1
