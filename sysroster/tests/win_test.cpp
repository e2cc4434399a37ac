// Under Wine: ZQLIB.INI through the system's profile routines, the drive table shared by
// two processes, and the start of Modelpick.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sysroster/host.h"
#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

// The result keeps its trailing separator, so callers can append a file name directly. Were there
// no separator, npos + 1 would wrap to 0 and give an empty string.
std::string BinDir() {
  char b[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, b, MAX_PATH);
  std::string p(b, n);
  return p.substr(0, p.find_last_of("\\/") + 1);
}

std::string WinPath(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// Runs a program and gives what it printed.

template <typename F>
F Proc(HMODULE m, const char* name) {
  // The step through void (*)() avoids the compiler's warning about casts between unlike function
  // types. A name that is not found stays null, so callers can test the result.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

std::string RealIni(const char* section, const char* key) {
  char w[MAX_PATH];
  GetWindowsDirectoryA(w, MAX_PATH);
  char b[300];
  GetPrivateProfileStringA(section, key, "<none>", b, sizeof b,
                           (std::string(w) + "\\ZQLIB.INI").c_str());
  return b;
}

// The system's file calls behind the host: a read-only file is deleted, a second delete
// fails, and a new file that cannot take its name leaves no temporary file behind.
TEST(HostFiles, DeleteAndAFailedWrite) {
  sysroster::Host& h = sysroster::GetHost();
  char t[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, t);
  const std::string dir = std::string(t) + "sysroster_host_files";
  const std::string file = dir + "\\A.TXT", sub = dir + "\\SUB";
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA(sub.c_str(), nullptr);
  ASSERT_TRUE(h.WriteFile(file, "x"));
  // DeleteFileA refuses a file with this attribute, so the host has to clear it before deleting.
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(h.DeleteFile(file));
  EXPECT_EQ(h.Look(file), sysroster::Host::kNone);
  EXPECT_FALSE(h.DeleteFile(file));
  // The target name belongs to a folder here, so the new file cannot take it. The write goes
  // through a ".new" file beside the target, which must be gone again after the failure.
  EXPECT_FALSE(h.WriteFile(sub, "x"));
  EXPECT_EQ(h.Look(sub + ".new"), sysroster::Host::kNone);
  // The inner folder goes first, because RemoveDirectoryA accepts just empty folders.
  RemoveDirectoryA(sub.c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST(SharedTable, TwoProcessesShareOneDetection) {
  testsupport::TempDir tmp;
  std::string ini = WinPath(tmp.file("devices.ini"));
  testsupport::WriteFileBytes(ini, std::string("[system]\nos = nt5\n[A]\nkind = floppy35\n"
                                               "[B]\nkind = ls240\n[Q]\nkind = usbfdu\n"
                                               "[R]\nkind = cdrom\n"));
  // Set before the DLL is loaded, so that detection finds the description. The probe started
  // further down inherits the variable and is pointed at the same file.
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", ini.c_str());
  HMODULE dll = LoadLibraryA((BinDir() + "SYSROSTER.DLL").c_str());
  ASSERT_NE(dll, nullptr);
  auto detect = Proc<int16_t (*)()>(dll, "drvInf");
  auto code = Proc<uint16_t (*)(uint16_t)>(dll, "getdrvInf");
  auto done = Proc<uint16_t (*)()>(dll, "getPtrfgetdrvInf");
  ASSERT_TRUE(detect && code && done);
  // The done flag reads 0 before detection, so the codes below come from the call in this test and
  // not from a table some earlier process filled.
  EXPECT_EQ(done(), 0);
  EXPECT_EQ(detect(), 0);
  EXPECT_EQ(code(1), 0x800);
  // Entries have the form letter, colon and four hex digits, in drive order. The CD drive R is in
  // the table but not in this list.
  EXPECT_EQ(RealIni("PC_TYPE_15", "OmachinePuncList"), "A:[0001],B:[0800],Q:[2000],");

  // The other process sees this table and does not detect again, even with another system.
  testsupport::WriteFileBytes(ini, std::string("[system]\nos = nt5\n[A]\nkind = cdrom\n"));
  // The description now calls A a CD drive, so a second detection would change its code. The DLL
  // stays loaded here meanwhile, which keeps the shared table alive while the probe comes and
  // goes.
  std::string out = testsupport::RunCaptured(BinDir() + "sysroster_probe.exe", "detect table");
  // The codes are in hex by drive index: A at 0 is 1, B at 1 is 800, Q at 16 is 2000 and R at 17
  // is 80. The flags line shows detection done, the ASPI flag at 0, and kind 4 for drive Q.
  EXPECT_EQ(out, "detect 0\ntable 1 800 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2000 80 0 0 0 0 0 0 0 0\n"
                 "flags 1 0 4\n");
  EXPECT_EQ(code(0), 1);
  FreeLibrary(dll);

  // With the last process gone the table starts again from its initial image.
  dll = LoadLibraryA((BinDir() + "SYSROSTER.DLL").c_str());
  ASSERT_NE(dll, nullptr);
  // Both pointers are fetched again, since the old ones belong to the unloaded module and the DLL
  // may now sit at another address.
  done = Proc<uint16_t (*)()>(dll, "getPtrfgetdrvInf");
  code = Proc<uint16_t (*)(uint16_t)>(dll, "getdrvInf");
  EXPECT_EQ(done(), 0);
  EXPECT_EQ(code(1), 0);
  FreeLibrary(dll);
  // Removes the variable, so later tests in this process do not pick up a description from a
  // deleted folder.
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", nullptr);
}

TEST(Exports, EveryNameOfTheDefFileResolves) {
  auto names = testsupport::DefExportNames(testsupport::SourceDir() + "/sysroster/sysroster.def");
  HMODULE dll = LoadLibraryA((BinDir() + "SYSROSTER.DLL").c_str());
  ASSERT_NE(dll, nullptr);
  for (const auto& name : names) EXPECT_NE(GetProcAddress(dll, name.c_str()), nullptr) << name;
  // An empty or shortened list would let the loop above pass with little or nothing checked, so
  // the count has a lower bound.
  EXPECT_GT(names.size(), 250u);
  // The classes are exported with their members.
  EXPECT_NE(GetProcAddress(dll, "_ZN8CPathCtl9NewObjectEv"), nullptr);
  // These are names in the Itanium C++ mangling: each part has its length in front, and the
  // parameter types follow the E, with v for none and Pv for void*.
  EXPECT_NE(GetProcAddress(dll, "_ZN10CFolderCtl12CreateObjectEPv"), nullptr);
  FreeLibrary(dll);
}

// The names in a module's export table.
std::vector<std::string> ExportedNames(HMODULE m) {
  // The module handle is the address of the loaded image. The offsets in its headers are relative
  // to that address, so base is added at each step.
  const uint8_t* base = reinterpret_cast<const uint8_t*>(m);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& d = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> out;
  // A module without an export directory has address 0 here. Going on would read the image's first
  // bytes as a directory.
  if (!d.VirtualAddress) return out;
  auto ex = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + d.VirtualAddress);
  auto names = reinterpret_cast<const DWORD*>(base + ex->AddressOfNames);
  // This table covers exports that have a name; those known by ordinal alone do not appear in it.
  for (DWORD i = 0; i < ex->NumberOfNames; ++i)
    out.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  return out;
}

TEST(Exports, EveryMemberOfTheClasses) {
  HMODULE dll = LoadLibraryA((BinDir() + "SYSROSTER.DLL").c_str());
  ASSERT_NE(dll, nullptr);
  std::vector<std::string> exported = ExportedNames(dll);
  struct Class {
    const char* name;
    std::vector<const char*> members;  // C1 constructor, D1 destructor, aSE assignment
  } classes[] = {
      {"CPathCtl",
       {"C1", "D1", "aSE", "NewObject", "DeleteObject", "DosPath2NewPath", "NewPath2DosPath",
        "NewPath2WpPath", "SetName", "SetView", "SetType", "SetVrph", "SetPath", "SetPath2",
        "SetVrph2", "AddPath2", "AddVrph2", "SetRole", "SetRole2", "SetLayer", "SetAttr1",
        "SetAttr2", "SetPathType", "SetSystemIconIndx", "SetIconInfo", "SetSIcon", "SetLIcon",
        "SetData", "GetRole", "GetRole2", "GetLayer", "GetAttr1", "GetAttr2", "GetPathType",
        "GetSystemIconIndxC", "GetSystemIconIndxO", "GetIconIndxC", "GetIconIndxO",
        "GetLastErr", "GetView", "GetPath", "GetPath2", "GetVrph", "GetVrph2", "GetIconPath",
        "GetName", "GetType", "CopyName", "CopyPath", "CopyType", "CopyVrph", "CopyIconPath",
        "CopyPath2", "CopyVrph2", "CopyData", "CopyDir", "CopyFileA", "CopyVrdr", "CopyVrfl",
        "GetSIconC", "GetSIconO", "GetLIconC", "GetLIconO", "DestroyIcon", "CutInit",
        "CutNext", "FreeObject"}},
      {"CFolderCtl",
       {"C1", "D1", "aSE", "NewObject", "DeleteObject", "CreateObject", "FreeObject", "Malloc",
        "SetFdFlg", "SetSrcDst", "Count", "Reset", "Next", "Read", "GetSelect", "SetSelect",
        "SetSelectDrv", "SelectParent", "SelectChiled", "SelectRoot", "GetRootRole",
        "IsParent", "GetTopParent", "SetDefaultPath", "SetDefaultPath2", "SetDefaultVrph",
        "SetDefaultVrph2", "GetSelectRole", "GetSelectName", "GetSelectType", "GetSelectPath",
        "GetSelectPath2", "GetSelectVrph", "GetSelectVrph2", "GetSelectWpPath",
        "GetSelectWpVrph", "GetSelectRootPath", "GetSelectPidl", "GetMyCompName",
        "GetImageList", "GetLastErr", "ItemReset", "ItemNext", "ItemEnd", "GetItemPidl",
        "FreePidl", "GetItemInterFace", "CopyItemID"}},
  };
  for (const Class& c : classes) {
    std::string cls = std::to_string(strlen(c.name)) + c.name;
    for (const char* m : c.members) {
      std::string n = m;
      // C1, D1 and aSE are codes of the mangling and go in as they are, other names get their
      // length in front. CPathCtl with C1 gives "8CPathCtlC1", with NewObject
      // "8CPathCtl9NewObject".
      bool special = n == "C1" || n == "D1" || n == "aSE";
      std::string tail = cls + (special ? n : std::to_string(n.size()) + n);
      bool found = false;
      for (const std::string& e : exported)  // const members: _ZNK
        for (const char* start : {"_ZN", "_ZNK"})
          found = found || e.compare(0, strlen(start) + tail.size(), start + tail) == 0;
      EXPECT_TRUE(found) << c.name << "::" << m;
    }
  }
  FreeLibrary(dll);
}

TEST(ModelpickStart, QuotedPathsAndAFailedStart) {
  testsupport::TempDir tmp;
  std::string log = WinPath(tmp.file("started.txt"));
  SetEnvironmentVariableA("VELMORA_STUB_LOG", log.c_str());
  // The space in this folder name is the point of the test: without quotes the command line would
  // break apart at it.
  std::string dir = BinDir() + "sysroster probe\\";
  EXPECT_EQ(testsupport::RunCaptured(dir + "sysroster_probe.exe", "modelpick 2"), "modelpick 1\n");
  auto b = testsupport::ReadFileBytes(log);
  // The log holds the command line as the started program received it: its own quoted path, a
  // space, digit 8 for mode 2, and the quoted path of the probe directly behind the digit.
  EXPECT_EQ(std::string(b.begin(), b.end()),
            "\"" + dir + "Modelpick.EXE\" 8\"" + dir + "sysroster_probe.exe\"");
  // Beside the plain probe there is no Modelpick: the start fails and says so.
  EXPECT_EQ(testsupport::RunCaptured(BinDir() + "sysroster_probe.exe", "modelpick 2"), "modelpick 0\n");
  SetEnvironmentVariableA("VELMORA_STUB_LOG", nullptr);
}

}  // namespace
}  // namespace sysroster_test
