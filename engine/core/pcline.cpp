// The line buffers of a run's PC-side files.
#include "engine/core/pcline.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/jobrun.h"
#include "platterlib/pcfile/msfile.h"

namespace xfm {
namespace {

constexpr int32_t kLineBuffer = 8192;

struct Line {
  CBufFile* file = nullptr;
  std::unique_ptr<uint8_t[]> buf;
  int32_t index = 0;
  int32_t fill = 0;
  int16_t mode = 0;
};

// The open files of a run; a run that ends with one open closes it without its buffer.
struct Lines {
  std::vector<std::unique_ptr<Line>> open;
  Lines() = default;
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;
  ~Lines() {
    for (auto& l : open) ms_close(l->file, 1);
  }
};

Lines& Run() { return JobRun::Current().Part<Lines>(); }

Line* Find(CBufFile* file) {
  if (!file) return nullptr;
  for (auto& l : Run().open)
    if (l->file == file) return l.get();
  return nullptr;
}

// The next byte of the file through its buffer, or -1 at the end.
int NextByte(Line& l) {
  if (l.index >= l.fill) {
    l.index = 0;
    l.fill = int32_t(l.file->Read(l.buf.get(), uint32_t(kLineBuffer)));
    if (l.fill <= 0) {
      l.fill = 0;
      return -1;
    }
  }
  return l.buf[size_t(l.index++)];
}

int PeekByte(Line& l) {
  int c = NextByte(l);
  if (c >= 0) --l.index;
  return c;
}

}  // namespace

CBufFile* PcOpen(const char* name, int16_t mode) {
  auto l = std::unique_ptr<Line>(new (std::nothrow) Line());
  if (!l) return nullptr;
  l->buf.reset(new (std::nothrow) uint8_t[size_t(kLineBuffer)]);
  if (!l->buf) return nullptr;
  CBufFile* f = ms_open(name, mode);
  if (!f) return nullptr;
  l->file = f;
  l->mode = mode;
  try {
    Run().open.push_back(std::move(l));
  } catch (...) {
    ms_close(f, 1);
    return nullptr;
  }
  return f;
}

int16_t PcGets(CBufFile* file, char* buffer, int16_t n) {
  Line* l = Find(file);
  if (!l) return ms_fgets(file, buffer, n);
  if (n <= 0) return 0;
  int16_t i = 0;
  for (;;) {
    if (i == n) {
      // The line fits exactly when its end comes next; otherwise it is too long for the
      // caller, and handing its rest back as the next line would split one record in two.
      int c = PeekByte(*l);
      if (c < 0) return n;
      if (c == '\n' || c == 0x1A) {
        NextByte(*l);
        return n;
      }
      while ((c = NextByte(*l)) >= 0 && c != '\n' && c != 0x1A) {
      }
      return MS_LINE_TOO_LONG;
    }
    int c = NextByte(*l);
    if (c < 0) return i;
    if (c == '\r') {
      buffer[i++] = 0;
    } else if (c == '\n' || c == 0x1A) {
      buffer[i] = 0;
      return i;
    } else {
      buffer[i++] = static_cast<char>(c < 0x20 && c != '\t' ? ' ' : c);
    }
  }
}

int16_t PcRead(CBufFile* file, void* buffer, int16_t n) {
  Line* l = Find(file);
  if (!l) return ms_read(file, buffer, n);
  if (n <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int32_t got = 0;
  while (got < n) {
    if (l->index >= l->fill) {
      l->index = 0;
      l->fill = int32_t(file->Read(l->buf.get(), uint32_t(kLineBuffer)));
      if (l->fill <= 0) {
        l->fill = 0;
        break;
      }
    }
    int32_t chunk = l->fill - l->index;
    if (chunk > n - got) chunk = n - got;
    std::memcpy(out + got, l->buf.get() + l->index, size_t(chunk));
    l->index += chunk;
    got += chunk;
  }
  return int16_t(got);
}

int16_t PcWrite(CBufFile* file, const void* data, int16_t n) {
  Line* l = Find(file);
  if (!l) return ms_write(file, data, n);
  if (n <= 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int32_t taken = 0;
  while (taken < n) {
    if (l->index == 0 && n - taken >= kLineBuffer) {
      // A whole block with nothing waiting goes to the file as it is: the same block the
      // buffer would have made, without copying it there first.
      uint32_t put = file->Write(in + taken, uint32_t(kLineBuffer));
      if (put < uint32_t(kLineBuffer)) return int16_t(taken);
      taken += kLineBuffer;
      continue;
    }
    int32_t chunk = kLineBuffer - l->index;
    if (chunk > n - taken) chunk = n - taken;
    std::memcpy(l->buf.get() + l->index, in + taken, size_t(chunk));
    l->index += chunk;
    taken += chunk;
    if (l->index == kLineBuffer) {
      uint32_t put = file->Write(l->buf.get(), uint32_t(kLineBuffer));
      l->index = 0;
      // Bytes of this call lost in the failed block are not counted as taken.
      if (put < uint32_t(kLineBuffer)) return int16_t(taken - chunk);
    }
  }
  return int16_t(taken);
}

// What a caller wrote with ms_write goes first: it was written before the file's own
// buffer was last flushed or closed (the session's end mark).
int16_t PcFlush(CBufFile* file) {
  Line* l = Find(file);
  if (!l) return ms_bufput(file);
  int16_t result = ms_bufput(file);
  if (l->mode != 0 && l->index > 0) {
    uint32_t put = file->Write(l->buf.get(), uint32_t(l->index));
    if (put < uint32_t(l->index)) result = -1;
  }
  l->index = l->fill = 0;
  return result;
}

int16_t PcClose(CBufFile* file, int16_t flag) {
  Line* l = Find(file);
  if (!l) return ms_close(file, flag);
  int16_t result = flag == 0 ? PcFlush(file) : 0;
  auto& open = Run().open;
  for (auto it = open.begin(); it != open.end(); ++it)
    if (it->get() == l) {
      open.erase(it);
      break;
    }
  if (ms_close(file, 1) != 0) result = -1;
  return result;
}

}  // namespace xfm
