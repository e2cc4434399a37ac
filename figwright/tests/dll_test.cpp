// The DLL as a consumer sees it: this program links figwright.dll alone, passes points to the
// exported converters and reads the points and records back.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "figwright/figwright.h"

TEST(Dll, EveryDocumentedNameResolves) {
  HMODULE h = GetModuleHandleA("figwright.dll");
  ASSERT_NE(h, nullptr);
  std::ifstream def(FIGWRIGHT_DEF);
  ASSERT_TRUE(def.good()) << FIGWRIGHT_DEF;
  std::string name;
  int n = 0;
  while (std::getline(def, name)) {
    if (name.empty() || name == "EXPORTS" || name.rfind("LIBRARY", 0) == 0) continue;
    EXPECT_NE(GetProcAddress(h, name.c_str()), nullptr) << name;
    ++n;
  }
  EXPECT_EQ(n, 80);
}

TEST(Dll, ConvertersTakeAndGivePoints) {
  ldInfo arc{};
  arc.type = 11;
  arc.x2 = 100;
  arc.x3 = 50;
  arc.y3 = -50;
  ZahyoPt buf[39];
  int32_t n = 0;
  ASSERT_EQ(ld_convArc(&arc, buf, &n), 0);
  ASSERT_GT(n, 2);
  EXPECT_EQ(buf[0].x, 0);
  EXPECT_EQ(buf[n - 1].x, 100);

  // Points go in through the record's own arrays, made by the library.
  ldInfo sp{};
  sp.cnt = 3;
  ASSERT_EQ(ld_ldInfoCreate(&sp, 15, 3), 0);
  const int32_t xs[] = {0, 100, 100}, ys[] = {0, 0, 100};
  for (int i = 0; i < 3; ++i) sp.xArray[i] = xs[i], sp.yArray[i] = ys[i];
  ZahyoPt out[32];
  ASSERT_EQ(ld_getSpxxxPosSize(&sp), 21);
  ASSERT_EQ(ld_convSpline(nullptr, &sp, out, &n), 0);
  EXPECT_EQ(out[1].x, 50);
  EXPECT_EQ(out[n - 1].y, 100);

  // A record block comes back; its count is the first record's capacity word.
  ldContext* c = ld_open("Z:\\nonexistent\\folder\\AB.TMP", 0, 0);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(ld_getLastErr(), 2);
  ld_ldInfoRelease(&sp);
}

TEST(Dll, RecordBlocksComeBackFromAContext) {
  char tmp[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  GetTempFileNameA(tmp, "fw", 0, path);
  DeleteFileA(path);
  ldContext* w = ld_open(path, 0, 1);
  ASSERT_NE(w, nullptr);
  ld_wStart(0, w);
  ldInfo rect{};
  rect.type = 3;
  rect.x2 = 100;
  rect.y2 = 50;
  ASSERT_EQ(ld_wZukei(w, &rect), 0);
  ld_wEnd(w);
  ASSERT_EQ(ld_close(w), 0);
  ldContext* r = ld_open(path, 0, 0);
  ASSERT_NE(r, nullptr);
  const uint16_t types[] = {13, 14};
  ld_setSupZukeiPat(2, types, r);
  ldInfo got{};
  ASSERT_EQ(ld_rFirst(r, &got, 0), 1);
  EXPECT_EQ(got.type, 14);
  ASSERT_EQ(got.cnt, 5);
  EXPECT_EQ(got.xArray[2], 100);
  EXPECT_EQ(got.yArray[2], 50);
  ldInfo* block = ld_zukeiConvPoly(r, &rect);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0].blockCap, 1);
  EXPECT_EQ(block[0].yArray[3], 50);
  ld_ldInfoOwnRelease(block);
  ld_rFlash(&got);
  EXPECT_EQ(ld_close(r), 0);
  char ld[MAX_PATH];
  lstrcpyA(ld, path);
  char* name = ld + lstrlenA(ld);
  while (name > ld && name[-1] != '\\') --name;
  name[0] = 'L', name[1] = 'D';
  DeleteFileA(ld);
}
