// The tool screens over the sample media and the real engine, in this process: the floppy
// driver binding set up as an installation leaves it (the product's Config and the floppy
// service key; what this test adds is taken away again), the driver's settings naming copies
// of the sample images.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/core/prmblock.h"
#include "platterlib/driver/rawfddio.h"
#include "testsupport/testsupport.h"

namespace {

std::string Backslashed(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// A registry value put in place for the test and taken away (or put back) after it.
class ScopedValue {
 public:
  ScopedValue(HKEY root, const char* path, const char* name, DWORD type, const void* data, DWORD size)
      : root_(root), path_(path), name_(name) {
    createdKey_ = RegOpenKeyExA(root, path, 0, KEY_READ, &key_) != ERROR_SUCCESS;
    if (!createdKey_) RegCloseKey(key_);
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD oldSize = sizeof old_;
    had_ = RegQueryValueExA(key_, name, nullptr, &oldType_, old_, &oldSize) == ERROR_SUCCESS;
    oldSize_ = oldSize;
    RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size);
  }
  ~ScopedValue() {
    if (!key_) return;
    if (had_) RegSetValueExA(key_, name_.c_str(), 0, oldType_, old_, oldSize_);
    else RegDeleteValueA(key_, name_.c_str());
    RegCloseKey(key_);
    if (createdKey_) RegDeleteKeyA(root_, path_.c_str());
  }

 private:
  HKEY root_;
  std::string path_, name_;
  HKEY key_ = nullptr;
  bool createdKey_ = false, had_ = false;
  DWORD oldType_ = 0, oldSize_ = 0;
  BYTE old_[1024] = {};
};

const DWORD kDll = 9999;  // the driver chosen by the Windows version, as the set-up leaves it
const char kImage[] = "System32\\DRIVERS\\flpydisk.sys";

}  // namespace

struct SampleMedia : ::testing::Test {
  SampleMedia()
      : product_(HKEY_CURRENT_USER, "Software\\Velmora 32A", "Installed", REG_DWORD, &kDll, sizeof kDll),
        dll_(HKEY_CURRENT_USER, "Software\\Velmora 32A\\Config", "Dll", REG_DWORD, &kDll, sizeof kDll),
        service_(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Flpydisk", "ImagePath", REG_SZ, kImage,
                 sizeof kImage) {}
  void SetUp() override {
    const std::string media = testsupport::BinaryDir() + "/samples";
    for (const char* f : {"ibmdisk.d88", "ptos.hdd", "libdisk.d88"})
      ASSERT_TRUE(CopyFileA(Backslashed(media + "/" + f).c_str(), dir.file(f).c_str(), FALSE)) << f;
    const std::string ini = "[fd0]\r\nimage = " + dir.file("ibmdisk.d88") + "\r\nletter = A\r\n[fd2]\r\nimage = " +
                            dir.file("libdisk.d88") + "\r\nletter = C\r\n[hd0]\r\nimage = " + dir.file("ptos.hdd") +
                            "\r\nformat = hdd\r\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("rawfdd.ini"), ini));
    SetEnvironmentVariableA("RAWFDD_INI", dir.file("rawfdd.ini").c_str());
    BeginRAWFDDIO(0);
  }
  void TearDown() override {
    SetEnvironmentVariableA("RAWFDD_INI", nullptr);
    BeginRAWFDDIO(0);
  }
  ScopedValue product_, dll_, service_;
  testsupport::TempDir dir;
};

namespace {

struct Parent {
  Parent() { wnd.CreateEx(0, "STATIC", "tools parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  ~Parent() { wnd.DestroyWindow(); }
  CWnd wnd;
};

std::vector<std::string> Column(HWND d, int id) {
  std::vector<std::string> rows;
  const int n = static_cast<int>(GridGetSize(d, id).row);
  for (int r = 0; r < n; ++r) {
    char b[1024] = {};
    GridGetText(d, id, 0, r, b);
    rows.push_back(b);
  }
  return rows;
}

TEST_F(SampleMedia, DisketteCatalogue) {
  Parent p;
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x06000021u;
  prm->ID = 0x90;
  std::vector<std::string> rows;
  uitest::OnDialog("PTOS(IBM標準) ﾌｧｲﾙ一覧", [&](HWND d) {
    rows = Column(d, 11600);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(0x06000021u)(&p.wnd), 0);
  ASSERT_GE(rows.size(), 10u);
  for (const std::string& r : rows) std::printf("%s\n", r.c_str());
}

}  // namespace
