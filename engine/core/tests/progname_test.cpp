// Display names and program ids of job codes.
#include <memory>

#include "engine/core/tests/enginetest.h"

namespace enginetest {
namespace {

TEST(ProgName, NamesAndIds) {
  struct Case {
    uint32_t code;
    const char* name;
    const char* pg;
  } cases[] = {
      {0x81100005u, "PTOS順編成 ==> CSVﾃｷｽﾄ形式", "PGIBTOCSV"},
      {0x81000009u, "ﾌｫｰﾏｯﾄ変換 ==> PTOS順編成", "PGDOSTOIB"},
      {0x82100002u, "LANFILE ==> MS-Excel", "PGLFTOEXCL"},
      {0x82000008u, " ==> LANFILE", "????"},
      {0x83100005u, "LANPLAN ==> CSVﾃｷｽﾄ形式", "PGLPTOCSV"},
      {0x84100011u, "RERARID ==> ", "????"},
      {0x8410000bu, "RERARID ==> MS-WORD", "PGLWTORTF"},
      {0x8400000cu, "MS-WORD ==> RERARID", "PGDCTOLW"},
      {0x8510000eu, "BASIC ==> 標準ﾃｷｽﾄ形式", "PGBASICTOTXT"},
      {0x8500000du, "標準ﾃｷｽﾄ形式 ==> SUL/JML", "PGTXTTOSUL"},
      {0x8710000fu, "PTOS順編成 ==> PTOS順編成 (2000年対応)", "PGADTOPTOS"},
      {0x87100001u, "PTOS順編成 ==> ﾛｰﾀｽ 1-2-3 (2000年対応)", "PGADTOWJ"},
      {0x06000026u, "PTOS ﾕｰﾃｨﾘﾃｨ(ﾌｧｲﾙ削除)", "PGIBFDEL"},
      {0x0600002bu, "(RERARID媒体初期化)", "PGLANWINIT"},
      {0x06000065u, "Basic ﾕｰﾃｨﾘﾃｨ(ﾌｧｲﾙ領域確保)", "PGBASICFALC"},
      {0x06000083u, "ﾕｰﾃｨﾘﾃｨ(特殊漢字設定)", "PGSKJ"},
      {0x14000000u, "LANFILEﾃﾞｨﾚｸﾄﾘ編集画面", "PGLANFMAKE"},
      {0x1d000000u, "ﾊﾞｰｼﾞｮﾝ", "PGVER"},
      {0x25000000u, "", "????"},
  };
  for (const Case& c : cases) {
    // The name comes back as an array the caller owns, hence the unique_ptr<char[]>, which frees
    // it with delete[]. The id from GetPG is compared without being freed.
    std::unique_ptr<char[]> name(GetProgramName(c.code));
    EXPECT_STREQ(name.get(), c.name) << std::hex << c.code;
    EXPECT_STREQ(GetPG(c.code), c.pg) << std::hex << c.code;
  }
}

}  // namespace
}  // namespace enginetest
