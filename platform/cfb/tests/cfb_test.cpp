#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/buffile.h"
#include "common/osfile_fault.h"
#include "platform/cfb/cfb.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

std::vector<uint8_t> ReadAll(cfb::File& f, const std::u16string& name, int32_t* status = nullptr) {
  cfb::Stream* s = nullptr;
  int32_t r = f.OpenStream(name, &s);
  if (status) *status = r;
  if (r != cfb::kOk) return {};
  uint64_t size = 0;
  s->Stat(&size);
  std::vector<uint8_t> out(size);
  uint32_t got = 0;
  if (size) {
    EXPECT_EQ(s->Read(out.data(), static_cast<uint32_t>(size), &got), cfb::kOk);
  }
  EXPECT_EQ(got, size);
  return out;
}

uint32_t U32(const std::vector<uint8_t>& v, size_t off) {
  return v[off] | v[off + 1] << 8 | v[off + 2] << 16 | static_cast<uint32_t>(v[off + 3]) << 24;
}

// Sizes around the mini-sector, the mini-stream cutoff and the sector boundaries.
TEST(CfbFile, StreamsOfEverySizeReadBackWhole) {
  TempDir dir;
  const std::vector<size_t> sizes = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 70000};
  std::string path = dir.file("a.cfb");
  {
    cfb::File f;
    ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
    std::vector<cfb::Stream*> streams;
    for (size_t i = 0; i < sizes.size(); ++i) {
      cfb::Stream* s = nullptr;
      std::u16string name = u"S" + std::u16string(1, static_cast<char16_t>(u'a' + i));
      ASSERT_EQ(f.CreateStream(name, &s), cfb::kOk);
      streams.push_back(s);
    }
    // Interleaved writes in small pieces, so chains of different streams alternate.
    for (size_t off = 0; off < 70000; off += 1000)
      for (size_t i = 0; i < sizes.size(); ++i) {
        if (off >= sizes[i]) continue;
        auto data = Pattern(sizes[i], static_cast<uint8_t>(i));
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(1000, sizes[i] - off)), put = 0;
        ASSERT_EQ(streams[i]->Write(data.data() + off, n, &put), cfb::kOk);
        ASSERT_EQ(put, n);
      }
    cfb::Clsid id;
    ASSERT_TRUE(cfb::ClsidFromString("{00020810-0000-0000-C000-000000000046}", &id));
    ASSERT_EQ(f.SetClass(id), cfb::kOk);
    ASSERT_EQ(f.Close(), cfb::kOk);
  }
  auto bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size() % 512, 0u);
  cfb::File f;
  ASSERT_EQ(f.OpenRead(path.c_str()), cfb::kOk);
  EXPECT_EQ(testsupport::ToHex(f.GetClass().bytes, 16), "10 08 02 00 00 00 00 00 C0 00 00 00 00 00 00 46");
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::u16string name = u"s" + std::u16string(1, static_cast<char16_t>(u'A' + i));  // any case
    EXPECT_EQ(ReadAll(f, name), Pattern(sizes[i], static_cast<uint8_t>(i))) << "size " << sizes[i];
  }
  EXPECT_EQ(f.List().size(), sizes.size());
}

TEST(CfbFile, SeeksBackPatchAndGapsReadAsZeros) {
  TempDir dir;
  std::string path = dir.file("p.cfb");
  {
    cfb::File f;
    ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
    cfb::Stream *small = nullptr, *big = nullptr;
    ASSERT_EQ(f.CreateStream(u"Small", &small), cfb::kOk);
    ASSERT_EQ(f.CreateStream(u"Big", &big), cfb::kOk);
    EXPECT_EQ(f.CreateStream(u"BIG", &big), cfb::kErrFileExists);
    ASSERT_EQ(f.OpenStream(u"Big", &big), cfb::kOk);
    uint64_t pos = 0;
    uint32_t put = 0;
    ASSERT_EQ(small->Seek(10, 0, &pos), cfb::kOk);
    ASSERT_EQ(small->Write("xy", 2, &put), cfb::kOk);
    // A write far past the end crosses the cutoff; the gap is zeros.
    ASSERT_EQ(big->Write("head", 4, &put), cfb::kOk);
    ASSERT_EQ(big->Seek(9000, 0, &pos), cfb::kOk);
    ASSERT_EQ(big->Write("tail", 4, &put), cfb::kOk);
    ASSERT_EQ(big->Seek(2, 0, &pos), cfb::kOk);
    ASSERT_EQ(big->Write("AD", 2, &put), cfb::kOk);
    EXPECT_EQ(big->Seek(-1, 0, &pos), cfb::kErrInvalidFunction);
    ASSERT_EQ(f.Close(), cfb::kOk);
  }
  cfb::File f;
  ASSERT_EQ(f.OpenRead(path.c_str()), cfb::kOk);
  std::vector<uint8_t> small(12, 0);
  small[10] = 'x';
  small[11] = 'y';
  EXPECT_EQ(ReadAll(f, u"Small"), small);
  auto big = ReadAll(f, u"Big");
  ASSERT_EQ(big.size(), 9004u);
  EXPECT_EQ(std::string(big.begin(), big.begin() + 4), "heAD");
  EXPECT_EQ(std::string(big.end() - 4, big.end()), "tail");
  EXPECT_EQ(std::count(big.begin() + 4, big.end() - 4, 0), 9000 - 4);
  int32_t st = 0;
  ReadAll(f, u"Missing", &st);
  EXPECT_EQ(st, cfb::kErrFileNotFound);
  cfb::Stream* s = nullptr;
  ASSERT_EQ(f.OpenStream(u"Big", &s), cfb::kOk);
  uint32_t put = 0;
  EXPECT_EQ(s->Write("z", 1, &put), cfb::kErrAccessDenied);
}

// Over 7 MB the 109 FAT sector numbers of the header no longer suffice: DIFAT sectors follow.
TEST(CfbFile, LargeStreamNeedsDifatSectors) {
  TempDir dir;
  std::string path = dir.file("big.cfb");
  const size_t size = 8u << 20;
  auto data = Pattern(size, 7);
  {
    cfb::File f;
    ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
    cfb::Stream* s = nullptr;
    ASSERT_EQ(f.CreateStream(u"Workbook", &s), cfb::kOk);
    uint32_t put = 0;
    for (size_t off = 0; off < size; off += 65536)
      ASSERT_EQ(s->Write(data.data() + off, 65536, &put), cfb::kOk);
    ASSERT_EQ(f.Close(), cfb::kOk);
  }
  auto bytes = ReadFileBytes(path);
  EXPECT_GT(U32(bytes, 44), 109u);  // FAT sectors
  EXPECT_GE(U32(bytes, 72), 1u);    // DIFAT sectors
  cfb::File f;
  ASSERT_EQ(f.OpenRead(path.c_str()), cfb::kOk);
  EXPECT_TRUE(ReadAll(f, u"Workbook") == data);
}

// CBufFile's stream mode: the workbook layer writes and reads records through it.
TEST(CfbFile, BufferedFileOverAStream) {
  TempDir dir;
  std::string path = dir.file("b.cfb");
  auto data = Pattern(200000, 3);
  {
    cfb::File f;
    ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
    cfb::Stream* s = nullptr;
    ASSERT_EQ(f.CreateStream(u"Book", &s), cfb::kOk);
    CBufFile bf(s);
    ASSERT_EQ(bf.Write(data.data(), 150000), 150000u);
    bf.Seek(100, 0);
    ASSERT_EQ(bf.Write("PATCH", 5), 5u);
    bf.Seek(150000, 0);
    ASSERT_EQ(bf.Write(data.data() + 150000, 50000), 50000u);
  }  // the destructor writes the pages back before the file closes
  std::memcpy(data.data() + 100, "PATCH", 5);
  cfb::File f;
  ASSERT_EQ(f.OpenRead(path.c_str()), cfb::kOk);
  cfb::Stream* s = nullptr;
  ASSERT_EQ(f.OpenStream(u"Book", &s), cfb::kOk);
  CBufFile bf(s);
  EXPECT_EQ(bf.GetSize(), data.size());
  std::vector<uint8_t> back(data.size());
  ASSERT_EQ(bf.Read(back.data(), static_cast<uint32_t>(back.size())), back.size());
  EXPECT_TRUE(back == data);
}

TEST(CfbFile, CreateReplacesAnExistingFile) {
  TempDir dir;
  std::string path = dir.file("r.cfb");
  ASSERT_TRUE(WriteFileBytes(path, std::string(100000, 'x')));
  cfb::File f;
  ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
  ASSERT_EQ(f.Close(), cfb::kOk);
  auto bytes = ReadFileBytes(path);
  EXPECT_LT(bytes.size(), 4096u);
  cfb::File g;
  ASSERT_EQ(g.OpenRead(path.c_str()), cfb::kOk);
  EXPECT_TRUE(g.List().empty());
  EXPECT_EQ(cfb::File().OpenRead(dir.file("none").c_str()), cfb::kErrFileNotFound);
}

// A well-formed file, then damage to each of its tables.
class CfbDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = dir_.file("ok.cfb");
    cfb::File f;
    ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
    cfb::Stream* s = nullptr;
    ASSERT_EQ(f.CreateStream(u"Big", &s), cfb::kOk);
    auto big = Pattern(5000, 1);
    uint32_t put = 0;
    ASSERT_EQ(s->Write(big.data(), 5000, &put), cfb::kOk);
    ASSERT_EQ(f.CreateStream(u"Mini", &s), cfb::kOk);
    ASSERT_EQ(s->Write(big.data(), 300, &put), cfb::kOk);
    ASSERT_EQ(f.Close(), cfb::kOk);
    good_ = ReadFileBytes(path);
  }
  size_t Sector(uint32_t s) const { return (s + 1) * 512u; }
  uint32_t FatSector() const { return U32(good_, 76); }
  void Set32(std::vector<uint8_t>& v, size_t off, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[off + i] = static_cast<uint8_t>(x >> (8 * i));
  }
  TempDir dir_;
  std::vector<uint8_t> good_;
};

TEST_F(CfbDamage, EachDamageGivesItsError) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t open, big, mini;
  };
  const uint32_t fat = FatSector();
  const uint32_t dirStart = U32(good_, 48);
  const uint32_t miniFat = U32(good_, 60);
  std::vector<Case> cases = {
      {"intact", [](auto&) {}, cfb::kOk, cfb::kOk, cfb::kOk},
      {"signature", [](auto& v) { v[0] = 0; }, cfb::kErrInvalidHeader, 0, 0},
      {"sector shift", [](auto& v) { v[30] = 10; }, cfb::kErrInvalidHeader, 0, 0},
      {"cut to the header", [](auto& v) { v.resize(512); }, cfb::kErrCorrupt, 0, 0},
      {"FAT count beyond the file", [&](auto& v) { Set32(v, 44, 100000); }, cfb::kErrCorrupt, 0, 0},
      {"FAT sector beyond the file", [&](auto& v) { Set32(v, 76, 5000); }, cfb::kErrCorrupt, 0, 0},
      {"FAT count past the header without DIFAT", [&](auto& v) { Set32(v, 44, 110); }, cfb::kErrCorrupt, 0, 0},
      {"directory loops on itself",
       [&](auto& v) { Set32(v, Sector(fat) + 4 * dirStart, dirStart); }, cfb::kErrCorrupt, 0, 0},
      // The big stream's chain (sectors 0-9) turns back to its first sector.
      {"stream chain loops", [&](auto& v) { Set32(v, Sector(fat) + 4 * 3, 0); }, cfb::kOk,
       cfb::kErrCorrupt, cfb::kOk},
      {"stream chain leaves the table", [&](auto& v) { Set32(v, Sector(fat) + 4 * 3, 90000); },
       cfb::kOk, cfb::kErrCorrupt, cfb::kOk},
      {"mini chain loops", [&](auto& v) { Set32(v, Sector(miniFat) + 4, 0); }, cfb::kOk, cfb::kOk,
       cfb::kErrCorrupt},
      {"stream size beyond its chain",
       [&](auto& v) { Set32(v, Sector(dirStart) + 128 + 120, 9000); }, cfb::kOk, cfb::kErrCorrupt,
       cfb::kOk},
      {"mini sector beyond the mini stream",
       [&](auto& v) { Set32(v, Sector(dirStart) + 120, 64); }, cfb::kOk, cfb::kOk,
       cfb::kErrCorrupt},
  };
  for (const auto& c : cases) {
    auto bytes = good_;
    c.damage(bytes);
    cfb::File f;
    int32_t r = f.OpenMemory(bytes.data(), bytes.size());
    EXPECT_EQ(r, c.open) << c.what;
    if (r != cfb::kOk) continue;
    int32_t big = 0, mini = 0;
    ReadAll(f, u"Big", &big);
    ReadAll(f, u"Mini", &mini);
    EXPECT_EQ(big, c.big) << c.what;
    EXPECT_EQ(mini, c.mini) << c.what;
  }
}

TEST_F(CfbDamage, TreeLoopsStillEndTheListing) {
  // Root child -> entry 1; entry 1's left and right point back at 1 and at the root.
  auto bytes = good_;
  size_t d = Sector(U32(good_, 48));
  for (uint32_t e = 1; e <= 2; ++e) {
    Set32(bytes, d + e * 128 + 68, e);
    Set32(bytes, d + e * 128 + 72, 0);
  }
  cfb::File f;
  ASSERT_EQ(f.OpenMemory(bytes.data(), bytes.size()), cfb::kOk);
  EXPECT_LE(f.List().size(), 2u);
}

}  // namespace

namespace {
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file of three streams (one spilled, one in the mini stream, one large enough for a
// second FAT sector): every write, the flush, the close and the rename take part.
int32_t WriteSample(const std::string& path) {
  cfb::File f;
  int32_t r = f.Create(path.c_str());
  if (r != cfb::kOk) return r;
  const size_t sizes[] = {5000, 300, 70000};
  const char16_t* names[] = {u"Big", u"Mini", u"Large"};
  for (int i = 0; i < 3; ++i) {
    cfb::Stream* s = nullptr;
    if ((r = f.CreateStream(names[i], &s)) != cfb::kOk) return r;
    auto data = Pattern(sizes[i], static_cast<uint8_t>(i));
    uint32_t put = 0;
    // A stream's write failure is reported again by the close.
    s->Write(data.data(), static_cast<uint32_t>(data.size()), &put);
  }
  return f.Close();
}

// Large enough to be written behind and flushed on the way: two streams of 1,200,000 bytes
// written by turns in pieces of 64 KB (so their sectors interleave), the start of the first
// patched at the end and its first bytes read back while the file is being written. The
// streams as they must read back in *want.
constexpr size_t kBehindSize = 1200000;
int32_t WriteBehindSample(const std::string& path, std::vector<std::vector<uint8_t>>* want = nullptr) {
  cfb::File f;
  int32_t r = f.Create(path.c_str());
  if (r != cfb::kOk) return r;
  cfb::Stream* s[2] = {};
  static const std::vector<std::vector<uint8_t>> kData = {Pattern(kBehindSize, 11), Pattern(kBehindSize, 12)};
  std::vector<std::vector<uint8_t>> data = kData;
  if ((r = f.CreateStream(u"One", &s[0])) != cfb::kOk || (r = f.CreateStream(u"Two", &s[1])) != cfb::kOk)
    return r;
  uint32_t put = 0;
  for (size_t off = 0; off < kBehindSize; off += 65536)
    for (int i = 0; i < 2; ++i) {
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(65536, kBehindSize - off));
      if ((r = s[i]->Write(data[i].data() + off, n, &put)) != cfb::kOk) return r;
    }
  // Read back while writing: what is read is what was written, patches and all.
  uint8_t head[8] = {};
  uint32_t got = 0;
  if ((r = s[0]->Seek(0, 0, nullptr)) != cfb::kOk || (r = s[0]->Read(head, 8, &got)) != cfb::kOk) return r;
  if (got != 8 || std::memcmp(head, data[0].data(), 8) != 0) return cfb::kErrCorrupt;
  if ((r = s[0]->Seek(3, 0, nullptr)) != cfb::kOk || (r = s[0]->Write("PATCH", 5, &put)) != cfb::kOk) return r;
  std::memcpy(data[0].data() + 3, "PATCH", 5);
  if ((r = s[0]->Seek(0, 0, nullptr)) != cfb::kOk || (r = s[0]->Read(head, 8, &got)) != cfb::kOk) return r;
  if (got != 8 || std::memcmp(head, data[0].data(), 8) != 0) return cfb::kErrCorrupt;
  if (want) *want = data;
  return f.Close();
}
}  // namespace

TEST(CfbFile, ALargeFileWrittenBehindReadsBackWhole) {
  TempDir dir;
  const std::string path = dir.file("behind.cfb");
  std::vector<std::vector<uint8_t>> want;
  ASSERT_EQ(WriteBehindSample(path, &want), cfb::kOk);
  cfb::File f;
  ASSERT_EQ(f.OpenRead(path.c_str()), cfb::kOk);
  EXPECT_TRUE(ReadAll(f, u"One") == want[0]);
  EXPECT_TRUE(ReadAll(f, u"Two") == want[1]);
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"behind.cfb"});
}

// Each raw call of writing a file fails in turn: the close reports it (a full disk as
// such), the file that was there before is as it was, and nothing else is left behind. The
// small file is written by the caller, the large one behind it.
TEST(CfbFile, AFailureAtEachStepLeavesThePreviousFile) {
  for (auto sample : {&WriteSample, +[](const std::string& p) { return WriteBehindSample(p); }}) {
    TempDir dir;
    const std::string path = dir.file("book.cfb");
    uint32_t steps = 0;
    {
      osfile::fault::Scope count(osfile::fault::kAnyOp, 0);
      ASSERT_EQ(sample(path), cfb::kOk);
      steps = osfile::fault::Seen();
    }
    ASSERT_GE(steps, 5u);  // data, tables, header, flush, close, rename
    if (sample != &WriteSample) {
      // The large file is flushed on its way as well: that flush fails in turn too.
      osfile::fault::Scope count(osfile::kOpFlush, 0);
      ASSERT_EQ(sample(path), cfb::kOk);
      ASSERT_GE(osfile::fault::Seen(), 2u);
    }
    const std::vector<uint8_t> before = ReadFileBytes(path);
    struct Case {
      uint32_t error;
      int32_t status;
    } const kinds[] = {{osfile::kErrDiskFull, cfb::kErrMediumFull}, {osfile::kErrGenFailure, cfb::kErrWriteFault}};
    for (const Case& k : kinds) {
      for (uint32_t n = 1; n <= steps; ++n) {
        for (bool existing : {true, false}) {
          if (!existing) std::remove(path.c_str());
          else ASSERT_TRUE(WriteFileBytes(path, before));
          int32_t r;
          {
            osfile::fault::Scope fail(osfile::fault::kAnyOp, n, k.error);
            r = sample(path);
          }
          EXPECT_LT(r, 0) << "step " << n;
          // The rename is the last step: refused, it is not a write failure of the disk.
          if (n < steps) {
            EXPECT_EQ(r, k.status) << "step " << n;
          }
          if (existing) {
            EXPECT_EQ(ReadFileBytes(path), before) << "step " << n;
            EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"book.cfb"}) << "step " << n;
          } else {
            EXPECT_TRUE(FilesIn(dir.path()).empty()) << "step " << n;
          }
        }
      }
    }
  }
  TempDir dir;
  const std::string path = dir.file("book.cfb");
  ASSERT_EQ(WriteSample(path), cfb::kOk);
  const std::vector<uint8_t> before = ReadFileBytes(path);
  // Abandoned: nothing of it reaches the file.
  ASSERT_TRUE(WriteFileBytes(path, before));
  cfb::File f;
  ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
  f.Abandon();
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"book.cfb"});
  EXPECT_EQ(ReadFileBytes(path), before);
  // Also with blocks on their way to the file.
  ASSERT_EQ(f.Create(path.c_str()), cfb::kOk);
  cfb::Stream* s = nullptr;
  ASSERT_EQ(f.CreateStream(u"Workbook", &s), cfb::kOk);
  auto data = Pattern(3u << 20, 5);
  uint32_t put = 0;
  ASSERT_EQ(s->Write(data.data(), static_cast<uint32_t>(data.size()), &put), cfb::kOk);
  f.Abandon();
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"book.cfb"});
  EXPECT_EQ(ReadFileBytes(path), before);
}

// Whole buffers handed over (WriteBlock, as the workbook layer flushes) between pieces
// written by copy, a patch over a handed-over buffer and a read while writing: the file is
// byte for byte the one written by copies alone. A failure at each step of it is reported by
// the close (a full disk as such) and leaves no file.
namespace {
int32_t WriteBlocksSample(const std::string& path, bool handOver) {
  cfb::File f;
  int32_t r = f.Create(path.c_str());
  if (r != cfb::kOk) return r;
  cfb::Stream* s = nullptr;
  if ((r = f.CreateStream(u"Workbook", &s)) != cfb::kOk) return r;
  uint32_t put = 0;
  const auto head = Pattern(5000, 1);
  if ((r = s->Write(head.data(), static_cast<uint32_t>(head.size()), &put)) != cfb::kOk) return r;
  for (int i = 0; i < 9; ++i) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[cfb::kWriteBlock]);
    const auto bytes = Pattern(cfb::kWriteBlock, static_cast<uint8_t>(10 + i));
    std::memcpy(block.get(), bytes.data(), bytes.size());
    r = handOver ? s->WriteBlock(&block, cfb::kWriteBlock, &put) : s->Write(bytes.data(), cfb::kWriteBlock, &put);
    if (r != cfb::kOk) return r;
    if (!block || put != cfb::kWriteBlock) return cfb::kErrCorrupt;
    if (i == 4) {
      const auto piece = Pattern(777, 3);  // between the buffers, by copy
      if ((r = s->Write(piece.data(), 777, &put)) != cfb::kOk) return r;
    }
  }
  uint8_t back[8] = {};
  uint32_t got = 0;
  if ((r = s->Seek(5000 + 3, 0, nullptr)) != cfb::kOk || (r = s->Write("PATCH", 5, &put)) != cfb::kOk ||
      (r = s->Seek(5000, 0, nullptr)) != cfb::kOk || (r = s->Read(back, 8, &got)) != cfb::kOk)
    return r;
  if (got != 8 || std::memcmp(back + 3, "PATCH", 5) != 0) return cfb::kErrCorrupt;
  return f.Close();
}
}  // namespace

TEST(CfbFile, BuffersHandedOverGiveTheFileOfCopies) {
  TempDir dir;
  const std::string copied = dir.file("copied.cfb"), handed = dir.file("handed.cfb");
  ASSERT_EQ(WriteBlocksSample(copied, false), cfb::kOk);
  ASSERT_EQ(WriteBlocksSample(handed, true), cfb::kOk);
  EXPECT_TRUE(ReadFileBytes(handed) == ReadFileBytes(copied));
  uint32_t steps = 0;
  {
    osfile::fault::Scope count(osfile::fault::kAnyOp, 0);
    ASSERT_EQ(WriteBlocksSample(handed, true), cfb::kOk);
    steps = osfile::fault::Seen();
  }
  ASSERT_GE(steps, 8u);
  for (uint32_t n = 1; n < steps; ++n) {  // the last step is the rename
    std::remove(handed.c_str());
    int32_t r;
    {
      osfile::fault::Scope fail(osfile::fault::kAnyOp, n, osfile::kErrDiskFull);
      r = WriteBlocksSample(handed, true);
    }
    EXPECT_EQ(r, cfb::kErrMediumFull) << "step " << n;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"copied.cfb"}) << "step " << n;
  }
}
