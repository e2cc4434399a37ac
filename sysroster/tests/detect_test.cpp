/*
 * Checks how each drive letter is classified and how the result is published to the rest of the
 * library. A test describes a machine as ini text, runs drvInf once, and reads the codes and kinds
 * back from the shared table and the floppy list written to the settings. Later tests skip
 * detection: they feed inquiry bytes to the classifier directly, or fill the shared table by hand
 * to check the query, copy and process-count calls. Detection runs only once per shared state, so
 * a test that wants another machine needs a fresh state.
 */
#include <cstring>

#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

// Tables are indexed by letter from A = 0, so Q: is entry 16 and R: is entry 17.
const char kFourDrives[] =
    "[system]\nos = nt5\n"
    "[A]\nkind = floppy35\n"
    "[B]\nkind = ls240\n"
    "[C]\nkind = fixed\n"
    "[Q]\nkind = usbfdu\n"
    "[R]\nkind = cdrom\n";

using Detect = SysrosterTest;

TEST_F(Detect, FillsTheTableAndWritesTheFloppyList) {
  UseIni(kFourDrives);
  EXPECT_EQ(drvInf(), 0);  // NT: no ASPI scan, so never 1
  struct Want {
    int drive;
    uint16_t code, kind;
  };
  for (Want w : {Want{0, 1, 0}, Want{1, 0x800, 3}, Want{16, 0x2000, 4}, Want{17, 0x80, 2}}) {
    EXPECT_EQ(getdrvInf(static_cast<uint16_t>(w.drive)), w.code) << w.drive;
    EXPECT_EQ(getPtrdrvMap()[w.drive].drive, w.drive);
    EXPECT_EQ(getPtrdrvMap()[w.drive].kind, w.kind) << w.drive;
  }
  EXPECT_EQ(getdrvInf(2), 0x20);
  EXPECT_EQ(getdrvInf(3), 0);
  EXPECT_EQ(getPtrfgetdrvInf(), 1);
  // Floppy-type drives are listed as letter and four hex digits, each with a trailing comma. C:
  // (0x20) and R: (0x80) have table entries but do not appear here.
  EXPECT_EQ(IniValue("PC_TYPE_15", "OmachinePuncList"), "A:[0001],B:[0800],Q:[2000],");
  EXPECT_GE(host_.flushes, 1);
}

TEST_F(Detect, SecondCallChangesNothing) {
  UseIni(kFourDrives);
  drvInf();
  // 52 words are 26 drives with two words each, present and code; setPtrdrvType fills all of them
  // without being told a size.
  uint16_t before[52];
  setPtrdrvType(before);
  // Another system answering now is not asked: detection ran once.
  UseIni("[system]\nos = nt5\n[A]\nkind = cdrom\n");
  EXPECT_EQ(drvInf(), 0);
  uint16_t after[52];
  setPtrdrvType(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(IniValue("PC_TYPE_15", "OmachinePuncList"), "A:[0001],B:[0800],Q:[2000],");
}

TEST_F(Detect, NoFloppyDrivesWriteAnEmptyList) {
  UseIni("[system]\nos = nt5\n[C]\nkind = fixed\n");
  drvInf();
  EXPECT_EQ(IniValue("PC_TYPE_15", "OmachinePuncList"), "");
}

// One drive, described by the ini lines that go under [B], and the code and kind that detection
// must give it. The name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct ClassCase {
  const char* name;
  const char* drive;  // the lines of drive B:
  const char* os;
  uint16_t code, kind;
};

class DetectKinds : public SysrosterTest, public testing::WithParamInterface<ClassCase> {};

TEST_P(DetectKinds, ClassifiesTheDrive) {
  const ClassCase& c = GetParam();
  UseIni(std::string("[system]\nos = ") + c.os + "\n[B]\n" + c.drive);
  drvInf();
  EXPECT_EQ(getdrvInf(1), c.code);
  EXPECT_EQ(getPtrdrvMap()[1].kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, DetectKinds,
    testing::Values(
        ClassCase{"Ls120Accepting", "kind = ls120\n", "nt5", 0x800, 3},
        ClassCase{"Ls120Refusing", "kind = ls120old\n", "nt5", 8, 3},
        ClassCase{"UsbFdu401", "kind = usbfdu\nrevision = 4.01\n", "nt5", 0x2000, 4},
        ClassCase{"UsbFdu400", "kind = usbfdu\nrevision = 4.00\n", "nt5", 2, 0},
        ClassCase{"UsbFloppy", "kind = usbfloppy\n", "nt5", 2, 0},
        ClassCase{"Fd05pu", "kind = usbfloppy\nproduct = FD-05PU\nvendor = OTHER\n", "nt5", 2, 0},
        ClassCase{"Zip", "kind = zip\n", "nt5", 0x400, 1},
        ClassCase{"Mo", "kind = mo\n", "nt5", 0x40, 1},
        ClassCase{"UnknownScsi", "kind = zip\nproduct = SUPERDISK\n", "nt5", 0x1000, 1},
        ClassCase{"MediaListEndsLs120", "kind = removable\nmediatypes = 5,2,13\n", "nt5", 8, 1},
        ClassCase{"MediaListEndsFloppy", "kind = removable\nmediatypes = 13,2\n", "nt5", 1, 0},
        ClassCase{"MediaListEndsNothing", "kind = removable\nmediatypes = 2,0\n", "nt5", 0, 0},
        ClassCase{"Floppy525", "kind = floppy525\n", "nt5", 4, 0},
        ClassCase{"Nt4Floppy", "kind = floppy35\n", "nt4", 1, 0},
        ClassCase{"Nt4UsbFloppyStaysFloppy", "kind = floppy35\nusb = 1\n", "nt4", 1, 0},
        ClassCase{"Nt5UsbFloppyByRegistry", "kind = floppy35\nusb = 1\n", "nt5", 2, 0}),
    [](const testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

// The same drive gets code 4 with the default keyboard in the Floppy525 case above.
TEST_F(Detect, FiveInchDriveOnAPc98KeyboardStaysCode1) {
  UseIni("[system]\nos = nt5\nkeyboard = pc98\n[A]\nkind = floppy525\n");
  drvInf();
  EXPECT_EQ(getdrvInf(0), 1);
}

TEST_F(Detect, PersistentUnitAttentionDoesNotHoldDetection) {
  UseIni("[system]\nos = nt5\n[B]\nkind = ls240\n");
  // A count of -1 makes the drive answer every mode sense with an attention. The retry limit is
  // what ends detection, and the drive still gets its code.
  sim_->Device(1)->InjectSense(0x5A, 6, 0x28, 0, -1);
  drvInf();
  EXPECT_EQ(getdrvInf(1), 0x800);
  size_t modeSense = 0;
  for (const auto& cdb : sim_->Device(1)->Log()) modeSense += cdb[0] == 0x5A;
  EXPECT_EQ(modeSense, static_cast<size_t>(sysroster::kModeSenseTries));
}

TEST_F(Detect, ClassifierRepeatsModeSenseOnlyWhileTheUnitAttends) {
  UseIni("[system]\nos = nt5\n[B]\nkind = ls240\n");
  sim_->Device(1)->InjectSense(0x5A, 6, 0x29, 0, 2);
  EXPECT_EQ(sysroster::InquiryClassifier(1), sysroster::kInqLs240);
  size_t modeSense = 0;
  for (const auto& cdb : sim_->Device(1)->Log()) modeSense += cdb[0] == 0x5A;
  // Two attentions, then the answer: three commands.
  EXPECT_EQ(modeSense, 3u);
  EXPECT_EQ(sysroster::InquiryClassifier(5), sysroster::kInqNone);  // no device
}

// The callback matters only for a product such as "LS-120 X": true gives class 2, false gives 1.
// Names that start with LS-120/240 or LS-240 give 2 even when it would say false. The USB-FDU rows
// need both the vendor and a revision of at least 4.01, so 4.1 passes and 3.99 gives 0.
TEST(ClassifyInquiry, PrefixesDecideInOrder) {
  struct Case {
    uint8_t type;
    const char *vendor, *product, *revision;
    bool vendorOk;
    uint16_t cls;
  };
  const Case cases[] = {
      {0, "X", "LS-120/240 DRIVE", "1", false, 2}, {0, "X", "LS-240", "1", false, 2},
      {0, "X", "LS-120 X", "1", true, 2},         {0, "X", "LS-120 X", "1", false, 1},
      {0, "X", "ZIP 250", "1", false, 3},         {0, "Y-E DATA", "USB-FDU", "4.01", false, 5},
      {0, "Y-E DATA", "USB-FDU", "4.1 ", false, 5}, {0, "Y-E DATA", "USB-FDU", "3.99", false, 0},
      {0, "Y-E DATAX", "USB-FDU", "5.00", false, 5}, {0, "OTHER", "USB-FDU", "5.00", false, 0},
      {0, "X", "FD-05PU", "1", false, 0},         {7, "X", "ZIP", "1", false, 3},
      {7, "X", "DISK", "1", false, 4},            {0, "X", "LS-12", "1", false, 9},
  };
  for (const Case& c : cases) {
    uint8_t inq[128];
    // Inquiry text fields are padded with spaces, not zeros: vendor at byte 8, product at 16,
    // revision at 32.
    std::memset(inq, ' ', sizeof inq);
    inq[0] = c.type;
    // The vendor field is 8 bytes, so "Y-E DATAX" loses its X and counts as the matching vendor.
    std::memcpy(inq + 8, c.vendor, std::min<size_t>(8, std::strlen(c.vendor)));
    std::memcpy(inq + 16, c.product, std::strlen(c.product));
    std::memcpy(inq + 32, c.revision, std::strlen(c.revision));
    bool ok = c.vendorOk;
    // A lambda without captures converts to a plain function pointer, so the answer has to travel
    // through the void* argument.
    EXPECT_EQ(sysroster::ClassifyInquiry(inq, [](void* p) { return *static_cast<bool*>(p); }, &ok),
              c.cls)
        << c.product << " " << c.revision;
  }
}

using DriveTable = SysrosterTest;

TEST_F(DriveTable, QueriesAndCopies) {
  DrvInfShared* s = sysroster::Shared();
  s->DrvTypeTbl[3] = {0, 0x20};  // a code without present counts as no drive
  s->DrvTypeTbl[25] = {1, 0x80};
  s->DrvMap[25] = {25, 2, 1, 2, 3};
  EXPECT_EQ(getdrvInf(3), 0);
  EXPECT_EQ(getdrvInf(25), 0x80);
  EXPECT_EQ(getdrvInf(26), 0);
  EXPECT_EQ(getdrvInf(0xFFFF), 0);
  EXPECT_EQ(getdrvInfASPI(), getPtrdrvMap());
  // 280 bytes, larger than either copy. The 0xAB filler right after byte 103 (26 * 4) and byte 259
  // (26 * 10) shows that each copy stops at its own size.
  uint16_t buf[140];
  std::memset(buf, 0xAB, sizeof buf);
  EXPECT_EQ(setPtrdrvType(buf), buf);
  EXPECT_EQ(std::memcmp(buf, s->DrvTypeTbl, 104), 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(buf)[104], 0xAB);
  std::memset(buf, 0xAB, sizeof buf);
  EXPECT_EQ(setPtrdrvMap(buf), buf);
  EXPECT_EQ(std::memcmp(buf, s->DrvMap, 260), 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(buf)[260], 0xAB);
  setPtrfgetdrvInfASPI(1);
  EXPECT_EQ(getPtrfgetdrvInfASPI(), 1);
}

// Attach and detach count processes in the shared state. The flag goes back to -1 only when the
// count reaches 0, so the first of the two detaches leaves it at 0.
TEST_F(DriveTable, ProcessEntryCountsAndResets) {
  sysroster::ResetSharedForTests();
  EXPECT_EQ(getPtrfgetdrvInfASPI(), -1);
  sysroster::ProcessAttach();  // NT: no ASPI manager needed
  EXPECT_EQ(getPtrfgetdrvInfASPI(), 0);
  sysroster::ProcessAttach();
  EXPECT_EQ(sysroster::Shared()->drvInfCount, 2);
  sysroster::ProcessDetach();
  EXPECT_EQ(getPtrfgetdrvInfASPI(), 0);
  sysroster::ProcessDetach();
  EXPECT_EQ(sysroster::Shared()->drvInfCount, 0);
  EXPECT_EQ(getPtrfgetdrvInfASPI(), -1);
  // Windows 9x without an ASPI manager.
  sim_->config().os = {1, 4, 10};
  sysroster::ProcessAttach();
  EXPECT_EQ(getPtrfgetdrvInfASPI(), -1);
}

TEST_F(DriveTable, WindowsVersionAndKeyboard) {
  struct Case {
    devices::OsVersion os;
    int16_t ver, verEx, os32;
  };
  const Case cases[] = {{{2, 5, 1}, 3, 4, 1}, {{2, 4, 0}, 3, 3, 1}, {{1, 4, 10}, 2, 2, 1},
                        {{0, 3, 10}, 1, 1, 0}, {{2, 6, 1}, 3, 4, 1}};
  for (const Case& c : cases) {
    sim_->config().os = c.os;
    EXPECT_EQ(getWinVer(), c.ver);
    EXPECT_EQ(getWinVerEX(), c.verEx);
    EXPECT_EQ(isWinOs32(), c.os32);
  }
  struct Kb {
    int type, sub;
    int16_t kind;
  };
  // Type 7 with a 0x0D subtype is kind 2, type 4 is kind 1 with either subtype, and an unknown
  // type is 0.
  for (Kb k : {Kb{4, 2, 1}, Kb{7, 0x0D01, 2}, Kb{7, 0x0D04, 2}, Kb{7, 0x0D07, 2}, Kb{4, 0, 1},
               Kb{0, 0, 0}}) {
    sim_->config().keyboardType = k.type;
    sim_->config().keyboardSubtype = k.sub;
    EXPECT_EQ(checkMachineType(), k.kind) << k.sub;
  }
}

using DriveQueries = SysrosterTest;

TEST_F(DriveQueries, FollowTheShellNames) {
  UseIni(
      "[A]\nkind = floppy35\n"
      "[B]\nkind = floppy525\nshellname = 5.25 インチ FD (B:)\n"
      "[D]\nkind = ls240\n"
      "[E]\nkind = zip\n"
      "[C]\nkind = fixed\n[R]\nkind = cdrom\n[Z]\nkind = remote\n[M]\nkind = ramdisk\n");
  sysroster::Shared()->DrvTypeTbl[3] = {1, 0x800};  // D: the shell calls removable disk
  struct Case {
    int drive;
    int16_t type, fd, tbl;
  };
  // The table tells apart what the type merges: C: and M: are both type 3, but 4 and 5 in the
  // table. E: has type 1 yet no table value, and H:, which has no device, gives -1 throughout.
  const Case cases[] = {{0, 0, 0, 0},   {1, 0, 1, 1},  {3, 0, 0, 0},  {4, 1, -1, -1},
                        {2, 3, -1, 4}, {17, 2, -1, 3}, {25, 4, -1, 6},
                        {12, 3, -1, 5}, {7, -1, -1, -1}};
  int16_t table[26];
  EXPECT_EQ(getDrvTypeTblCom(table), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(getDrvTypeCom(static_cast<uint16_t>(c.drive)), c.type) << c.drive;
    EXPECT_EQ(getDrvTypeComVB(static_cast<uint16_t>(c.drive)), c.type) << c.drive;
    EXPECT_EQ(getFdTypeCom(static_cast<uint16_t>(c.drive)), c.fd) << c.drive;
    EXPECT_EQ(table[c.drive], c.tbl) << c.drive;
  }
}

}  // namespace
}  // namespace sysroster_test
