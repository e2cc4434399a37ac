// Registrar of a second source file: one screen code, and a code already taken by
// another file (the first registration must win).
#include "common/codetbl.h"
#include "common/tests/codetbl_handlers.h"

static void RegisterB() {
  CodeTblAdd(0x10000000u, &HandlerB1);
  CodeTblAdd(0x81100005u, &HandlerB2);
}
static CCodeTblReg s_regB(RegisterB);
