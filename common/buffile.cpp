#include "common/buffile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {
std::atomic<uint32_t> gLastOpenSerial{0};
uint32_t NextOpenSerial() { return gLastOpenSerial.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

CBufFile::CBufFile(const char* name, uint32_t disposition, uint32_t access) : m_pPages(nullptr) {
  Init();
  if (name) Open(name, disposition, access);
}

CBufFile::CBufFile(CBufStream* stream) : m_pPages(nullptr) {
  Init();
  m_pStream = stream;
  uint64_t size = 0;
  if (stream && stream->Stat(&size) >= 0) m_dwSize = static_cast<uint32_t>(size);
  m_bOpen = 1;
}

CBufFile::~CBufFile() {
  Close();
  delete[] m_pPages;
}

// Every slot empty. A slot's bytes are seen only once a page is loaded into it (GetPage
// fills or clears all of them), so they are left as they are.
void CBufFile::ForgetPages() {
  for (int i = 0; i < kPageCount; ++i) {
    m_pPages[i].flags = 0;
    m_pPages[i].number = 0;
  }
}

void CBufFile::Init() {
  m_dwOpenSerial = NextOpenSerial();
  m_dwLastError = 0;
  m_hFile = nullptr;
  m_bOpen = 0;
  m_nPages = kPageCount;
  if (!m_pPages) m_pPages = new Page[kPageCount];
  ForgetPages();
  m_dwSize = 0;
  m_nVictim = 0;
  m_dwPos = 0;
  m_pStream = nullptr;
}

int CBufFile::Open(const char* name, uint32_t disposition, uint32_t access) {
  m_dwOpenSerial = NextOpenSerial();
  m_dwLastError = 0;
  m_dwSize = 0;
  m_nVictim = 0;
  m_dwPos = 0;
  ForgetPages();
  m_hFile = osfile::Open(name, disposition, access);
  m_dwLastError = osfile::LastError();
  if (m_dwLastError == osfile::kErrAlreadyExists) m_dwLastError = 0;
  if (!m_hFile) {
    if (m_dwLastError == 0) m_dwLastError = osfile::kErrGenFailure;
    return 0;
  }
  m_bOpen = 1;
  uint32_t end = RawSeek(0, 2);
  m_dwSize = end == osfile::kInvalid ? 0 : end;
  m_dwLastError = 0;
  return 1;
}

void CBufFile::Close() {
  if (!m_bOpen) return;
  m_dwOpenSerial = NextOpenSerial();
  m_dwLastError = 0;
  bool failed = false;
  for (int i = 0; i < m_nPages; ++i)
    if (!FlushPage(i)) failed = true;
  // A close that fails may have lost what was written: as much a write failure as a page.
  if (m_hFile && !osfile::Close(m_hFile)) failed = true;
  m_hFile = nullptr;
  m_bOpen = 0;
  m_dwLastError = failed ? BF_ERR_WRITE : 0;
}

uint32_t CBufFile::SeekMode(int origin) {
  switch (origin) {
    case 1: return osfile::kFileCurrent;
    case 2: return osfile::kFileEnd;
    default: return osfile::kFileBegin;
  }
}

uint32_t CBufFile::RawSeek(int32_t offset, int origin) {
  osfile::SetLastError(0);
  m_dwLastError = 0;
  uint32_t r;
  if (m_pStream) {
    uint64_t pos = 0;
    int64_t off = static_cast<int64_t>(static_cast<uint32_t>(offset));  // zero high half
    int32_t hr = m_pStream->Seek(off, static_cast<uint32_t>(origin), &pos);
    r = hr < 0 ? osfile::kInvalid : static_cast<uint32_t>(pos);
  } else {
    r = osfile::Seek(m_hFile, offset, SeekMode(origin));
  }
  m_dwLastError = osfile::LastError();
  return r;
}

uint32_t CBufFile::Seek(int32_t offset, int origin) {
  if (!m_bOpen) {
    m_dwLastError = BF_ERR_NOTOPEN;
    return 0;
  }
  switch (origin) {
    case 0: m_dwPos = static_cast<uint32_t>(offset); break;
    case 1: m_dwPos += static_cast<uint32_t>(offset); break;
    case 2: m_dwPos = m_dwSize - static_cast<uint32_t>(offset); break;
    default: m_dwLastError = BF_ERR_ORIGIN; return 0;
  }
  m_dwLastError = 0;
  return m_dwPos;
}

uint32_t CBufFile::RawRead(void* buf, uint32_t n) {
  osfile::SetLastError(0);
  m_dwLastError = 0;
  uint32_t got = 0;
  if (m_pStream) {
    int32_t hr = m_pStream->Read(buf, n, &got);
    if (hr != 0 && hr != 1) {
      m_dwLastError = osfile::LastError();
      return osfile::kInvalid;
    }
  } else if (!osfile::Read(m_hFile, buf, n, &got)) {
    got = 0;
  }
  m_dwLastError = osfile::LastError();
  return got;
}

uint32_t CBufFile::RawWrite(const void* buf, uint32_t n) {
  m_dwLastError = 0;
  uint32_t put = 0;
  if (m_pStream) {
    int32_t hr = m_pStream->Write(buf, n, &put);
    if (hr != 0 && hr != 1) {
      m_dwLastError = osfile::LastError();
      return osfile::kInvalid;
    }
    return put;
  }
  // A failing device may report a general failure: try again a few times.
  for (int attempt = 0; attempt < 5; ++attempt) {
    osfile::SetLastError(0);
    put = 0;
    osfile::Write(m_hFile, buf, n, &put);
    m_dwLastError = osfile::LastError();
    if (m_dwLastError != osfile::kErrGenFailure) break;
  }
  return put;
}

uint32_t CBufFile::Read(void* buf, uint32_t n) {
  if (!m_bOpen) {
    m_dwLastError = BF_ERR_NOTOPEN;
    return 0;
  }
  if (m_dwPos >= m_dwSize) {
    m_dwLastError = BF_ERR_EOF;
    return 0;
  }
  n = std::min(n, m_dwSize - m_dwPos);
  uint8_t* out = static_cast<uint8_t*>(buf);
  uint32_t done = 0;
  if (!m_pStream && n >= kPageSize && !SlotHolds(m_dwPos, n)) {
    // A long read of bytes no slot holds comes straight from the file into the caller's
    // buffer, as a long write goes straight to it: the bytes the page loads would give (what
    // the file no longer has is zero), without copying them through a slot. After a failed
    // read the page it failed in and those after it are loaded one by one, as they would be.
    uint32_t got = 0;
    osfile::SetLastError(0);
    if (osfile::ReadAt(m_hFile, m_dwPos, out, n, &got)) {
      if (got < n) std::memset(out + got, 0, n - got);
      done = n;
    } else {
      const uint32_t failedPage = (m_dwPos + got) & ~(kPageSize - 1);
      done = failedPage > m_dwPos ? failedPage - m_dwPos : 0;
    }
    m_dwPos += done;
  }
  while (done < n) {
    int slot = GetPage(m_dwPos >> 16);
    if (slot < 0) {
      // Report what was copied: the position has already moved past it.
      m_dwLastError = BF_ERR_PAGELOAD;
      return done;
    }
    uint32_t off = m_dwPos & 0xFFFF;
    uint32_t chunk = std::min(kPageSize - off, n - done);
    std::memcpy(out + done, m_pPages[slot].data + off, chunk);
    done += chunk;
    m_dwPos += chunk;
  }
  m_dwLastError = 0;
  return n;
}

uint32_t CBufFile::Write(const void* data, uint32_t n) {
  if (!m_bOpen) {
    m_dwLastError = BF_ERR_NOTOPEN;
    return 0;
  }
  if (n == 0xFFFFFFFFu) n = static_cast<uint32_t>(std::strlen(static_cast<const char*>(data)));
  if (m_dwPos <= m_dwSize && m_nPages > 0) {
    // Small writes in order: into the page loaded last while they fit in it.
    Page& page = m_pPages[(m_nVictim + m_nPages - 1) % m_nPages];
    const uint32_t off = m_dwPos & 0xFFFF;
    if ((page.flags & kValid) && page.number == (m_dwPos >> 16) && n <= kPageSize - off) {
      std::memcpy(page.data + off, data, n);
      page.flags |= kDirty;
      m_dwPos += n;
      m_dwSize = std::max(m_dwSize, m_dwPos);
      m_dwLastError = 0;
      return n;
    }
  }
  if (m_dwPos > m_dwSize) {
    // The gap between the old end and the position is stored as zero bytes.
    uint32_t gap = m_dwPos - m_dwSize;
    std::vector<uint8_t> zeros(gap, 0);
    RawSeek(0, 2);
    uint32_t put = RawWrite(zeros.data(), gap);
    if (put == osfile::kInvalid || put < gap) {
      m_dwLastError = BF_ERR_WRITE;
      return 0;
    }
    // The slots' bytes over the gap were past the end: zero, as in the file.
    for (int i = 0; i < m_nPages; ++i) {
      Page& page = m_pPages[i];
      if (!(page.flags & kValid)) continue;
      const uint64_t start = uint64_t(page.number) * kPageSize;
      const uint64_t a = std::max<uint64_t>(start, m_dwSize);
      const uint64_t b = std::min<uint64_t>(start + kPageSize, m_dwPos);
      if (a < b) std::memset(page.data + (a - start), 0, size_t(b - a));
    }
    m_dwSize = m_dwPos;
  }
  const uint8_t* in = static_cast<const uint8_t*>(data);
  uint32_t done = 0;
  while (done < n) {
    if ((m_dwPos & 0xFFFF) == 0 && n - done >= kPageSize) {
      // Whole pages of a long write go straight to the file, not copied through a slot; a
      // slot holding one of them is forgotten (every byte of it is replaced here).
      const uint32_t whole = (n - done) & ~(kPageSize - 1);
      const uint64_t first = m_dwPos >> 16, end = (uint64_t(m_dwPos) + whole) >> 16;
      for (int i = 0; i < m_nPages; ++i) {
        Page& page = m_pPages[i];
        if ((page.flags & kValid) && page.number >= first && page.number < end) page.flags = 0;
      }
      uint32_t put = osfile::kInvalid;
      if (RawSeek(static_cast<int32_t>(m_dwPos), 0) != osfile::kInvalid)
        put = RawWrite(in + done, whole);
      if (put == osfile::kInvalid || put < whole) {
        m_dwLastError = BF_ERR_WRITE;
        return 0;
      }
      done += whole;
      m_dwPos += whole;
      m_dwSize = std::max(m_dwSize, m_dwPos);
      continue;
    }
    int slot = GetPage(m_dwPos >> 16);
    if (slot < 0) {
      m_dwLastError = BF_ERR_WRITE;
      return 0;
    }
    uint32_t off = m_dwPos & 0xFFFF;
    uint32_t chunk = std::min(kPageSize - off, n - done);
    std::memcpy(m_pPages[slot].data + off, in + done, chunk);
    done += chunk;
    m_dwPos += chunk;
    m_dwSize = std::max(m_dwSize, m_dwPos);
    m_pPages[slot].flags |= kDirty;
  }
  m_dwLastError = 0;
  return n;
}

int CBufFile::ReadLine(char* buf, int size) {
  m_dwLastError = 0;
  if (size <= 0) return -1;
  std::memset(buf, 0, static_cast<size_t>(size));
  const uint32_t start = m_dwPos;
  // A failed read is not the end of the file: -1 with the page-load error (the end leaves
  // 0x10001). The line it cut, its CR LF included, is not given out: the position goes back
  // to the line's start, so a read that works the next time gives the line whole.
  auto failed = [&] {
    std::memset(buf, 0, static_cast<size_t>(size));
    m_dwPos = start;
    m_dwLastError = BF_ERR_PAGELOAD;
    return -1;
  };
  int len = 0;
  bool sawCr = false;
  while (len < size - 1) {
    char c;
    if (Read(&c, 1) != 1) {
      if (m_dwLastError == BF_ERR_PAGELOAD) return failed();
      break;
    }
    buf[len++] = c;
    if (c == '\r') {
      sawCr = true;
      break;
    }
    if (c == '\n') break;
  }
  if (len == 0) return -1;
  if (buf[len - 1] == '\r' || buf[len - 1] == '\n') buf[len - 1] = 0;
  if (sawCr && m_dwPos < m_dwSize) {
    // Step over the LF of a CR LF pair; a lone CR keeps the next line's first byte.
    char next;
    if (Read(&next, 1) != 1) return failed();  // not the end: the position is before it
    if (next != '\n') m_dwPos -= 1;
  }
  m_dwLastError = 0;
  return static_cast<int>(std::strlen(buf));
}

bool CBufFile::SlotHolds(uint32_t from, uint32_t n) const {
  const uint32_t first = from >> 16, last = uint32_t((uint64_t(from) + n - 1) >> 16);
  for (int i = 0; i < m_nPages; ++i)
    if ((m_pPages[i].flags & kValid) && m_pPages[i].number >= first && m_pPages[i].number <= last) return true;
  return false;
}

int CBufFile::GetPage(uint32_t pageNo) {
  int chosen = -1;
  // Reads and writes in order stay on the page loaded last: asked first.
  if (m_nPages > 0) {
    const int last = (m_nVictim + m_nPages - 1) % m_nPages;
    if ((m_pPages[last].flags & kValid) && m_pPages[last].number == pageNo) return last;
  }
  // Every slot is asked: a long write may have emptied any of them.
  for (int i = 0; i < m_nPages; ++i)
    if ((m_pPages[i].flags & kValid) && m_pPages[i].number == pageNo) return i;
  chosen = m_nVictim;
  Page& page = m_pPages[chosen];
  if (!FlushPage(chosen)) return -1;
  uint64_t start = static_cast<uint64_t>(pageNo) * kPageSize;
  uint64_t end = std::min<uint64_t>(m_dwSize, start + kPageSize);
  uint32_t got = 0;
  if (end > start) {
    uint32_t length = static_cast<uint32_t>(end - start);
    if (!m_pStream) {
      // One positioned read, no seek call first (every raw transfer seeks for itself).
      osfile::SetLastError(0);
      const bool read = osfile::ReadAt(m_hFile, start, page.data, length, &got);
      m_dwLastError = osfile::LastError();
      // A read the device failed gives no page: its bytes are not the file's (a short read,
      // of a file that shrank under it, still gives the bytes it had).
      if (!read) {
        page.flags = 0;  // what it held before may be overwritten in part
        return -1;
      }
      if (got > length) got = 0;
    } else if (RawSeek(static_cast<int32_t>(start), 0) != osfile::kInvalid) {
      got = RawRead(page.data, length);
      if (got == osfile::kInvalid) {
        page.flags = 0;
        return -1;
      }
      if (got > length) got = 0;
    }
  }
  // Bytes of the file a short read does not deliver are zero. Bytes past
  // the file's end are left as they are: reads and write-backs stop at the end, writes fill
  // what they extend, and a write past the end clears its gap in the slots (Write), so a
  // page appended to is not cleared first.
  const uint32_t inFile = end > start ? static_cast<uint32_t>(end - start) : 0;
  if (got < inFile) std::memset(page.data + got, 0, inFile - got);
  page.flags = kValid;
  page.number = pageNo;
  m_nVictim = (m_nVictim + 1) % m_nPages;
  return chosen;
}

int CBufFile::FlushPage(int slot) {
  Page& page = m_pPages[slot];
  if (!(page.flags & kDirty)) return 1;
  uint64_t start = static_cast<uint64_t>(page.number) * kPageSize;
  uint64_t end = std::min<uint64_t>(m_dwSize, start + kPageSize);
  uint32_t length = end > start ? static_cast<uint32_t>(end - start) : 0;
  RawSeek(static_cast<int32_t>(start), 0);
  uint32_t put = RawWrite(page.data, length);
  if (put == osfile::kInvalid || put < length) return 0;
  page.flags &= static_cast<uint8_t>(~kDirty);
  return 1;
}
