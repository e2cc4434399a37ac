// Registrar of a first source file: two job codes.
#include "common/codetbl.h"
#include "common/tests/codetbl_handlers.h"

static void RegisterA() {
  CodeTblAdd(0x81100005u, &HandlerA1);
  CodeTblAdd(0x81000005u, &HandlerA2);
}
static CCodeTblReg s_regA(RegisterA);
