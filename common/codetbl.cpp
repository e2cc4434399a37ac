#include "common/codetbl.h"

#include <cstring>

CodeTbl g_CodeTbl = {nullptr, 0};

void CodeTblAdd(uint32_t code, CodeTblHandler handler) {
  // Grows by one pair each time; registration happens only at load.
  int32_t n = g_CodeTbl.pairs ? g_CodeTbl.count : 0;
  CodeTblPair* grown = new CodeTblPair[n + 1];
  if (g_CodeTbl.pairs) {
    std::memcpy(grown, g_CodeTbl.pairs, sizeof(CodeTblPair) * n);
    delete[] g_CodeTbl.pairs;
  }
  grown[n].code = code;
  grown[n].handler = handler;
  g_CodeTbl.pairs = grown;
  g_CodeTbl.count = n + 1;
}

CodeTblHandler CodeTblGet(uint32_t code) {
  // After unload the array is gone but the count stays: the null pointer guards the scan.
  if (!g_CodeTbl.pairs) return nullptr;
  for (int32_t i = 0; i < g_CodeTbl.count; ++i)
    if (g_CodeTbl.pairs[i].code == code) return g_CodeTbl.pairs[i].handler;
  return nullptr;
}

CCodeTblReg::CCodeTblReg(void (*registerFn)()) {
  if (registerFn) registerFn();
}

CCodeTblReg::~CCodeTblReg() {
  // The first registrar destroyed frees the table; the others find it gone.
  delete[] g_CodeTbl.pairs;
  g_CodeTbl.pairs = nullptr;
}
