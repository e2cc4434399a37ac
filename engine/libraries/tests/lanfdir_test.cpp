// The LANFILE directory: its table from SYS@DIR, the search by data name, item layouts
// turned into field tables, and the rounded lengths of LANFILE data files.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/datafile/tests/dftest.h"
#include "engine/libraries/lanfdir.h"
#include "engine/libraries/tests/sysdir_fixture.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"

namespace {

using Dir = sysdir::Builder;

// Feeds ParseDirectory from records built in memory: dir_ holds the directory, and Dir::Read is
// the callback through which the parser fetches it, so these tests need no drive or file.
class LanfileDirectory : public dftest::Clean {
 protected:
  void SetUp() override {
    dftest::Clean::SetUp();
    // Record 0 has to begin with "D"; with another letter there the parser answers -4, as
    // ForeignOrDamagedDirectories checks with "X".
    dir_.Put(0, 0, "D");
    ASSERT_EQ(lfbuf_init(), 0);
  }
  void TearDown() override {
    lfbuf_term();
    dftest::Clean::TearDown();
  }
  int16_t Parse(int32_t extent) {
    // Cleared before each parse, so an entry left by an earlier call in the same test cannot
    // satisfy a later check. The extent passed in decides whether extension groups are looked at.
    std::memset(&tbl_, 0, sizeof(tbl_));
    return lanfdir::ParseDirectory(Dir::Read, &dir_, extent, &tbl_);
  }
  Dir dir_;
  lfdirbuf_s tbl_;
};

// Status 1 marks a defined entry. Any other status tried here leaves the data name blank and the
// file name as asterisks in the table.
TEST_F(LanfileDirectory, BasicEntriesAndFreeSlots) {
  dir_.Basic(0, "SALES", 1, 3, 40);
  dir_.Basic(1, "FREE", 0, 3, 40);
  dir_.Basic(2, "OTHER", 2, 3, 40);
  ASSERT_EQ(Parse(200), 0);
  EXPECT_EQ(+tbl_.groups, 0);
  EXPECT_EQ(std::string(tbl_.ent[0].dataname, 8), "SALES   ");
  EXPECT_EQ(std::string(tbl_.ent[0].filename, 8), "DATA    ");
  EXPECT_EQ(+tbl_.ent[0].items, 3);
  EXPECT_EQ(+tbl_.ent[0].reclen, 40);
  EXPECT_EQ(+tbl_.ent[0].defrec, 2);
  // Slot 1 has status 0, slot 2 has status 2, and slot 15, the last before the extension entries,
  // was never filled in.
  for (int i : {1, 2, 15}) {
    EXPECT_EQ(std::string(tbl_.ent[i].dataname, 8), "        ") << i;
    EXPECT_EQ(std::string(tbl_.ent[i].filename, 8), "********") << i;
  }
  EXPECT_EQ(+tbl_.ent[2].status, 2);
  EXPECT_EQ(dirsrh(&tbl_, "sales"), 0);
  // Cut to 8 this is "SALESXXX", which differs from the stored name padded with blanks.
  EXPECT_EQ(dirsrh(&tbl_, "SALESXXXXX"), -1);
  // Only defined entries are found, whatever the status of the others.
  std::memcpy(tbl_.ent[2].dataname, "OTHER   ", 8);
  EXPECT_EQ(dirsrh(&tbl_, "OTHER"), -1);
  // The stored name now fills all 8 bytes, so the typed one matches only after being both
  // upper-cased and cut.
  std::memcpy(tbl_.ent[0].dataname, "SALESLON", 8);
  EXPECT_EQ(dirsrh(&tbl_, "SalesLongName"), 0);  // cut to its first 8
}

// An extension entry lands in the table at 16 + 16 * group + slot: group 0 slot 0 is entry 16, and
// group 4 slot 15 is 16 + 64 + 15 = 95.
TEST_F(LanfileDirectory, ExtensionGroupsByExtentAndCount) {
  dir_.Basic(0, "SALES", 1, 3, 40);
  dir_.Extension(0, 0, "EXT0", 1, 0x110, "EXTFILE");
  dir_.Extension(4, 15, "LAST", 1, 0x110, "EXTFILE");
  dir_.Extension(4, 14, "GONE", 0, 0x110, "EXTFILE");
  struct Case {
    int32_t extent;
    int8_t count;
    int16_t result, groups;
    bool last;
  } cases[] = {
      {208, 5, 0, 0, false},   // too small for extensions: the count is not read
      {-5, 5, 0, 0, false},    // a PC-file directory's extent
      {209, 0, 0, 0, false},
      {209, 5, 0, 5, true},
      {209, 6, -4, 0, false},
      {209, -1, -4, 0, false},
  };
  for (const Case& c : cases) {
    // The group count is read as a signed byte: 0 to 5 are accepted, while 6 and -1 give -4 and
    // leave groups at 0. The basic entries are in the table even after that refusal.
    dir_.At(158, 201)[0] = uint8_t(c.count);
    EXPECT_EQ(Parse(c.extent), c.result) << c.extent << " " << int(c.count);
    EXPECT_EQ(+tbl_.groups, c.groups) << int(c.count);
    EXPECT_EQ(tbl_.ent[95].status == 1, c.last) << int(c.count);
    EXPECT_EQ(std::string(tbl_.ent[0].dataname, 5), "SALES");
  }
  // The loop's last case left the count at -1. Correcting that byte alone makes the parse succeed.
  ASSERT_EQ(Parse(209), -4);
  dir_.At(158, 201)[0] = 5;
  ASSERT_EQ(Parse(209), 0);
  EXPECT_EQ(std::string(tbl_.ent[16].dataname, 8), "EXT0    ");
  EXPECT_EQ(+tbl_.ent[16].kind, 1);
  EXPECT_EQ(+tbl_.ent[16].defrec, 0x110);
  EXPECT_EQ(+tbl_.ent[16].items, 0);
  EXPECT_EQ(std::string(tbl_.ent[95].filename, 8), "EXTFILE ");
  EXPECT_EQ(std::string(tbl_.ent[94].filename, 8), "********");
  EXPECT_EQ(dirsrh(&tbl_, "last"), 95);
}

TEST_F(LanfileDirectory, ForeignOrDamagedDirectories) {
  dir_.Basic(0, "SALES", 1, 3, 40);
  dir_.fail = 1;
  EXPECT_EQ(Parse(100), -3);
  dir_.fail = 2;
  EXPECT_EQ(Parse(100), -3);  // the entry's definition cannot be read
  // Set far beyond the number of reads made here, so the cases below fail only for their values.
  dir_.fail = 1 << 30;
  // The limits are 0 to 100 items and a record length of up to 1024. An entry with 0 items and
  // length 0 passes here, but dirtofld refuses it later.
  for (auto [items, reclen, result] : {std::tuple{101, 40, -4}, {3, 1025, -4}, {-1, 40, -4},
                                       {100, 1024, 0}, {0, 0, 0}}) {
    dir_.Basic(0, "SALES", 1, int16_t(items), int16_t(reclen));
    EXPECT_EQ(Parse(100), result) << items << " " << reclen;
  }
  dir_.Put(0, 0, "X");
  EXPECT_EQ(Parse(100), -4);
}

// Up to 256, the record length rounds up to 32, 64, 128 or 256 in a block of 256, so 33 becomes 64
// and 129 becomes 256. From 257 to 1024 both lengths stay as given; anything outside 1 to 1024
// gives -1.
TEST_F(LanfileDirectory, RoundedLengths) {
  struct Case {
    int16_t in, rec, blk;
  } cases[] = {{1, 32, 256},   {32, 32, 256},   {33, 64, 256},   {100, 128, 256}, {129, 256, 256},
               {256, 256, 256}, {257, 257, 257}, {300, 300, 300}, {1024, 1024, 1024},
               {0, -1, -1},    {1025, -1, -1},  {-3, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(lfrlen(c.in), c.rec) << c.in;
    EXPECT_EQ(lfblen(c.in), c.blk) << c.in;
  }
}

// Item layouts through dirtofld, from a SYS@DIR kept in a PC file.
class LanfileItems : public dftest::Clean {
 protected:
  void SetUp() override {
    dftest::Clean::SetUp();
    pcrec::ResetState();
    record::ResetState();
    // The driver library linked in, with no media: a failed open's format check stays here.
    ptosimg::UseImages(tmp_, {});
    ibm_drvmod_set(1, 0, 0);
    dir_.Put(0, 0, "D");
  }
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    record::ResetState();
    pcrec::ResetState();
    dftest::Clean::TearDown();
  }
  // Writes the directory (records 0..last) as a PC file and loads its table.
  void Load(int32_t last = 160) {
    path_ = tmp_.file("SYSDIR.DAT");
    testsupport::WriteFileBytes(path_, dir_.Bytes(last + 1));
    std::memset(&prm_, 0, sizeof(prm_));
    // Device code 42 takes the directory from the PC file named in lfdirpath.
    prm_.lfdirdrive = 42;
    std::snprintf(prm_.lfdirpath, sizeof(prm_.lfdirpath), "%s", path_.c_str());
    // One directory record is 256 bytes. Both fields are set again on each load because dirtofld
    // overwrites them with the sum of the item widths.
    prm_.commreclen = prm_.commblklen = 256;
    ASSERT_EQ(loddir(&prm_, &tbl_), 0);
    prm_.lfdirindex = 0;
  }
  // Adds item k to the definition of entry 0. The pairs d, f and d2, f2 are alternative digits and
  // decimals, of which the layout character picks one.
  void Item(int k, const char* name, int8_t d, int8_t f, char a, char b, int8_t d2 = 0,
            int8_t f2 = 0) {
    dir_.Item(0, k, name, d, f, a, b, d2, f2);
  }
  testsupport::TempDir tmp_;
  Dir dir_;
  std::string path_;
  ibxfmprm_s prm_;
  lfdirbuf_s tbl_;
  fldtbl_s fld_;
};

// Numeric PC widths add a place for the sign and, with decimals, one for the point: packed 7,2
// takes 7 + 1 + 1 = 9 on the PC and 4 bytes on the office side. Letter A leaves the choice of type
// to the second letter.
TEST_F(LanfileItems, AttributeLettersAndWidths) {
  dir_.Basic(0, "SALES", 1, 10, 60);
  struct Case {
    char a, b;
    int8_t d, f;
    int8_t attr;
    uint16_t pc, ibm;
  } cases[] = {
      {'A', 'B', 4, 0, FA_B2, 5, 2}, {'A', 'D', 9, 0, FA_B4, 10, 4}, {'A', 'P', 7, 2, FA_SP, 9, 4},
      {'A', 'X', 5, 0, FA_AK, 5, 5}, {'B', ' ', 3, 0, FA_B2, 4, 2},  {'D', ' ', 6, 0, FA_B4, 7, 4},
      {'K', ' ', 6, 0, FA_N4, 6, 6}, {'N', ' ', 5, 0, FA_SU, 6, 5},  {'N', ' ', 5, 1, FA_SU, 7, 5},
      {'Q', ' ', 3, 0, FA_AK, 3, 3},
  };
  int k = 0;
  for (const Case& c : cases) Item(k++, "ITEM", c.d, c.f, c.a, c.b);
  Load();
  ASSERT_EQ(fldtblinit(), 0);
  ASSERT_EQ(dirtofld(&prm_, &tbl_, &fld_), 0);
  ASSERT_EQ(+fld_.count, 10);
  EXPECT_EQ(+fld_.reclen, 60);
  // Offsets follow the office-side widths: 0, 2, 6, 10, 15 and so on, ending at 40. The
  // communication length becomes that 40, while fld_.reclen keeps the 60 of the definition.
  int16_t off = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(+fld_.ent[i].attr, cases[i].attr) << i;
    EXPECT_EQ(+fld_.ent[i].pclen, cases[i].pc) << i;
    EXPECT_EQ(+fld_.ent[i].ibmlen, cases[i].ibm) << i;
    EXPECT_EQ(+fld_.ent[i].offset, off) << i;
    EXPECT_EQ(+fld_.ent[i].y2k, 0);
    off = int16_t(off + cases[i].ibm);
  }
  EXPECT_EQ(std::string(fld_.ent[0].name, 10), "ITEM      ");
  EXPECT_EQ(+prm_.commreclen, off);  // the sum of the office-side widths
  EXPECT_EQ(+prm_.commblklen, off);
}

TEST_F(LanfileItems, LayoutCharacterChoosesTheDigitPair) {
  dir_.Basic(0, "SALES", 1, 1, 10);
  Item(0, "N", 3, 0, 'N', ' ', 7, 2);
  Load();
  ASSERT_EQ(dirtofld(&prm_, &tbl_, &fld_), 0);
  EXPECT_EQ(+fld_.ent[0].digits, 3);
  // Record 2 is the definition record of entry 0. A "2" in its byte 1 selects the pair 7,2, so the
  // PC width becomes 7 + 1 + 1 = 9.
  dir_.Put(2, 1, "2");
  // The change was made in memory only; the file must be written again before dirtofld can see it.
  Load();
  ASSERT_EQ(dirtofld(&prm_, &tbl_, &fld_), 0);
  EXPECT_EQ(+fld_.ent[0].digits, 7);
  EXPECT_EQ(+fld_.ent[0].decimals, 2);
  EXPECT_EQ(+fld_.ent[0].pclen, 9);
}

TEST_F(LanfileItems, DefinitionsWithoutItemsOrOutOfRange) {
  // (A length over 1024 already stops loddir.)
  for (auto [items, reclen] : {std::pair{0, 10}, {1, 0}}) {
    dir_.Basic(0, "SALES", 1, int16_t(items), int16_t(reclen));
    Item(0, "N", 3, 0, 'N', ' ');
    Load();
    // A stale count, to show that a refusal resets it to 0.
    fld_.count = 9;
    EXPECT_EQ(dirtofld(&prm_, &tbl_, &fld_), -4) << items << " " << reclen;
    EXPECT_EQ(+fld_.count, 0);
  }
}

TEST_F(LanfileItems, PcFileDirectoryLoadsBasicEntriesOnly) {
  dir_.Basic(0, "SALES", 1, 1, 10);
  dir_.At(158, 201)[0] = 5;  // would add groups on a volume
  // 701 records are far more than the extension groups need, so it is not a short file that keeps
  // them out.
  Load(700);
  EXPECT_EQ(+tbl_.groups, 0);
  prm_.lfdirpath[0] = 0;
  EXPECT_EQ(loddir(&prm_, &tbl_), -2);
}

TEST_F(LanfileItems, PartialReadStopsAtTheFailingRecord) {
  Load(3);
  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(42, &h, 65535), 2);
  std::snprintf(h.fname, sizeof(h.fname), "%s", path_.c_str());
  h.reclen = h.blklen = 256;
  ASSERT_EQ(ibm_open(&h), 0);
  // The 0xAA fill tells records that were read from those never reached.
  std::vector<uint8_t> buf(5 * 256, 0xAA);
  EXPECT_EQ(lf_sctred(&h, buf.data(), 2, 5), -1);  // records 2 and 3 exist
  // Record 3 is the second in the buffer and has been replaced; record 4, the third, does not
  // exist, so its place keeps the fill. A failed read can thus leave the buffer partly filled.
  EXPECT_NE(buf[256 + 10], 0xAA);
  EXPECT_EQ(buf[2 * 256 + 10], 0xAA);
  ibm_close(&h);
  ibm_drv_term(&h);
}

}  // namespace
