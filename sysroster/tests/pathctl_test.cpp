/*
 * Exercises CPathCtl, a record that holds a path, a display path and icon data, along with its
 * static converters between path notations. A DOS string becomes a list of NUL-ended components
 * closed by an empty one, and such a list becomes a DOS string or fixed-width fields. List and
 * Bars translate between these lists and readable text with bars. The converter tests run without
 * the fixture; the record tests also watch the allocation count and how copies share strings.
 */
#include <cstring>
#include <string>
#include <vector>

#include "sysroster/helpers/zqhelp.h"
#include "sysroster/pathctl.h"
#include "sysroster/tests/test_env.h"

namespace sysroster_test {
namespace {

// A component list from "a|b|c".
std::vector<char> List(const std::string& bars) {
  // The zero fill supplies the closing empty component, so the text must stay at least two bytes
  // shorter than the buffer.
  std::vector<char> l(4096, 0);
  size_t at = 0;
  for (char c : bars) l[at++] = c == '|' ? '\0' : c;
  return l;
}

std::string Bars(const char* list) {
  std::string s;
  // Stops at the empty component or the end of the buffer. For "C:", "dir" the steps go from 0 to
  // 3 to 7, where a NUL ends the walk.
  for (size_t i = 0; i < 4096 && list[i];) {
    size_t n = std::strlen(list + i);
    if (!s.empty()) s += '|';
    s.append(list + i, n);
    i += n + 1;
  }
  return s;
}

TEST(PathNotations, DosToListAndBack) {
  struct Case {
    const char *dos, *list, *back;
  };
  // The way back is not an exact inverse: it ends in a backslash, doubled separators have
  // collapsed, and the two leading ones of a server path are gone.
  const Case cases[] = {
      {"C:\\", "C:", "C:\\"},
      {"C:\\dir\\file", "C:|dir|file", "C:\\dir\\file\\"},
      {"C:\\\\a\\", "C:|a", "C:\\a\\"},
      {"\\\\server\\share\\x", "server|share|x", "server\\share\\x\\"},
      {"A:\\\x95\x5C\\B", "A:|\x95\x5C|B", "A:\\\x95\x5C\\B\\"},  // a 0x5C trail byte
      {"", "", ""},
  };
  for (const Case& c : cases) {
    char list[4096], back[4096];
    // The filler makes a missing terminator visible, since Bars would read on into the x
    // characters.
    std::memset(list, 'x', sizeof list);
    CPathCtl::DosPath2NewPath(c.dos, list);
    EXPECT_EQ(Bars(list), c.list) << c.dos;
    CPathCtl::NewPath2DosPath(0, list, back);
    EXPECT_STREQ(back, c.back) << c.dos;
  }
  char out[4096];
  // A first argument of 1 puts a space behind each component in place of the backslash.
  CPathCtl::NewPath2DosPath(1, List("C:|dir").data(), out);
  EXPECT_STREQ(out, "C: dir ");
}

TEST(PathNotations, ListsStayWithinTheirCapacity) {
  std::string dos = "C:";
  // 2 + 600 * 9 = 5402 characters, more than the list can hold. The cut list must still end in two
  // NULs, one for the last component and one for the list.
  for (int i = 0; i < 600; ++i) dos += "\\abcdefgh";
  char list[4096];
  CPathCtl::DosPath2NewPath(dos.c_str(), list);
  EXPECT_EQ(list[4095], 0);
  EXPECT_EQ(list[4094], 0);
  char back[4096];
  CPathCtl::NewPath2DosPath(0, list, back);
  EXPECT_LT(std::strlen(back), 4096u);
}

TEST(PathNotations, WordProcessorFields) {
  char out[4096];
  // The drive is skipped, and a field takes width + 1 bytes: with width 8 the fields start at 0
  // and 9, and the closing NUL is at 18.
  CPathCtl::NewPath2WpPath(8, List("C:|a|b").data(), 2, out);
  EXPECT_STREQ(out, "a");
  EXPECT_STREQ(out + 9, "b");
  EXPECT_EQ(out[18], 0);
  CPathCtl::NewPath2WpPath(3, List("C:|abcdef").data(), 1, out);
  EXPECT_STREQ(out, "abc");  // a field holds width bytes
  CPathCtl::NewPath2WpPath(8, List("C:").data(), 2, out);
  EXPECT_EQ(out[0], 0);
  CPathCtl::NewPath2WpPath(4095, List("C:|a|b").data(), 2, out);  // would not fit
  EXPECT_EQ(out[0], 0);
}

class PathCtl : public SysrosterTest {};

TEST_F(PathCtl, EmptyRecordAndFreeObject) {
  // The inner block ends before the count is read, so the destructor of p is covered too.
  memCntReset();
  {
    CPathCtl p;
    EXPECT_EQ(p.GetLayer(), -9);
    EXPECT_EQ(p.GetSystemIconIndxC(), -1);
    EXPECT_EQ(p.GetSystemIconIndxO(), -1);
    EXPECT_EQ(p.GetPath(), nullptr);
    EXPECT_EQ(p.SetName("n"), 0);
    EXPECT_EQ(p.SetPath("C:\\A"), 0);
    EXPECT_EQ(p.SetPath2(List("C:|A").data()), 0);
    EXPECT_EQ(p.SetName(nullptr), 0);  // no change
    EXPECT_STREQ(p.GetName(), "n");
    // A null path clears the field, whereas a null name above left the old value in place.
    EXPECT_EQ(p.SetPath(nullptr), 0);  // frees
    EXPECT_EQ(p.GetPath(), nullptr);
    p.SetLayer(3);
    p.FreeObject();
    EXPECT_EQ(p.GetLayer(), -9);
    EXPECT_EQ(p.GetPath2(), nullptr);
  }
  EXPECT_EQ(memCntGet(), 0u);
  CPathCtl* q = CPathCtl::NewObject();
  ASSERT_NE(q, nullptr);
  q->SetVrph("desk\\pc");
  CPathCtl::DeleteObject(q);
  CPathCtl::DeleteObject(nullptr);
  EXPECT_EQ(memCntGet(), 0u);
}

TEST_F(PathCtl, CopiesAndParts) {
  CPathCtl p;
  char b[4096];
  EXPECT_EQ(p.CopyName(nullptr), 1);
  EXPECT_EQ(p.GetLastErr(), 2);
  EXPECT_EQ(p.CopyPath(b), 0);
  EXPECT_STREQ(b, "");
  struct Case {
    const char *path, *dir, *file;
  };
  // The split falls at the last backslash, slash or colon. A colon stays with the folder, and a
  // root keeps its backslash. The 0x5C in the last case is a trail byte, so there is no folder
  // part.
  for (Case c : {Case{"C:\\A\\B.TXT", "C:\\A", "B.TXT"}, Case{"C:\\B.TXT", "C:\\", "B.TXT"},
                 Case{"C:NAME", "C:", "NAME"}, Case{"A:\\DIR/FILE", "A:\\DIR", "FILE"},
                 Case{"\x95\x5C", "", "\x95\x5C"}}) {
    p.SetPath(c.path);
    p.CopyDir(b);
    EXPECT_STREQ(b, c.dir) << c.path;
    p.CopyFileA(b);
    EXPECT_STREQ(b, c.file) << c.path;
  }
  p.SetVrph("デスクトップ\\マイ コンピュータ\\3.5 インチ FD (A:)");
  p.CopyVrdr(b);
  EXPECT_STREQ(b, "デスクトップ\\マイ コンピュータ");
  p.CopyVrfl(b);
  EXPECT_STREQ(b, "3.5 インチ FD (A:)");
  p.SetPath2(List("C:|A").data());
  p.AddPath2("B");
  EXPECT_EQ(Bars(p.GetPath2()), "C:|A|B");
  p.AddVrph2("only");
  EXPECT_EQ(Bars(p.GetVrph2()), "only");
  char n[300], t[300], v[300];
  EXPECT_EQ(p.CopyData(n, b, t, v), 0);
  EXPECT_EQ(p.CopyData(n, nullptr, t, v), 1);
}

TEST_F(PathCtl, CuttingAPath) {
  CPathCtl p;
  EXPECT_EQ(p.CutInit(0), 1);  // neither form
  p.SetPath("C:\\A\\B");
  // CutInit picks the text and restarts the walk: 0 takes the path, 3 the display path. CutNext
  // returns 1 and an empty string after the last component.
  ASSERT_EQ(p.CutInit(0), 0);
  char out[300];
  std::vector<std::string> got;
  while (p.CutNext(out) == 0) got.push_back(out);
  EXPECT_EQ(got, (std::vector<std::string>{"C:", "A", "B"}));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(p.CutNext(out), 1);
  p.SetVrph("desk\\pc");
  ASSERT_EQ(p.CutInit(3), 0);
  ASSERT_EQ(p.CutNext(out), 0);
  EXPECT_STREQ(out, "desk");
}

TEST_F(PathCtl, IconIndexesAndData) {
  CPathCtl p;
  p.SetSystemIconIndx(-1, 4);
  EXPECT_EQ(p.GetSystemIconIndxC(), -1);
  EXPECT_EQ(p.GetSystemIconIndxO(), 4);
  p.SetIconInfo(3, -1, "C:\\I.DLL");
  EXPECT_EQ(p.GetIconIndxC(), 3);
  EXPECT_EQ(p.GetIconIndxO(), 0);
  EXPECT_STREQ(p.GetIconPath(), "C:\\I.DLL");
  // The one attribute value 0x177 fills both attribute fields, and the null icon path at the end
  // keeps the path set earlier.
  EXPECT_EQ(p.SetData("n", "C:\\X", "t", "v", 5, 6, 2, 0x177, nullptr, nullptr, nullptr, nullptr,
                      7, 8, 1, 2, nullptr),
            0);
  EXPECT_EQ(p.GetRole(), 5);
  EXPECT_EQ(p.GetRole2(), 6u);
  EXPECT_EQ(p.GetAttr1(), 0x177u);
  EXPECT_EQ(p.GetAttr2(), 0x177u);
  EXPECT_EQ(p.GetSystemIconIndxC(), 7);
  EXPECT_EQ(p.GetIconIndxO(), 2);
  EXPECT_STREQ(p.GetIconPath(), "C:\\I.DLL");
  CPathCtl copy = p;  // member-wise: shares the strings
  EXPECT_EQ(copy.GetPath(), p.GetPath());
  // The assignment has to replace the pointers in copy without freeing what they point to, because
  // p still uses the same strings.
  copy = CPathCtl();  // the empty one's strings are gone with it; p keeps its own
  EXPECT_STREQ(p.GetPath(), "C:\\X");
}

}  // namespace
}  // namespace sysroster_test
