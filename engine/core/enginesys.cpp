/*
 * Holds the replaceable System pointer and the shared list sources; without a replacement, Sys()
 * returns the platform's own object.
 */
#include "engine/core/engine_state.h"

namespace xfm {
namespace {
System* g_sys = nullptr;
}
System& PlatformSystem();
System& Sys() { return g_sys ? *g_sys : PlatformSystem(); }
void SetSystem(System* sys) { g_sys = sys; }
}  // namespace xfm

namespace xfm {
ListSources& Lists() {
  static ListSources lists;
  return lists;
}
}  // namespace xfm
