// PTOS volumes and files over hard-disk images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/tests/ptos_image.h"

namespace {

using ptosimg::Disk;
using ptosimg::File;
using ptosimg::Image;
using ptosimg::Volume;

uint32_t Be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

// A hand-filled volume record for the table operations (no disk).
std::unique_ptr<ptvol_s> Bare(int slots, std::vector<std::pair<uint32_t, uint32_t>> areas) {
  auto v = std::make_unique<ptvol_s>();
  std::memset(v.get(), 0, sizeof(ptvol_s));
  v->bitmap = v->uua;
  v->fretbl = v->uua + 256;
  v->lblEntry = v->lbltbl + 16;
  v->lblSlots = int16_t(slots);
  std::memset(v->fretbl, 0xFF, ptos::kFreTblBytes);
  for (size_t i = 0; i < areas.size(); ++i) {
    uint8_t* e = v->fretbl + i * 6;
    e[0] = uint8_t(areas[i].first >> 16); e[1] = uint8_t(areas[i].first >> 8);
    e[2] = uint8_t(areas[i].first);
    e[3] = uint8_t(areas[i].second >> 16); e[4] = uint8_t(areas[i].second >> 8);
    e[5] = uint8_t(areas[i].second);
  }
  return v;
}

std::vector<std::pair<uint32_t, uint32_t>> Areas(const ptvol_s* v) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (int i = 0; i < ptos::kFreTblMax && v->fretbl[i * 6] != 0xFF; ++i) {
    out.push_back({Be24(v->fretbl + i * 6), Be24(v->fretbl + i * 6 + 3)});
  }
  return out;
}

using AreaList = std::vector<std::pair<uint32_t, uint32_t>>;

TEST(PtosTables, ReleaseAndTake) {
  struct Case {
    const char* what;
    AreaList before;
    bool release;
    int32_t first, last;
    int16_t result;
    AreaList after;
  } cases[] = {
      {"bridge merges both neighbours", {{10, 5}, {20, 5}}, true, 15, 19, 0, {{10, 15}}},
      {"touches the area after it", {{10, 5}, {30, 5}}, true, 25, 29, 0, {{10, 5}, {25, 10}}},
      {"touches the area before it", {{10, 5}, {30, 5}}, true, 15, 17, 0, {{10, 8}, {30, 5}}},
      {"adjacent to none stays sorted", {{30, 5}, {10, 5}}, true, 20, 21, 0,
       {{10, 5}, {20, 2}, {30, 5}}},
      {"take from the front", {{10, 5}}, false, 10, 11, 0, {{12, 3}}},
      {"take a whole area", {{10, 5}, {20, 1}}, false, 20, 20, 0, {{10, 5}}},
      {"take not at a free area's start", {{10, 5}}, false, 11, 12, -1, {{10, 5}}},
      {"take more than the area holds", {{10, 5}}, false, 10, 20, -1, {{10, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = Bare(100, c.before);
    int16_t r = c.release ? uuafre_set(v.get(), c.first, c.last) : uuause_set(v.get(), c.first, c.last);
    EXPECT_EQ(r, c.result);
    AreaList got = Areas(v.get());
    if (c.result != 0) {
      // A refused take leaves the table as it was (not even sorted).
      EXPECT_EQ(got, c.before);
    } else {
      EXPECT_EQ(got, c.after);
    }
  }
}

TEST(PtosTables, EntriesBeyondTheSlotCountAndAFullTable) {
  // Three label slots, five free areas: all five survive an edit.
  auto v = Bare(3, {{10, 1}, {20, 1}, {30, 1}, {40, 1}, {50, 1}});
  EXPECT_EQ(uuafre_set(v.get(), 60, 60), 0);
  EXPECT_EQ(Areas(v.get()).size(), 6u);
  EXPECT_EQ(uuaext_sch(v.get(), 49), 50);
  // 810 entries: a release that needs a new one is refused and changes nothing.
  AreaList full;
  for (uint32_t i = 0; i < 810; ++i) full.push_back({i * 3, 1});
  auto f = Bare(3, full);
  EXPECT_EQ(uuafre_set(f.get(), 5000, 5000), -1);
  EXPECT_EQ(pt_ibmio_errno(), 23);
  EXPECT_EQ(Areas(f.get()).size(), 810u);
  EXPECT_EQ(uuafre_set(f.get(), 1, 1), 0);  // merges, no new entry needed
}

TEST(PtosTables, FindFree) {
  int32_t len = 99;
  auto none = Bare(10, {});
  EXPECT_EQ(uuafre_sch(none.get(), 0, &len), -1);
  EXPECT_EQ(len, 0);
  auto v = Bare(10, {{10, 4}, {30, 9}, {50, 9}, {70, 2}});
  EXPECT_EQ(uuafre_sch(v.get(), 0, &len), 30);
  EXPECT_EQ(len, 9);
  EXPECT_EQ(uuafre_sch(v.get(), 5, nullptr), 30);
  EXPECT_EQ(uuafre_sch(v.get(), 10, nullptr), -1);
}

TEST(PtosTables, NameLookUp) {
  auto v = Bare(10, {});
  const char* names[] = {"ABC     ", "\x83\x41      "};  // the second: one kanji
  for (int i = 0; i < 2; ++i) {
    std::memcpy(v->lblEntry + i * 16, names[i], 8);
    v->lblEntry[i * 16 + 9] = 1;
  }
  v->lblCount = 2;
  struct Case {
    const char* name;
    int16_t drive, found;
  } cases[] = {
      {"abc     ", 1, 0},
      {"ABC     ", 2, -1},
      {"\x83\x41      ", 1, 1},
      {"\x83\x61      ", 1, -1},  // another kanji, not the same in another case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t idx = -1;
    EXPECT_EQ(pt_fchk(v.get(), c.drive, c.name, 0, &idx), c.found < 0 ? -1 : 0);
    if (c.found >= 0) {
      EXPECT_EQ(idx, c.found);
    }
    EXPECT_EQ(pt_fchk(v.get(), c.drive, c.name, 1, nullptr), c.found < 0 ? 0 : -1);
  }
}

TEST(PtosVolume, DefaultIndexAreaAndWideAddresses) {
  struct Case {
    uint16_t secLen, cyls, heads, spt;
    int16_t idx;
    bool wide;
  } cases[] = {
      {512, 200, 16, 64, 1082, false},    // 100 MiB
      {512, 100, 16, 64, 732, false},     // 50 MiB
      {256, 100, 16, 64, 731, false},     // 25 MiB
      {512, 500, 16, 64, 1272, false},    // 250 MiB exactly: not wide
      {256, 1001, 16, 64, 1271, true},    // just over 250 MiB
      {512, 20000, 16, 63, 2292, true},   // about 9.6 GiB: no 32-bit overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cyls);
    auto v = Bare(10, {});
    v->secLen = c.secLen;
    v->diskCyls = c.cyls;
    v->heads = c.heads;
    v->spt = c.spt;
    EXPECT_EQ(pt_idxsct_opt(v.get()), c.idx);
    pt_adrflgchk(v.get());
    EXPECT_EQ(v->wide != 0, c.wide);
  }
}

TEST(PtosVolume, AddressFields) {
  uint8_t f[6];
  for (int32_t value : {0, 123456, 0x01020304, 0x7F00FF41}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(set_xadr(f, value, 1), 0);
    EXPECT_EQ(f[0], 'X');
    EXPECT_EQ(get_xadr(f), value);
  }
  ASSERT_EQ(set_xadr(f, 4711, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f), 6), "004711");
  EXPECT_EQ(get_xadr(f), 4711);
}

// A disk image with volumes, opened through the built-in driver.
class PtosDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    codes::ResetState();
    ptos::ResetState();
    static const sysclock::LocalTime kDay = {2024, 3, 15, 10, 0, 0, 5};
    sysclock::SetFixedTime(&kDay);
  }
  void TearDown() override {
    for (auto& f : files_) {
      delete[] f->buf;
      delete[] f->written;
      delete[] f->ahead;
    }
    for (auto& v : vols_) {
      if (v->opened) pt_vclose(v.get());
    }
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    ptos::ResetState();
  }
  void Write(Image& img) {
    rawfdd::Reset();  // lets go of the previous image first
    path_ = dir_.file("disk.hdd");
    ASSERT_TRUE(testsupport::WriteFileBytes(path_, img.WithHeader()));
    ptosimg::UseImages(dir_, {ptosimg::HardDisk(0, path_)});
  }
  std::vector<uint8_t> DiskBytes() {
    rawfdd::Reset();  // the driver holds the image open without sharing
    std::vector<uint8_t> b = testsupport::ReadFileBytes(path_);
    ptosimg::UseImages(dir_, {ptosimg::HardDisk(0, path_)});
    if (b.size() < 512) return {};
    return std::vector<uint8_t>(b.begin() + 512, b.end());
  }
  ptvol_s* NewVol() {
    vols_.push_back(std::make_unique<ptvol_s>());
    std::memset(vols_.back().get(), 0, sizeof(ptvol_s));
    return vols_.back().get();
  }
  ptfil_s* NewFile() {
    files_.push_back(std::make_unique<ptfil_s>());
    std::memset(files_.back().get(), 0, sizeof(ptfil_s));
    return files_.back().get();
  }
  static Disk TwoVolumes(uint16_t secLen) {
    Disk d;
    d.secLen = secLen;
    d.otherKinds = {0x20};
    Volume a;
    a.firstCyl = 1;
    a.lastCyl = 10;
    a.freeAreas = {{0, 200}};
    Volume b;
    b.firstCyl = 12;
    b.lastCyl = 23;
    b.slots = 50;
    b.files = {{"SALES", 1, 'S', 120, 240, 0, 9, 7, 0}};
    b.freeAreas = {{10, 40}, {100, 300}};
    d.volumes = {a, b};
    return d;
  }

  testsupport::TempDir dir_;
  std::string path_;
  std::vector<std::unique_ptr<ptvol_s>> vols_;
  std::vector<std::unique_ptr<ptfil_s>> files_;
};

TEST_F(PtosDisk, FindsVolumesByPartitionIndex) {
  for (uint16_t secLen : {256, 512}) {
    SCOPED_TRACE(secLen);
    Image img(TwoVolumes(secLen));
    Write(img);
    ptvol_s* v = NewVol();
    ASSERT_EQ(pt_vopen(0x0100, v), 0);
    EXPECT_EQ(v->firstCyl, 12);
    EXPECT_EQ(v->partCyls, 12);
    EXPECT_EQ(v->lblSlots, 50);
    EXPECT_EQ(v->idxSize, 520);
    ASSERT_EQ(v->lblCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v->lblEntry), 8), "SALES   ");
    EXPECT_EQ(v->lblEntry[15], 'S');
    EXPECT_EQ(pt_vclose(v), 0);
    ptvol_s* w = NewVol();
    EXPECT_EQ(pt_vopen(0x0000, w), 0);
    EXPECT_EQ(w->firstCyl, 1);
    pt_vclose(w);
    EXPECT_EQ(pt_vopen(0x0200, NewVol()), -1);
    EXPECT_EQ(pt_ibmio_errno(), 98);
    EXPECT_EQ(pt_vopen(0x0001, NewVol()), -1);  // no such disk
    EXPECT_EQ(pt_ibmio_errno(), 2);
  }
}

// A whole disk copied sector for sector: its first sector is the boot loader, the table is
// the second. A loader whose bytes look like table entries must not be taken for one.
TEST_F(PtosDisk, BareCopyOfAWholeDisk) {
  for (uint16_t secLen : {256, 512}) {
    SCOPED_TRACE(secLen);
    Disk d = TwoVolumes(secLen);
    Image img(d);
    uint8_t* loader = img.bytes().data();
    std::memset(loader, 0xEB, secLen);
    for (int e = 0; e < 2; ++e) {
      loader[e * 32 + 1] = 0xA0;
      loader[e * 32 + 10] = 30;  // would name cylinders 30-31, past the disk
      loader[e * 32 + 14] = 31;
    }
    rawfdd::Reset();
    path_ = dir_.file("whole.img");
    ASSERT_TRUE(testsupport::WriteFileBytes(path_, img.bytes()));
    ptosimg::UseImages(dir_, {"[hd0]\nimage=" + path_ + "\nformat=hdd\nsectorsize=" +
                              std::to_string(secLen) + "\nheads=2\nsectors=32\n"});
    ptvol_s* v = NewVol();
    ASSERT_EQ(pt_vopen(0x0100, v), 0);
    EXPECT_EQ(v->firstCyl, 12);
    EXPECT_EQ(v->diskCyls, 24);
    ASSERT_EQ(v->lblCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v->lblEntry), 8), "SALES   ");
    ptfil_s* f = NewFile();
    ASSERT_EQ(pt_fopen("SALES", 1, v, f, 0, 120, 240, 0, 0), 0);
    EXPECT_EQ(f->count, 7);
    EXPECT_EQ(pt_fclose(v, f), 0);
    EXPECT_EQ(pt_vclose(v), 0);
  }
}

TEST_F(PtosDisk, RefusesDamagedVolumes) {
  struct Case {
    const char* what;
    void (*spoil)(Image&, const Volume&);
    int16_t err;
  } cases[] = {
      {"label-table count above 831",
       [](Image& i, const Volume& v) { i.At(v, 416)[0] = 0x03; i.At(v, 416)[1] = 0x40; }, 11},
      {"partition beyond the disk",
       [](Image& i, const Volume&) { i.Table()[32 + 14] = 200; }, 98},
      {"partition ending before it starts",
       [](Image& i, const Volume&) { i.Table()[32 + 10] = 30; }, 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk d = TwoVolumes(256);
    d.volumes.resize(1);
    Image img(d);
    c.spoil(img, d.volumes[0]);
    Write(img);
    EXPECT_EQ(pt_vopen(0, NewVol()), -1);
    EXPECT_EQ(pt_ibmio_errno(), c.err);
  }
}

TEST_F(PtosDisk, CacheOf512ByteDisks) {
  Disk d = TwoVolumes(512);
  Image img(d);
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0, v), 0);
  uint8_t a[256], b[256];
  std::memset(a, 0xA5, 256);
  ASSERT_EQ(pt_sct_wrt(a, v, 600), 0);
  ASSERT_EQ(pt_sct_red(b, v, 601), 0);  // the other half of the same disk sector
  ASSERT_EQ(pt_sct_red(b, v, 600), 0);
  EXPECT_EQ(std::memcmp(a, b, 256), 0);
  ASSERT_EQ(pt_vclose(v), 0);
  std::vector<uint8_t> disk = DiskBytes();
  size_t at = img.Sector(d.volumes[0], 600);
  EXPECT_EQ(disk[at], 0xA5);
  EXPECT_EQ(disk[at + 255], 0xA5);
  EXPECT_EQ(disk[at + 256], 0);
}

// Counts what the PTOS layer asks of the driver; the disk itself is the linked-in one.
struct CountingHost : ptosimg::LinkedHost {
  static inline int64_t readBytes = 0, readCalls = 0;
  static int32_t Red(void* b, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t c,
                     int32_t h, int32_t s, int32_t n) {
    readBytes += bytes;
    ++readCalls;
    return rawfdd::dskred(b, bytes, dev, d1, d2, c, h, s, n);
  }
  rawfddio::EntryPoint Find(void* m, const char* name) override {
    if (!std::strcmp(name, "dskred") || !std::strcmp(name, "dskredXP"))
      return reinterpret_cast<rawfddio::EntryPoint>(&Red);
    return LinkedHost::Find(m, name);
  }
};

// Blocks of 15 PTOS sectors on a 512-byte disk: every other block begins in the second half
// of a disk sector. Each disk sector is fetched once, each block in at most two transfers.
TEST_F(PtosDisk, SequentialReadFetchesEachDiskSectorOnce) {
  constexpr int kReclen = 120, kBlklen = 3840, kRpb = 32, kBlocks = 9;
  Disk d = TwoVolumes(512);
  d.volumes[0].files = {{"BIG", 0, 'S', kReclen, kBlklen, 0, kBlocks * 15 - 1, kBlocks * kRpb, 0}};
  d.volumes[0].freeAreas = {{kBlocks * 15, 100}};
  Image img(d);
  for (int r = 0; r < kBlocks * kRpb; ++r) {
    uint8_t* p = img.At(d.volumes[0], 520 + (r / kRpb) * 15) + (r % kRpb) * kReclen;
    std::memset(p, 0x40, kReclen);
    p[0] = uint8_t(r);
    p[1] = uint8_t(r >> 8);
  }
  Write(img);
  static CountingHost host;
  rawfddio::SetHost(&host);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0, v), 0);
  ptfil_s* f = NewFile();
  ASSERT_EQ(pt_fopen("BIG", 0, v, f, 0, 1, 1, 0, 0), 0);
  CountingHost::readBytes = CountingHost::readCalls = 0;
  std::vector<uint8_t> rec(kReclen);
  int n = 0;
  while (pt_sread(rec.data(), v, f) == 0) {
    ASSERT_EQ(rec[0] | (rec[1] << 8), n);
    ASSERT_EQ(rec[kReclen - 1], 0x40);
    ++n;
  }
  EXPECT_EQ(pt_ibmio_errno(), 35);
  EXPECT_EQ(n, kBlocks * kRpb);
  EXPECT_EQ(CountingHost::readBytes, (kBlocks * 15 + 1) / 2 * 512);
  EXPECT_LE(CountingHost::readCalls, 2 * kBlocks);
  pt_fclose(v, f);
}

// The record number in its first three bytes, the rest a pattern of it.
void FillRecord(uint8_t* p, int reclen, int r) {
  for (int k = 0; k < reclen; ++k) p[k] = uint8_t(r * 7 + k);
  p[0] = uint8_t(r), p[1] = uint8_t(r >> 8), p[2] = uint8_t(r >> 16);
}
bool IsRecord(const uint8_t* p, int reclen, int r) {
  std::vector<uint8_t> want(static_cast<size_t>(reclen));
  FillRecord(want.data(), reclen, r);
  return std::memcmp(p, want.data(), size_t(reclen)) == 0;
}

// A disk large enough for read-ahead windows: 512-byte or 256-byte sectors, one volume on
// cylinders 1-58 holding one file laid out record by record.
struct WindowCase {
  const char* what;
  uint16_t secLen;
  int reclen, blklen, count;
  int32_t first;  // data-area sector (odd: blocks begin in a disk sector's second half)
};

Image WindowDisk(const WindowCase& c, Disk* d) {
  d->secLen = c.secLen;
  d->cyls = 60;
  d->heads = 4;
  d->spt = 32;
  Volume v;
  v.firstCyl = 1;
  v.lastCyl = 58;
  v.idxSize = 520;
  const int rpb = c.blklen / c.reclen, spb = (c.blklen + 255) / 256;
  const int blocks = (c.count + rpb - 1) / rpb;
  v.files = {{"SEQ", 0, 'S', c.reclen, c.blklen, c.first, c.first + blocks * spb - 1, c.count, 0}};
  v.freeAreas = {{c.first + blocks * spb, 100}};
  d->volumes = {v};
  Image img(*d);
  for (int r = 0; r < c.count; ++r)
    FillRecord(img.At(d->volumes[0], 520 + c.first + (r / rpb) * spb) + (r % rpb) * c.reclen,
               c.reclen, r);
  return img;
}

// Read in order, a file comes in windows of many blocks (whole tracks and more) instead of
// a block a transfer; read out of order, one block at a time. Either way every record is
// the one asked for, also where blocks leave bytes unused and begin inside a disk sector.
const WindowCase kWindowCases[] = {
    {"15-sector blocks, three windows", 512, 120, 3840, 150 * 32, 0},
    {"blocks with unused bytes, odd start, short last block", 512, 100, 1000, 10 * 150 - 3, 1},
    {"one-sector blocks on a 256-byte disk", 256, 80, 256, 1000, 5},
    {"two records a block of 32 sectors", 256, 4000, 8000, 41, 0},
    {"a single record", 512, 120, 3840, 1, 3},
};

TEST_F(PtosDisk, SequentialReadsComeInWindowsOfBlocks) {
  static CountingHost host;
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.what);
    Disk d;
    Image img = WindowDisk(c, &d);
    Write(img);
    rawfddio::SetHost(&host);
    ptvol_s* v = NewVol();
    ASSERT_EQ(pt_vopen(0, v), 0);
    ptfil_s* f = NewFile();
    ASSERT_EQ(pt_fopen("SEQ", 0, v, f, 0, 1, 1, 0, 0), 0);
    const int rpb = c.blklen / c.reclen, spb = (c.blklen + 255) / 256;
    const int64_t blocks = (c.count + rpb - 1) / rpb;
    CountingHost::readBytes = CountingHost::readCalls = 0;
    std::vector<uint8_t> rec(size_t(c.reclen));
    int n = 0;
    while (pt_sread(rec.data(), v, f) == 0) {
      ASSERT_TRUE(IsRecord(rec.data(), c.reclen, n)) << "record " << n;
      ++n;
    }
    EXPECT_EQ(pt_ibmio_errno(), 35);
    EXPECT_EQ(n, c.count);
    const int64_t fileBytes = blocks * spb * 256;
    const int64_t windowBlocks = std::max<int64_t>(1, (256 << 10) / (spb * 256));
    const int64_t windows = (blocks + windowBlocks - 1) / windowBlocks;
    // Each byte of the file once, and a disk sector at either end of a window at most.
    EXPECT_LE(CountingHost::readBytes, fileBytes + windows * 2 * c.secLen);
    EXPECT_GE(CountingHost::readBytes, fileBytes);
    EXPECT_LE(CountingHost::readCalls, fileBytes / rawfdd::GetBufferSize() + 3 * windows);

    // Out of order: a block a read, and still the record asked for.
    for (int r : {c.count - 1, 0, c.count / 2, std::max(0, c.count / 2 - 1), c.count / 3}) {
      CountingHost::readBytes = 0;
      ASSERT_EQ(pt_read(r, rec.data(), v, f), 0);
      EXPECT_TRUE(IsRecord(rec.data(), c.reclen, r)) << "record " << r;
      EXPECT_LE(CountingHost::readBytes, spb * 256 + 2 * c.secLen) << "record " << r;
    }
    EXPECT_EQ(pt_read(c.count, rec.data(), v, f), -1);
    EXPECT_EQ(pt_ibmio_errno(), 35);
    // Going on in order from a record read out of order.
    ASSERT_EQ(pt_seek(v, f, c.count / 3 + 1, 0), 0);
    for (int r = c.count / 3 + 1; r < std::min(c.count, c.count / 3 + 3 * rpb); ++r) {
      ASSERT_EQ(pt_sread(rec.data(), v, f), 0);
      ASSERT_TRUE(IsRecord(rec.data(), c.reclen, r)) << "record " << r;
    }
    EXPECT_EQ(pt_fclose(v, f), 0);
    EXPECT_EQ(f->ahead, nullptr);
    ASSERT_EQ(pt_vclose(v), 0);
  }
}

// Runs in place: every record once and in order, as many to a run as lie end to end in the
// window (a whole window where blocks fill their sectors, else a block), the disk read no
// more than record by record; mixed with single reads, each goes on where the other stopped.
TEST_F(PtosDisk, RunsInPlaceGiveTheRecordsInOrder) {
  static CountingHost host;
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.what);
    Disk d;
    Image img = WindowDisk(c, &d);
    Write(img);
    rawfddio::SetHost(&host);
    ptvol_s* v = NewVol();
    ASSERT_EQ(pt_vopen(0, v), 0);
    ptfil_s* f = NewFile();
    ASSERT_EQ(pt_fopen("SEQ", 0, v, f, 0, 1, 1, 0, 0), 0);
    const int rpb = c.blklen / c.reclen, spb = (c.blklen + 255) / 256;
    const int64_t blocks = (c.count + rpb - 1) / rpb;
    const int64_t windowBlocks = std::max<int64_t>(1, (256 << 10) / (spb * 256));
    const bool packed = rpb * c.reclen == spb * 256;
    const int64_t most = packed ? windowBlocks * rpb : rpb;
    CountingHost::readBytes = 0;
    const uint8_t* run = nullptr;
    int32_t got = 0;
    int n = 0, runs = 0;
    while (pt_sread_run(&run, &got, v, f) == 0) {
      ASSERT_GE(got, 1);
      ASSERT_LE(got, most);
      for (int k = 0; k < got; ++k)
        ASSERT_TRUE(IsRecord(run + k * c.reclen, c.reclen, n + k)) << "record " << n + k;
      n += got;
      ++runs;
    }
    EXPECT_EQ(pt_ibmio_errno(), 35);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(run, nullptr);
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(runs, packed ? (blocks + windowBlocks - 1) / windowBlocks : blocks);
    const int64_t windows = (blocks + windowBlocks - 1) / windowBlocks;
    EXPECT_LE(CountingHost::readBytes, blocks * spb * 256 + windows * 2 * c.secLen);

    // A run from a record inside a block, then single reads going on after it, then a run.
    std::vector<uint8_t> rec(size_t(c.reclen));
    const int from = c.count / 2;
    ASSERT_EQ(pt_seek(v, f, from, 0), 0);
    ASSERT_EQ(pt_sread_run(&run, &got, v, f), 0);
    ASSERT_GE(got, 1);
    EXPECT_TRUE(IsRecord(run, c.reclen, from));
    int next = from + got;
    for (int k = 0; k < rpb + 1 && next < c.count; ++k, ++next) {
      ASSERT_EQ(pt_sread(rec.data(), v, f), 0);
      ASSERT_TRUE(IsRecord(rec.data(), c.reclen, next)) << "record " << next;
    }
    if (next < c.count) {
      ASSERT_EQ(pt_sread_run(&run, &got, v, f), 0);
      EXPECT_TRUE(IsRecord(run, c.reclen, next));
    }
    EXPECT_EQ(pt_fclose(v, f), 0);
    // A closed file, and a file open for update, have no runs; nothing moves.
    EXPECT_EQ(pt_sread_run(&run, &got, v, f), -1);
    EXPECT_EQ(pt_ibmio_errno(), 31);
    ASSERT_EQ(pt_fopen("SEQ", 0, v, f, 6, 1, 1, 0, 0), 0);
    EXPECT_EQ(pt_sread_run(&run, &got, v, f), -1);
    EXPECT_EQ(pt_ibmio_errno(), 31);
    EXPECT_EQ(f->pos, 0);
    ASSERT_EQ(pt_sread(rec.data(), v, f), 0);
    EXPECT_TRUE(IsRecord(rec.data(), c.reclen, 0));
    EXPECT_EQ(pt_fclose(v, f), 0);
    ASSERT_EQ(pt_vclose(v), 0);
  }
}

// A disk that fails part-way through a window: the read answers 11, the records before it
// were right, and once the disk answers again the reader goes on where it stopped.
struct FailingHost : ptosimg::LinkedHost {
  static inline int64_t callsLeft = -1;  // -1: never fail
  static int32_t Red(void* b, int32_t bytes, int32_t dev, int32_t d1, int32_t d2, int32_t c,
                     int32_t h, int32_t s, int32_t n) {
    if (callsLeft == 0) return 0x45;
    if (callsLeft > 0) --callsLeft;
    return rawfdd::dskred(b, bytes, dev, d1, d2, c, h, s, n);
  }
  rawfddio::EntryPoint Find(void* m, const char* name) override {
    if (!std::strcmp(name, "dskred") || !std::strcmp(name, "dskredXP"))
      return reinterpret_cast<rawfddio::EntryPoint>(&Red);
    return LinkedHost::Find(m, name);
  }
};

TEST_F(PtosDisk, AFailedWindowReadIsAReadError) {
  const WindowCase c = {"", 512, 120, 3840, 150 * 32, 0};
  Disk d;
  Image img = WindowDisk(c, &d);
  Write(img);
  static FailingHost host;
  rawfddio::SetHost(&host);
  FailingHost::callsLeft = -1;
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0, v), 0);
  ptfil_s* f = NewFile();
  ASSERT_EQ(pt_fopen("SEQ", 0, v, f, 0, 1, 1, 0, 0), 0);
  std::vector<uint8_t> rec(120);
  FailingHost::callsLeft = 40;  // inside the second window
  int n = 0;
  while (pt_sread(rec.data(), v, f) == 0) {
    ASSERT_TRUE(IsRecord(rec.data(), 120, n)) << "record " << n;
    ++n;
  }
  EXPECT_EQ(pt_ibmio_errno(), 11);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, c.count);
  FailingHost::callsLeft = -1;
  for (int r = n; r < c.count; ++r) {
    ASSERT_EQ(pt_sread(rec.data(), v, f), 0) << "record " << r;
    ASSERT_TRUE(IsRecord(rec.data(), 120, r)) << "record " << r;
  }
  EXPECT_EQ(pt_sread(rec.data(), v, f), -1);
  EXPECT_EQ(pt_ibmio_errno(), 35);
  EXPECT_EQ(pt_fclose(v, f), 0);

  // The same by runs: 11 with the position kept, then the rest once the disk answers.
  ASSERT_EQ(pt_fopen("SEQ", 0, v, f, 0, 1, 1, 0, 0), 0);
  FailingHost::callsLeft = 40;
  const uint8_t* run = nullptr;
  int32_t got = 0;
  int m = 0;
  while (pt_sread_run(&run, &got, v, f) == 0) {
    for (int k = 0; k < got; ++k) ASSERT_TRUE(IsRecord(run + k * 120, 120, m + k));
    m += got;
  }
  EXPECT_EQ(pt_ibmio_errno(), 11);
  EXPECT_EQ(m, n);
  EXPECT_EQ(f->pos, n);
  FailingHost::callsLeft = -1;
  while (pt_sread_run(&run, &got, v, f) == 0) {
    for (int k = 0; k < got; ++k) ASSERT_TRUE(IsRecord(run + k * 120, 120, m + k));
    m += got;
  }
  EXPECT_EQ(pt_ibmio_errno(), 35);
  EXPECT_EQ(m, c.count);
  EXPECT_EQ(pt_fclose(v, f), 0);
}

std::vector<uint8_t> Rec(int reclen, int i) {
  std::vector<uint8_t> r(size_t(reclen), uint8_t(0xC1 + i % 9));
  r[0] = uint8_t(i);
  return r;
}

TEST_F(PtosDisk, NewFileLeavesTablesAsLaidOut) {
  for (uint16_t secLen : {256, 512}) {
    SCOPED_TRACE(secLen);
    Disk d = TwoVolumes(secLen);
    Image img(d);
    Write(img);
    ptvol_s* v = NewVol();
    ASSERT_EQ(pt_vopen(0x0100, v), 0);
    ptfil_s* f = NewFile();
    // 100-byte records, 3 to a 300-byte block (2 sectors a block), 10 records.
    ASSERT_EQ(pt_fopen("orders", 2, v, f, 1, 100, 300, 0, 0), 0);
    EXPECT_EQ(f->first, 100);  // the largest free area
    for (int i = 0; i < 10; ++i) ASSERT_EQ(pt_swrite(Rec(100, i).data(), v, f), 0);
    ASSERT_EQ(pt_fclose(v, f), 0);
    ASSERT_EQ(pt_vclose(v), 0);

    std::vector<uint8_t> disk = DiskBytes();
    const Volume& vb = d.volumes[1];
    const uint8_t* tbl = disk.data() + img.Sector(vb, 416);
    EXPECT_EQ(tbl[1], 2);  // two entries, in label-number order
    const uint8_t* e = tbl + 32;
    EXPECT_EQ(e[0], ptosimg::E('O'));
    EXPECT_EQ(e[9], 2);
    EXPECT_EQ((e[13] << 8) | e[14], 14);  // slot 1
    EXPECT_EQ(e[15], ptosimg::E('S'));
    EXPECT_EQ(disk[img.Sector(vb, 480)], 0xC0);  // slots 0 and 1
    const uint8_t* ft = disk.data() + img.Sector(vb, 481);
    EXPECT_EQ(Be24(ft), 10u);
    EXPECT_EQ(Be24(ft + 3), 40u);
    EXPECT_EQ(Be24(ft + 6), 108u);  // four blocks of two sectors taken
    EXPECT_EQ(Be24(ft + 9), 292u);
    EXPECT_EQ(ft[12], 0xFF);
    // Label 14: second half of sector 6.
    uint8_t lbl[128];
    std::memcpy(lbl, disk.data() + img.Sector(vb, 6) + 128, 128);
    _etoan(lbl, lbl, 128);
    std::string l(reinterpret_cast<char*>(lbl), 128);
    EXPECT_EQ(l.substr(0, 4), "HDR1");
    EXPECT_EQ(l.substr(5, 8), "ORDERS  ");
    EXPECT_EQ(l.substr(21, 12), "200300000100");
    EXPECT_EQ(l.substr(33, 6), "000107");
    EXPECT_EQ(l.substr(47, 6), "240315");
    EXPECT_EQ(l.substr(53, 9), "010000200");  // record length, unused bytes 2 x 100
    EXPECT_EQ(l.substr(73, 6), "000108");

    // Read back, then append two records and delete.
    ptvol_s* w = NewVol();
    ASSERT_EQ(pt_vopen(0x0100, w), 0);
    ptfil_s* g = NewFile();
    ASSERT_EQ(pt_fopen("ORDERS", 2, w, g, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(g->count, 10);
    uint8_t buf[100];
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(pt_sread(buf, w, g), 0);
      EXPECT_EQ(std::memcmp(buf, Rec(100, i).data(), 100), 0);
    }
    EXPECT_EQ(pt_sread(buf, w, g), -1);
    EXPECT_EQ(pt_ibmio_errno(), 35);
    pt_fclose(w, g);
    EXPECT_EQ(pt_fopen("ORDERS", 3, w, NewFile(), 0, 1, 1, 0, 0), -1);  // another drive
    EXPECT_EQ(pt_ibmio_errno(), 33);
    ASSERT_EQ(pt_unlink(w, 2, "ORDERS  "), 0);
    ASSERT_EQ(pt_vclose(w), 0);
    disk = DiskBytes();
    EXPECT_EQ(disk[img.Sector(vb, 416) + 1], 1);
    EXPECT_EQ(disk[img.Sector(vb, 480)], 0x80);
    ft = disk.data() + img.Sector(vb, 481);
    EXPECT_EQ(Be24(ft + 6), 100u);
    EXPECT_EQ(Be24(ft + 9), 300u);
    EXPECT_EQ(ft[12], 0xFF);
  }
}

TEST_F(PtosDisk, AppendGrowsIntoTheFollowingFreeArea) {
  Disk d = TwoVolumes(256);
  // SALES: 2 records per block, area 0..9 (5 blocks), 7 records; free area right after it.
  d.volumes[1].freeAreas = {{10, 40}, {100, 300}};
  Image img(d);
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0x0100, v), 0);
  ptfil_s* f = NewFile();
  ASSERT_EQ(pt_fopen("sales", 1, v, f, 4, 120, 240, 0, 0), 0);
  EXPECT_EQ(f->count, 7);
  EXPECT_EQ(f->capacity, 50 / 1 * 2);  // 0..49 over one-sector blocks
  for (int i = 0; i < 6; ++i) ASSERT_EQ(pt_swrite(Rec(120, 100 + i).data(), v, f), 0);
  ASSERT_EQ(pt_fclose(v, f), 0);
  // 13 records: 7 blocks, sectors 0..6... but the area was 0..9, so it did not grow.
  AreaList got = Areas(v);
  EXPECT_EQ(got, (AreaList{{10, 40}, {100, 300}}));
  ASSERT_EQ(pt_fopen("SALES", 1, v, f, 4, 1, 1, 0, 0), 0);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(pt_swrite(Rec(120, i).data(), v, f), 0);
  ASSERT_EQ(pt_fclose(v, f), 0);
  // 23 records: 12 blocks, sectors 0..11: two sectors taken from the front of 10..49.
  EXPECT_EQ(Areas(v), (AreaList{{12, 38}, {100, 300}}));
  ASSERT_EQ(pt_fopen("SALES", 1, v, f, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(f->count, 23);
  EXPECT_EQ(f->last, 11);
  uint8_t buf[120];
  ASSERT_EQ(pt_read(22, buf, v, f), 0);
  EXPECT_EQ(buf[0], 9);
  pt_fclose(v, f);
}

TEST_F(PtosDisk, WritesOutOfOrderAreReadBack) {
  Image img(TwoVolumes(512));
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0, v), 0);
  ptfil_s* f = NewFile();
  ASSERT_EQ(pt_fopen("RANDOM", 1, v, f, 1, 50, 100, 0, 0), 0);
  for (int r : {0, 9, 1, 4}) ASSERT_EQ(pt_write(r, Rec(50, r).data(), v, f), 0);
  uint8_t buf[50];
  for (int r : {0, 1, 4, 9}) {
    ASSERT_EQ(pt_read(r, buf, v, f), 0);
    EXPECT_EQ(std::memcmp(buf, Rec(50, r).data(), 50), 0) << r;
  }
  ASSERT_EQ(pt_read(5, buf, v, f), 0);  // never written: fill
  EXPECT_EQ(buf[0], 0x40);
  ASSERT_EQ(pt_fclose(v, f), 0);
  ASSERT_EQ(pt_fopen("RANDOM", 1, v, f, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(f->count, 10);
  ASSERT_EQ(pt_read(1, buf, v, f), 0);
  EXPECT_EQ(std::memcmp(buf, Rec(50, 1).data(), 50), 0);
  pt_fclose(v, f);
}

TEST_F(PtosDisk, AnOpenFileIsNotOpenedAgain) {
  Image img(TwoVolumes(512));
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0, v), 0);
  ptfil_s* f = NewFile();
  ASSERT_EQ(pt_fopen("KEEP", 1, v, f, 1, 50, 100, 0, 0), 0);
  ASSERT_EQ(pt_write(0, Rec(50, 7).data(), v, f), 0);  // still in the buffer
  // Opening, creating or opening as a sheet again would drop the unwritten block.
  EXPECT_EQ(pt_fopen("OTHER", 1, v, f, 1, 50, 100, 0, 0), -1);
  EXPECT_EQ(pt_ibmio_errno(), 31);
  EXPECT_EQ(pt_alloc("OTHER", 1, v, f, 50, 100, 4, 0, 0), -1);
  EXPECT_EQ(pt_ibmio_errno(), 31);
  EXPECT_EQ(pt_lp_fopen("KEEP", 1, v, f), -1);
  ASSERT_EQ(pt_fclose(v, f), 0);
  ASSERT_EQ(pt_fopen("KEEP", 1, v, f, 0, 1, 1, 0, 0), 0);  // closed: opens again
  uint8_t buf[50];
  ASSERT_EQ(pt_read(0, buf, v, f), 0);
  EXPECT_EQ(std::memcmp(buf, Rec(50, 7).data(), 50), 0);
  pt_fclose(v, f);
}

TEST_F(PtosDisk, OpenModesAndNames) {
  Image img(TwoVolumes(256));
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0x0100, v), 0);
  ptfil_s* f = NewFile();
  struct Case {
    const char* name;
    int16_t drive, mode, result, err;
  } cases[] = {
      {"MISSING", 1, 0, -1, 33}, {"MISSING", 1, 6, -1, 33}, {"sales", 1, 1, -1, 36},
      {"SALES", 1, 7, -1, 98},   {"sales", 1, 0, 0, 0},      {"SALES", 2, 0, -1, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    EXPECT_EQ(pt_fopen(c.name, c.drive, v, f, c.mode, 120, 240, 0, 0), c.result);
    if (c.result) EXPECT_EQ(pt_ibmio_errno(), c.err);
    else pt_fclose(v, f);
  }
  // A new file closed without records leaves nothing behind.
  ASSERT_EQ(pt_fopen("EMPTY", 1, v, f, 4, 80, 80, 0, 0), 0);
  ASSERT_EQ(pt_fclose(v, f), 0);
  EXPECT_EQ(v->lblCount, 1);
  EXPECT_EQ(v->bitmap[0], 0x80);
  // Rename: an existing name on the same drive is refused, another drive's does not count.
  ASSERT_EQ(pt_alloc("OTHER", 1, v, f, 80, 80, 5, 0, 0), 0);
  ASSERT_EQ(pt_alloc("TWIN", 3, v, f, 80, 80, 5, 0, 0), 0);
  EXPECT_EQ(pt_rename(v, 1, "SALES   ", "OTHER   "), -1);
  EXPECT_EQ(pt_ibmio_errno(), 36);
  EXPECT_EQ(pt_rename(v, 1, "SALES   ", "TWIN    "), 0);
  EXPECT_EQ(pt_fchk(v, 1, "twin    ", 0, nullptr), 0);
  EXPECT_EQ(pt_fchk(v, 1, "SALES   ", 0, nullptr), -1);
}

TEST_F(PtosDisk, AllocSizesTheAreaByTheBlockLengthAskedFor) {
  Image img(TwoVolumes(256));
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0x0100, v), 0);
  ptfil_s* f = NewFile();
  // Two 100-byte records to a 257-byte block (two sectors), five records: three blocks.
  ASSERT_EQ(pt_alloc("SIZED", 1, v, f, 100, 257, 5, 0, 0), 0);
  EXPECT_EQ(f->blklen, 200);
  EXPECT_EQ(f->first, 10);
  EXPECT_EQ(f->last, 15);
  EXPECT_EQ(Areas(v), (AreaList{{16, 34}, {100, 300}}));
  uint8_t lbl[128];
  ASSERT_EQ(pt_lblred(lbl, f->index, v), 0);
  _etoan(lbl, lbl, 128);
  std::string l(reinterpret_cast<char*>(lbl), 128);
  EXPECT_EQ(l.substr(22, 17), "00200000010000015");
  EXPECT_EQ(l.substr(73, 6), "000010");
}

TEST_F(PtosDisk, SecondRecordOfAVolumeMayNotWrite) {
  Image img(TwoVolumes(256));
  Write(img);
  ptvol_s* a = NewVol();
  ptvol_s* b = NewVol();
  ASSERT_EQ(pt_vopen(0x0100, a), 0);
  ASSERT_EQ(pt_vopen(0x0100, b), 0);
  ptfil_s* f = NewFile();
  ASSERT_EQ(pt_fopen("NEW1", 1, a, f, 1, 80, 80, 0, 0), 0);
  EXPECT_EQ(pt_fopen("NEW2", 1, b, NewFile(), 1, 80, 80, 0, 0), -1);
  EXPECT_EQ(pt_ibmio_errno(), 31);
  EXPECT_EQ(pt_fopen("SALES", 1, b, NewFile(), 0, 1, 1, 0, 0), 0);  // reading is fine
  pt_fclose(a, f);
  ASSERT_EQ(pt_vclose(a), 0);
  EXPECT_EQ(pt_alloc("NEW2", 1, b, NewFile(), 80, 80, 1, 0, 0), 0);  // writer gone
}

TEST_F(PtosDisk, BadLabelLengthsAreRefused) {
  Disk d = TwoVolumes(256);
  d.volumes[1].files[0].blklen = 40000;  // beyond a 16-bit block offset
  d.volumes[1].files.push_back({"ZERO", 1, 'S', 0, 0, 20, 29, 1, 2, false});
  Image img(d);
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0x0100, v), 0);
  for (const char* n : {"SALES", "ZERO"}) {
    EXPECT_EQ(pt_fopen(n, 1, v, NewFile(), 0, 1, 1, 0, 0), -1);
    EXPECT_EQ(pt_ibmio_errno(), 98);
  }
}

// An indexed file: header, one upper-level block, two lowest-level blocks, data blocks.
// An indexed file KEYS on data-area sectors 200-219 of vb: header, one upper-level block,
// two lowest-level blocks with an unused one between them in the chain, two data blocks.
// Key order gives the records "c", "a", "D". Returns block 0; block n lies 256 x n bytes on.
uint8_t* LayKeyedFile(Image& img, const Volume& vb) {
  uint8_t* base = img.At(vb, vb.idxSize + 200);
  std::memset(base, 0, 256 * 20);
  ptosimg::PutE(base, "SHL1I");
  auto be16 = [](uint8_t* p, int v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); };
  be16(base + 18, 64);
  be16(base + 20, 256);
  be16(base + 22, 256);
  be16(base + 24, 4);
  base[28] = 0; base[29] = 0; base[30] = 0;  // first index block 0
  auto blk = [&](int n) { return base + 256 * (n + 1); };
  auto entry = [](uint8_t* p, const char* key, int block, int rec) {
    std::memcpy(p, key, 4);
    p[4] = uint8_t(block >> 16); p[5] = uint8_t(block >> 8); p[6] = uint8_t(block);
    p[7] = uint8_t(rec);
  };
  // Block 0: upper level pointing at block 1; block 1 -> next 2 (skipped, 0xFF) -> 3.
  uint8_t* b0 = blk(0);
  b0[0] = 0; b0[5] = b0[6] = b0[7] = 0xFF;
  entry(b0 + 9, "AAAA", 1, 0);
  b0[17] = 0xFF;
  uint8_t* b1 = blk(1);
  b1[0] = 1; b1[5] = 0; b1[6] = 0; b1[7] = 2;
  entry(b1 + 9, "K001", 10, 2);
  entry(b1 + 17, "K002", 10, 0);
  b1[25] = 0xFF;
  uint8_t* b2 = blk(2);
  b2[0] = 0xFF; b2[5] = 0; b2[6] = 0; b2[7] = 3;
  uint8_t* b3 = blk(3);
  b3[0] = 1; b3[5] = b3[6] = b3[7] = 0xFF;
  entry(b3 + 9, "K003", 11, 3);
  b3[17] = 0xFF;
  for (int r = 0; r < 4; ++r) {
    std::memset(blk(10) + r * 64, 'a' + r, 64);
    std::memset(blk(11) + r * 64, 'A' + r, 64);
  }
  return base + 256;
}

TEST_F(PtosDisk, IndexedFileInKeyOrderAndLanplanSector) {
  Disk d = TwoVolumes(256);
  Volume& vb = d.volumes[1];
  vb.files.push_back({"KEYS", 1, 'I', 64, 256, 200, 219, 0, 3, false});
  vb.files.push_back({"PLAN", 1, 'S', 256, 256, 230, 233, 4, 4, false});
  Image img(d);
  LayKeyedFile(img, vb);
  std::memset(img.At(vb, vb.idxSize + 230), 0x5A, 256);
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0x0100, v), 0);
  ptfil_s* f = NewFile();
  ASSERT_EQ(pt_fopen("KEYS", 1, v, f, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(f->ismflg, 1);
  EXPECT_EQ(f->dreclen, 64);
  std::string order;
  uint8_t buf[64];
  while (pt_sread(buf, v, f) == 0) order += char(buf[0]);
  EXPECT_EQ(order, "caD");
  EXPECT_EQ(pt_ibmio_errno(), 35);
  EXPECT_EQ(pt_sread(buf, v, f), -1);
  pt_fclose(v, f);

  ASSERT_EQ(pt_lp_fopen("PLAN", 1, v, f), 0);
  uint8_t sec[256];
  ASSERT_EQ(pt_lp_read(sec, v, f), 0);
  EXPECT_EQ(sec[0], 0x5A);
  pt_lp_fclose(f);
  EXPECT_EQ(pt_lp_fopen("KEYS", 1, v, f), -1);
  EXPECT_EQ(pt_ibmio_errno(), 11);
  EXPECT_EQ(pt_lp_fopen("SALES", 1, v, f), -1);
  EXPECT_EQ(pt_ibmio_errno(), 98);
}

// A chain or an entry that leads outside the file, or a chain that loops, is a damaged file:
// reading ends with an error (11), not as if the file had ended (35).
TEST_F(PtosDisk, DamagedIndexIsAnError) {
  struct Case {
    const char* what;
    int block, offset;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"next index block outside the file", 3, 5, {0x00, 0x01, 0x00}},
      {"chain back to its start", 3, 5, {0x00, 0x00, 0x01}},
      {"entry names a data block outside the file", 3, 13, {0x00, 0x01, 0xF4}},
      {"record index outside the data block", 3, 16, {0x04}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk d = TwoVolumes(256);
    Volume& vb = d.volumes[1];
    vb.files.push_back({"KEYS", 1, 'I', 64, 256, 200, 219, 0, 3, false});
    Image img(d);
    uint8_t* blocks = LayKeyedFile(img, vb);
    std::memcpy(blocks + 256 * c.block + c.offset, c.bytes.data(), c.bytes.size());
    Write(img);
    ptvol_s* v = NewVol();
    ASSERT_EQ(pt_vopen(0x0100, v), 0);
    ptfil_s* f = NewFile();
    ASSERT_EQ(pt_fopen("KEYS", 1, v, f, 0, 1, 1, 0, 0), 0);
    uint8_t buf[64];
    int n = 0;
    while (n < 1000 && pt_sread(buf, v, f) == 0) ++n;
    EXPECT_LT(n, 1000);
    EXPECT_EQ(pt_ibmio_errno(), 11);
    pt_fclose(v, f);
    pt_vclose(v);
  }
}

TEST_F(PtosDisk, IndexChainThatLoopsEnds) {
  Disk d = TwoVolumes(256);
  Volume& vb = d.volumes[1];
  vb.files.push_back({"LOOP", 1, 'I', 64, 256, 200, 209, 0, 3, false});
  Image img(d);
  uint8_t* base = img.At(vb, vb.idxSize + 200);
  std::memset(base, 0, 256 * 10);
  ptosimg::PutE(base, "SHL1I");
  base[19] = 64; base[20] = 1; base[22] = 1; base[25] = 4;
  uint8_t* b0 = base + 256;  // block 0, skipped, its next is itself
  b0[0] = 0xFF;
  Write(img);
  ptvol_s* v = NewVol();
  ASSERT_EQ(pt_vopen(0x0100, v), 0);
  EXPECT_EQ(pt_fopen("LOOP", 1, v, NewFile(), 0, 1, 1, 0, 0), -1);
  EXPECT_EQ(pt_ibmio_errno(), 11);
}

}  // namespace
