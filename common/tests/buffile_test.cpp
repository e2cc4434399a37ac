#include "common/buffile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "testsupport/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

constexpr uint32_t kRead = osfile::kGenericRead, kRW = osfile::kGenericRead | osfile::kGenericWrite;

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return v;
}

// An in-memory stream behind the stream seam.
class MemStream : public CBufStream {
 public:
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;
  int32_t Read(void* buf, uint32_t n, uint32_t* got) override {
    uint64_t avail = pos < bytes.size() ? bytes.size() - pos : 0;
    uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, avail));
    if (k) std::memcpy(buf, bytes.data() + pos, k);
    pos += k;
    *got = k;
    return k == n ? 0 : 1;
  }
  int32_t Write(const void* buf, uint32_t n, uint32_t* put) override {
    if (pos + n > bytes.size()) bytes.resize(pos + n);
    std::memcpy(bytes.data() + pos, buf, n);
    pos += n;
    *put = n;
    return 0;
  }
  int32_t Seek(int64_t off, uint32_t origin, uint64_t* newPos) override {
    int64_t base = origin == 1 ? static_cast<int64_t>(pos) : origin == 2 ? static_cast<int64_t>(bytes.size()) : 0;
    if (base + off < 0) return -1;
    pos = static_cast<uint64_t>(base + off);
    *newPos = pos;
    return 0;
  }
  int32_t Stat(uint64_t* size) override {
    *size = bytes.size();
    return 0;
  }
};

TEST(BufFile, EmptyFileReadsEndOfFile) {
  TempDir tmp;
  ASSERT_TRUE(WriteFileBytes(tmp.file("e"), std::string()));
  CBufFile f;
  ASSERT_EQ(f.Open(tmp.file("e").c_str(), osfile::kOpenExisting, kRead), 1);
  char b[4];
  EXPECT_EQ(f.Read(b, 4), 0u);
  EXPECT_EQ(f.m_dwLastError, BF_ERR_EOF);
}

TEST(BufFile, OpenDispositions) {
  TempDir tmp;
  std::string name = tmp.file("x.dat");
  {
    CBufFile f;
    EXPECT_EQ(f.Open(name.c_str(), osfile::kOpenExisting, kRead), 0);
    EXPECT_EQ(f.m_dwLastError, osfile::kErrFileNotFound);
    EXPECT_FALSE(f.IsOpen());
  }
  ASSERT_TRUE(WriteFileBytes(name, std::string("abc")));
  {
    // OPEN_ALWAYS on an existing file succeeds with last error 0 (not 183).
    CBufFile f(name.c_str());
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.m_dwLastError, 0u);
    EXPECT_EQ(f.GetSize(), 3u);
    // Held without sharing: a second open fails.
    CBufFile g;
    EXPECT_EQ(g.Open(name.c_str(), osfile::kOpenExisting, kRead), 0);
    EXPECT_EQ(g.m_dwLastError, osfile::kErrSharingViolation);
    // A refused open that would truncate leaves the held file's bytes alone.
    CBufFile h;
    EXPECT_EQ(h.Open(name.c_str(), osfile::kCreateAlways, kRW), 0);
    EXPECT_EQ(h.m_dwLastError, osfile::kErrSharingViolation);
  }
  EXPECT_EQ(ReadFileBytes(name).size(), 3u);
  {
    // Readers share with readers, never with a writer.
    CBufFile r1, r2, w;
    ASSERT_EQ(r1.Open(name.c_str(), osfile::kOpenExisting, kRead), 1);
    EXPECT_EQ(r2.Open(name.c_str(), osfile::kOpenExisting, kRead), 1);
    EXPECT_EQ(w.Open(name.c_str(), osfile::kOpenExisting, kRW), 0);
    EXPECT_EQ(w.m_dwLastError, osfile::kErrSharingViolation);
  }
  {
    CBufFile f;
    ASSERT_EQ(f.Open(name.c_str(), osfile::kCreateAlways, kRW), 1);
    EXPECT_EQ(f.m_dwLastError, 0u);
    EXPECT_EQ(f.GetSize(), 0u);
  }
}

TEST(BufFile, SeekOrigins) {
  TempDir tmp;
  ASSERT_TRUE(WriteFileBytes(tmp.file("s"), std::string("0123456789")));
  CBufFile f(tmp.file("s").c_str(), osfile::kOpenExisting, kRead);
  struct { int32_t off; int origin; uint32_t pos; uint32_t err; } cases[] = {
      {4, 0, 4, 0}, {2, 1, 6, 0}, {-3, 1, 3, 0}, {0, 2, 10, 0}, {1, 2, 9, 0}, {50, 0, 50, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(f.Seek(c.off, c.origin), c.pos) << c.off << "," << c.origin;
    EXPECT_EQ(f.m_dwLastError, c.err);
  }
  f.Seek(1, 2);
  char b;
  EXPECT_EQ(f.Read(&b, 1), 1u);
  EXPECT_EQ(b, '9');
  EXPECT_EQ(f.Seek(0, 7), 0u);
  EXPECT_EQ(f.m_dwLastError, BF_ERR_ORIGIN);
  EXPECT_EQ(f.GetPos(), 10u);
  f.Close();
  EXPECT_EQ(f.Seek(0, 0), 0u);
  EXPECT_EQ(f.m_dwLastError, BF_ERR_NOTOPEN);
  EXPECT_EQ(f.Read(&b, 1), 0u);
  EXPECT_EQ(f.m_dwLastError, BF_ERR_NOTOPEN);
  EXPECT_EQ(f.Write("x", 1), 0u);
  EXPECT_EQ(f.m_dwLastError, BF_ERR_NOTOPEN);
}

TEST(BufFile, GapFillIsZero) {
  for (bool cachedFirst : {false, true}) {
    TempDir tmp;
    std::string name = tmp.file("g");
    {
      CBufFile f;
      ASSERT_EQ(f.Open(name.c_str(), osfile::kCreateAlways, kRW), 1);
      if (cachedFirst) {
        char b;
        EXPECT_EQ(f.Read(&b, 1), 0u);  // an empty file: nothing, but page 0 may be asked for
        f.GetPage(0);
      }
      f.Seek(100, 0);
      EXPECT_EQ(f.Write("ABCDEFGHIJ", 10), 10u);
      EXPECT_EQ(f.GetSize(), 110u);
    }
    auto bytes = ReadFileBytes(name);
    ASSERT_EQ(bytes.size(), 110u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(std::string(bytes.begin() + 100, bytes.end()), "ABCDEFGHIJ");
  }
}

TEST(BufFile, GapAcrossPagesAfterCachedData) {
  TempDir tmp;
  std::string name = tmp.file("g2");
  {
    CBufFile f(name.c_str(), osfile::kCreateAlways, kRW);
    f.Write("head", 4);
    f.Seek(200000, 0);
    f.Write("tail", 4);
    f.Seek(0, 0);
    char b[4];
    EXPECT_EQ(f.Read(b, 4), 4u);
    EXPECT_EQ(std::string(b, 4), "head");
  }
  auto bytes = ReadFileBytes(name);
  ASSERT_EQ(bytes.size(), 200004u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "head");
  for (size_t i = 4; i < 200000; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "tail");
}

TEST(BufFile, ReadAcrossPageBoundary) {
  TempDir tmp;
  auto data = Pattern(100000);
  ASSERT_TRUE(WriteFileBytes(tmp.file("r"), data));
  CBufFile f(tmp.file("r").c_str(), osfile::kOpenExisting, kRead);
  std::vector<uint8_t> out(70000);
  EXPECT_EQ(f.Read(out.data(), 70000), 70000u);
  EXPECT_EQ(0, std::memcmp(out.data(), data.data(), 70000));
  // The rest is clipped to the size.
  EXPECT_EQ(f.Read(out.data(), 70000), 30000u);
  EXPECT_EQ(0, std::memcmp(out.data(), data.data() + 70000, 30000));
  EXPECT_EQ(f.Read(out.data(), 1), 0u);
  EXPECT_EQ(f.m_dwLastError, BF_ERR_EOF);
}

// Long reads of bytes no slot holds come straight from the file; the bytes are those the
// page loads give: what a slot holds (clean or dirty) wherever one lies under the read, the
// file elsewhere, and zero where the file has shrunk behind the object.
TEST(BufFile, LongReadsGiveWhatThePagesWouldGive) {
  constexpr uint32_t P = CBufFile::kPageSize;
  struct Case {
    const char* name;
    uint32_t writePos, writeLen;  // a write first (length 0: none)
    uint32_t peekPos;             // a short read first, loading that page into a slot
    uint32_t pos, len;            // the long read
  } cases[] = {
      {"no slot holds anything", 0, 0, ~0u, 0, 5 * P + 123},
      {"unaligned, clipped at the end", 0, 0, ~0u, 7, 6 * P},
      {"a clean slot elsewhere", 0, 0, 4 * P + 9, 3, 2 * P},
      {"a clean slot under the read", 0, 0, P + 9, 3, 2 * P},
      {"a dirty slot under the read", P + 100, 50, ~0u, 3, 2 * P},
      {"a dirty slot at the read's last byte", 3 * P, 1, ~0u, P, 2 * P + 1},
  };
  TempDir tmp;
  const std::vector<uint8_t> data = Pattern(5 * P + 123);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.file("long-read");
    ASSERT_TRUE(WriteFileBytes(path, data));
    CBufFile f(path.c_str(), osfile::kOpenExisting, kRW);
    std::vector<uint8_t> model = data;
    if (c.writeLen) {
      std::vector<uint8_t> w(c.writeLen, 0xA5);
      f.Seek(int32_t(c.writePos), 0);
      ASSERT_EQ(f.Write(w.data(), c.writeLen), c.writeLen);
      std::memcpy(model.data() + c.writePos, w.data(), c.writeLen);
    }
    if (c.peekPos != ~0u) {
      uint8_t b;
      f.Seek(int32_t(c.peekPos), 0);
      ASSERT_EQ(f.Read(&b, 1), 1u);
    }
    const uint32_t want = std::min<uint32_t>(c.len, uint32_t(model.size()) - c.pos);
    std::vector<uint8_t> out(c.len, 0xEE);
    f.Seek(int32_t(c.pos), 0);
    ASSERT_EQ(f.Read(out.data(), c.len), want);
    EXPECT_EQ(f.GetPos(), c.pos + want);
    EXPECT_EQ(f.m_dwLastError, 0u);
    EXPECT_EQ(0, std::memcmp(out.data(), model.data() + c.pos, want));
    f.Close();
    EXPECT_TRUE(ReadFileBytes(path) == model);
  }
#ifndef _WIN32  // the object opens its file unshared there: nobody can shrink it
  const std::string path = tmp.file("shrunk");
  ASSERT_TRUE(WriteFileBytes(path, data));
  CBufFile f(path.c_str(), osfile::kOpenExisting, kRead);
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(data.begin(), data.begin() + P + 10)));
  std::vector<uint8_t> out(3 * P, 0xEE);
  f.Seek(P / 2, 0);
  ASSERT_EQ(f.Read(out.data(), 3 * P), 3 * P);
  EXPECT_EQ(0, std::memcmp(out.data(), data.data() + P / 2, P / 2 + 10));
  for (size_t i = P / 2 + 10; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
#endif
}

TEST(BufFile, PageEvictionIsCyclic) {
  TempDir tmp;
  auto data = Pattern(5 * 65536);
  ASSERT_TRUE(WriteFileBytes(tmp.file("p"), data));
  CBufFile f(tmp.file("p").c_str(), osfile::kOpenExisting, kRead);
  for (uint32_t p = 0; p < 5; ++p) EXPECT_EQ(f.GetPage(p), static_cast<int>(p % 4));
  uint32_t slot0 = f.m_pPages[0].number;  // a packed field: copy before comparing
  EXPECT_EQ(slot0, 4u);
  EXPECT_EQ(f.GetPage(1), 1);  // still cached
  EXPECT_EQ(f.m_nVictim, 1);
  EXPECT_EQ(0, std::memcmp(f.m_pPages[0].data, data.data() + 4 * 65536, 65536));
}

TEST(BufFile, DirtyPagesAreWrittenBackOnEvictionAndClose) {
  TempDir tmp;
  std::string name = tmp.file("w");
  auto data = Pattern(6 * 65536 + 123);
  {
    CBufFile f(name.c_str(), osfile::kCreateAlways, kRW);
    // Write in pieces that straddle pages, so evicted dirty pages must reach the file.
    for (size_t off = 0; off < data.size(); off += 40000) {
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(40000, data.size() - off));
      ASSERT_EQ(f.Write(data.data() + off, n), n);
    }
    // Overwrite inside an evicted page and read it back through the cache.
    f.Seek(10, 0);
    f.Write("XY", 2);
    data[10] = 'X';
    data[11] = 'Y';
    f.Seek(0, 0);
    std::vector<uint8_t> back(data.size());
    EXPECT_EQ(f.Read(back.data(), static_cast<uint32_t>(back.size())), back.size());
    EXPECT_EQ(back, data);
  }
  EXPECT_EQ(ReadFileBytes(name), data);
}

TEST(BufFile, WriteStringLength) {
  TempDir tmp;
  std::string name = tmp.file("s");
  {
    CBufFile f(name.c_str(), osfile::kCreateAlways, kRW);
    EXPECT_EQ(f.Write("hello", 0xFFFFFFFFu), 5u);
  }
  auto b = ReadFileBytes(name);
  EXPECT_EQ(std::string(b.begin(), b.end()), "hello");
}

struct LineCase {
  const char* name;
  std::string text;
  int bufSize;
  std::vector<std::string> lines;
};

TEST(BufFile, ReadLine) {
  const LineCase cases[] = {
      {"crlf", "AB\r\nCD", 16, {"AB", "CD"}},
      {"lf keeps all characters", "ABC\nDEF\n", 16, {"ABC", "DEF"}},
      {"lone cr keeps the next byte", "AB\rCD\rEF", 16, {"AB", "CD", "EF"}},
      {"empty lines", "\r\n\n\r\nX", 16, {"", "", "", "X"}},
      {"cr at end", "AB\r", 16, {"AB"}},
      {"long line in pieces", "ABCDEFG\r\nH", 4, {"ABC", "DEF", "G", "H"}},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    ASSERT_TRUE(WriteFileBytes(tmp.file("l"), c.text));
    CBufFile f(tmp.file("l").c_str(), osfile::kOpenExisting, kRead);
    std::vector<char> buf(static_cast<size_t>(c.bufSize));
    std::vector<std::string> got;
    int n;
    while ((n = f.ReadLine(buf.data(), c.bufSize)) >= 0) {
      EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf.data())) << c.name;
      got.emplace_back(buf.data(), static_cast<size_t>(n));
      ASSERT_LT(got.size(), 100u);
    }
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

TEST(BufFile, ReadLineAcrossPageBoundary) {
  TempDir tmp;
  std::string text(65534, 'a');
  text += "\r\nsecond\r\n";
  ASSERT_TRUE(WriteFileBytes(tmp.file("l"), text));
  CBufFile f(tmp.file("l").c_str(), osfile::kOpenExisting, kRead);
  std::vector<char> buf(70000);
  EXPECT_EQ(f.ReadLine(buf.data(), 70000), 65534);
  EXPECT_EQ(f.ReadLine(buf.data(), 70000), 6);
  EXPECT_STREQ(buf.data(), "second");
  EXPECT_EQ(f.ReadLine(buf.data(), 70000), -1);
}

// A file whose second page cannot be read (the device fails there and after): the lines of
// the first page come as without the failure, then -1 with the page-load error, again on the
// next call; the line the failure cuts (its CR LF included) is not given out. The whole file
// ends with the end. A read that fails once gives -1 once, and the lines go on as without it.
TEST(ReadFail, ReadLineGivesTheLinesBeforeAFailedReadThenTheFailure) {
  struct Case {
    const char* what;
    std::string line;  // repeated over three pages
    size_t pad;        // bytes before the lines
    int bufSize;
  } cases[] = {
      {"cr lf, a line across the page end", "line of text\r\n", 0, 64},
      {"lf alone", "abc\n", 1, 64},
      {"cr lf parted by the page end", "a\r\n", 2, 64},  // a CR is the page's last byte
      {"lines in pieces", "0123456789\r\n", 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text(c.pad, 'x');
    while (text.size() < 3 * 65536) text += c.line;
    TempDir tmp;
    ASSERT_TRUE(WriteFileBytes(tmp.file("l"), text));
    std::vector<char> buf(size_t(c.bufSize));
    // The lines, and for each the end of the bytes it needed (the LF of its CR LF too).
    auto lines = [&](bool fail, std::vector<std::string>* got, std::vector<size_t>* ends) {
      CBufFile f(tmp.file("l").c_str(), osfile::kOpenExisting, kRead);
      osfile::fault::Scope fault(osfile::kOpRead, fail ? 2 : 0, osfile::kErrGenFailure);
      int n;
      while ((n = f.ReadLine(buf.data(), c.bufSize)) >= 0) {
        got->emplace_back(buf.data(), size_t(n));
        ends->push_back(f.GetPos());
        if (got->size() > text.size()) return uint32_t(0);
      }
      const uint32_t end = f.m_dwLastError;
      EXPECT_EQ(f.ReadLine(buf.data(), c.bufSize), -1);
      EXPECT_EQ(f.m_dwLastError, end);  // a failed file stays failed, an ended one ended
      EXPECT_EQ(buf[0], 0);
      return end;
    };
    std::vector<std::string> whole, cut;
    std::vector<size_t> ends, cutEnds;
    EXPECT_EQ(lines(false, &whole, &ends), BF_ERR_EOF);
    EXPECT_EQ(lines(true, &cut, &cutEnds), BF_ERR_PAGELOAD);
    // Every line whose bytes lie in the first page, and no other.
    const size_t given = size_t(std::count_if(ends.begin(), ends.end(), [](size_t e) { return e <= 65536; }));
    ASSERT_GT(given, 0u);
    EXPECT_EQ(cut.size(), given);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
    // A device that fails once: one -1 with the failure where the second page is first read,
    // then every line as without it (no piece of the cut line, no extra empty line).
    CBufFile f(tmp.file("l").c_str(), osfile::kOpenExisting, kRead);
    osfile::fault::Scope once(osfile::kOpRead, 2, osfile::kErrGenFailure, false);
    std::vector<std::string> retried;
    int failures = 0, n;
    while ((n = f.ReadLine(buf.data(), c.bufSize)) >= 0 || f.m_dwLastError == BF_ERR_PAGELOAD) {
      if (n < 0) {
        if (++failures > 1) break;
        EXPECT_EQ(retried.size(), given);
        continue;
      }
      retried.emplace_back(buf.data(), size_t(n));
      if (retried.size() > text.size()) break;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(f.m_dwLastError, BF_ERR_EOF);
    EXPECT_TRUE(retried == whole);
  }
}

TEST(BufFile, StreamMode) {
  MemStream s;
  s.bytes = {'x', 'y', 'z'};
  {
    CBufFile f(&s);
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetSize(), 3u);
    f.Seek(0, 2);
    EXPECT_EQ(f.Write("123456", 6), 6u);
    f.Seek(0, 0);
    char b[9] = {};
    EXPECT_EQ(f.Read(b, 9), 9u);
    EXPECT_EQ(std::string(b, 9), "xyz123456");
  }
  // Written back at close; the stream is not released by the file.
  EXPECT_EQ(std::string(s.bytes.begin(), s.bytes.end()), "xyz123456");
}

TEST(BufFile, FailedWriteBackReportsError) {
  class ReadOnlyStream : public MemStream {
   public:
    int32_t Write(const void*, uint32_t, uint32_t*) override { return -1; }
  } s;
  s.bytes.assign(10, 'a');
  CBufFile f(&s);
  EXPECT_EQ(f.Write("b", 1), 1u);
  f.Close();
  EXPECT_EQ(f.m_dwLastError, BF_ERR_WRITE);
  EXPECT_FALSE(f.IsOpen());
}

TEST(BufFile, ReadReportsBytesCopiedBeforeAFailedPageLoad) {
  // A dirty page that cannot be written back makes the next page load fail.
  class NoWriteStream : public MemStream {
   public:
    int32_t Write(const void*, uint32_t, uint32_t*) override { return -1; }
  } s;
  s.bytes = Pattern(5 * 65536);
  CBufFile f(&s);
  // Fill all four slots; dirty slot 0 is the next victim.
  f.Write("z", 1);
  for (uint32_t p = 1; p < 4; ++p) f.GetPage(p);
  f.Seek(3 * 65536 + 65000, 0);
  std::vector<uint8_t> out(2000);
  // Page 3 is cached (536 bytes); page 4 needs slot 0, whose write-back fails.
  EXPECT_EQ(f.Read(out.data(), 2000), 536u);
  EXPECT_EQ(f.m_dwLastError, BF_ERR_PAGELOAD);
  EXPECT_EQ(f.GetPos(), 3u * 65536 + 65536);
}

TEST(BufFile, BytesAShortPageReadDoesNotDeliverAreZeroAndAFailedReadGivesNoPage) {
  // The slot a page goes into held another page before: none of its bytes may show through
  // where the read delivers less than the page (the file shrank behind the object). A read
  // that fails (after writing part of the buffer) gives no page at all: the read reports
  // the failed page load, and neither the bytes it left nor the page the slot held before
  // are handed out later.
  class FailingStream : public MemStream {
   public:
    bool fail = false;
    int32_t Read(void* buf, uint32_t n, uint32_t* got) override {
      if (!fail) return MemStream::Read(buf, n, got);
      std::memset(buf, 0xEE, n / 2);
      *got = n / 2;
      return -1;
    }
  };
  for (bool failed : {false, true}) {
    FailingStream s;
    s.bytes = Pattern(6 * 65536);
    CBufFile f(&s);
    std::vector<uint8_t> out(65536);
    for (uint32_t p = 0; p < 4; ++p) {  // every slot holds a page of the pattern
      f.Seek(p * 65536, 0);
      ASSERT_EQ(f.Read(out.data(), 65536), 65536u);
    }
    if (failed) {
      s.fail = true;
      f.Seek(4 * 65536, 0);
      EXPECT_EQ(f.Read(out.data(), 65536), 0u);
      EXPECT_EQ(f.m_dwLastError, BF_ERR_PAGELOAD);
      s.fail = false;
      const std::vector<uint8_t> pattern = Pattern(6 * 65536);
      for (uint32_t p : {0u, 4u}) {  // page 0's slot took the failed load
        f.Seek(p * 65536, 0);
        ASSERT_EQ(f.Read(out.data(), 65536), 65536u);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], pattern[p * 65536 + i]) << p << " " << i;
      }
      continue;
    }
    s.bytes.resize(4 * 65536 + 100);  // page 4 now gives 100 bytes of its 65,536
    f.Seek(4 * 65536, 0);
    ASSERT_EQ(f.Read(out.data(), 65536), 65536u);
    const std::vector<uint8_t> pattern = Pattern(4 * 65536 + 100);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[i], pattern[4 * 65536 + i]) << i;
    for (size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  }
}

}  // namespace

// Long writes hand their whole pages straight to the file: the file and every later read
// hold the last bytes written wherever a cached page (clean, dirty, or loaded last) lay
// under them, for writes that start inside a page or on its first byte, end inside one
// or on its last, leave a gap, or cover pages no slot holds; gaps past the end are zero. A long write that the
// system refuses returns 0 with the write error.
TEST(BufFile, LongWritesReplaceCachedPagesAndReportFailures) {
  struct Step {
    uint32_t pos, len;
  };
  constexpr uint32_t P = CBufFile::kPageSize;
  const std::vector<std::vector<Step>> cases = {
      {{10, 100}, {0, 3 * P}},                      // a dirty page, then whole pages over it
      {{P + 5, 9}, {100, 3 * P + 7}},               // head and tail through slots
      {{0, 20}, {2 * P, 2 * P}, {2 * P + 3, 4}},    // small write into a page written whole
      {{0, 5 * P}, {P - 1, 2 * P + 2}},             // reread pages, then a long write across
      {{0, 4}, {3 * P + 10, 2 * P}},                // a gap before the long write
      {{0, P}, {P, P}, {2 * P, P}, {3 * P, P}, {4 * P, P}, {P / 2, 3 * P}},
      // Pages appended to are not cleared first: a gap past the end reads and stores zeros
      // over what a slot held before.
      {{0, 100}, {1000, 10}},
      {{0, 4 * P + 10}, {5 * P + 20, 5}, {2 * P, 7}},
  };
  TempDir dir;
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    const std::string path = dir.file("long" + std::to_string(c) + ".bin");
    std::vector<uint8_t> model;
    {
      CBufFile f(path.c_str(), osfile::kCreateAlways, kRW);
      ASSERT_TRUE(f.IsOpen());
      uint8_t tag = 1;
      for (const Step& s : cases[c]) {
        std::vector<uint8_t> data = Pattern(s.len);
        for (uint8_t& b : data) b = uint8_t(b ^ tag);
        ++tag;
        // Read something first so slots hold pages of the file as it is.
        std::vector<uint8_t> peek(64);
        f.Seek(int32_t(s.pos / 2), 0);
        f.Read(peek.data(), 64);
        f.Seek(int32_t(s.pos), 0);
        ASSERT_EQ(f.Write(data.data(), s.len), s.len);
        if (model.size() < s.pos + s.len) model.resize(s.pos + s.len, 0);
        std::memcpy(model.data() + s.pos, data.data(), s.len);
      }
      std::vector<uint8_t> back(model.size());
      f.Seek(0, 0);
      ASSERT_EQ(f.Read(back.data(), uint32_t(back.size())), uint32_t(back.size()));
      EXPECT_TRUE(back == model);
      EXPECT_EQ(f.GetSize(), model.size());
      f.Close();
      EXPECT_EQ(f.m_dwLastError, 0u);
    }
    EXPECT_TRUE(ReadFileBytes(path) == model);
  }
  // The long write's transfer fails: nothing is counted as written.
  const std::string path = dir.file("full.bin");
  CBufFile f(path.c_str(), osfile::kCreateAlways, kRW);
  std::vector<uint8_t> data = Pattern(2 * P);
  {
    osfile::fault::Scope full(osfile::kOpWrite, 1);
    EXPECT_EQ(f.Write(data.data(), 2 * P), 0u);
    EXPECT_EQ(f.m_dwLastError, BF_ERR_WRITE);
  }
  EXPECT_EQ(f.GetSize(), 0u);
}
