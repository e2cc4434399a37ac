// The engine linked as an ordinary static library: its start-up alone puts every handler and
// hook in place, whichever objects the program itself refers to.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/codetbl.h"
#include "engine/core/engine_state.h"
#include "engine/xfm_wiring.h"

extern uint32_t (*g_ChkHani)(int32_t sheetKind, const char* first, const char* last);

TEST(EngineWiring, StartUpInstallsEveryHandlerAndHook) {
  // Before any entry point is called: the hooks are there from the engine's load.
  ASSERT_TRUE(g_ChkHani);
  EXPECT_EQ(g_ChkHani(3, "A1", "IV65536"), 0u);
  EXPECT_NE(g_ChkHani(3, "B2", "A1"), 0u);
  EXPECT_TRUE(xfm::Lists().sheets);
  xfm::StartEngine();  // again: nothing is added twice
  const int32_t count = g_CodeTbl.count;
  xfm::StartEngine();
  EXPECT_EQ(g_CodeTbl.count, count);
  // One code of each part and family: record files of every format, the year-2000 rewrite,
  // volume utilities, the Access field job, SUL and BASIC libraries, RERARID documents and
  // the document format utility.
  for (uint32_t code : {0x81100008u, 0x81000001u, 0x81100002u, 0x81000003u, 0x81100004u,
                        0x82000005u, 0x87100007u, 0x8710000fu, 0x13000000u, 0x0600002Au,
                        0x00000093u, 0x8510000du, 0x8500000eu, 0x06000065u, 0x84100008u,
                        0x8400000Cu, 0x0600002Bu})
    EXPECT_NE(CodeTblGet(code), nullptr) << std::hex << code;
}
