// ConvParam: keys and fixed words to the engine's calls.
#include <gtest/gtest.h>

#include "scriptapi/binding.h"
#include "scriptapi/paramkeys.h"
#include "scriptapi/tests/fakes.h"

using namespace scriptapi_test;

TEST(ParamKeys, TableHoldsTheWritersRows) {
  size_t rows = 0, pg = 0;
  // A row with a null key ends the table. Both totals must follow any change to its rows.
  for (const scriptapi::ConvParamRow* r = scriptapi::ConvParamTable; r->key; ++r) {
    ++rows;
    pg += std::string(r->key) == "PG";
  }
  EXPECT_EQ(rows, 314u);
  EXPECT_EQ(pg, 84u);
}

// Keys and words match in any case, and an OPT- prefix is dropped before the call. Numbers are
// decimal and end at the first other character, so "0120" gives 120 and "12abc" gives 12. The disk
// rows fit 128 for IDE or 160 for SCSI, plus the disk's digit, plus 256 times the last digit:
// SCSI-HDD2-1 is 160 + 2 + 256 = 418.
TEST(ParamKeys, KeysAndWordsReachTheEngine) {
  struct Case {
    const char* key;
    const char* value;
    int32_t result;
    const char* call;  // the engine call, "" for none
  } cases[] = {
      {"kc", "jis", 0, "N KC=9"},
      {"MF", "c:\\data\\out.csv", 0, "S MF=c:\\data\\out.csv"},
      {"mr", "0120", 0, "N MR=120"},
      {"SR", "12abc", 0, "N SR=12"},
      {"KC", "SJIS", 255, ""},
      {"XX", "1", 255, ""},
      {"OPT-DCOD", "自動判定", 0, "S DCOD=2"},
      {"OPT-AD2000", "２桁", 0, "N AD2000=1"},
      {"OPT-TRKFLG", "しない", 0, "S TRKFLG=1"},
      {"OPT-IBM_RECSIZ", "80", 0, "N IBM_RECSIZ=80"},
      {"OPT-HDD_NO", "IDE-HDD1-0", 0, "N HDD_NO=129"},
      {"OPT-HDD_NO", "SCSI-HDD2-1", 0, "N HDD_NO=418"},
      {"OPT-HDD_NO", "ide-hdd3-2", 0, "N HDD_NO=643"},
      // Too short, or no digit where the unit's digits belong: refused, nothing sent.
      {"OPT-HDD_NO", "IDE-HDD1", 255, ""},
      {"OPT-HDD_NO", "IDE-HDDx-0", 255, ""},
      {"OPT-HDD_NO", "", 255, ""},
      {"KI", "line", 0, "N KI=1"},
      {"ID", "FDD0", 0, "N ID=144"},
      {"SHELL", "notepad", 0, "N SHELL=6"},
      {"@PRM_BEGIN", "", 0, "S @PRM_BEGIN="},
      {"PG", "PGIBTOCSV", 0, "N PG=-2129657851"},
  };
  for (const Case& c : cases) {
    Bound b;
    EXPECT_EQ(ConvParam(c.key, c.value), c.result) << c.key << " " << c.value;
    std::vector<std::string> want;
    // An empty call leaves the wanted list empty, so a refused row also proves that the engine was
    // not asked.
    if (*c.call) want.push_back(c.call);
    EXPECT_EQ(Engine().calls, want) << c.key << " " << c.value;
  }
}

TEST(ParamKeys, ProgramNamesSetTheCurrentJobCodeEvenWhenTheEngineRefuses) {
  Bound b;
  EXPECT_EQ(ConvParam("PG", "PGFLD"), 0);
  EXPECT_EQ(scriptapi::CurrentJobCode(), 129u);
  Engine().refuse["PG"] = true;
  // The engine refuses this one, yet the job code has moved on to the new program. An unknown
  // program name, as below, leaves the code as it was.
  EXPECT_EQ(ConvParam("pg", "pgtxttosul"), 255);
  EXPECT_EQ(scriptapi::CurrentJobCode(), 0x8500000Du);
  EXPECT_EQ(ConvParam("PG", "PGNOSUCH"), 255);
  EXPECT_EQ(scriptapi::CurrentJobCode(), 0x8500000Du);
}

TEST(ParamKeys, RefusedByEngineOrUnboundIs255) {
  Bound b;
  Engine().refuse["MF"] = true;
  EXPECT_EQ(ConvParam("MF", "a.csv"), 255);
  ConvEnd();
  // KC is not among the refused keys, so this 255 comes from the missing binding alone.
  EXPECT_EQ(ConvParam("KC", "JIS"), 255);
  EXPECT_EQ(ConvParam("MF", "a.csv"), 255);
}
