#include "common/codetbl.h"

#include <gtest/gtest.h>

#include "common/tests/codetbl_handlers.h"

int HandlerA1() { return 1; }
int HandlerA2() { return 2; }
int HandlerB1() { return 3; }
int HandlerB2() { return 4; }

namespace {

using Handler = int (*)();
int Call(uint32_t code) {
  CodeTblHandler h = CodeTblGet(code);
  return h ? reinterpret_cast<Handler>(h)() : -1;
}

TEST(CodeTbl, EveryCodeOfEveryRegistrarIsFound) {
  // The registrars live in separate object files that nothing else references.
  EXPECT_EQ(Call(0x81000005u), 2);
  EXPECT_EQ(Call(0x10000000u), 3);
  EXPECT_EQ(g_CodeTbl.count, 4);
}

TEST(CodeTbl, FirstRegistrationOfADuplicateWins) {
  // Both pairs are kept; the lookup finds the one that came first in static init order.
  int found = Call(0x81100005u);
  int firstInTable = -1;
  for (int32_t i = 0; i < g_CodeTbl.count; ++i)
    if (g_CodeTbl.pairs[i].code == 0x81100005u) {
      firstInTable = reinterpret_cast<Handler>(g_CodeTbl.pairs[i].handler)();
      break;
    }
  EXPECT_EQ(found, firstInTable);
  int pairs = 0;
  for (int32_t i = 0; i < g_CodeTbl.count; ++i) pairs += g_CodeTbl.pairs[i].code == 0x81100005u;
  EXPECT_EQ(pairs, 2);
}

TEST(CodeTbl, UnknownCodeAndEmptyTableGiveNull) {
  EXPECT_EQ(CodeTblGet(0x06000099u), nullptr);
  CodeTbl saved = g_CodeTbl;
  g_CodeTbl = {nullptr, 0};
  EXPECT_EQ(CodeTblGet(0x81000005u), nullptr);
  g_CodeTbl = saved;
}

TEST(CodeTbl, SeveralRegistrarsFreeTheTableOnce) {
  CodeTbl saved = g_CodeTbl;
  g_CodeTbl = {nullptr, 0};
  {
    auto reg = [] {
      CodeTblAdd(1u, &HandlerA1);
      CodeTblAdd(2u, &HandlerB1);
    };
    CCodeTblReg first(+reg);
    CCodeTblReg second(nullptr);
    CCodeTblReg third(nullptr);
    EXPECT_EQ(g_CodeTbl.count, 2);
    EXPECT_EQ(Call(2u), 3);
  }  // three destructors; under ASan a second free would be reported
  EXPECT_EQ(g_CodeTbl.pairs, nullptr);
  EXPECT_EQ(g_CodeTbl.count, 2);  // the count is not reset
  EXPECT_EQ(CodeTblGet(1u), nullptr);
  g_CodeTbl = saved;
}

}  // namespace
