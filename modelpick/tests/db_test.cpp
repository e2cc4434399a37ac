/*
 * Checks how the menu files DISK.MNU and KISYU.MNU become tables in MachineDb, together with the
 * field splitting, number reading, text cutting and table growth below it. The database tests put
 * file texts in memory through DbFixture, run Load or a single reader, and compare the result code
 * and then the rows. A KISYU.MNU section reader needs OpenKisyuMnu or Load to have run first. The
 * allocation tests arm TableAlloc::FailAfter, a static switch outside any one table, so the
 * failure they ask for has to be used up before the test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelpick/core/db.h"
#include "modelpick/tests/fixture.h"
#include "sysroster/mnu.h"

namespace modelpick {
namespace {

using test::DbFixture;
using test::Fixture;

// Reduces a table to its type numbers in row order, so one comparison catches a missing, extra,
// doubled or misplaced row.
std::vector<int> Types(const GrowTable<TypeRow>& t) {
  std::vector<int> v;
  for (uint16_t i = 0; i < t.count(); ++i) v.push_back(t[i].type);
  return v;
}
std::vector<int> Types(const GrowTable<TypeListRow>& t) {
  std::vector<int> v;
  for (uint16_t i = 0; i < t.count(); ++i) v.push_back(t[i].type);
  return v;
}

// The fixture pair per system and PC family: what each table holds after the load and the
// on-demand sections.
TEST(MachineDb, FixtureLoadsPerSystemAndFamily) {
  // Expected values for one system and PC family. A -1 in driverType, kaniRec1 or machineMedia
  // stands for a section that gives no checked row there, and an empty typeMe means no rows at
  // all.
  struct Case {
    int16_t os, family;
    std::vector<int> disk, types;
    int sysVer;
    int driverType, driverComputer;
    std::vector<int> typeMe;
    int kaniRec1;
    int machineMedia, machineRec1;
  };
  const Case cases[] = {
      {1, 1, {1, 2}, {1, 2, 1000}, 0, 2, 9999, {2}, 1, 0x0302, 1},
      {2, 2, {1000}, {1, 2, 1000}, 0, 2, 9999, {2}, -1, -1, -1},
      {4, 1, {1, 2}, {1, 2, 1000}, 1, -1, -1, {}, -1, 0x0302, 1},
      {5, 1, {1, 2, 3}, {1, 2, 3, 1000}, 1, 3, 0, {3}, 1, 0x0302, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "os " << c.os << " family " << c.family);
    DbFixture f(c.os, c.family, Fixture("DISK.MNU"), Fixture("KISYU.MNU"));
    int16_t load = f.db.Load();
    // Load reports kDriverBad here, yet the disk, type and version rows are still compared below.
    // Those tables therefore have to be filled before the driver section is read and must survive
    // its failure.
    if (c.driverType < 0) {
      EXPECT_EQ(load, kDriverBad);  // no #DRIVER sub-block for NT 4 in the fixture
    } else {
      ASSERT_EQ(load, kOk);
      EXPECT_EQ(f.db.drivers[0].recType, c.driverType);
      EXPECT_EQ(f.db.drivers[0].computer, c.driverComputer);
      EXPECT_STREQ(f.db.drivers[0].file, "ZQFLPY");
    }
    EXPECT_EQ(Types(f.db.disk), c.disk);
    EXPECT_EQ(Types(f.db.types), c.types);
    EXPECT_EQ(f.db.sysVer.count(), c.sysVer);
    // The sections from here on are read on demand, and they work even after a Load that ended in
    // kDriverBad, as on os 4.
    EXPECT_EQ(f.db.ReadTypeMeSection(), kOk);
    std::vector<int> me;
    // typeMe holds bare numbers and not rows with a type field, so Types cannot be used on it.
    for (uint16_t i = 0; i < f.db.typeMe.count(); ++i) me.push_back(f.db.typeMe[i]);
    EXPECT_EQ(me, c.typeMe);
    int16_t kani = f.db.ReadKaniSection();
    if (c.kaniRec1 < 0) {
      EXPECT_EQ(kani, kKaniBad);
    } else {
      ASSERT_EQ(kani, kOk);
      EXPECT_EQ(f.db.kani[0].rec[0], c.kaniRec1);
    }
    int16_t machine = f.db.ReadMachineSection(10);
    // For os 2 the result of ReadMachineSection is left unchecked. The continue drops just the
    // machine checks, as long as they stay last in the loop.
    if (c.machineMedia < 0) continue;
    ASSERT_EQ(machine, kOk);
    EXPECT_EQ(f.db.machines[0].media, c.machineMedia);
    EXPECT_EQ(f.db.machines[0].rec[0], c.machineRec1);
    EXPECT_EQ(f.db.machines[0].checkClass, 8);
  }
}

TEST(MachineDb, FixtureRowValues) {
  DbFixture f(5, 1, Fixture("DISK.MNU"), Fixture("KISYU.MNU"));
  ASSERT_EQ(f.db.Load(), kOk);
  EXPECT_STREQ(f.db.disk[2].name, "ＡＴ　特殊");
  EXPECT_EQ(f.db.disk[2].sd2hd, 1);
  EXPECT_EQ(f.db.disk[2].sd2dd, 1);
  // A version is packed with the major number in the high 16 bits and the minor in the low 16, so
  // this is 5.1.
  EXPECT_EQ(f.db.sysVer[0].minVersion, 0x00050001u);
  // FirstType hands back a pointer, and the ASSERT stops the test before a null one is used.
  const TypeRow* t3 = f.db.FirstType(3);
  ASSERT_TRUE(t3);
  EXPECT_EQ(t3->rank, 7);
  EXPECT_EQ(t3->third, 30);
  EXPECT_EQ(t3->nt5Code, 23);
  EXPECT_STREQ(f.db.drivers[0].text, "ブライトクイル　ドライバ");
  ASSERT_EQ(f.db.ReadBrandSection(), kOk);
  ASSERT_EQ(f.db.brands.count(), 1);  // the second brand's flag is for the PC-98
  EXPECT_STREQ(f.db.brands[0].name, "メーカーＡ");
  ASSERT_EQ(f.db.ReadGroupSection(1), kOk);
  EXPECT_EQ(f.db.groups[0].number, 10);
  EXPECT_EQ(f.db.ReadGroupSection(2), kGroupNone);
  // Read twice: one copy.
  ASSERT_EQ(f.db.ReadTypeSection(), kOk);
  // Load has already read this section once. The count stays at the four types 1, 2, 3 and 1000
  // and does not become eight, so a reader has to start from an empty table.
  EXPECT_EQ(f.db.types.count(), 4);
}

// sysroster's reader of the same DISK.MNU sees the same rows and type numbers.
TEST(MachineDb, SharedLibraryReadsTheSameDiskFile) {
  MnuDiskInfo rows[100] = {};
  // Here the caller names the section header, while MachineDb picks it by system. The return value
  // is the number of rows filled in.
  ASSERT_EQ(sysroster::ParseDiskMnu(Fixture("DISK.MNU"), "#FLOPW2K", rows), 3);
  EXPECT_EQ(rows[2].num[0], 3);
  EXPECT_STREQ(rows[2].name, "ＡＴ　特殊");
  sysroster::KisyuTables k = sysroster::ParseKisyuMnu(Fixture("KISYU.MNU"));
  EXPECT_TRUE(k.wp.empty());
}

TEST(Fields, SplitAndNumbers) {
  struct Case {
    std::string line;
    const char* seps;
    std::vector<std::string> fields;
  };
  // Every character of seps splits on its own, and a run of them counts as one break: "1%2~3%%~4"
  // gives four fields, not six. This is why a field's number can shift when an earlier field is
  // empty.
  const Case cases[] = {
      {"名前,5,,,,,0", ",", {"名前", "5", "0"}},  // empty fields do not exist
      {",,a,b,", ",", {"a", "b"}},
      {"1%2~3%%~4", "%~", {"1", "2", "3", "4"}},
      {"×%1", "%~", {"×", "1"}},  // × ends in the byte of "~": it does not split
      {"", ",", {}},
  };
  for (const Case& c : cases) {
    std::string f[8];
    int n = 0;
    SplitFields(c.line, c.seps, f, 8, &n);
    EXPECT_EQ(std::vector<std::string>(f, f + n), c.fields) << c.line;
  }
  // Num16 skips leading blanks, stops at the first character that is no digit and keeps the low 16
  // bits: 65537 - 65536 = 1, and -1 becomes 0xFFFF. Text without a leading number gives 0, the
  // same as a real zero.
  EXPECT_EQ(Num16("  42"), 42);
  EXPECT_EQ(Num16("-1"), 0xFFFF);
  EXPECT_EQ(Num16("65537"), 1);
  EXPECT_EQ(Num16("x"), 0);
  EXPECT_EQ(Num16("12ab"), 12);
}

TEST(Fields, LongTextIsCutAtACharacter) {
  // Five bytes of text plus the terminator. After "ab" and one two-byte kanji a single byte is
  // left, and it stays unused rather than take half a character. Trailing blanks are cut as well.
  char out[6];
  CopyText(out, sizeof out, "ab漢字");  // 6 bytes: the second kanji does not fit whole
  EXPECT_STREQ(out, "ab漢");
  CopyText(out, sizeof out, "abc  ");
  EXPECT_STREQ(out, "abc");
  CopyText(out, sizeof out, "abcdefgh");
  EXPECT_STREQ(out, "abcde");
}

// One DISK.MNU text with the expected result code and the type of each row that is kept, in file
// order.
struct DiskCase {
  const char* what;
  int16_t os, family;
  std::string disk;
  int16_t result;
  std::vector<int> types;
};

TEST(MachineDb, DiskFileEdgeCases) {
  // The seventh field ties a row to a PC family: 1 keeps it on PC/AT and 0 on PC-98, while an
  // unknown family is treated like PC/AT. Without #END the next header is read as a row:
  // "#SYSVER2K" has no second field and gives type 0, then "d,1,1,1,1" gives type 1.
  const DiskCase cases[] = {
      // Four empty fields: the 0 is field 3, so the family flag is not there and the row stays.
      {"empty fields shift", 5, 2, "#FLOPW2K\nA,7,,,,,0\n#END\n", kOk, {7}},
      {"family flag 1 on PC-98", 5, 2, "#FLOPW2K\nA,7,0,0,0,0,1\nB,8,0,0,0,0,0\n#END\n", kOk, {8}},
      {"family flag 0 on PC/AT", 5, 1, "#FLOPW2K\nA,7,0,0,0,0,1\nB,8,0,0,0,0,0\n#END\n", kOk, {7}},
      {"family unknown", 5, 0, "#FLOPW2K\nA,7,0,0,0,0,1\nB,8,0,0,0,0,0\n#END\n", kOk, {7}},
      {"no #END swallows the header", 5, 1, "#FLOPW2K\nA,7\n#SYSVER2K\nd,1,1,1,1\n", kOk,
       {7, 0, 1}},
      {"other system only", 5, 1, "#DISK32\nA,7\n#END\n", kDiskBad, {}},
      {"comments and CR LF", 4, 1, ";x\r\n/y\r\n#DISK\r\nA,7\r\n\r\n#END\r\n", kOk, {7}},
      {"header compared whole", 4, 1, "#DISK \nA,7\n#END\n", kDiskBad, {}},
  };
  for (const DiskCase& c : cases) {
    DbFixture f(c.os, c.family, c.disk, "");
    EXPECT_EQ(f.db.ReadDiskMnu(), c.result) << c.what;
    EXPECT_EQ(Types(f.db.disk), c.types) << c.what;
  }
  DbFixture missing(5, 1, "", "");
  EXPECT_EQ(missing.db.ReadDiskMnu(), kDiskOpen);
  // With both files missing the error for DISK.MNU is the one reported. The KISYU.MNU error below
  // shows only once the disk rows have loaded.
  EXPECT_EQ(missing.db.Load(), kDiskOpen);
  DbFixture noKisyu(5, 1, "#FLOPW2K\nA,7\n#END\n", "");
  EXPECT_EQ(noKisyu.db.Load(), kKisyuOpen);
}

TEST(MachineDb, LongLinesComeInPieces) {
  std::string longName(300, 'N');
  // The line has 302 bytes. The first piece of 259 holds no comma, so its row has no type field
  // and reads 0; the other 43 bytes are 41 N and ",7".
  DbFixture f(5, 1, "#FLOPW2K\n" + longName + ",7\n#END\n", "");
  ASSERT_EQ(f.db.ReadDiskMnu(), kOk);
  // 259 bytes of N, then the rest "NNN...,7" as a second row.
  ASSERT_EQ(f.db.disk.count(), 2);
  EXPECT_EQ(f.db.disk[0].type, 0);
  EXPECT_EQ(f.db.disk[1].type, 7);
  // The name is cut to 31 bytes when it is stored, well below the length of the piece.
  EXPECT_EQ(std::string(f.db.disk[0].name), std::string(31, 'N'));
}

// One KISYU.MNU section reader per case, on the given system.
struct SectionCase {
  const char* what;
  int16_t os;
  std::string kisyu;
  int which;  // 0 type, 1 type-me, 2 driver, 3 group(1), 4 machine(10), 5 kani, 6 type-sub
  int16_t result;
  int count;
};

// Runs the reader chosen by which. The count is taken whatever the result, so a case can also fix
// how many rows remain after an error. The arguments 1 and 10 match the "%1" and "%10" sub-blocks
// in the case texts.
int16_t RunSection(MachineDb& db, int which, int* count) {
  int16_t r = 0;
  switch (which) {
    case 0: r = db.ReadTypeSection(); *count = db.types.count(); break;
    case 1: r = db.ReadTypeMeSection(); *count = db.typeMe.count(); break;
    case 2: r = db.ReadDriverSection(); *count = db.drivers.count(); break;
    case 3: r = db.ReadGroupSection(1); *count = db.groups.count(); break;
    case 4: r = db.ReadMachineSection(10); *count = db.machines.count(); break;
    case 5: r = db.ReadKaniSection(); *count = db.kani.count(); break;
    default: r = db.ReadTypeSubSection(); *count = db.typeSub.count(); break;
  }
  return r;
}

TEST(MachineDb, SectionEdgeCases) {
  const std::string m9x = "#MACHINE\n%10\n";
  std::string sixteen;  // fields 11 to 26
  // Sixteen filler fields bring a machine row from field 10 to field 26, so the next value
  // appended is field 27, the check class.
  for (int i = 11; i <= 26; ++i) sixteen += "%1";
  // Readers differ in what an absent or repeated sub-block means. Type-me without a fitting
  // sub-block is kOk with no rows, while driver gives kDriverBad and group kGroupNone. Type-me
  // joins two sub-blocks of the same number, but driver stops after the first. A stray "%" line
  // inside a sub-block is an error, and the rows read before it stay in the table.
  const SectionCase cases[] = {
      {"type valid 0 dropped", 1, "#TYPE\n1%0%3\n2%1%3\n#END\n", 0, kOk, 1},
      {"type header with blank", 1, "#TYPE \n1%1%3\n#END\n", 0, kTypeBad, 0},
      {"two flat sections", 1, "#TYPE\n1%1\n#END\nx\n#TYPE\n2%1\n#END\n", 0, kOk, 2},
      {"rows after #END ignored", 1, "#TYPE\n1%1\n#END\n2%1\n", 0, kOk, 1},
      {"type-me group 2 on NT 4", 4, "#TYPEME\n%1\n5\n%END\n%2\n6\n7\n%END\n#END\n", 1, kOk, 2},
      {"type-me group 2 not on 9x", 1, "#TYPEME\n%2\n6\n%END\n#END\n", 1, kOk, 0},
      {"type-me stray %", 1, "#TYPEME\n%1\n5\n%3\n6\n%END\n", 1, kTypeMeBad, 1},
      {"type-me two sub-blocks", 5, "#TYPEME\n%3\n5\n%END\n%3\n6\n%END\n#END\n", 1, kOk, 2},
      {"type-sub stray %", 1, "#TYPESUB\n%1\n%9\n", 6, kTypeMeBad, 0},
      {"driver waits for its header", 5, "#DRIVER\n%3\nA%t%1%1%0\n%END\n%3\nB%t%1%1%0\n%END\n",
       2, kOk, 1},
      {"driver stray %", 5, "#DRIVER\n%3\n%4\n", 2, kDriverBad, 0},
      {"driver none", 5, "#DRIVER\n%1\nA%t%1%1%0\n%END\n", 2, kDriverBad, 0},
      {"kani valid 0", 1, "#KANI\n%1\n1%A%1%0%1%1%1%1%1%1\n1%B%1%1%1%1%1%1%1%1\n%END\n", 5, kOk, 1},
      {"kani stray %", 1, "#KANI\n%1\n%x\n", 5, kKaniBad, 0},
      {"group without sub-block", 1, "#GROUP\n%2\nG%5%1%1%1\n%END\n", 3, kGroupNone, 0},
      // #GROUP does not stop at "#END": a later "%1" line opens the sub-block.
      {"group opened by a later line", 1, "#GROUP\n%2\n%END\n#END\n#KANI\n%1\nG%5%1%1%1\n%END\n", 3,
       kOk, 1},
      {"group stray %", 1, "#GROUP\n%1\nG%5%1%1%1\n%7\n", 3, kGroupBad, 1},
      {"group valid 0 on NT 5", 5, "#GROUP\n%1\nG%5%1%1%0\nH%6%0%0%1\n%END\n", 3, kOk, 1},
      {"machine check class not 8", 1, m9x + "M%1%1%2%3%1%2%3%4%5" + sixteen + "%9\n%END\n", 4,
       kMachineNone, 0},
      {"machine stray %", 1, m9x + "%11\n", 4, kMachineBad, 0},
  };
  for (const SectionCase& c : cases) {
    DbFixture f(c.os, 1, "", c.kisyu);
    // The section readers work on the opened KISYU.MNU text. DISK.MNU is missing in this fixture,
    // so Load would fail before reaching them.
    ASSERT_EQ(f.db.OpenKisyuMnu(), kOk);
    int count = -1;
    EXPECT_EQ(RunSection(f.db, c.which, &count), c.result) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
}

TEST(MachineDb, MachineRowWithoutCheckClassIsKept) {
  // Fields 1-10 only: kept with check class 0. A field 27 of 8: kept with 8.
  std::string rows = "#MACHINE\n%10\nM%4%1%258%3%1%2%3%4%5\n";
  rows += "N%4%1%2%3%1%2%3%4%5";
  for (int i = 11; i <= 26; ++i) rows += "%1";
  rows += "%8\n%END\n";
  DbFixture f(1, 1, "", rows);
  ASSERT_EQ(f.db.OpenKisyuMnu(), kOk);
  ASSERT_EQ(f.db.ReadMachineSection(10), kOk);
  ASSERT_EQ(f.db.machines.count(), 2);
  EXPECT_EQ(f.db.machines[0].checkClass, 0);
  // Field 5 gives the high byte and field 4 the low one: 3 and 258 & 0xFF = 2 make 0x0302.
  EXPECT_EQ(f.db.machines[0].media, 0x0302);  // 258 keeps its low byte
  EXPECT_EQ(f.db.machines[0].autoClass, 4);
  EXPECT_EQ(f.db.machines[1].checkClass, 8);
}

TEST(MachineDb, DriverRowWithFiveAndSixFields) {
  // Field 5 fills both notInstalled and computer when the row ends there, so A gets 7 twice. A
  // sixth field replaces computer alone, as in B.
  DbFixture f(1, 1, "", "#DRIVER\n%1\nA%t%2%3%7\nB%t%2%3%7%9999\n%END\n");
  ASSERT_EQ(f.db.OpenKisyuMnu(), kOk);
  ASSERT_EQ(f.db.ReadDriverSection(), kOk);
  ASSERT_EQ(f.db.drivers.count(), 2);
  EXPECT_EQ(f.db.drivers[0].notInstalled, 7);
  EXPECT_EQ(f.db.drivers[0].computer, 7);
  EXPECT_EQ(f.db.drivers[1].notInstalled, 7);
  EXPECT_EQ(f.db.drivers[1].computer, 9999);
}

TEST(MachineDb, DroppedRowLeavesNoTraceInTheSlot) {
  // The dropped row's check class must not reach the next row, which has none.
  std::string rows = "#MACHINE\n%10\nX%1%0";
  // X has 0 in its third field, the valid flag, and is dropped although its check class of 8 would
  // pass. Its other filler fields are 1, so a value left over from it would show in Y.
  for (int i = 4; i <= 26; ++i) rows += "%1";
  rows += "%8\nY%2%1%2%3\n%END\n";
  DbFixture f(1, 1, "", rows);
  ASSERT_EQ(f.db.OpenKisyuMnu(), kOk);
  ASSERT_EQ(f.db.ReadMachineSection(10), kOk);
  ASSERT_EQ(f.db.machines.count(), 1);
  EXPECT_STREQ(f.db.machines[0].name, "Y");
  EXPECT_EQ(f.db.machines[0].checkClass, 0);
  EXPECT_EQ(f.db.machines[0].rec[0], 0);
}

// One slot always stays free: a table of capacity 50 takes 49 rows, and the next Append allocates
// before it stores.
TEST(GrowTable, CapacityStepsAndFailures) {
  GrowTable<uint16_t> t(50, kNoType);
  for (int i = 0; i < 49; ++i) ASSERT_EQ(t.Append(uint16_t(i)), kOk);
  EXPECT_EQ(t.capacity(), 50);
  ASSERT_EQ(t.Append(49), kOk);  // the 50th row (count 49) grows the table first
  EXPECT_EQ(t.capacity(), 100);
  EXPECT_EQ(t[99], kNoType);  // new rows hold the preset
  // The next allocation fails, and only that one. The 49 rows appended below bring the count to 99
  // without allocating, so the failure falls exactly on the Append after them.
  TableAlloc::FailAfter(1);
  for (int i = 50; i < 99; ++i) ASSERT_EQ(t.Append(uint16_t(i)), kOk);
  EXPECT_EQ(t.Append(99), kNoMemory);
  // A failed Append leaves count and capacity as they were, so the rows already stored remain
  // usable.
  EXPECT_EQ(t.count(), 99);
  EXPECT_EQ(t.capacity(), 100);
  EXPECT_EQ(t.Append(99), kOk);  // the next allocation works again
  t.Free();
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.capacity(), 0);
}

TEST(GrowTable, SixteenBitCapacityNeverWraps) {
  // Capacity grows by 100 and is held in 16 bits. From 65500 the next step would be 65600, above
  // 65535, and must be refused rather than wrap to 64.
  GrowTable<uint8_t> t(100, 0);
  int16_t r = kOk;
  int rows = 0;
  while ((r = t.Append(1)) == kOk) ++rows;
  EXPECT_EQ(r, kNoMemory);
  EXPECT_EQ(t.capacity(), 65500);
  EXPECT_EQ(rows, 65499);  // the last row is never filled
}

TEST(MachineDb, OutOfMemoryStopsTheReaderAndKeepsRows) {
  std::string kisyu = "#TYPE\n";
  for (int i = 1; i <= 60; ++i) kisyu += std::to_string(i) + "%1%1\n";
  kisyu += "#END\n";
  DbFixture f(1, 1, "", kisyu);
  ASSERT_EQ(f.db.OpenKisyuMnu(), kOk);
  // FailAfter counts allocations: the first gives room for 49 rows, and the second, needed for row
  // 50, fails.
  TableAlloc::FailAfter(2);  // the first block works, growing to 100 fails
  EXPECT_EQ(f.db.ReadTypeSection(), kNoMemory);
  EXPECT_EQ(f.db.types.count(), 49);
  // The retry starts over and ends with 60 rows, not the 49 kept plus 60 more.
  EXPECT_EQ(f.db.ReadTypeSection(), kOk);
  EXPECT_EQ(f.db.types.count(), 60);
}

TEST(Environment, FamilyIndex) {
  struct Case {
    int16_t os, family, index;
  };
  // Family 1 gives index 0 on both systems tried. Family 2 gives 1 on os 1 but 2 on os 2 and 6. An
  // unknown family, or a system number of 0 or 7, falls to 3.
  const Case cases[] = {{1, 1, 0}, {5, 1, 0}, {1, 2, 1}, {2, 2, 2}, {6, 2, 2},
                        {5, 0, 3}, {7, 1, 3}, {0, 1, 3}};
  for (const Case& c : cases) EXPECT_EQ(PcFamilyIndexOf(c.os, c.family), c.index) << c.os << c.family;
}

}  // namespace
}  // namespace modelpick
