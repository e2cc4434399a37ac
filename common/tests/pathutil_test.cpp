/*
 * Checks the splitting, rewriting, trimming, comparing and creating of Windows paths, including
 * Shift-JIS text whose trail bytes look like backslashes, letters or blanks. Most tests run a
 * table of inputs and expected results through one loop. Relative paths are resolved against
 * process-wide state, so the tests that split them call SetCwd first. The directory walk is given
 * callbacks and touches no disk.
 */
#include "common/pathutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Windows builds change the real current directory; other builds hand the same drive-letter path
// to SetNativeCurrentDirectory, so the expected results are equal in both.
void SetCwd(const std::string& dir) {
#ifdef _WIN32
  ::SetCurrentDirectoryA(dir.c_str());
#else
  SetNativeCurrentDirectory(dir);
#endif
}

// "表" is 0x95 0x5C and "ソ" is 0x83 0x5C in Shift-JIS: the trail byte is a backslash.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";

// Copies of the parts from one SplitPath call, so the tests have no arrays to free.
struct Parts {
  int ok;
  std::string drive, dir, name, ext;
  bool allNull = true;
};

Parts Split(const std::string& path) {
  // The pointers start at a non-null dummy, so allNull holds only if SplitPath itself stored null
  // in all four.
  char *d = reinterpret_cast<char*>(1), *p = d, *n = d, *e = d;
  Parts r;
  r.ok = SplitPath(path.c_str(), &d, &p, &n, &e);
  r.allNull = !d && !p && !n && !e;
  // Only a successful split leaves arrays to read. They belong to the caller and are copied before
  // being freed with delete[].
  if (r.ok) {
    r.drive = d, r.dir = p, r.name = n, r.ext = e;
    delete[] d, delete[] p, delete[] n, delete[] e;
  }
  return r;
}

TEST(SplitPath, Cases) {
  // The rows without a drive take it from here: rel\x.fld becomes C: and \windows\rel\, while
  // \top.dat takes only the drive.
  SetCwd("C:\\windows");
  struct {
    std::string path;
    int ok;
    std::string drive, dir, name, ext;
  } cases[] = {
      {" \"C:\\Data\\Sales.2024.csv\" extra", 1, "C:", "\\Data\\", "Sales.2024", ".csv"},
      {"\\\\server\\share\\file.txt", 1, "\\\\server", "\\share\\", "file", ".txt"},
      {"\\\\server", 0, "", "", "", ""},
      {"C:report", 1, "C:", "\\", "report", ""},
      {"C:\\a\\b.txt", 1, "C:", "\\a\\", "b", ".txt"},
      {"C:\\a.b\\noext", 1, "C:", "\\a.b\\", "noext", ""},
      {"C:\\dir\\", 1, "C:", "\\dir\\", "", ""},
      {"rel\\x.fld", 1, "C:", "\\windows\\rel\\", "x", ".fld"},
      {"\\top.dat", 1, "C:", "\\", "top", ".dat"},
      // double-byte characters whose trail byte is a backslash are not separators
      {"C:\\" + kHyo + "\\" + kSo + ".txt", 1, "C:", "\\" + kHyo + "\\", kSo, ".txt"},
      {"C:\\d\\" + kHyo, 1, "C:", "\\d\\", kHyo, ""},
  };
  for (const auto& c : cases) {
    Parts r = Split(c.path);
    EXPECT_EQ(r.ok, c.ok) << c.path;
    // A failed split, such as a server name with nothing after it, must leave no part allocated.
    if (!c.ok) {
      EXPECT_TRUE(r.allNull) << c.path;
      continue;
    }
    EXPECT_EQ(r.drive, c.drive) << c.path;
    EXPECT_EQ(r.dir, c.dir) << c.path;
    EXPECT_EQ(r.name, c.name) << c.path;
    EXPECT_EQ(r.ext, c.ext) << c.path;
  }
}

TEST(SplitPath, RelativeToRootCurrentDirectory) {
  // A root directory already ends in a backslash, so joining a.txt to it must not give two.
  SetCwd("C:\\");
  Parts r = Split("a.txt");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.drive, "C:");
  EXPECT_EQ(r.dir, "\\");
  r = Split("C:a.txt");  // the drive's own current directory is not consulted
  EXPECT_EQ(r.dir, "\\");
  SetCwd("C:\\windows");
}

// A null argument means that the part is not wanted, and the caller has just the name to free.
TEST(SplitPath, OnlyRequestedPartsAreMade) {
  char* name = nullptr;
  ASSERT_EQ(SplitPath("C:\\x\\y.z", nullptr, nullptr, &name, nullptr), 1);
  EXPECT_STREQ(name, "y");
  delete[] name;
}

TEST(PathUtil, ChangeFileExtAndWild) {
  char buf[260];
  // The new extension is passed without its dot and replaces only what follows the last one:
  // b.c.txt becomes b.c.MLT.
  ChangeFileExt(buf, "C:\\a\\b.txt", "FLD");
  EXPECT_STREQ(buf, "C:\\a\\b.FLD");
  ChangeFileExt(buf, "C:\\a\\b.c.txt", "MLT");
  EXPECT_STREQ(buf, "C:\\a\\b.c.MLT");
  // Wildcards count only in the last component, so C:\*\b.txt gives 0.
  struct { const char* path; int wild; } cases[] = {
      {"C:\\a\\*.csv", 1}, {"C:\\a\\b.?", 1}, {"C:\\*\\b.txt", 0}, {"C:\\a\\b.txt", 0}, {"\\\\srv", 0},
  };
  for (auto& c : cases) EXPECT_EQ(IsWildPath(c.path), c.wild) << c.path;
}

TEST(PathUtil, StrCopyMb) {
  // Five bytes: one for the letter and two for each double-byte character. The limit n does not
  // count the terminator, and a character that would be cut is left out: n = 2 gives "a", n = 3
  // adds the whole first kanji.
  const std::string src = "a" + kHyo + kSo;
  struct { int n; std::string want; } cases[] = {
      {0, ""}, {1, "a"}, {2, "a"}, {3, "a" + kHyo}, {4, "a" + kHyo}, {5, src}, {9, src},
  };
  for (auto& c : cases) {
    char dest[16];
    // The filler makes a missing terminator show up as extra letters in the result.
    std::memset(dest, 'Z', sizeof dest);
    StrCopyMb(dest, src.c_str(), c.n);
    EXPECT_EQ(std::string(dest), c.want) << c.n;
  }
}

TEST(PathUtil, UpperTrimCompare) {
  // "ａ" (0x82 0x81) and "ソ" stay as they are; the trail byte 0x61 of 0x83 0x61 is not 'a'.
  std::string s = "ab\x82\x81z\x83\x61q";
  StrUpperMb(s.data());
  EXPECT_EQ(s, "AB\x82\x81Z\x83\x61Q");

  struct { std::string in, out; } trims[] = {
      {"abc   ", "abc"},
      {"abc\x81\x40", "abc\x81\x40"},       // full-width blank is kept
      {"abc\x81\x40  ", "abc\x81\x40"},
      {"   ", ""},
      {"\x82\x20 ", "\x82\x20"},           // trail byte 0x20 is not a blank
  };
  for (auto& t : trims) {
    std::string v = t.in;
    StrTrimRightMb(v.data());
    // Trimming happens inside the buffer and cannot change v.size(), so the result is read up to
    // its terminator.
    EXPECT_EQ(std::string(v.c_str()), t.out);
  }
}

// One order in both builds: upper-cased copies by unsigned byte value, answered as -1, 0, 1
// (not the locale's word order of lstrcmpA, which puts '_' and '-' before letters).
TEST(PathUtil, StrCmpNoCaseOrderAndSign) {
  struct {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"abc.txt", "ABC.TXT", 0},
      {"abd", "ABC", 1},
      {"abc", "abcd", -1},
      {"", "a", -1},
      {"_x", "Ax", 1},           // 0x5F after 0x41
      {"a-b", "ab", -1},         // 0x2D before 0x42
      {"\x88\x9F", "Z", 1},      // a kanji after every single-byte letter
      {"\xB1", "\x88\x9F", 1},   // half-width kana after the lead byte 0x88
      {"\x83\x61", "\x83\x41", 1},  // a trail byte is not a letter: not folded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(StrCmpNoCase(c.a, c.b), c.want);
    // Swapping the arguments must flip the sign, and 0 stays 0.
    EXPECT_EQ(StrCmpNoCase(c.b, c.a), -c.want);
  }
}

TEST(PathUtil, DeviceNames) {
  // Floppy codes count up from 0x90 and hard disks from 0, so 0x93 is FDD3 and 2 is HDD2.
  struct { uint16_t code; const char* name; } cases[] = {
      {0x90, "FDD0"}, {0x91, "FDD1"}, {0x93, "FDD3"}, {0, "HDD0"}, {2, "HDD2"},
  };
  for (auto& c : cases) {
    // DevNoToName returns an array that the caller must free.
    std::unique_ptr<char[]> n(DevNoToName(c.code));
    EXPECT_STREQ(n.get(), c.name);
    EXPECT_EQ(NameToDevNo(c.name), c.code);
  }
  // Names are also accepted in lower case.
  EXPECT_EQ(NameToDevNo("fdd1"), 0x91);
  EXPECT_EQ(NameToDevNo("hdd2"), 2);
}

TEST(PathUtil, MakeDirTreeWalk) {
  struct { std::string path; std::vector<std::string> created; } cases[] = {
      {"C:\\a\\b\\c\\file.txt", {"C:\\a", "C:\\a\\b", "C:\\a\\b\\c"}},
      {"\\\\server\\share\\x\\y\\f", {"\\\\server\\share\\x", "\\\\server\\share\\x\\y"}},
      {"C:\\" + kHyo + "\\f", {"C:\\" + kHyo}},
  };
  for (const auto& c : cases) {
    // The set plays the disk, answering which directories exist, while the vector keeps the order
    // of creation. Parents must come before children. The drive, the server and share, and the
    // final component are not created.
    std::set<std::string> made;
    std::vector<std::string> order;
    int r = MakeDirTreeWith(
        c.path.c_str(), [&](const std::string& p) { return made.count(p) > 0; },
        [&](const std::string& p) { made.insert(p); order.push_back(p); return true; });
    EXPECT_EQ(r, 1) << c.path;
    EXPECT_EQ(order, c.created) << c.path;
  }
  // Creating C:\a succeeds but C:\a\b is refused, so the whole call returns 0.
  int r = MakeDirTreeWith("C:\\a\\b\\f", [](const std::string&) { return false; },
                          [](const std::string& p) { return p == "C:\\a"; });
  EXPECT_EQ(r, 0);
}

TEST(PathUtil, AssocCommandLine) {
  // The program comes back in quotes, upper-cased only if it had none before. The %1 placeholder
  // goes together with its own quotes and the blank before it, other arguments stay, and a missing
  // closing quote is supplied.
  struct { std::string line, want; } cases[] = {
      {"C:\\TOOLS\\VIEW.EXE /p \"%1\"", "\"C:\\TOOLS\\VIEW.EXE\" /p"},
      {"c:\\tools\\view.exe %1", "\"C:\\TOOLS\\VIEW.EXE\""},
      {"\"C:\\Program Files\\App\\app.exe\" /o \"%1\"", "\"C:\\Program Files\\App\\app.exe\" /o"},
      {"\"C:\\x.exe", "\"C:\\x.exe\""},
      {"notepad", "\"NOTEPAD\""},
      {"rundll32.dll shell,Open %1", "\"RUNDLL32.DLL\" shell,Open"},
  };
  for (auto& c : cases) EXPECT_EQ(AssocCommandFromLine(c.line), c.want) << c.line;
}

}  // namespace
