// The LANFILE directory operations: over SYS@DIR held in memory (every step and its
// failures), and once through the volume library on a fresh diskette and a PTOS volume.
#include "app/tools/core/lfdirdisk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/datafile/tests/media.h"
#include "platterlib/codes/ebcdic.h"

namespace {

using namespace lfdisk;

// SYS@DIR in memory, records stored as written (EBCDIC); the n-th write from `failAt` on fails.
class Memory : public Records {
 public:
  // Records start as EBCDIC blanks (0x40), so a record that was not written does not read back as
  // zeros.
  explicit Memory(int32_t extent) : extent_(extent), recs_(size_t(extent), std::vector<uint8_t>(kRec, 0x40)) {}
  int32_t Extent() const override { return extent_; }
  bool Read(int32_t first, int count, uint8_t* out) override {
    if (first < 0 || first + count > extent_) return false;
    for (int i = 0; i < count; ++i) std::memcpy(out + kRec * i, recs_[size_t(first + i)].data(), kRec);
    return true;
  }
  bool Write(int32_t first, int count, const uint8_t* in) override {
    // The range is tested first, so a call outside the extent does not use up a count. One call
    // counts once however many records it carries, and from the failAt_-th call on nothing is
    // stored.
    if (first < 0 || first + count > extent_ || ++writes_ >= failAt_) return false;
    for (int i = 0; i < count; ++i) std::memcpy(recs_[size_t(first + i)].data(), in + kRec * i, kRec);
    return true;
  }
  // Record r after translation.
  std::vector<uint8_t> Ascii(int32_t r) const {
    std::vector<uint8_t> out(kRec);
    etoan(out.data(), recs_[size_t(r)].data(), kRec);
    return out;
  }
  // Numbers pass through the same translation as text, because the directory code reads whole
  // records translated; a raw byte stored here would read back as another value.
  void Poke(int32_t r, int off, uint8_t ascii) {
    uint8_t e;
    atoen(&e, &ascii, 1);
    recs_[size_t(r)][size_t(off)] = e;
  }
  static bool Reader(void* ctx, int32_t rec, uint8_t* out) {
    return static_cast<Memory*>(ctx)->Read(rec, 1, out);
  }
  int writes_ = 0;
  // High enough that no write fails until a test lowers it.
  int failAt_ = 1 << 30;

 private:
  int32_t extent_;
  std::vector<std::vector<uint8_t>> recs_;
};

// The name is padded with NULs and the attribute is two characters without a terminator. The
// buffer's row count and record length are not updated, so CountRows and RecordLength have to
// follow.
void Row(EditBuffer& b, int i, const char* name, const char* attr, int d, int f, char mask,
         char colour = 'R', char pos = 'L') {
  EditRow& r = b.row[i];
  std::memset(r.name, 0, 10);
  std::memcpy(r.name, name, std::strlen(name));
  r.attr[0] = attr[0];
  r.attr[1] = attr[1];
  r.digits = d;
  r.decimals = f;
  r.mask = mask;
  r.colour = colour;
  r.position = pos;
  r.used = 1;
}

// Covers character, zoned, packed and both binary widths, with a lower-case attribute and a
// missing mask on PRICE for the writer to normalise.
EditBuffer Sales() {
  EditBuffer b;
  ClearBuffer(&b);
  std::memcpy(b.dataFile, "LFSALES ", 8);
  Row(b, 0, "CODE", "A ", 6, 0, ' ', 'B', 'L');
  Row(b, 1, "QTY", "NU", 5, 2, 'C', 'G', 'R');
  Row(b, 2, "PRICE", "np", 7, 0, 0, 'Y', 'C');
  Row(b, 3, "CNT", "B2", 4, 0, 'T');
  Row(b, 4, "TOTAL", "B4", 9, 0, 'A');
  CountRows(&b);
  RecordLength(&b);
  return b;
}

// The list and the buffer as the editor gets them back.
struct Loaded {
  lfdirbuf_s dir;
  EditBuffer buf;
  int parse, load;
};

// Collects the areas that LoadAreas expects: 8 records for a slot of kind 0, plus 3 colour records
// if the file has them, or 10 records for an extension slot.
Loaded Reload(Memory& m, int number) {
  Loaded l;
  std::memset(&l.dir, 0, sizeof(l.dir));
  lfbuf_init();
  l.parse = lanfdir::ParseDirectory(Memory::Reader, &m, m.Extent(), &l.dir);
  lfbuf_term();
  ClearBuffer(&l.buf);
  const lfdirent_s& e = l.dir.ent[number];
  std::vector<uint8_t> basic(2048), colours(768, 0), ext(2560);
  auto area = [&](std::vector<uint8_t>& out, int32_t first, int n) {
    for (int i = 0; i < n; ++i) {
      auto r = m.Ascii(first + i);
      std::memcpy(out.data() + kRec * i, r.data(), kRec);
    }
  };
  if (e.kind == 0) {
    area(basic, e.defrec, 8);
    // The colour table has 44 bytes per slot from record 156, with the flag at byte 16. Slot 3 has
    // it at 148 in record 156; slot 6 at 280, which is byte 24 of record 157. Without the flag the
    // colours stay zero.
    if (m.Extent() >= kExtendedExtent && m.Ascii(156 + (44 * number + 16) / kRec)[(44 * number + 16) % kRec] == 1)
      area(colours, 160 + 3 * number, 3);
  } else {
    area(ext, e.defrec, 10);
  }
  l.load = LoadAreas(e, basic.data(), colours.data(), ext.data(), &l.buf);
  return l;
}

TEST(LfDir, CreatedFileReadsAsEmptyDirectory) {
  Memory small(155);
  EXPECT_EQ(Initialise(small, 155), -31);
  Memory m(400);
  ASSERT_EQ(Initialise(m, 400), 0);
  auto r0 = m.Ascii(0), r155 = m.Ascii(155), r2 = m.Ascii(2);
  EXPECT_EQ(r0[0], 'D');
  // Slots are 30 bytes each from byte 2 of record 0, and each names the first record and the
  // length of its definition area. Sixteen of them end at 2 + 30 * 16 = 482, which is why the next
  // check looks in record 1.
  EXPECT_EQ(r0[2 + 10], 2);   // slot 0 first record
  EXPECT_EQ(r0[2 + 12], 8);
  EXPECT_EQ(m.Ascii(1)[482 - 256 + 2], 146);
  EXPECT_EQ(std::string(r155.begin(), r155.begin() + 42), "##EOD LANFILE4 REV=04.000 COMN    A 610601");
  EXPECT_EQ(r2[0], 'M');
  EXPECT_EQ(r2[1], ' ');
  EXPECT_EQ(FindFreeSlot(m), 0);
  Loaded l = Reload(m, 0);
  EXPECT_EQ(l.parse, 0);
  EXPECT_EQ(int(l.dir.ent[0].status), 0);
  EXPECT_EQ(l.load, -1);  // never defined
  for (int step : {1, 2, 17, 18, 42}) {
    Memory f(400);
    f.failAt_ = step;
    // The result tells which stage failed: write 1, then sixteen writes (2 to 17), then 18 to 41,
    // then the colour table.
    int want = step == 1 ? -31 : step <= 17 ? -32 : step <= 41 ? -33 : -34;  // 42: colour table
    EXPECT_EQ(Initialise(f, 400), want) << step;
  }
}

TEST(LfDir, WrittenDefinitionReadsBack) {
  // One extent below kExtendedExtent and one above it; the shorter file has no room for colours,
  // which then read back as blanks.
  for (int32_t extent : {208, 400}) {
    Memory m(extent);
    ASSERT_EQ(Initialise(m, extent), 0);
    EditBuffer b = Sales();
    // Packed PRICE has 7 digits in 4 bytes, and B2 and B4 take 2 and 4 bytes whatever their
    // digits, so the sum is 21.
    EXPECT_EQ(b.reclen, 6 + 5 + 4 + 2 + 4);
    ASSERT_EQ(Write(m, 3, "SALES   ", &b), 0);
    EXPECT_EQ(b.row[2].mask, 'O');  // a numeric row without a mask gets 'O'
    Loaded l = Reload(m, 3);
    ASSERT_EQ(l.parse, 0);
    EXPECT_EQ(int(l.dir.ent[3].status), 1);
    EXPECT_EQ(std::string(l.dir.ent[3].dataname, 8), "SALES   ");
    EXPECT_EQ(std::string(l.dir.ent[3].filename, 8), "LFSALES ");
    EXPECT_EQ(int(l.dir.ent[3].items), 5);
    EXPECT_EQ(int(l.dir.ent[3].reclen), 21);
    // This byte counts the slots in use rather than holding the highest one: slot 3 is filled and
    // it reads 1.
    EXPECT_EQ(m.Ascii(0)[1], 1);
    ASSERT_EQ(l.load, 0);
    const char* attrs[] = {"A ", "NU", "NP", "B2", "B4"};
    const char masks[] = {' ', 'C', 'O', 'T', 'A'};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(std::string(l.buf.row[i].attr, 2), attrs[i]) << i;
      EXPECT_EQ(l.buf.row[i].mask, masks[i]) << i;
      EXPECT_EQ(l.buf.row[i].digits, b.row[i].digits) << i;
      bool colours = extent >= kExtendedExtent;
      EXPECT_EQ(l.buf.row[i].colour, colours ? b.row[i].colour : ' ') << i << " " << extent;
    }
    EXPECT_EQ(std::string(l.buf.row[0].name, 10), "CODE      ");
    // Stored item bytes: the zoned flag of mask C is its number, offsets accumulate.
    auto def = m.Ascii(2 + 8 * 3);
    // Items are 20 bytes each from byte 48 of the definition, so QTY starts at 68 and PRICE at 88.
    // QTY's offset is 6, the length of CODE before it.
    EXPECT_EQ(def[48 + 20 + 15], 3);
    EXPECT_EQ(def[48 + 20 + 10], 6);
    EXPECT_EQ(def[48 + 40 + 14], 'A');
    EXPECT_EQ(def[48 + 40 + 18], 'P');
    // Slot 0 is still unused, and the search returns the lowest free slot, not the one after the
    // last written.
    EXPECT_EQ(FindFreeSlot(m), 0);
  }
}

TEST(LfDir, ItemCountAndMaskBounds) {
  Memory m(400);
  ASSERT_EQ(Initialise(m, 400), 0);
  EditBuffer b;
  ClearBuffer(&b);
  std::memcpy(b.dataFile, "BIG     ", 8);
  for (int i = 0; i < 101; ++i) Row(b, i, "F", "A ", 1, 0, ' ');
  m.writes_ = 0;
  EXPECT_EQ(Write(m, 0, "BIG     ", &b), -4);
  // The item count is checked before anything is stored, so a refused definition leaves the file
  // as it was.
  EXPECT_EQ(m.writes_, 0);
  b.row[100].used = 0;
  ASSERT_EQ(Write(m, 0, "BIG     ", &b), 0);
  Loaded l = Reload(m, 0);
  EXPECT_EQ(l.load, 0);
  EXPECT_EQ(l.buf.rows, 100);
  // 101 items stored by someone else are refused; a mask number above 20 reads as '@'.
  m.Poke(2, 10, 101);
  EXPECT_EQ(Reload(m, 0).load, -1);
  m.Poke(2, 10, 100);
  Row(b, 0, "N", "NU", 3, 0, 'A');
  ASSERT_EQ(Write(m, 0, "BIG     ", &b), 0);
  m.Poke(2, 48 + 19, 25);
  m.Poke(2, 1, 'X');
  EXPECT_EQ(Reload(m, 0).load, -1);  // version byte no digit
  m.Poke(2, 1, '9');
  l = Reload(m, 0);
  EXPECT_EQ(l.buf.row[0].mask, '@');
  ASSERT_EQ(Write(m, 0, "BIG     ", &l.buf), 0);
  // The '@' of an unknown mask number is not stored again; writing replaces it with the default
  // for numeric rows.
  EXPECT_EQ(l.buf.row[0].mask, 'O');
  EditBuffer empty;
  ClearBuffer(&empty);
  EXPECT_EQ(Write(m, 1, "NONE    ", &empty), -4);
}

// The slot goes last, after the definition and its colours, so a failure at any step leaves the
// name unlisted. Putting the slot earlier would list a name whose definition is incomplete.
TEST(LfDir, FailedWriteNeverListsTheName) {
  // Writes: definition 1, colour part 2, colour table 3, slot 4.
  for (int step = 1; step <= 4; ++step) {
    Memory m(400);
    ASSERT_EQ(Initialise(m, 400), 0);
    m.writes_ = 0;
    m.failAt_ = step;
    EditBuffer b = Sales();
    EXPECT_EQ(Write(m, 5, "SALES   ", &b), step == 1 ? -4 : step <= 3 ? -5 : -3) << step;
    EXPECT_EQ(FindFreeSlot(m), 0);
    // Byte 8 of a slot is its in-use mark; for slot 5 that is 2 + 150 + 8 = 160.
    EXPECT_NE(m.Ascii(0)[2 + 30 * 5 + 8], 1) << step;
  }
}

TEST(LfDir, FreeSlotsAndExtensionBlocks) {
  Memory small(208), m(600);
  for (Memory* f : {&small, &m}) {
    ASSERT_EQ(Initialise(*f, f->Extent()), 0);
    for (int k = 0; k < 16; ++k) {
      int off = 2 + 30 * k + 8;
      // Slots run across the record boundary: the mark of slot 8 is at 250 in record 0, that of
      // slot 9 at 280, byte 24 of record 1.
      f->Poke(off / kRec, off % kRec, 1);
      for (int b = 10; b < 14; ++b) f->Poke(2 + 8 * k, b, 0);  // no items yet
    }
  }
  EXPECT_EQ(FindFreeSlot(small), -5);
  EXPECT_EQ(FindFreeSlot(m), -5);  // no extension block recorded
  m.Poke(158, 201, 2);
  // Marks slot 16, the first in the extension block at record 208, as used, so the search goes on
  // to 17.
  m.Poke(208, 4 + 8, 1);
  EXPECT_EQ(FindFreeSlot(m), 17);
  m.Poke(158, 201, 6);
  EXPECT_EQ(FindFreeSlot(m), -5);
  m.Poke(158, 201, 1);
  m.Poke(0, 0, 'X');
  // The 'D' that opens record 0 is required before any slot is looked at.
  EXPECT_EQ(FindFreeSlot(m), -4);

  m.Poke(0, 0, 'D');
  EditBuffer b = Sales();
  ASSERT_EQ(Write(m, 17, "EXT     ", &b), 0);
  Loaded l = Reload(m, 17);
  ASSERT_EQ(l.parse, 0);
  EXPECT_EQ(int(l.dir.ent[17].kind), 1);
  // Extension definitions take 10 records each from record 211, and slot 17 is the second of them.
  EXPECT_EQ(int(l.dir.ent[17].defrec), 211 + 10);
  EXPECT_EQ(std::string(l.dir.ent[17].filename, 8), "LFSALES ");
  ASSERT_EQ(l.load, 0);
  EXPECT_EQ(l.buf.rows, 5);
  EXPECT_EQ(l.buf.reclen, 21);
  EXPECT_EQ(std::string(l.buf.row[2].attr, 2), "NP");
  EXPECT_EQ(l.buf.row[1].colour, 'G');
  EXPECT_EQ(l.buf.row[1].position, 'R');
  // Counts slot 16, marked by hand above, together with slot 17 just written.
  EXPECT_EQ(m.Ascii(208)[1], 2);
  EXPECT_EQ(FindFreeSlot(m), 18);
  // a block past the file's extent
  EXPECT_EQ(Write(small, 20, "EXT     ", &b), -6);
}

TEST(LfDir, BufferRows) {
  EditBuffer b = Sales();
  EXPECT_EQ(AttrClass(b.row[2].attr), 1);
  const char* codes[] = {"A ", "k ", "NU", "NP", "B2", "b4", "XX", "A"};
  int classes[] = {0, 0, 1, 1, 2, 3, -1, -1};
  for (int i = 0; i < 8; ++i) {
    // Both characters count: for the one-letter "A" the second is the terminator, not the blank
    // that "A " needs, so it has no class.
    char a[2] = {codes[i][0], codes[i][1]};
    EXPECT_EQ(AttrClass(a), classes[i]) << codes[i];
  }
  EXPECT_EQ(ByteLength("NP", 7), 4);
  // Packed digits share their bytes with a sign: 6 digits and the sign are 7 half-bytes, rounded
  // up to 4 bytes, the same as for 7 digits.
  EXPECT_EQ(ByteLength("NP", 6), 4);
  EXPECT_EQ(InsertBufferRow(&b, 5), -1);  // not in use
  ASSERT_EQ(InsertBufferRow(&b, 1), 0);
  EXPECT_EQ(b.row[1].used, 0);
  EXPECT_EQ(std::string(b.row[2].name, 3), "QTY");
  CountRows(&b);
  // Counting stops at the first unused row, so the gap hides the four rows behind it until it is
  // deleted.
  EXPECT_EQ(b.rows, 1);
  ASSERT_EQ(DeleteBufferRow(&b, 1), 0);
  CountRows(&b);
  RecordLength(&b);
  EXPECT_EQ(b.rows, 5);
  EXPECT_EQ(b.reclen, 21);
  for (int i = 0; i < kRows; ++i) Row(b, i, "F", "A ", 1, 0, ' ');
  // Inserting shifts the rows down, so a used last row would be lost.
  EXPECT_EQ(InsertBufferRow(&b, 0), -1);  // the last row is in use
  ASSERT_EQ(DeleteBufferRow(&b, kRows - 1), 0);
  EXPECT_EQ(b.row[kRows - 1].used, 0);
  EXPECT_EQ(DeleteBufferRow(&b, kRows), -1);
}

class LfDirMedia : public dftest::Media {};

TEST_F(LfDirMedia, CreateWriteAndListOnTheVolumes) {
  for (uint16_t dev : {dftest::kFd, dftest::kPtos}) {
    EXPECT_EQ(LfDirFindFreeSlot(dev), -2) << dev;  // no SYS@DIR yet
    ASSERT_EQ(LfDirCreate(dev), 0) << dev;
    EXPECT_EQ(LfDirCreate(dev), -2) << dev;         // already there
    EXPECT_EQ(LfDirFindFreeSlot(dev), 0) << dev;
    EditBuffer b = Sales();
    ASSERT_EQ(LfDirWrite(dev, 0, "SALES   ", &b), 0) << dev;
    EXPECT_EQ(LfDirFindFreeSlot(dev), 1);

    ibxfmprm_s p = Prm(dev, "");
    p.lfdirdrive = dev;
    lfdirbuf_s dir;
    ASSERT_EQ(loddir(&p, &dir), 0) << dev;
    // The search ignores letter case and returns the slot number.
    EXPECT_EQ(dirsrh(&dir, "sales"), 0);
    EditBuffer l;
    ASSERT_EQ(LfDirLoadDefinition(dev, &dir, 0, &l), 0) << dev;
    EXPECT_EQ(l.rows, 5);
    EXPECT_EQ(std::string(l.dataFile, 8), "LFSALES ");
    EXPECT_EQ(l.row[4].colour, ' ');  // a new file of 160 records holds no colours
    EXPECT_EQ(std::string(l.row[1].attr, 2), "NU");
    EXPECT_EQ(LfDirLoadDefinition(dev, &dir, 1, &l), -1);
    // A failed load also clears the buffer, so SALES from the load before it is not left there as
    // if it belonged to slot 1.
    EXPECT_EQ(std::string(l.dataFile, 8), "********");
  }
}

TEST_F(LfDirMedia, FileOfOtherRecordsIsNoDirectory) {
  // 0xC4 is an EBCDIC 'D', so the first byte looks right and the refusal has to come from the
  // 512-byte records.
  std::vector<std::vector<uint8_t>> recs(4, std::vector<uint8_t>(512, 0xC4));  // "D..."
  WriteOffice(dftest::kPtos, "SYS@DIR", 512, 512, recs);
  EXPECT_EQ(LfDirFindFreeSlot(dftest::kPtos), -4);
  EditBuffer b = Sales();
  EXPECT_EQ(LfDirWrite(dftest::kPtos, 0, "SALES   ", &b), -2);
  EXPECT_EQ(LfDirCreate(dftest::kPtos), -2);
}

}  // namespace
