// Item-type, indexed and LANPLAN files.
#include <gtest/gtest.h>

#include <string>

#include "platterlib/diskette/tests/diskette_test_util.h"

using namespace dtest;

namespace {

// Reads from the current position until a read fails or the limit is reached, keeping the first
// chars characters of each record. The file must be open, since reclen sizes the buffer, and chars
// must not exceed reclen. After a failed read ibmio_errno() still tells the caller why it stopped.
std::vector<std::string> ReadAll(ibfil_s* f, size_t chars, int limit = 100) {
  std::vector<std::string> out;
  std::vector<uint8_t> r(f->reclen);
  while (static_cast<int>(out.size()) < limit && ib_sread(f, r.data()) == 0) out.push_back(Ascii(r.data(), chars));
  return out;
}

TEST(DisketteItemType, RecordsCrossSectorsOrKeepOffTheTrackEnd) {
  for (bool skip : {false, true}) {
    Env env;
    env.Insert(env.Copy("itype"));
    // The second argument is the track rule and the third the cylinder rule; both are set before
    // ib_open.
    ibm_itype(0, skip ? 1 : 0, 0);
    ibfil_s* f = NewFile("ITEMS", 0);
    ASSERT_EQ(ib_open(f), 0);
    // The unary plus makes a plain value of a packed field, because the macro takes its arguments
    // by reference.
    EXPECT_EQ(+f->itype, 1);
    EXPECT_EQ(+f->numrec, 5);
    auto recs = ReadAll(f, 8);
    ASSERT_EQ(recs.size(), 5u) << skip;
    EXPECT_EQ(recs[0].substr(0, 6), "ITEM-0");
    EXPECT_EQ(recs[1].substr(0, 6), "ITEM-1");
    if (skip) {
      EXPECT_EQ(recs[2].substr(0, 6), "SKIP-2");
      EXPECT_EQ(recs[3].substr(0, 6), "SKIP-3");
    } else {
      // Record 2 begins at byte 200 of the first sector, so only 56 of its 100 bytes lie there.
      // Without the skip it is read across the sector border; with it, the record is taken from
      // the start of the next sector.
      EXPECT_EQ(recs[2], "NOSKIP-2");
      std::vector<uint8_t> r(100);
      ASSERT_EQ(ib_read(f, 2, r.data()), 0);
      EXPECT_EQ(Ascii(r.data() + 56, 6), "SKIP-2");  // the rest lies in the next sector
    }
    FreeFile(f);
  }
}

TEST(DisketteItemType, WrittenFileCarriesItsLabel) {
  Env env;
  std::string img = env.InsertEmptyDiskette();
  ibm_itype(1, 0, 0);
  ibfil_s* f = NewFile("ITEMNEW", 1, 100, 0, 0);
  ASSERT_EQ(ib_open(f), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(ib_swrite(f, Record("IT-" + std::to_string(i), 100).data()), 0);
  ASSERT_EQ(ib_close(f), 0);
  // Five records take 500 bytes, so the extent is 01001 to 01002 and the data ends at 01003. After
  // the record length 0100 the label gives the 12 bytes left unused of 512.
  EXPECT_EQ(ImageLabel(img, 0),
            "HDR1 ITEMNEW          00256R01001101002    I   240309010000012           S01003");
  // Record 3 begins at byte 300, which is byte 44 of the second sector.
  EXPECT_EQ(Ascii(ImageSector(img, 1, 0, 2, 1, true).data() + 44, 4), "IT-3");
  ibm_itype(0, 0, 0);
  // The same structure is opened again, now for reading, after the item-type setting was put back
  // for a read.
  f->mode = 0;
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(ReadAll(f, 4), (std::vector<std::string>{"IT-0", "IT-1", "IT-2", "IT-3", "IT-4"}));
  FreeFile(f);
}

// 100-byte records from the first sector of cylinder 1: record 66 reaches from the end of
// head 0 into head 1, record 132 or 133 from the end of head 1 into cylinder 2. The track
// skip moves both; the cylinder skip alone only the one that would leave the cylinder.
TEST(DisketteItemType, CylinderSkipKeepsRecordsOffTheCylinderEnd) {
  struct {
    int16_t track, cyl;
    // A track holds 6656 bytes. Record 66 would begin at byte 6600, which is sector 26, byte 200;
    // under the track skip the last 56 bytes stay unused and it opens sector 1 of head 1.
    int rec66Sector, rec66At;    // where record 66 begins on cylinder 1
    // A cylinder holds 13312 bytes. Skipping only at its end fits records 0 to 132 and leaves 12
    // bytes, while skipping on both tracks fits 66 records on each, so cylinder 2 begins with
    // record 132.
    int cyl2First, cyl2Second;   // the records at bytes 0 and 100 of cylinder 2
    // The last five digits count the bytes of the extent that carry no record. In the first case
    // 55 sectors are 14080 bytes less 14000 of data, giving 80; in the second 56 sectors give
    // 14336 less 14000, or 336.
    const char* label;
  } cases[] = {
      {0, 1, 26, 200, 133, 134, "00256R01001102003    I   240309010000080"},
      {1, 0, 1, 0, 132, 133, "00256R01001102004    I   240309010000336"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track);
    Env env;
    std::string img = env.InsertEmptyDiskette();
    ibm_itype(1, c.track, c.cyl);
    ibfil_s* f = NewFile("CYLSKIP", 1, 100, 0, 0);
    ASSERT_EQ(ib_open(f), 0);
    std::vector<std::string> texts;
    for (int i = 0; i < 140; ++i) texts.push_back("IT-" + std::to_string(i));
    for (const std::string& t : texts) ASSERT_EQ(ib_swrite(f, Record(t, 100).data()), 0) << t;
    ASSERT_EQ(ib_close(f), 0);
    EXPECT_EQ(ImageLabel(img, 0).substr(22, 40), c.label);
    const int head = c.rec66Sector == 26 ? 0 : 1;
    EXPECT_EQ(Ascii(ImageSector(img, 1, head, c.rec66Sector, 1, true).data() + c.rec66At, 5), "IT-66");
    std::vector<uint8_t> first = ImageSector(img, 2, 0, 1, 1, true);
    EXPECT_EQ(Ascii(first.data(), 6), "IT-" + std::to_string(c.cyl2First));
    EXPECT_EQ(Ascii(first.data() + 100, 6), "IT-" + std::to_string(c.cyl2Second));
    // Read back with the same rule, record by record and in count.
    ibm_itype(0, c.track, c.cyl);
    f->mode = 0;
    ASSERT_EQ(ib_open(f), 0);
    EXPECT_EQ(+f->numrec, 140);
    // The limit is raised because the default of 100 would stop before the 140th record.
    std::vector<std::string> back = ReadAll(f, 6, 200);
    ASSERT_EQ(back.size(), texts.size());
    // The texts run from four to six characters, so each is compared over its own length only.
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i].substr(0, texts[i].size()), texts[i]);
    FreeFile(f);
  }
}

TEST(DisketteIndexed, ReadsInKeyOrder) {
  Env env;
  env.Insert(env.Copy("indexed"));
  ibfil_s* f = NewFile("ISAM", 0);
  ASSERT_EQ(ib_open(f), 0);
  EXPECT_EQ(+f->ismflg, 1);
  EXPECT_EQ(+f->ismorg, 0);
  EXPECT_EQ(f->ismprm14 * 10 + f->ismprm15, 56);
  EXPECT_EQ(+f->drl, 32);
  // A block of 256 bytes holds eight records of 32 bytes.
  EXPECT_EQ(+f->dbl, 256);
  EXPECT_EQ(ReadAll(f, 8), (std::vector<std::string>{"AAAA-REC", "BBBB-REC", "CCCC-REC", "DDDD-REC"}));
  // Error 35 is the plain end of the file, which separates a complete read from one cut short by a
  // damaged index (11).
  EXPECT_EQ(ibmio_errno(), 35);
  uint8_t r[32];
  EXPECT_EQ(ib_sread(f, r), -1);
  EXPECT_EQ(ibmio_errno(), 35);
  // ib_sread2 reads the blocks in place instead.
  ib_seek(f, 0, 0);
  EXPECT_EQ(ib_sread2(f, r), 0);
  FreeFile(f);
}

TEST(DisketteIndexed, ReadingInPlaceStopsAtTheEndOfTheExtent) {
  Env env;
  env.Insert(env.Copy("indexed"));
  ibfil_s* f = NewFile("ISAM", 0);
  ASSERT_EQ(ib_open(f), 0);
  const int32_t capacity = f->maxrec;  // a packed field: copy before comparing
  ASSERT_EQ(capacity, 26 * 8);  // 26 sectors of eight 32-byte records
  uint8_t r[32];
  // The loop's bound lies far above the 208 records of the extent, so running past the extent
  // would show up as a wrong count.
  int32_t n = 0;
  while (n < 100000 && ib_sread2(f, r) == 0) ++n;
  EXPECT_EQ(n, capacity);  // the extent, not the rest of the diskette
  EXPECT_EQ(ibmio_errno(), 35);
  // Records are numbered from zero, so capacity is the first number past the extent.
  EXPECT_EQ(ib_read(f, capacity, r), -1);
  EXPECT_EQ(ibmio_errno(), 35);
  FreeFile(f);
}

// Broken index structures end with an error number, never past a buffer or forever.
TEST(DisketteIndexed, BrokenIndexesAreBounded) {
  struct {
    const char* what;
    int sector, offset;
    std::vector<uint8_t> bytes;
    // Tells whether the damage is met only while reading; otherwise ib_open itself must refuse the
    // file.
    bool opens;
  } cases[] = {
      {"index block longer than the buffer", 1, 22, {0x07, 0xD0}, false},
      {"key longer than the index block", 1, 24, {0x01, 0x2C}, false},
      {"data block longer than the buffer", 1, 20, {0x23, 0x28}, false},
      {"first index block outside the extent", 1, 28, {0x00, 0x01, 0x00}, false},
      {"higher-level entry outside the extent", 2, 13, {0x00, 0x10, 0x00}, true},
      {"record index outside the data block", 3, 16, {0x20}, true},
      {"chain back to its start", 5, 5, {0x00, 0x00, 0x01}, true},
      {"block that points to itself", 2, 13, {0x00, 0x00, 0x00}, true},
  };
  for (const auto& c : cases) {
    Env env;
    std::string img = env.Copy("indexed");
    // The image is patched before it goes into the drive, so ib_open already meets the damage.
    PatchImage(img, 2, 0, c.sector, 1, true, c.offset, c.bytes);
    env.Insert(img);
    ibfil_s* f = NewFile("ISAM", 0);
    if (!c.opens) {
      EXPECT_EQ(ib_open(f), -1) << c.what;
      EXPECT_EQ(ibmio_errno(), 11) << c.what;
    } else {
      ASSERT_EQ(ib_open(f), 0) << c.what;
      // The records are dropped because some may be read before the damage is reached; what counts
      // is the error number. The limit of 1000 ends the test even if a chain is followed in
      // circles.
      ReadAll(f, 8, 1000);
      EXPECT_EQ(ibmio_errno(), 11) << c.what;
    }
    FreeFile(f);
  }
}

TEST(DisketteLanplan, HeaderSectorReadAndWritten) {
  Env env;
  std::string img = env.Copy("lanplan");
  env.Insert(img);
  ibfil_s* f = NewFile("sheet", 0);
  uint8_t buf[256];
  // The header sector cannot be read through a file that ib_lp_open has not opened.
  EXPECT_EQ(ib_lp_read(f, buf), -1);
  EXPECT_EQ(ibmio_errno(), 31);
  ASSERT_EQ(ib_lp_open(f, 1), 0);
  ASSERT_EQ(ib_lp_read(f, buf), 0);
  EXPECT_EQ(Ascii(buf, 14), "LANPLAN-HEADER");
  std::vector<uint8_t> head = Record("NEW-HEADER", 256);
  ASSERT_EQ(ib_lp_write(f, head.data()), 0);
  // The image itself is compared, which proves that the write reached cylinder 3, head 0, sector
  // 1.
  EXPECT_EQ(ImageSector(img, 3, 0, 1, 1, true), head);
  EXPECT_EQ(ib_lp_close(f), 0);
  // A second close is refused, as the first has already ended the access.
  EXPECT_EQ(ib_lp_close(f), -1);
  FreeFile(f);
  f = NewFile("HALF", 0);
  EXPECT_EQ(ib_lp_open(f, 1), -1);
  EXPECT_EQ(ibmio_errno(), 98);
  FreeFile(f);
  f = NewFile("NONE", 0);
  EXPECT_EQ(ib_lp_open(f, 1), -1);
  EXPECT_EQ(ibmio_errno(), 33);
  FreeFile(f);
}

}  // namespace
