#include <cstring>

#include "sysroster/folderctl.h"
#include "sysroster/tests/test_env.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sysroster_test {
namespace {

// A prepared tree: K: a 3.5-inch floppy drive holding WORK\DISK1.D88, L: a fixed disk
// holding A\B, R: a CD-ROM drive.
class Folders : public SysrosterTest {
 protected:
  void SetUp() override {
    SysrosterTest::SetUp();
    UseIni("[K]\nkind = floppy35\n[L]\nkind = fixed\n[R]\nkind = cdrom\n");
    std::string k = tmp_.path() + "/kdrive", l = tmp_.path() + "/ldrive";
    for (const std::string& d : {k, k + "/WORK", l, l + "/A", l + "/A/B"}) host_.MakeFolder(d);
    host_.WriteFile(k + "/WORK/DISK1.D88", "image");
    ASSERT_TRUE(Map('K', k) && Map('L', l));
  }
  void TearDown() override {
#ifdef _WIN32
    for (char d : mapped_) {
      char n[3] = {d, ':', 0};
      DefineDosDeviceA(DDD_REMOVE_DEFINITION, n, nullptr);
    }
#endif
    SysrosterTest::TearDown();
  }
  bool Map(char letter, const std::string& folder) {
#ifdef _WIN32
    char n[3] = {letter, ':', 0};
    std::string f = folder;
    for (char& c : f)
      if (c == '/') c = '\\';
    if (!DefineDosDeviceA(0, n, f.c_str())) return false;
    mapped_.push_back(letter);
    return true;
#else
    host_.driveRoots[letter] = folder;
    return true;
#endif
  }
  std::string Selected(CFolderCtl& f) {
    char b[600];
    f.GetSelectPath(b);
    return b;
  }
  std::vector<char> mapped_;
};

TEST_F(Folders, FirstLevelsAndDriveRoles) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  EXPECT_EQ(f.CreateObject(nullptr), 1);
  EXPECT_EQ(f.GetLastErr(), 3);
  EXPECT_EQ(f.Count(), 6);  // desktop, My Computer, K:, L:, R:, network places
  char b[600];
  f.GetMyCompName(b);
  EXPECT_STREQ(b, "マイ コンピュータ");
  EXPECT_EQ(f.SetSelectDrv('K' - 'A'), 2);
  EXPECT_EQ(f.GetSelectRole(), 5);
  CPathCtl rec;
  ASSERT_EQ(f.Read(2, &rec), 0);
  EXPECT_EQ(rec.GetRole2(), 5u);
  EXPECT_STREQ(rec.GetView(), "K: 3.5 インチ FD");
  EXPECT_EQ(f.SetSelectDrv('L' - 'A'), 3);
  EXPECT_EQ(f.GetSelectRole(), 7);
  EXPECT_EQ(f.SetSelectDrv('R' - 'A'), 4);
  EXPECT_EQ(f.GetSelectRole(), 9);
  EXPECT_EQ(f.SetSelectDrv('H' - 'A'), -1);  // no such drive: the selection stays
  EXPECT_EQ(f.GetSelect(), 4);
  EXPECT_EQ(f.Read(99, &rec), 0);
  EXPECT_EQ(f.GetLastErr(), 1);
}

TEST_F(Folders, ImageFileIsAVirtualFloppyWithWordProcessorFolders) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  ASSERT_EQ(f.SetSelectDrv('K' - 'A'), 2);
  ASSERT_GE(f.SelectChiled("WORK", 0), 0);
  EXPECT_EQ(f.GetSelectRole(), 6);
  ASSERT_GE(f.SelectChiled("DISK1.D88", 0), 0);
  EXPECT_EQ(f.GetSelectRole(), 4);
  char b[4096];
  f.GetSelectType(b);
  EXPECT_STREQ(b, "仮想FD");
  EXPECT_EQ(Selected(f), "K:\\WORK\\DISK1.D88");
  ASSERT_GE(f.SelectChiled("DIR1", 0), 0);
  EXPECT_EQ(f.GetSelectRole(), 3);
  ASSERT_GE(f.SelectChiled("DIR2", 0), 0);
  int16_t count = -1;
  f.GetSelectWpPath(8, &count, b);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(b, "DIR1");
  EXPECT_STREQ(b + 9, "DIR2");
  f.GetSelectPath2(b);
  EXPECT_STREQ(b, "K:");
  b[0] = 0;
  f.GetSelectRootPath(b);  // a word-processor folder has none
  EXPECT_STREQ(b, "");
  EXPECT_EQ(f.GetRootRole(1), 4);
  EXPECT_EQ(f.GetRootRole(0), 5);

  // The floppy view shows floppy roots, their folders and word-processor folders.
  EXPECT_EQ(f.SetFdFlg(1), 1);
  EXPECT_EQ(f.SetFdFlg(1), 0);
  EXPECT_EQ(f.Count(), 4);
  CPathCtl rec;
  ASSERT_EQ(f.Read(0, &rec), 0);
  EXPECT_EQ(rec.GetRole(), 5);
  EXPECT_EQ(rec.GetLayer(), 0);
  EXPECT_EQ(f.GetTopParent(), 0);
  EXPECT_EQ(f.IsParent(), 1);
  EXPECT_EQ(f.SelectRoot(0), 1);
  EXPECT_EQ(f.GetSelectRole(), 5);
  f.GetSelectRootPath(b);
  EXPECT_STREQ(b, "K:\\");
}

TEST_F(Folders, SelectingAnotherRowClosesOpenedBranches) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  EXPECT_GE(f.SetDefaultPath("L:\\A\\B"), 0);
  EXPECT_EQ(f.GetSelectRole(), 8);
  EXPECT_EQ(Selected(f), "L:\\A\\B");
  EXPECT_EQ(f.Count(), 8);
  EXPECT_EQ(f.SetSelect(0), 0);  // the desktop
  EXPECT_EQ(f.Count(), 6);       // A and B are gone, the drives stay
  EXPECT_EQ(f.SetSelectDrv('L' - 'A'), 3);
  // A path that is not there falls back to the desktop.
  EXPECT_EQ(f.SetDefaultPath("L:\\NONE"), 0);
  EXPECT_EQ(f.GetSelect(), 0);
  EXPECT_EQ(f.SelectParent(), 0);
}

TEST_F(Folders, SubFoldersOfTheSelection) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  f.SetSelectDrv('L' - 'A');
  ASSERT_EQ(f.ItemReset(), 0);
  CPathCtl rec;
  ASSERT_EQ(f.ItemNext(&rec), 0);
  EXPECT_STREQ(rec.GetName(), "A");
  EXPECT_STREQ(rec.GetPath(), "L:\\A");
  EXPECT_EQ(f.ItemNext(&rec), 1);
}

TEST_F(Folders, HiddenNetworkLeavesMyComputerAlone) {
  iniWriteNetFlg(0);
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  EXPECT_EQ(f.Count(), 5);
}

}  // namespace
}  // namespace sysroster_test
