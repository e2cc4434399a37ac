// Failing raw file calls on purpose, for tests: the n-th write, flush, rename, close or read
// (any mix of kinds) fails with an error of the test's choice, as a full disk or a dying
// device would make it fail. Process-wide; one plan at a time.
#pragma once
#include <cstdint>

#include "common/osfile.h"

namespace osfile::fault {

// Reads are armed only by name (kOpRead): the kinds of kAnyOp are those a write path makes.
constexpr uint32_t kAnyOp = kOpWrite | kOpFlush | kOpRename | kOpClose;

// From now on the calls of the kinds in `ops` are counted from 1; call number `nth` fails
// with `error`, and so does every later one of those kinds when `sticky` (a disk that is
// full stays full). nth 0 only counts.
void Arm(uint32_t ops, uint32_t nth, uint32_t error = kErrDiskFull, bool sticky = true);
// Back to no failures; counting stops.
void Disarm();
// Calls of the armed kinds seen since Arm, and calls made to fail.
uint32_t Seen();
uint32_t Failed();

// Arm for a scope (tests).
class Scope {
 public:
  Scope(uint32_t ops, uint32_t nth, uint32_t error = kErrDiskFull, bool sticky = true) {
    Arm(ops, nth, error, sticky);
  }
  ~Scope() { Disarm(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace osfile::fault
