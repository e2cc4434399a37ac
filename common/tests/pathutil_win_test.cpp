// The helpers that ask Windows, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/pathutil.h"
#include "testsupport/testsupport.h"

namespace {

// Runs the file, file-association and DAO helpers against a real file system and registry. The
// file tests build their paths inside a TempDir. The association and DAO tests share
// HKEY_CLASSES_ROOT instead, fill it through SetDefault and delete the trees they made as their
// last step.
TEST(PathUtilWin, IsFileExist) {
  testsupport::TempDir tmp;
  std::string f = tmp.file("here.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(f, std::string("x")));
  EXPECT_EQ(IsFileExist(f.c_str()), 1);
  EXPECT_EQ(IsFileExist(tmp.file("absent.txt").c_str()), 0);           // error 2
  EXPECT_EQ(IsFileExist(tmp.file("nodir\\absent.txt").c_str()), 0);    // error 3
  EXPECT_EQ(IsFileExist(tmp.file("bad?name.txt").c_str()), 0);         // error 123
  HANDLE h = CreateFileA(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(IsFileExist(f.c_str()), 1);  // held without sharing: still present
  CloseHandle(h);
}

// Only the part before the last backslash becomes directories: for a\b\c\file.txt the tree ends at
// c and file.txt must stay absent. A second call on a finished tree also has to return 1.
TEST(PathUtilWin, MakeDirTree) {
  testsupport::TempDir tmp;
  std::string path = tmp.file("a\\b\\c\\file.txt");
  EXPECT_EQ(MakeDirTree(path.c_str()), 1);
  DWORD attr = GetFileAttributesA(tmp.file("a\\b\\c").c_str());
  ASSERT_NE(attr, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attr & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(MakeDirTree(path.c_str()), 1);  // already there
}

// The ASSERT needs a void function, and on failure it leaves only this helper, not the test that
// called it.
void SetDefault(const std::string& key, const std::string& value) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, &h, nullptr), ERROR_SUCCESS);
  // A null value name addresses the key's default value; the size counts the terminating NUL, as
  // REG_SZ data should.
  RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
}

TEST(PathUtilWin, GetAssocCommand) {
  const std::string type = "VelmoraTest.Viewer";
  SetDefault(type + "\\shell\\open\\command", "C:\\TOOLS\\VIEW.EXE /p \"%1\"");
  char* cmd = GetAssocCommand(type.c_str(), GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(cmd, nullptr);
  // The program path gains quotes, while the "%1" argument goes together with the blank before it.
  EXPECT_STREQ(cmd, "\"C:\\TOOLS\\VIEW.EXE\" /p");
  delete[] cmd;
  // With an icon asked for: the program has none and there is no DefaultIcon key.
  HICON icon = reinterpret_cast<HICON>(1);
  // The icon starts as a non-null dummy, so the null check below proves that the call wrote to it.
  EXPECT_EQ(GetAssocCommand(type.c_str(), GetModuleHandleA(nullptr), &icon), nullptr);
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(GetAssocCommand("VelmoraTest.Missing", GetModuleHandleA(nullptr), nullptr), nullptr);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, type.c_str());
}

TEST(PathUtilWin, IsDaoInstalled) {
  // Our own engine answers, with or without DAO's keys in the registry.
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "DAO.DBEngine");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "DAO.DBEngine.36");
  EXPECT_EQ(IsDaoInstalled(), 1);
  SetDefault("DAO.DBEngine.36", "DAO");
  EXPECT_EQ(IsDaoInstalled(), 1);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "DAO.DBEngine.36");
}

}  // namespace
