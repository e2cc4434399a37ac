/*
 * Checks the parameter store against a real temporary folder, with a scripted host supplying
 * defaults, drives and the final file replacement. Parameters are changed through the pointers the
 * store returns, and the tests then look at the bytes on disk or at a second store opened on the
 * same folder. A store may write its file when it is destroyed, so tests that prepare or compare
 * files call NoSaveAtExit first. The last tests cover drive selection, snapshots and the
 * multiple-file flag, which work on the parameters in memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/store/prmstore.h"
#include "engine/core/prmfile.h"
#include "testsupport/testsupport.h"

namespace {

class TestHost : public PrmStoreHost {
 public:
  // The added slash makes dir_ a prefix for file names, so the store's file is the one prm()
  // names.
  explicit TestHost(std::string dir) : dir_(std::move(dir) + "/") {}
  std::string WindowsDir() override { return dir_; }
  void InitPrm(qbnprm_s* p, optprm_s* o) override {
    p->IR = 256;  // a default the file overrides
    o->IBMFLG = '0';
  }
  void MachinePrm(qbnprm_s* p) override { p->rawFddIo = driverBound; }
  uint32_t ConvertValue(const char* name) override {
    return std::strcmp(name, "MethodSP") == 0 ? 3 : std::strcmp(name, "LFDAllXfmNmSet") == 0 ? 1 : 0;
  }
  std::vector<uint16_t> DeviceList() override { return devices; }
  // The attempt is counted before the outcome is decided, so a refused replacement still shows in
  // replaces. When replaceWorks is false the real move is not run at all.
  bool MoveOver(const std::string& from, const std::string& to) override {
    ++replaces;
    return replaceWorks && PrmStoreHost::MoveOver(from, to);
  }
  int driverBound = 0;
  std::vector<uint16_t> devices;
  bool replaceWorks = true;
  int replaces = 0;

 private:
  std::string dir_;
};

class PrmStoreTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // Built from dir.path(), so dir has to stay declared above it.
  TestHost host{dir.path()};
  std::string prm() const { return dir.file("Zelk32.PRM"); }
  // Produces a file with a chosen leading word, length and IR. The word is stored low byte first,
  // so 0x007D becomes 7D 00. The resize cuts the tail off or pads with zeros, which gives both
  // short and overlong files.
  void WriteFile(uint16_t word, size_t size, int16_t ir) {
    PrmSet set{};
    set.prm.IR = ir;
    std::vector<uint8_t> b = PrmFileBytes(set);
    b[0] = word & 0xFF;
    b[1] = word >> 8;
    b.resize(size);
    ASSERT_TRUE(testsupport::WriteFileBytes(prm(), b));
  }
};

// The inner block matters: the file is written by the store's destructor, so it can be read only
// after the block closes.
TEST_F(PrmStoreTest, FirstStartGivesDefaultsAndWritesTheWholeFileAtExit) {
  {
    CPrmStore store(&host);
    // Unary plus hands the macro a promoted copy instead of a reference to the field, and small
    // integer fields print as numbers.
    EXPECT_EQ(+store.Main(0)->IR, 256);
    EXPECT_EQ(+store.Opt(0)->methodSP, 3u);
    EXPECT_EQ(+store.Main(0)->lfAllXfmName, 1);
    for (size_t i = 0; i < kLfDirListSize; ++i) ASSERT_EQ(store.LfDir()[i], 0);
    for (size_t i = 0; i < kLwDocListSize; ++i) ASSERT_EQ(store.LwDoc()[i], 0);
  }
  std::vector<uint8_t> b = testsupport::ReadFileBytes(prm());
  ASSERT_EQ(b.size(), 20707u);
  EXPECT_EQ(b[0], 0x7C);
  EXPECT_EQ(b[1], 0x00);
  EXPECT_EQ(testsupport::ReadFileBytes(prm() + ".new").size(), 0u);  // nothing left beside
}

// One byte too few (20706) is refused, while 30000 bytes are accepted. A refused file leaves IR at
// the host's default of 256 instead of the 80 written here.
TEST_F(PrmStoreTest, OnlyAWholeFileOfOursIsRead) {
  struct Case {
    uint16_t word;
    size_t size;
    bool read;
  } cases[] = {{0x007C, 20707, true}, {0x007D, 20707, false}, {0x007C, 20706, false},
               {0x007C, 2, false}, {0x007C, 30000, true}};
  for (const Case& c : cases) {
    WriteFile(c.word, c.size, 80);
    CPrmStore store(&host);
    store.NoSaveAtExit();
    EXPECT_EQ(+store.Main(0)->IR, c.read ? 80 : 256) << c.word << " " << c.size;
    EXPECT_EQ(store.Load(nullptr), c.read);
  }
}

TEST_F(PrmStoreTest, SaveWritesBesideAndKeepsTheOldFileWhenItFails) {
  WriteFile(0x007C, 20707, 80);
  CPrmStore store(&host);
  store.NoSaveAtExit();
  store.Main(0)->IR = 99;
  host.replaceWorks = false;
  EXPECT_FALSE(store.Save(nullptr));
  EXPECT_EQ(host.replaces, 1);
  EXPECT_TRUE(testsupport::ReadFileBytes(prm() + ".new").empty());
  // A second store reads what is really on disk: still 80, although the first one holds 99 in
  // memory.
  CPrmStore again(&host);
  again.NoSaveAtExit();
  EXPECT_EQ(+again.Main(0)->IR, 80);
  host.replaceWorks = true;
  EXPECT_TRUE(store.Save(nullptr));
  EXPECT_TRUE(again.Load(nullptr));
  EXPECT_EQ(+again.Main(0)->IR, 99);
  // A folder that is not there: reported, nothing written.
  TestHost nowhere(dir.path() + "/missing");
  CPrmStore lost(&nowhere);
  EXPECT_FALSE(lost.Save(nullptr));
  // The left side runs first, so WillSaveAtExit is asked only after a failed save. A failed save
  // must not leave the store still meaning to save.
  EXPECT_FALSE(lost.SaveAtExit() == false && lost.WillSaveAtExit());
}

TEST_F(PrmStoreTest, OtherNamesLiveInTheSameFolder) {
  CPrmStore store(&host);
  store.NoSaveAtExit();
  store.Main(0)->IR = 77;
  EXPECT_TRUE(store.Save("ZelkaddIn"));
  EXPECT_EQ(testsupport::ReadFileBytes(dir.file("ZelkaddIn")).size(), 20707u);
  EXPECT_TRUE(testsupport::ReadFileBytes(prm()).empty());
  EXPECT_FALSE(store.WillSaveAtExit());
}

TEST_F(PrmStoreTest, DrivesFollowTheDeviceList) {
  host.driverBound = 1;
  host.devices = {0x91, 0x90, 0x02, 0x03};
  {
    CPrmStore store(&host);  // no file: ID and HDD_NO are 0
    store.NoSaveAtExit();
    const qbnprm_s* p = store.Main(0);
    EXPECT_EQ(+p->ID, 0x91);
    EXPECT_EQ(+p->CD, 0x91);
    EXPECT_EQ(+p->FD, 0x91);
    EXPECT_EQ(+p->PD, 0x91);
    EXPECT_EQ(+p->BD, 0x91);
    EXPECT_EQ(+store.Opt(0)->HDD_NO, 2);  // 0 is no partition of the list
    store.Opt(0)->HDD_NO = 3;
    store.Load("none");
    EXPECT_EQ(+store.Opt(0)->HDD_NO, 3);  // still there: kept
    // Partition 3 is gone from this list, so the choice falls to 1, the only low entry left.
    host.devices = {0x91, 0x01};
    store.Load("none");
    EXPECT_EQ(+store.Opt(0)->HDD_NO, 1);
  }
  // The list still holds 0x91, but without a bound driver ID stays 0.
  host.driverBound = 0;
  CPrmStore unbound(&host);
  unbound.NoSaveAtExit();
  EXPECT_EQ(+unbound.Main(0)->ID, 0);
}

TEST_F(PrmStoreTest, SnapshotIsACopy) {
  CPrmStore store(&host);
  store.NoSaveAtExit();
  store.Main(0)->IR = 10;
  qbnprm_s* snap = store.Main(1);
  EXPECT_NE(snap, store.Main(0));
  store.Main(0)->IR = 11;
  EXPECT_EQ(+snap->IR, 10);
  optprm_s* osnap = store.Opt(1);
  store.Opt(0)->IBMFLG = '1';
  EXPECT_EQ(+osnap->IBMFLG, '0');
}

TEST_F(PrmStoreTest, MultipleFileFlag) {
  struct Case {
    uint32_t pg;
    char ibmflg;
    const char* mf;
    const char* mif;
    int fil, lf, lw;
    uint8_t expect;
  } cases[] = {
      {0x82000002, '0', "C:\\A\\*.XLS", "", 0, 0, 0, 1},  // PC to office computer: wildcard
      {0x82000002, '0', "C:\\A\\B.XLS", "", 5, 5, 5, 0},
      {0x82100002, '0', "", "", 0, 2, 0, 1},               // LANFILE list of two
      {0x82100002, '0', "", "", 0, 1, 0, 0},
      {0x81100005, '0', "", "", 3, 0, 0, 1},
      {0x84100008, '0', "", "", 0, 0, 2, 1},
      {0x86100001, '0', "", "", 9, 9, 9, 0},               // no list for the family
      {0x85100013, '1', "", "", 1, 0, 0, 1},               // communication data: any count
      {0x81100005, '1', "", "A?.DAT", 0, 0, 0, 1},
      {0x81100005, '1', "", "A.DAT", 0, 0, 0, 0},
  };
  CPrmStore store(&host);
  store.NoSaveAtExit();
  for (const Case& c : cases) {
    qbnprm_s* p = store.Main(0);
    p->PG = c.pg;
    // Empty entries matter too: all rows share one store, and the copy clears the previous row's
    // name.
    std::strcpy(p->MF, c.mf);
    std::strcpy(p->MIF, c.mif);
    store.Opt(0)->IBMFLG = c.ibmflg;
    store.FilSel()->selCount = c.fil;
    store.LfSel()->selCount = c.lf;
    store.LwSel()->selCount = c.lw;
    // 7 is neither expected result, so a call that leaves the flag alone fails on every row.
    p->multiFile = 7;
    store.SetMultiFlag();
    EXPECT_EQ(+p->multiFile, c.expect) << std::hex << c.pg << " " << c.mf << c.mif;
  }
}

}  // namespace
