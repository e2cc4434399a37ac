// Splitting a PC file into CSV records.
#include "engine/datafile/csv/csvread.h"

#include "engine/datafile/csv/bytefind.h"

#include <cstring>

namespace datafile {
namespace {

enum State { kStart, kPlain, kQuoted, kQuoteInQuoted };

// The state after byte c outside a quoted run (a quote opens one only at a field's start;
// in quoting mode 1 blanks in front of a field keep it at its start).
inline State Step(State st, uint8_t c, int mode, uint8_t sep) {
  switch (st) {
    case kStart:
      if (c == 0x22) return kQuoted;
      if (c != sep && !(mode != 2 && c == ' ')) return kPlain;
      return kStart;
    case kPlain:
      return c == sep ? kStart : kPlain;
    case kQuoteInQuoted:
      return c == 0x22 ? kQuoted : c == sep ? kStart : kPlain;
    case kQuoted:
      return c == 0x22 ? kQuoteInQuoted : kQuoted;
  }
  return st;
}

// The state after the bytes [a, b), which hold no quote and no line feed, from st (not
// kQuoted): only the bytes after the last separator can matter, since a separator outside a
// quoted run always leads back to a field's start.
inline State StateAfter(State st, const uint8_t* a, const uint8_t* b, int mode, uint8_t sep) {
  if (a == b) return st;
  const uint8_t* r = b;
  while (r > a && r[-1] != sep) --r;
  if (r > a) {
    st = kStart;
    a = r;
  } else if (st != kStart) {
    return kPlain;  // a byte other than a quote or a separator ends kQuoteInQuoted too
  }
  if (mode == 2) return a < b ? kPlain : kStart;
  while (a < b && *a == ' ') ++a;
  return a < b ? kPlain : kStart;
}

}  // namespace

void CsvRecordReader::Start(size_t block, ReadFn read, void* ctx) {
  in_.assign(block, 0);
  pos_ = len_ = 0;
  end_ = false;
  failed_ = false;
  read_ = read;
  ctx_ = ctx;
}

bool CsvRecordReader::Refill() {
  if (pos_ < len_) return true;
  if (end_ || !read_ || in_.empty()) return false;
  const uint32_t got = read_(ctx_, in_.data(), uint32_t(in_.size()));
  pos_ = 0;
  len_ = got == kReadFailed ? 0 : got;
  if (got == kReadFailed) failed_ = true;
  if (len_ == 0) end_ = true;
  return len_ > 0;
}

int CsvRecordReader::Next(int mode, char sep, char* line, size_t cap, int* outLen) {
  const uint8_t sp = uint8_t(sep);
  State st = kStart;
  size_t n = 0;
  bool tooLong = false, any = false, done = false;
  while (!done && Refill()) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(in_.data()) + pos_;
    const uint8_t* e = reinterpret_cast<const uint8_t*>(in_.data()) + len_;
    if (!any && *p == 0x1A) {
      ++pos_;
      return 0;
    }
    any = true;
    const uint8_t* q = p;
    // The first line feed at or after q (e when the block holds none), found once.
    const uint8_t* nl = nullptr;
    while (q < e) {
      if (st == kQuoted) {
        // Everything up to the next quote belongs to the field, line breaks included.
        q = FindByte(q, e, 0x22);
        if (q == e) break;
        ++q;
        st = kQuoteInQuoted;
        continue;
      }
      // Outside a quoted run only a quote can keep the next line feed from ending the
      // record: up to the earlier of the two at once, the state from the bytes between.
      if (!nl || nl < q) nl = FindByte(q, e, '\n');
      const uint8_t* stop = FindByte(q, nl, 0x22);
      st = StateAfter(st, q, stop, mode, sp);
      q = stop;
      if (q == e) break;
      if (*q++ == '\n') {
        done = true;
        break;
      }
      st = Step(st, 0x22, mode, sp);
    }
    size_t take = size_t(q - p) - (done ? 1 : 0);
    size_t room = n < cap ? cap - n : 0;
    if (take > room) {
      tooLong = true;
      take = room;
    }
    std::memcpy(line + n, p, take);
    n += take;
    pos_ += size_t(q - p);
  }
  // A record the failure cut short is not the last record of the file.
  if (failed_ && !done) return 3;
  if (!any) return 0;
  if (tooLong) return 2;
  if (n > 0 && line[n - 1] == '\r') --n;
  line[n] = 0;
  *outLen = int(n);
  return 1;
}

int CsvRecordByteWise(const char* data, size_t n, size_t* pos, int mode, char sep, char* line,
                      size_t cap, int* outLen) {
  State st = kStart;
  size_t k = 0;
  bool tooLong = false, any = false;
  while (*pos < n) {
    const uint8_t c = uint8_t(data[(*pos)++]);
    if (!any && c == 0x1A) return 0;
    any = true;
    if (c == '\n' && st != kQuoted) break;
    st = Step(st, c, mode, uint8_t(sep));
    if (k < cap) line[k++] = char(c);
    else tooLong = true;
  }
  if (!any) return 0;
  if (tooLong) return 2;
  if (k > 0 && line[k - 1] == '\r') --k;
  line[k] = 0;
  *outLen = int(k);
  return 1;
}

}  // namespace datafile
