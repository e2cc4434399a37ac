/*
 * Checks how the running system is classified and how its floppy drivers are judged. Plain
 * functions turn the version record, the product version and the PC family settings into the
 * values the rest works with. The driver tests then pair a loaded DbFixture with FakeQueries,
 * which answers in place of a real PC, and compare the code or recommendation that comes out. The
 * driver tables must be read before either driver function is called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modelpick/core/environment.h"
#include "modelpick/tests/fixture.h"

namespace modelpick {
namespace {

TEST(Environment, OsKindFromTheVersionRecord) {
  struct Case {
    const char* what;
    bool ok;
    uint32_t platform, major, minor;
    const char* sp;
    int16_t kind;
  };
  // On the Windows platform major must be 4: minor 0 and 3 depend on the service pack letter,
  // where B or C in either case gives 2, then 10 and 89 give 3 and 90 gives 6. On NT, major 4
  // gives 4 and 5 or 10 gives 5. Everything else is 0, and so is a failed call, whatever the
  // record holds.
  const Case cases[] = {
      {"95", true, kPlatformWindows, 4, 0, "", 1},
      {"95 A", true, kPlatformWindows, 4, 0, " A", 1},
      {"95 B", true, kPlatformWindows, 4, 0, " B", 2},
      {"95 c lower case", true, kPlatformWindows, 4, 3, " c", 2},
      {"98", true, kPlatformWindows, 4, 10, " A", 3},
      {"89", true, kPlatformWindows, 4, 89, "", 3},
      {"Me", true, kPlatformWindows, 4, 90, "", 6},
      {"9x below 4", true, kPlatformWindows, 3, 95, "", 0},
      {"NT 4", true, kPlatformNt, 4, 0, "Service Pack 6", 4},
      {"2000", true, kPlatformNt, 5, 0, "", 5},
      {"XP", true, kPlatformNt, 5, 1, "", 5},
      {"10", true, kPlatformNt, 10, 0, "", 5},
      {"NT 3.51", true, kPlatformNt, 3, 51, "", 0},
      {"Win32s", true, kPlatformWin32s, 3, 10, "", 0},
      {"failed call", false, kPlatformNt, 5, 1, "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OsKindOf(c.ok, c.platform, c.major, c.minor, c.sp), c.kind) << c.what;
}

TEST(Environment, VersionNamesAndFolders) {
  // The number before the dot goes into the file name. No digits there gives -1, which is written
  // into the name as it is, while "0.00" gives a real 0; a caller has to tell the two apart.
  EXPECT_EQ(VxdName(ProductVersionOf("14.00")), "ZQ14VF.VXD");
  EXPECT_EQ(VxdName(ProductVersionOf("")), "ZQ-1VF.VXD");
  EXPECT_EQ(ProductVersionOf(".5"), -1);
  EXPECT_EQ(ProductVersionOf("0.00"), 0);
  EXPECT_EQ(WithYen("C:\\QZR"), "C:\\QZR\\");
  EXPECT_EQ(WithYen("C:\\QZR\\"), "C:\\QZR\\");
  EXPECT_EQ(WithYen("C:\\表"), "C:\\表\\");  // 表 ends in the byte of "\"
  EXPECT_EQ(WithYen(""), "\\");
  // These are arrays because the trimming is done in place. The text of blanks alone checks that
  // it stops at the start of the buffer.
  char blanks[] = "   ", text[] = "ab  ";
  TrimTrailingBlanks(blanks);
  TrimTrailingBlanks(text);
  EXPECT_STREQ(blanks, "");
  EXPECT_STREQ(text, "ab");
}

TEST(Environment, PcFamilyOverrideAndInstallClass) {
  struct Case {
    int16_t detected, override, inst, family;
    bool write;
  };
  // A nonzero override wins and is the one case that asks for a write. Otherwise a nonzero install
  // class replaces the detected family, so detected 1 with install class 2 gives 2, and detection
  // counts only when both are 0.
  const Case cases[] = {{1, 2, 0, 2, true}, {1, 0, 2, 2, false}, {2, 0, 0, 2, false},
                        {0, 0, 0, 0, false}, {0, 0, 1, 1, false}};
  for (const Case& c : cases) {
    bool write = false;
    EXPECT_EQ(ResolvePcFamily(c.detected, c.override, c.inst, &write), c.family);
    EXPECT_EQ(write, c.write);
  }
  bool write = false;
  // The resolved family feeds straight into the index: detected family 2 on os 1 gives 1.
  EXPECT_EQ(PcFamilyIndexOf(1, ResolvePcFamily(2, 0, 0, &write)), 1);
}

// Stands in for the PC: a test sets which drivers exist, their names, the installed version and
// the adapter's package. A missing driver is reported as -1 with the output left untouched.
struct FakeQueries : DriverQueries {
  bool hasDrive = true, hasFdc = true, adapter = false;
  DriverFile drive, fdc;
  uint32_t installed = 0x00050001;
  int sysvCalls = 0;
  int16_t FileInfo(int16_t, DriverFile* out) override {
    if (!hasDrive) return -1;
    *out = drive;
    return 0;
  }
  // The controller is found only in mode 2, so a caller that asks with another mode sees none.
  int16_t FileInfoFdc(int16_t mode, DriverFile* out) override {
    if (!hasFdc || mode != 2) return -1;
    *out = fdc;
    return 0;
  }
  // Compares packed versions as plain numbers, which works because the major part is in the high
  // bits. The counter shows whether the check asked at all.
  int16_t DrvSysV(const char*, uint32_t minimum) override {
    ++sysvCalls;
    return installed >= minimum ? 1 : 0;
  }
  bool AdapterPackagePresent() override { return adapter; }
};

// The NT 5 driver check over drive and controller driver names.
TEST(Environment, DriverCheckOnNt5) {
  struct Case {
    const char* drive;
    const char* fdc;  // nullptr: no controller found
    bool adapter;
    uint32_t installed;
    int16_t result;
  };
  // Without a controller the floppy driver's name decides: sfloppy.sys 41, no name 43, another
  // name 42. With one, the names sdfdc.sys and sdfloppy.sys or the adapter's package give 44, and
  // other unexpected pairs 42. The regular pair gives 0, or 24 when 5.0 is installed and 5.1 is
  // the minimum.
  const Case cases[] = {
      {"sfloppy.sys", nullptr, false, 0x50001, 41},
      {"", nullptr, false, 0x50001, 43},
      {"flpydisk.sys", nullptr, false, 0x50001, 42},
      {"sfloppy.sys", "zqflpy.sys", false, 0x50001, 42},
      {"", "zqflpy.sys", false, 0x50001, 42},
      {"flpydisk.sys", "ibmfdc.sys", false, 0x50001, 42},
      {"flpydisk.sys", "sdfdc.sys", false, 0x50001, 44},
      {"sdfloppy.sys", "zqflpy.sys", false, 0x50001, 44},
      {"flpydisk.sys", "zqflpy.sys", true, 0x50001, 44},
      {"flpydisk.sys", "zqflpy.sys", false, 0x50001, 0},
      {"flpydisk.sys", "zqflpy.sys", false, 0x50000, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drive << " / " << (c.fdc ? c.fdc : "none"));
    test::DbFixture f(5, 1, test::Fixture("DISK.MNU"), test::Fixture("KISYU.MNU"));
    ASSERT_EQ(f.db.Load(), kOk);
    FakeQueries q;
    q.drive.file = c.drive;
    q.hasFdc = c.fdc != nullptr;
    if (c.fdc) q.fdc.file = c.fdc;
    q.adapter = c.adapter;
    q.installed = c.installed;
    FloppyDriverInfo info;
    EXPECT_EQ(CheckFloppyDrivers(f.db, &q, 1, &info), c.result);
    EXPECT_EQ(q.sysvCalls, 1);  // every version row is checked, whatever the names say
  }
}

TEST(Environment, DriverCheckWithoutVersionRowsAndOnOtherSystems) {
  test::DbFixture nt5(5, 1, "#FLOPW2K\nA,1\n#END\n", test::Fixture("KISYU.MNU"));
  ASSERT_EQ(nt5.db.Load(), kOk);
  FakeQueries q;
  q.drive.file = "sfloppy.sys";
  q.hasFdc = false;
  FloppyDriverInfo info;
  // The same names give 41 in the table above. Without version rows the check ends in 0, whatever
  // the driver names are.
  EXPECT_EQ(CheckFloppyDrivers(nt5.db, &q, 1, &info), 0);

  // NT 4: the first version below its minimum gives 24.
  test::DbFixture nt4(4, 1, test::Fixture("DISK.MNU"), "#TYPE\n1%1%1%1%1%1\n#END\n#DRIVER\n%2\nX%t%1%1%0\n%END\n");
  ASSERT_EQ(nt4.db.Load(), kOk);
  FakeQueries q4;
  // 0x40009 is 4.9. The minor part is compared as a number, so 9 is below 10, and 0x4000A is the
  // lowest version that passes.
  q4.installed = 0x40009;  // the fixture asks for 4.10
  FloppyDriverInfo info4;
  EXPECT_EQ(CheckFloppyDrivers(nt4.db, &q4, 1, &info4), 24);
  q4.installed = 0x4000A;
  info4 = {};
  EXPECT_EQ(CheckFloppyDrivers(nt4.db, &q4, 1, &info4), 0);

  test::DbFixture w98(3, 1, test::Fixture("DISK.MNU"), test::Fixture("KISYU.MNU"));
  ASSERT_EQ(w98.db.Load(), kOk);
  FakeQueries q98;
  FloppyDriverInfo info98;
  EXPECT_EQ(CheckFloppyDrivers(w98.db, &q98, 1, &info98), 0);
  // On os 3 the 0 comes without a single version query.
  EXPECT_EQ(q98.sysvCalls, 0);
}

TEST(Environment, DriverRecommendation) {
  struct Case {
    const char* what;
    int16_t os, family;
    int16_t chk3;
    bool found;
    const char* file;
    uint16_t type, level, computer;
    const char* desc;
  };
  // With no match, type and computer fall back to 9999 on PC/AT but to 0 on PC-98. A chk3 of 0
  // skips the lookup even for a known driver and puts a notice in place of the description. The
  // names match without regard to case or extension: "zqflpy.sys" finds the stored "ZQFLPY".
  const Case cases[] = {
      {"9x match", 3, 1, 1, true, "zqflpy.vxd", 2, 6, 9999, "(標準フロッピーディスク)"},
      {"9x details off", 3, 1, 0, true, "zqflpy.vxd", 9999, 0, 9999,
       "３モードドライバの情報は参照していません"},
      {"9x no driver", 3, 1, 1, false, "", 9999, 0, 9999, ""},
      {"9x no match", 3, 1, 1, true, "other.vxd", 9999, 0, 9999, "(標準フロッピーディスク)"},
      {"PC-98 no match", 3, 2, 1, true, "other.vxd", 0, 0, 0, "(標準フロッピーディスク)"},
      {"PC-98 match without computer", 3, 2, 1, true, "zqflpy.vxd", 0, 0, 0,
       "(標準フロッピーディスク)"},
      {"NT 5 controller match", 5, 1, 1, true, "zqflpy.sys", 3, 6, 0, "フロッピー ディスク ドライブ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::DbFixture f(c.os, c.family, test::Fixture("DISK.MNU"), test::Fixture("KISYU.MNU"));
    f.env.pcFamilyIndex = PcFamilyIndexOf(c.os, c.family);
    ASSERT_EQ(f.db.OpenKisyuMnu(), kOk);
    // The lookup needs only the driver rows, so this section is read alone, without the disk and
    // type tables.
    ASSERT_EQ(f.db.ReadDriverSection(), kOk);
    FakeQueries q;
    q.hasDrive = q.hasFdc = c.found;
    q.drive.file = q.fdc.file = c.file;
    FloppyDriverInfo info;
    ReadFloppyDriverInfo(f.db, &q, c.chk3, &info);
    EXPECT_EQ(info.recType, c.type);
    EXPECT_EQ(info.recLevel, c.level);
    EXPECT_EQ(info.computer, c.computer);
    EXPECT_EQ(info.drive.description, c.desc);
  }
}

}  // namespace
}  // namespace modelpick
