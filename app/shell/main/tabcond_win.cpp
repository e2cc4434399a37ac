/*
 * Gathers the conditions for the page lists from the parameter blocks, the registry and the
 * machine on each call, unless SetTabConditions has fixed a copy.
 */
#include "app/shell/main/tabcond.h"

#include <cstdlib>

#include "app/shell/store/prmstore.h"
#include "common/pathutil.h"
#include "common/registry.h"
#include "platterlib/driver/rawfddio.h"

namespace pages {
namespace {
bool g_fixed = false;
TabConditions g_conditions;

// Format and diskette copy on the NT family: a driver that formats.
bool FormatOffered(int osKind) {
  // Kinds below 2 need no check. Otherwise a "Dll" value of 4, a "Series" of FMV in either case,
  // or a positive machine type is enough, so missing registry keys leave the decision to the
  // machine type.
  if (osKind < 2) return true;
  bool ok = false;
  if (regkey_s* product = RegKeyTryOpenProduct()) {
    if (regkey_s* config = RegKeyOpenSub(product, "Config", 0)) {
      ok = RegKeyGetDword(config, "Dll") == 4;
      if (char* series = RegKeyGetStr(config, "Series")) {
        ok = ok || StrCmpNoCase(series, "FMV") == 0;
        delete[] series;
      }
      RegKeyClose(config);
    }
    RegKeyClose(product);
  }
  return ok || GetFdcMachineType() > 0;
}
}  // namespace

TabConditions CurrentTabConditions() {
  if (g_fixed) return g_conditions;
  TabConditions c;
  const qbnprm_s* prm = PrmMain(0);
  c.comm = PrmOpt(0)->IBMFLG == '1';
  c.dao = IsDaoInstalled() != 0;
  c.rawFdd = prm->rawFddIo != 0;
  c.ntPc98 = prm->osKind >= 2 && isPC98() != 0;
  c.formatPages = FormatOffered(prm->osKind);
  return c;
}

void SetTabConditions(const TabConditions* fixed) {
  g_fixed = fixed != nullptr;
  if (fixed) g_conditions = *fixed;
}

}  // namespace pages
