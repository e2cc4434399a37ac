// Zelk32: the application object and the parameter store, both built before WinMain.
#include "app/shell/startup/zelkapp.h"
#include "app/shell/store/prmhost_win.h"

namespace {
WinPrmStoreHost g_prmHost;
CPrmStore g_prmStore(&g_prmHost);  // loads Zelk32.PRM now
struct StoreInstaller {
  StoreInstaller() { PrmStoreInstall(&g_prmStore); }
} g_storeInstaller;
}  // namespace

CConvApp theApp;
