// The DLL as a consumer sees it: this program links docbridge.dll alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "docbridge/docbridge.h"
#include "docbridge/tests/dump_rows.h"
#include "testsupport/testsupport.h"

// Checks docbridge through its DLL: the names in the definition file must resolve, a row laid out
// byte by byte must dump as expected, and a few conversions and version checks must give known
// answers. The row test guards the record layout, since its bytes are cast to GyoInfo without use
// of the fields.
TEST(Dll, EveryDocumentedNameResolves) {
  HMODULE h = GetModuleHandleA("docbridge.dll");
  ASSERT_NE(h, nullptr);
  auto names = testsupport::DefExportNames(DOCBRIDGE_DEF);
  for (const auto& name : names) EXPECT_NE(GetProcAddress(h, name.c_str()), nullptr) << name;
  // Catches a name added or dropped, and keeps an empty list from passing the loop.
  EXPECT_EQ(names.size(), 47u);
}

TEST(Dll, ARowBuiltByItsOffsetsDumps) {
  auto bytes = dumprows::SampleRow();
  // The "%d" must come out unchanged in the dump, so the title may not serve as a format string.
  ASSERT_EQ(gyoInfoFileWrite("表%d", reinterpret_cast<const GyoInfo*>(bytes.data())), 0);
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  auto got = testsupport::ReadFileBytes(std::string(tmp) + "gyoinfo.tmp");
  // Text mode: every line feed became CR LF.
  std::string want;
  for (char c : dumprows::SampleDump()) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(std::string(got.begin(), got.end()), want);
}

TEST(Dll, ChecksAndConversionsThroughTheDll) {
  EXPECT_EQ(rgbToCol16(0xC0C0C0), 16);
  EXPECT_EQ(nrtUnicode2sjis(0x3042), 0x82A0);
  EXPECT_EQ(isSearchCode(0x2D21), 1);
  EXPECT_EQ(wrdVerChk((testsupport::SourceDir() + "/docbridge/tests/data/lo_word97.doc").c_str(), nullptr), 5);
  EXPECT_EQ(exclVerChk((testsupport::SourceDir() + "/docbridge/tests/data/ssconvert_biff8.xls").c_str(), nullptr), 4);
}
