/*
 * Decides whether a raw file call is to fail, from one process-wide plan held in atomics. Arm sets
 * the plan, InjectFault counts calls of the armed kinds against it, and the counts stay readable
 * after Disarm.
 */
#include "common/osfile_fault.h"

#include <atomic>

namespace osfile {
namespace {
std::atomic<uint32_t> g_ops{0};
std::atomic<uint32_t> g_nth{0};
std::atomic<uint32_t> g_error{kErrDiskFull};
std::atomic<bool> g_sticky{true};
std::atomic<uint32_t> g_seen{0};
std::atomic<uint32_t> g_failed{0};
}  // namespace

bool InjectFault(Op op) {
  // One load when nothing is armed: the ordinary path stays as cheap as before.
  if ((g_ops.load(std::memory_order_relaxed) & op) == 0) return false;
  const uint32_t n = g_seen.fetch_add(1) + 1;
  const uint32_t nth = g_nth.load();
  // With nth 3, calls 1 and 2 pass, call 3 fails, and call 4 fails only when sticky.
  if (nth == 0 || n < nth || (n > nth && !g_sticky.load())) return false;
  g_failed.fetch_add(1);
  SetLastError(g_error.load());
  return true;
}

namespace fault {

void Arm(uint32_t ops, uint32_t nth, uint32_t error, bool sticky) {
  g_ops.store(0);
  g_seen.store(0);
  g_failed.store(0);
  g_nth.store(nth);
  g_error.store(error);
  g_sticky.store(sticky);
  g_ops.store(ops);
}

void Disarm() { g_ops.store(0); }
uint32_t Seen() { return g_seen.load(); }
uint32_t Failed() { return g_failed.load(); }

}  // namespace fault
}  // namespace osfile
