// Under Wine: FLOPIO32.DLL binds the back end of the system devices.ini describes, by full
// path from its own folder; a back end lacking one name fails the load; the setup program's
// warning from a folder with blanks stops an attach. The program links none of the
// libraries, so each load reads devices.ini afresh.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

std::string BinDir() {
  char b[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, b, MAX_PATH);
  std::string p(b, n);
  return p.substr(0, p.find_last_of("\\/") + 1);
}

// The test's own folder (removed with `temp`), ending in a backslash.
std::string Folder(const testsupport::TempDir& temp) { return temp.path() + "\\"; }

void Put(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

std::string Get(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const char* const kLibraries[] = {"FLOPIO32.DLL", "FLOPW2K.DLL", "SYSROSTER.DLL", "VMDEVICES.DLL",
                                  "UFI_SLIB.dll", "docbridge.dll", "Zqole_32.dll"};

template <typename F>
F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}


// FLOPIO32.DLL and FLOPW2K.DLL hold each other for the life of a process, so each system is
// tried in a process of its own.
TEST(FlopioLoad, BindsTheBackEndOfTheSystem) {
  testsupport::TempDir temp;
  std::string dir = Folder(temp);
  std::string log = dir + "calls.txt";
  SetEnvironmentVariableA("VELMORA_FLOPSTUB_LOG", log.c_str());
  struct Case {
    const char* os;
    const char* backEnd;
  } cases[] = {{"nt5", "FLOPW2K.DLL"}, {"nt4", "FLOPWNT.DLL"}, {"9x", "FLOPW95.DLL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.os);
    Put(dir + "devices.ini", std::string("[system]\nos = ") + c.os + "\n");
    SetEnvironmentVariableA("VELMORA_DEVICES_INI", (dir + "devices.ini").c_str());
    DeleteFileA(log.c_str());
    EXPECT_EQ(testsupport::RunCaptured(BinDir() + "floppyio_probe.exe", "bind"), std::string(c.backEnd) + "\n");
    if (std::string(c.os) != "nt5")
      EXPECT_EQ(Get(log), std::string(c.backEnd).substr(0, 7) + " detachDisk 3\n");
  }
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", nullptr);
}

TEST(FlopioLoad, ABackEndLackingOneNameFailsTheLoad) {
  testsupport::TempDir temp;
  std::string dir = Folder(temp);
  for (const char* lib : kLibraries)
    ASSERT_TRUE(CopyFileA((BinDir() + lib).c_str(), (dir + lib).c_str(), FALSE)) << lib;
  Put(dir + "devices.ini", "[system]\nos = nt4\n");
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", (dir + "devices.ini").c_str());
  // With the whole back end the copy loads; without chgFddSpdSet it does not.
  ASSERT_TRUE(CopyFileA((BinDir() + "FLOPWNT.DLL").c_str(), (dir + "FLOPWNT.DLL").c_str(), FALSE));
  HMODULE m = LoadLibraryA((dir + "FLOPIO32.DLL").c_str());
  ASSERT_NE(m, nullptr);
  FreeLibrary(m);
  ASSERT_TRUE(CopyFileA((BinDir() + "stubs\\short\\FLOPWNT.DLL").c_str(),
                        (dir + "FLOPWNT.DLL").c_str(), FALSE));
  EXPECT_EQ(LoadLibraryA((dir + "FLOPIO32.DLL").c_str()), nullptr);
  // Another FLOPWNT.DLL on the search path is not taken: the back end comes from beside.
  DeleteFileA((dir + "FLOPWNT.DLL").c_str());
  EXPECT_EQ(LoadLibraryA((dir + "FLOPIO32.DLL").c_str()), nullptr);
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", nullptr);
}

// Windows 9x through FLOPW95.DLL and the devices: speed up, 2DD (lamp, normal speed), back,
// then the volume lock, in this order.
TEST(Flopio9x, SpeedAndLockRequestsInOrder) {
  testsupport::TempDir temp;
  std::string dir = Folder(temp);
  std::string log = dir + "calls.txt";
  DeleteFileA(log.c_str());
  SetEnvironmentVariableA("VELMORA_FLOPSTUB_LOG", log.c_str());
  Put(dir + "devices.ini", "[system]\nos = 9x\n[A]\nkind = floppy35\n");
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", (dir + "devices.ini").c_str());
  EXPECT_EQ(testsupport::RunCaptured(BinDir() + "floppyio_probe.exe", "speed9x"),
            "CHG_RPM.VXD 1 1\nCHG_RPM.VXD 2 1\nCHG_RPM.VXD 1 2\nCHG_RPM.VXD 2 1\n"
            "CHG_RPM.VXD 1 2\nvwin32 1 84B\nvwin32 1 84B\nvwin32 1 86B\n");
  EXPECT_EQ(Get(log),
            "FLOPW95 chgRpmWin 1\nFLOPW95 chgFddSpdSet 1\nFLOPW95 chgRpmWin 0\n"
            "FLOPW95 chgFddSpdSet 0\nFLOPW95 chgRpmWin 0\n");
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", nullptr);
}

// flopw2k asks the setup program (Modelpick.EXE "7", the real one, from a folder with blanks)
// before it attaches a drive; the program's driver check over this library decides.
TEST(FlopioAttach, SetupProgramWarningFromAFolderWithBlanks) {
  testsupport::TempDir temp;
  std::string dir = Folder(temp) + "Floppy Probe\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* lib : kLibraries)
    ASSERT_TRUE(CopyFileA((BinDir() + lib).c_str(), (dir + lib).c_str(), FALSE)) << lib;
  ASSERT_TRUE(CopyFileA((BinDir() + "floppyio_probe.exe").c_str(),
                        (dir + "floppyio_probe.exe").c_str(), FALSE));
  DeleteFileA((dir + "Modelpick.EXE").c_str());
  Put(dir + "devices.ini", "[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n");
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", (dir + "devices.ini").c_str());
  // Without the setup program the drive is attached.
  EXPECT_EQ(testsupport::RunCaptured(dir + "floppyio_probe.exe"), "0 0\n");

  ASSERT_TRUE(CopyFileA((BinDir() + "modelpick\\Modelpick.EXE").c_str(), (dir + "Modelpick.EXE").c_str(), FALSE));
  std::string data;
  for (char c : testsupport::SourceDir() + "/modelpick/tests/data/program/") data += c == '/' ? '\\' : c;
  for (const char* f : {"DISK.MNU", "KISYU.MNU"})
    ASSERT_TRUE(CopyFileA((data + f).c_str(), (dir + f).c_str(), FALSE)) << f;
  // The drivers the device installer names, where it keeps them (DISK.MNU asks for zqflpy 5.1
  // at least); they go again at the end.
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string drivers = std::string(windows) + "\\System32\\DRIVERS\\";
  const char* const files[] = {"zqflpy.sys", "fdc.sys", "sdfdc.sys"};
  std::vector<std::string> made;
  for (const char* f : files)
    if (GetFileAttributesA((drivers + f).c_str()) == INVALID_FILE_ATTRIBUTES) {
      Put(drivers + f, std::string(100, 'x'));
      made.push_back(drivers + f);
    }
  struct Case {
    const char* what;
    const char* version;
    const char* fdc;  // the controller's driver file, nullptr for none
    const char* out;  // the probe's status and error
  } const cases[] = {
      {"the regular driver: attached", "0x50001", "fdc.sys", "0 0\n"},
      {"an older driver (24): the warning stops the attach", "0x50000", "fdc.sys", "169 8\n"},
      {"the adapter's controller driver (44): stopped", "0x50001", "sdfdc.sys", "169 8\n"},
      {"no controller driver found (41-43 give no warning): attached", "0x50000", nullptr, "0 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string ini = std::string("[system]\nos = nt5\nfloppydriver = zqflpy\ndriverversion = ") + c.version +
                      "\nfloppydesc = Floppy\nfloppyservice = zqflpy\nfloppyimagepath = System32\\DRIVERS\\zqflpy.sys\n";
    if (c.fdc) ini += std::string("fdcdesc = Controller\nfdcservice = fdc\nfdcimagepath = System32\\DRIVERS\\") + c.fdc + "\n";
    Put(dir + "devices.ini", ini + "[A]\nkind = floppy35\n");
    EXPECT_EQ(testsupport::RunCaptured(dir + "floppyio_probe.exe"), c.out);
  }
  // The regular driver kept in this folder, whose name has a blank, named by a full ImagePath:
  // found whole, asked for its version, attached.
  Put(dir + "zqflpy.sys", std::string(100, 'x'));
  Put(dir + "devices.ini", "[system]\nos = nt5\nfloppydriver = zqflpy\ndriverversion = 0x50001\n"
                           "floppydesc = Floppy\nfloppyservice = zqflpy\nfloppyimagepath = " + dir +
                               "zqflpy.sys\nfdcdesc = Controller\nfdcservice = fdc\n"
                               "fdcimagepath = System32\\DRIVERS\\fdc.sys\n[A]\nkind = floppy35\n");
  EXPECT_EQ(testsupport::RunCaptured(dir + "floppyio_probe.exe"), "0 0\n") << "a full ImagePath with a blank";
  for (const std::string& f : made) DeleteFileA(f.c_str());
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", nullptr);
}

}  // namespace

namespace {

// The names of an export list or fragment: the first word of each line, without comments.
std::vector<std::string> ListedNames(const std::string& path) {
  std::vector<std::string> names;
  std::istringstream in(Get(path));
  std::string line;
  while (std::getline(in, line)) {
    size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos || line[b] == ';') continue;
    std::string word = line.substr(b, line.find_first_of(" \t\r=@", b) - b);
    if (word != "LIBRARY" && word != "EXPORTS") names.push_back(word);
  }
  return names;
}

// Every name of the export lists resolves in the DLLs (the front end's list is joined from its
// fragment and the HFS layer's).
TEST(FlopioExports, EveryListedNameResolves) {
  struct Case {
    const char* dll;
    std::vector<std::string> defs;
  } cases[] = {
      {"FLOPIO32.DLL",
       {"/floppyio/front/flopio32.def", "/floppyio/front/hfs/exports.def"}},
      {"FLOPW2K.DLL", {"/floppyio/w2k/flopw2k.def"}},
  };
  testsupport::TempDir temp;
  std::string dir = Folder(temp);
  Put(dir + "devices.ini", "[system]\nos = nt4\n");
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", (dir + "devices.ini").c_str());
  for (const auto& c : cases) {
    HMODULE m = LoadLibraryA((BinDir() + c.dll).c_str());
    ASSERT_NE(m, nullptr) << c.dll;
    size_t n = 0;
    for (const std::string& def : c.defs)
      for (const std::string& name : ListedNames(testsupport::SourceDir() + def)) {
        EXPECT_NE(GetProcAddress(m, name.c_str()), nullptr) << c.dll << " " << name;
        ++n;
      }
    EXPECT_GT(n, 20u) << c.dll;
  }
  SetEnvironmentVariableA("VELMORA_DEVICES_INI", nullptr);
}

}  // namespace
