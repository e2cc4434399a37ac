#include "platterlib/pcfile/msfile.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kDefaultLineBuffer = 8192;
constexpr int32_t kBlBufferSize = 8192;

// The line buffer and its cursor, shared by every ms_* file.
struct LineState {
  uint8_t* buf = nullptr;
  int16_t size = 0;
  int32_t index = 0;
  int32_t fill = 0;
  int16_t mode = 0;
};

struct BlState {
  uint8_t* buf = nullptr;
  int16_t count = 0;
};

LineState g;
BlState gBl;

void FreeLineBuffer() {
  delete[] g.buf;
  g.buf = nullptr;
  g.size = 0;
  g.index = g.fill = 0;
}

bool AllocLineBuffer(int32_t bytes) {
  FreeLineBuffer();
  g.buf = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  if (!g.buf) return false;
  std::memset(g.buf, 0, static_cast<size_t>(bytes));
  g.size = static_cast<int16_t>(bytes);
  return true;
}

bool EnsureLineBuffer() { return g.buf || AllocLineBuffer(kDefaultLineBuffer); }

// The next byte of the file through the line buffer, or -1 at the end.
int NextByte(CBufFile* f) {
  if (g.index >= g.fill) {
    g.index = 0;
    g.fill = static_cast<int32_t>(f->Read(g.buf, static_cast<uint32_t>(g.size)));
    if (g.fill <= 0) {
      g.fill = 0;
      return -1;
    }
  }
  return g.buf[g.index++];
}

int PeekByte(CBufFile* f) {
  int c = NextByte(f);
  if (c >= 0) --g.index;
  return c;
}

}  // namespace

namespace platter {

void ResetPcFileState() {
  FreeLineBuffer();
  g.mode = 0;
  delete[] gBl.buf;
  gBl = BlState{};
}

int32_t PcLineBufferSize() { return g.size; }

}  // namespace platter

extern "C" {

CBufFile* ms_open(const char* name, int16_t mode) {
  if (!EnsureLineBuffer()) return nullptr;
  ms_bufclr();
  g.mode = mode;
  uint32_t disposition, access = osfile::kGenericRead | osfile::kGenericWrite;
  switch (mode) {
    case 0: disposition = osfile::kOpenExisting; access = osfile::kGenericRead; break;
    case 1: disposition = osfile::kCreateAlways; break;
    case 2:
    case 3: disposition = osfile::kOpenAlways; break;
    default: return nullptr;
  }
  if (!name) return nullptr;
  CBufFile* f = new (std::nothrow) CBufFile();
  if (!f) return nullptr;
  if (!f->Open(name, disposition, access)) {
    delete f;
    return nullptr;
  }
  if (mode == 2) {
    if (f->Seek(0, 2) == 0) return f;
    f->Seek(1, 2);
    uint8_t last = 0;
    if (f->Read(&last, 1) != 1) {
      f->Close();
      delete f;
      return nullptr;
    }
    // The next write replaces the MS-DOS end-of-file mark.
    if (last == 0x1A) f->Seek(1, 2);
  }
  return f;
}

int16_t ms_fgets(CBufFile* file, char* buffer, int16_t n) {
  if (!EnsureLineBuffer()) return -1;
  if (!file || n <= 0) return 0;
  int16_t i = 0;
  for (;;) {
    if (i == n) {
      // The line fits exactly when its end comes next; otherwise it is too long for the
      // caller, and handing its rest back as the next line would split one record in two.
      int c = PeekByte(file);
      if (c < 0) return n;
      if (c == '\n' || c == 0x1A) {
        NextByte(file);
        return n;
      }
      while ((c = NextByte(file)) >= 0 && c != '\n' && c != 0x1A) {
      }
      return MS_LINE_TOO_LONG;
    }
    int c = NextByte(file);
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

int16_t ms_fgets2(CBufFile* file, char* buffer, int16_t n) {
  if (!EnsureLineBuffer()) return -1;
  if (!file || n <= 0) return 0;
  int16_t i = 0;
  while (i < n) {
    int c = NextByte(file);
    if (c < 0) return i;
    buffer[i++] = static_cast<char>(c);
    if (c == '\n' && i >= 2 && static_cast<uint8_t>(buffer[i - 2]) == '\r') return static_cast<int16_t>(i - 2);
    if (c == 0x1A) return static_cast<int16_t>(i - 1);
  }
  return n;
}

int16_t ms_read(CBufFile* file, void* buffer, int16_t n) {
  if (!EnsureLineBuffer()) return -1;
  if (!file || n <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int32_t got = 0;
  while (got < n) {
    if (g.index >= g.fill) {
      g.index = 0;
      g.fill = static_cast<int32_t>(file->Read(g.buf, static_cast<uint32_t>(g.size)));
      if (g.fill <= 0) {
        g.fill = 0;
        break;
      }
    }
    int32_t chunk = g.fill - g.index;
    if (chunk > n - got) chunk = n - got;
    std::memcpy(out + got, g.buf + g.index, static_cast<size_t>(chunk));
    g.index += chunk;
    got += chunk;
  }
  return static_cast<int16_t>(got);
}

int16_t ms_write(CBufFile* file, const void* data, int16_t n) {
  if (!EnsureLineBuffer()) return -1;
  if (!file || n <= 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int32_t taken = 0;
  while (taken < n) {
    if (g.index == 0 && g.size > 0 && n - taken >= g.size) {
      // A whole block with nothing waiting: handed over as it is, the same block the line
      // buffer would have made, without copying it there first.
      uint32_t put = file->Write(in + taken, static_cast<uint32_t>(g.size));
      if (put < static_cast<uint32_t>(g.size)) return static_cast<int16_t>(taken);
      taken += g.size;
      continue;
    }
    int32_t chunk = g.size - g.index;
    if (chunk > n - taken) chunk = n - taken;
    std::memcpy(g.buf + g.index, in + taken, static_cast<size_t>(chunk));
    g.index += chunk;
    taken += chunk;
    if (g.index == g.size) {
      uint32_t put = file->Write(g.buf, static_cast<uint32_t>(g.size));
      g.index = 0;
      // Bytes of this call lost in the failed block are not counted as taken.
      if (put < static_cast<uint32_t>(g.size)) return static_cast<int16_t>(taken - chunk);
    }
  }
  return static_cast<int16_t>(taken);
}

int16_t ms_bufput(CBufFile* file) {
  if (g.mode != 0 && g.buf && g.index > 0) {
    if (!file) return -1;
    uint32_t put = file->Write(g.buf, static_cast<uint32_t>(g.index));
    if (put < static_cast<uint32_t>(g.index)) return -1;
  }
  g.index = g.fill = 0;
  return 0;
}

int16_t ms_close(CBufFile* file, int16_t flag) {
  if (!file) return -1;
  if (flag == 0 && ms_bufput(file) != 0) {
    file->Close();
    delete file;
    return -1;
  }
  file->Close();
  int16_t result = file->m_dwLastError != 0 ? -1 : 0;
  delete file;
  FreeLineBuffer();
  return result;
}

int16_t ms_bufsiz(int16_t kilobytes) {
  FreeLineBuffer();
  if (kilobytes <= 0 || kilobytes >= 32) return -1;
  return AllocLineBuffer(int32_t{kilobytes} * 1024) ? 0 : -1;
}

int16_t get_ms_bufsiz() { return static_cast<int16_t>(g.size / 1024); }

int16_t ms_buf_free() {
  FreeLineBuffer();
  return 0;
}

void ms_bufclr() {
  if (g.buf) std::memset(g.buf, 0, static_cast<size_t>(g.size));
  g.index = g.fill = 0;
}

CBufFile* Blcreat(const char* name) {
  if (!gBl.buf) {
    gBl.buf = new (std::nothrow) uint8_t[kBlBufferSize]();
    if (!gBl.buf) return nullptr;
  }
  if (!name) return nullptr;
  CBufFile* f = new (std::nothrow) CBufFile();
  if (!f) return nullptr;
  if (!f->Open(name, osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite)) {
    delete f;
    return nullptr;
  }
  gBl.count = 0;
  return f;
}

int16_t Blwrite(CBufFile* file, const void* data, int16_t n) {
  if (!file || !gBl.buf || n <= 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int32_t blockStart = 0;  // first byte of this call in the current block
  for (int32_t i = 0; i < n; ++i) {
    gBl.buf[gBl.count++] = in[i];
    if (gBl.count == kBlBufferSize) {
      uint32_t put = file->Write(gBl.buf, kBlBufferSize);
      gBl.count = 0;
      if (put < static_cast<uint32_t>(kBlBufferSize)) return static_cast<int16_t>(blockStart);
      std::memset(gBl.buf, 0, kBlBufferSize);
      blockStart = i + 1;
    }
  }
  return n;
}

int16_t Blclose(CBufFile* file) {
  if (!file) return -1;
  int16_t result = 0;
  if (gBl.buf && gBl.count > 0) {
    uint32_t put = file->Write(gBl.buf, static_cast<uint32_t>(gBl.count));
    if (put < static_cast<uint32_t>(gBl.count)) result = -1;
  }
  file->Close();
  if (file->m_dwLastError != 0) result = -1;
  delete file;
  delete[] gBl.buf;
  gBl = BlState{};
  return result;
}

}  // extern "C"
