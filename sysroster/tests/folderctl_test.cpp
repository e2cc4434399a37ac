#include <cstring>

#include "sysroster/folderctl.h"
#include "sysroster/tests/test_env.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sysroster_test {
namespace {

// A prepared tree: a 3.5-inch floppy drive holding WORK\DISK1.D88 under fdTree_, a fixed
// disk and a CD-ROM drive R:. Natively the drive letters stand for folders; under Wine the
// floppy is C: (the tree lies in the temporary folder) and the disk Z:.
class Folders : public SysrosterTest {
 protected:
  void SetUp() override {
    SysrosterTest::SetUp();
    std::string k = tmp_.path() + "/kdrive", l = tmp_.path() + "/ldrive";
    for (const std::string& d : {k, k + "/WORK", l, l + "/A", l + "/A/B"}) host_.MakeFolder(d);
    host_.WriteFile(k + "/WORK/DISK1.D88", "image");
#ifdef _WIN32
    fd_ = 'C';
    hd_ = 'Z';
    fdTree_ = Win(k);
    hdTree_ = "Z:";
#else
    fd_ = 'K';
    hd_ = 'L';
    host_.driveRoots['K'] = k;
    host_.driveRoots['L'] = l;
    fdTree_ = "K:";
    hdTree_ = "L:";
#endif
    UseIni(std::string("[") + fd_ + "]\nkind = floppy35\n[" + hd_ + "]\nkind = fixed\n" +
           "[R]\nkind = cdrom\n");
  }
  static std::string Win(std::string p) {
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  // Folders between a drive root and the tree.
  static int Depth(const std::string& dos) {
    int n = 0;
    for (size_t i = 3; i < dos.size(); ++i) n += dos[i] == '\\';
    return dos.size() > 3 ? n + 1 : 0;
  }
  std::string Selected(CFolderCtl& f) {
    char b[600];
    f.GetSelectPath(b);
    return b;
  }
  char fd_ = 0, hd_ = 0;
  std::string fdTree_, hdTree_;
};

TEST_F(Folders, FirstLevelsAndDriveRoles) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  EXPECT_EQ(f.CreateObject(nullptr), 1);
  EXPECT_EQ(f.GetLastErr(), 3);
  EXPECT_EQ(f.Count(), 6);  // desktop, My Computer, three drives, network places
  char b[600];
  f.GetMyCompName(b);
  EXPECT_STREQ(b, "マイ コンピュータ");
  int16_t n = f.SetSelectDrv(static_cast<int16_t>(fd_ - 'A'));
  ASSERT_GE(n, 2);
  EXPECT_EQ(f.GetSelectRole(), 5);
  CPathCtl rec;
  ASSERT_EQ(f.Read(n, &rec), 0);
  EXPECT_EQ(rec.GetRole2(), 5u);
  EXPECT_EQ(std::string(rec.GetView()), std::string(1, fd_) + ": 3.5 インチ FD");
  ASSERT_GE(f.SetSelectDrv(static_cast<int16_t>(hd_ - 'A')), 2);
  EXPECT_EQ(f.GetSelectRole(), 7);
  int16_t r = f.SetSelectDrv('R' - 'A');
  EXPECT_EQ(f.GetSelectRole(), 9);
  EXPECT_EQ(f.SetSelectDrv('H' - 'A'), -1);  // no such drive: the selection stays
  EXPECT_EQ(f.GetSelect(), r);
  EXPECT_EQ(f.Read(99, &rec), 0);
  EXPECT_EQ(f.GetLastErr(), 1);
}

TEST_F(Folders, ImageFileIsAVirtualFloppyWithWordProcessorFolders) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  std::string work = fdTree_ + "\\WORK";
  EXPECT_GE(f.SetDefaultPath(work.c_str()), 0);
  ASSERT_EQ(Selected(f), work);
  EXPECT_EQ(f.GetSelectRole(), 6);
  ASSERT_GE(f.SelectChiled("DISK1.D88", 0), 0);
  EXPECT_EQ(f.GetSelectRole(), 4);
  char b[4096];
  f.GetSelectType(b);
  EXPECT_STREQ(b, "仮想FD");
  EXPECT_EQ(Selected(f), work + "\\DISK1.D88");
  ASSERT_GE(f.SelectChiled("DIR1", 0), 0);
  EXPECT_EQ(f.GetSelectRole(), 3);
  ASSERT_GE(f.SelectChiled("DIR2", 0), 0);
  int16_t count = -1;
  f.GetSelectWpPath(8, &count, b);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(b, "DIR1");
  EXPECT_STREQ(b + 9, "DIR2");
  f.GetSelectPath2(b);
  EXPECT_EQ(std::string(b), std::string(1, fd_) + ":");
  b[0] = 0;
  f.GetSelectRootPath(b);  // a word-processor folder has none
  EXPECT_STREQ(b, "");
  EXPECT_EQ(f.GetRootRole(1), 4);
  EXPECT_EQ(f.GetRootRole(0), 5);

  // The floppy view shows floppy roots, their folders and word-processor folders.
  EXPECT_EQ(f.SetFdFlg(1), 1);
  EXPECT_EQ(f.SetFdFlg(1), 0);
  EXPECT_EQ(f.Count(), 1 + Depth(fdTree_) + 1 + 2);
  CPathCtl rec;
  ASSERT_EQ(f.Read(0, &rec), 0);
  EXPECT_EQ(rec.GetRole(), 5);
  EXPECT_EQ(rec.GetLayer(), 0);
  EXPECT_EQ(f.GetTopParent(), 0);
  EXPECT_EQ(f.IsParent(), 1);
  EXPECT_EQ(f.SelectRoot(0), 1);
  EXPECT_EQ(f.GetSelectRole(), 5);
  f.GetSelectRootPath(b);
  EXPECT_EQ(std::string(b), std::string(1, fd_) + ":\\");
}

TEST_F(Folders, SelectingAnotherRowClosesOpenedBranches) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  std::string ab = fdTree_ + "\\WORK";
  EXPECT_GE(f.SetDefaultPath(ab.c_str()), 0);
  EXPECT_EQ(f.GetSelectRole(), 6) << f.GetLastErr();
  EXPECT_EQ(Selected(f), ab);
  EXPECT_EQ(f.Count(), 6 + Depth(ab));
  EXPECT_EQ(f.SetSelect(0), 0);  // the desktop
  EXPECT_EQ(f.Count(), 6);       // the opened folders are gone, the drives stay
  // A path that is not there falls back to the desktop.
  EXPECT_EQ(f.SetDefaultPath((fdTree_ + "\\NONE").c_str()), 0);
  EXPECT_EQ(f.GetSelect(), 0);
  EXPECT_EQ(f.SelectParent(), 0);
}

TEST_F(Folders, SubFoldersOfTheSelection) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  std::string base = fdTree_.size() > 2 ? fdTree_ : fdTree_ + "\\";
  f.SetDefaultPath(base.c_str());
  ASSERT_EQ(f.ItemReset(), 0);
  CPathCtl rec;
  ASSERT_EQ(f.ItemNext(&rec), 0);
  EXPECT_STREQ(rec.GetName(), "WORK");
  EXPECT_EQ(std::string(rec.GetPath()), base + (base.back() == '\\' ? "" : "\\") + "WORK");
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
