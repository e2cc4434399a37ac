/*
 * Checks the helper module's C functions against fixed inputs: in-place path and line-end edits,
 * name and extension scans, joining, the counted allocator and folder creation. Table-driven cases
 * feed byte strings through a writable buffer, since the helpers take char pointers and may edit
 * them in place. Folder creation runs against an in-memory file system installed through a
 * module-wide pointer, and the allocator's counter is module-wide too, so the tests that touch
 * either one reset it before ending.
 */
#include "sysroster/helpers/zqhelp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

std::string Apply(void (*fn)(char*), const std::string& in) {
  // The zero fill supplies the terminator that memcpy leaves out, and the spare room lets
  // pathYenAdd or pathYenCut lengthen the text.
  char buf[300] = {};
  std::memcpy(buf, in.data(), in.size());
  fn(buf);
  return buf;
}

// "\x95\x5C" is a double-byte character whose trail byte is the code of the backslash.
TEST(ZqHelp, TrailingSeparatorsAndLineEnds) {
  struct Case {
    void (*fn)(char*);
    const char* in;
    const char* out;
  } cases[] = {
      {crlfCut, "AB\r\n", "AB"},
      {crlfCut, "AB\n", "AB"},
      {crlfCut, "AB\r", "AB\r"},
      {crlfCut, "\n", ""},
      {pathYenAdd, "C:\\DIR", "C:\\DIR\\"},
      {pathYenAdd, "C:\\DIR\\", "C:\\DIR\\"},
      {pathYenAdd, "", ""},
      {pathYenAdd, "C:\\\x95\x5C", "C:\\\x95\x5C\\"},
      {pathYenCut, "C:\\DIR\\", "C:\\DIR"},
      {pathYenCut, "C:\\", "C:\\"},
      {pathYenCut, "C:", "C:\\"},
      {pathYenCut, "C:\\\x95\x5C", "C:\\\x95\x5C"},
  };
  for (const auto& c : cases) EXPECT_EQ(Apply(c.fn, c.in), c.out) << c.in;
}

TEST(ZqHelp, NameAndExtensionScansSkipDoubleByteCharacters) {
  // Without a dot the extension offset is the text's length, 4 for NAME. The extension scan starts
  // at the file name, so the dot in folder A.B is not taken and the result is 11.
  struct Case {
    const char* path;
    size_t name;  // offset of getFileNamePtr
    size_t ext;   // offset of getExtPtr
  } cases[] = {
      {"A:\\DIR/FILE.TXT", 7, 11},
      {"C:NAME", 2, 6},
      {"NAME", 0, 4},
      {"C:\\A.B\\NAME", 7, 11},
      {"NAME.TAR.GZ", 0, 8},
      {"C:\\\x95\x5C" "X.\x81\x2E", 3, 6},   // the second dot is a trail byte
      {"C:\\AB\x95", 3, 6},                   // a cut character ends the scan
  };
  for (const auto& c : cases) {
    std::string s = c.path;
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back('\0');
    EXPECT_EQ(getFileNamePtr(buf.data()) - buf.data(), static_cast<ptrdiff_t>(c.name)) << c.path;
    EXPECT_EQ(getExtPtr(buf.data()) - buf.data(), static_cast<ptrdiff_t>(c.ext)) << c.path;
  }
}

// The separator counts against the 259-byte limit, so the result always fits MAX_PATH.
TEST(ZqHelp, PathJoinCountsTheSeparator) {
  std::string folder200(200, 'F');
  char out[260];
  std::memset(out, 'x', sizeof out);
  // 200 + 1 + 58 is exactly 259; one more name byte makes 260, which is refused before out is
  // written.
  EXPECT_EQ(pathJoin(out, folder200.c_str(), std::string(58, 'n').c_str()), 0);
  EXPECT_EQ(std::strlen(out), 259u);
  EXPECT_EQ(out[200], '\\');
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(pathJoin(out, folder200.c_str(), std::string(59, 'n').c_str()), 1);
  EXPECT_EQ(out[0], 'x');  // untouched
  // A folder that already ends in a separator gets none added.
  std::string folder200y = std::string(199, 'F') + "\\";
  EXPECT_EQ(pathJoin(out, folder200y.c_str(), std::string(59, 'n').c_str()), 0);
  EXPECT_EQ(std::strlen(out), 259u);
}

TEST(ZqHelp, AllocatorCountsLiveBlocksAndZeroFillsGrowth) {
  memCntReset();
  auto* p = static_cast<unsigned char*>(memAlloc(4, 8));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(memCntGet(), 1u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 0xAB, 32);
  p = static_cast<unsigned char*>(memReAlloc(p, 32, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(memCntGet(), 1u);
  EXPECT_EQ(p[31], 0xAB);
  for (int i = 32; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(memFree(p), nullptr);
  EXPECT_EQ(memCntGet(), 0u);
  // A refused allocation still raises the counter, as callers' leak checks expect.
  EXPECT_EQ(memAlloc(0x10000, 0x10000), nullptr);
  // The product is 0x100000000, one past the 32-bit limit. The counter rose before that check, so
  // it stays at 1 with no block to free.
  EXPECT_EQ(memCntGet(), 1u);
  memCntReset();
}

class FakeFs : public zqhelp::FolderFs {
 public:
  std::map<std::string, Kind> entries;
  std::vector<std::string> made;
  Kind Look(const char* path) override {
    auto it = entries.find(path);
    return it == entries.end() ? kNone : it->second;
  }
  void MakeFolder(const char* path) override {
    made.push_back(path);
    // emplace keeps an existing entry, so making a folder over a file leaves it a file.
    entries.emplace(path, kFolder);
  }
};

TEST(ZqHelp, MakeDirAllBuildsThePathUpFromTheRoot) {
  FakeFs fs;
  fs.entries = {{"C:\\A", FakeFs::kFolder}, {"C:\\F.TXT", FakeFs::kFile}};
  zqhelp::SetFolderFs(&fs);
  EXPECT_EQ(makeDirAll("C:\\"), 0);
  EXPECT_EQ(makeDirAll("C:"), 0);
  EXPECT_EQ(makeDirAll("AB"), 1);
  EXPECT_EQ(makeDirAll("C:\\F.TXT"), 1);
  EXPECT_TRUE(fs.made.empty());
  EXPECT_EQ(makeDirAll("C:\\A\\B\\C\\"), 0);
  // C:\A is requested although it exists: once the full path is not found, makeDirAll calls
  // MakeFolder for each component from the root down.
  EXPECT_EQ(fs.made, (std::vector<std::string>{"C:\\A", "C:\\A\\B", "C:\\A\\B\\C"}));
  // A trail byte equal to a backslash does not split a folder name.
  fs.made.clear();
  EXPECT_EQ(makeDirAll("C:\\\x95\x5C\\D"), 0);
  EXPECT_EQ(fs.made, (std::vector<std::string>{"C:\\\x95\x5C", "C:\\\x95\x5C\\D"}));
  // The module holds a bare pointer to the local fs, which would dangle after this test.
  zqhelp::SetFolderFs(nullptr);
}

#ifdef _WIN32
TEST(ZqHelp, MakeDirAllOnTheRealFileSystem) {
  testsupport::TempDir dir;
  std::string deep = dir.path() + "\\one\\two\\three";
  EXPECT_EQ(makeDirAll(deep.c_str()), 0);
  // The second call finds the folder at the first Look and returns without making anything.
  EXPECT_EQ(makeDirAll(deep.c_str()), 0);
}
#endif

}  // namespace
