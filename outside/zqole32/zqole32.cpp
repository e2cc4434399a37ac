/*
 * Exposes compound-file reading as C functions over a fixed table of numbered readers. A caller
 * goes through Init, Alloc, OpenR and StmR, then seeks and reads, and ends with Free or Term; a
 * step taken too early returns ZQOLE_BADNUM. The table is global and has no lock, so calls on one
 * reader must not overlap. Exceptions from allocation become ZQOLE_NOMEM instead of crossing the C
 * boundary.
 */
#include "outside/zqole32/zqole32.h"

#include <memory>
#include <new>
#include <string>

#include "platform/cfb/cfb.h"

namespace {

constexpr int kReaders = 4, kStreams = 4;

struct Reader {
  bool init = false;
  std::unique_ptr<cfb::File> file;
  // Borrowed pointers into the file's own stream list; they must not outlive file.
  cfb::Stream* streams[kStreams] = {};
};
Reader g_readers[kReaders];

// Numbers start at 1: reader 1 is g_readers[0], while 0 and 5 give null.
Reader* Get(int16_t n) { return n >= 1 && n <= kReaders ? &g_readers[n - 1] : nullptr; }

cfb::Stream* GetStream(int16_t n, int16_t s) {
  Reader* r = Get(n);
  if (!r || !r->file || s < 0 || s >= kStreams) return nullptr;
  return r->streams[s];
}

void Release(Reader* r) {
  for (auto& s : r->streams) s = nullptr;
  r->file.reset();  // closes and owns the streams
}

}  // namespace

extern "C" {

int16_t ZQOLE_Init(int16_t reader) {
  Reader* r = Get(reader);
  if (!r) return ZQOLE_BADNUM;
  r->init = true;
  return ZQOLE_OK;
}

int16_t ZQOLE_Alloc(int16_t reader) {
  Reader* r = Get(reader);
  if (!r || !r->init) return ZQOLE_BADNUM;
  try {
    // Allocating again closes the previous file and forgets its streams. If the new allocation
    // throws, init stays set and Alloc can be retried.
    Release(r);
    r->file = std::make_unique<cfb::File>();
  } catch (...) {
    return ZQOLE_NOMEM;
  }
  return ZQOLE_OK;
}

int16_t ZQOLE_OpenR(int16_t reader, const char* path) {
  Reader* r = Get(reader);
  if (!r || !r->file || !path) return ZQOLE_BADNUM;
  try {
    if (r->file->IsOpen()) return ZQOLE_BADNUM;
    int32_t st = r->file->OpenRead(path);
    if (st == cfb::kOk) return ZQOLE_OK;
    // Other failures, a read fault while loading included, count as ZQOLE_NOFILE.
    return st == cfb::kErrInvalidHeader || st == cfb::kErrCorrupt ? ZQOLE_NOTCFB : ZQOLE_NOFILE;
  } catch (...) {
    return ZQOLE_NOMEM;
  }
}

int16_t ZQOLE_StmR(int16_t reader, int16_t stream, const char* name) {
  Reader* r = Get(reader);
  if (!r || !r->file || !r->file->IsOpen() || stream < 0 || stream >= kStreams || !name)
    return ZQOLE_BADNUM;
  try {
    std::u16string wide;
    // The cast prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (const char* p = name; *p; ++p) wide.push_back(static_cast<unsigned char>(*p));
    cfb::Stream* s = nullptr;
    if (r->file->OpenStream(wide, &s) != cfb::kOk || !s) return ZQOLE_NOSTREAM;
    r->streams[stream] = s;
    return ZQOLE_OK;
  } catch (...) {
    return ZQOLE_NOMEM;
  }
}

int16_t ZQOLE_Seek(int16_t reader, int16_t stream, int32_t offset) {
  cfb::Stream* s = GetStream(reader, stream);
  if (!s) return ZQOLE_BADNUM;
  uint64_t pos = 0;
  // Origin 0 is the stream's start, so a negative offset fails; one past the end succeeds, and the
  // next read gets 0 bytes.
  return s->Seek(offset, 0, &pos) == cfb::kOk ? ZQOLE_OK : ZQOLE_READERR;
}

int16_t ZQOLE_Read(int16_t reader, int16_t stream, void* buf, uint32_t n, uint32_t* got) {
  if (got) *got = 0;
  cfb::Stream* s = GetStream(reader, stream);
  if (!s || (!buf && n)) return ZQOLE_BADNUM;
  uint32_t count = 0;
  try {
    if (s->Read(buf, n, &count) != cfb::kOk) return ZQOLE_READERR;
  } catch (...) {
    return ZQOLE_NOMEM;
  }
  // A count below n, even 0, with ZQOLE_OK means the stream ended.
  if (got) *got = count;
  return ZQOLE_OK;
}

int16_t ZQOLE_Free(int16_t reader) {
  Reader* r = Get(reader);
  if (!r) return ZQOLE_BADNUM;
  // Keeps init, so Alloc may follow directly; after ZQOLE_Term the reader needs ZQOLE_Init first.
  Release(r);
  return ZQOLE_OK;
}

int16_t ZQOLE_Term(int16_t reader) {
  Reader* r = Get(reader);
  if (!r) return ZQOLE_BADNUM;
  Release(r);
  r->init = false;
  return ZQOLE_OK;
}

}  // extern "C"
