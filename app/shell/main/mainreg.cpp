// The main dialog's launcher.
#include "app/shell/main/maindlg.h"
#include "common/codetbl.h"

namespace {
void RegisterMain() { CodeTblAdd(0x10000000u, &MainDialogLauncher); }
CCodeTblReg g_register(RegisterMain);
}  // namespace
