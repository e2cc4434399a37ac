/*
 * Answers the driver binding with local functions instead of a real library. Host::Load returns a
 * marker address, Host::Find turns a name into one of the f_ functions, and most of those log a
 * Call in the shared driver object. Transfers also go through Xfer, which lets the test's script
 * choose the status. Begin must run before a test changes driver, since it replaces the whole
 * object, and End detaches the host again.
 */
#include "platterlib/driver/tests/fake_driver.h"

#include <cstring>

#include "platterlib/driver/sectorio.h"

namespace fake {

Driver driver;
std::vector<uint32_t> pauses;

namespace {

// Only the addresses are used: &modules[number] is the handle of library number, so a number in
// Host::loadable must stay within 0 to 4.
int modules[5];

int32_t Record(const char* name) {
  Call c;
  c.name = name;
  driver.calls.push_back(c);
  return 0;
}

// The call is logged before the script runs, so a script that looks at driver.calls finds its own
// call there. The byte count is cut to 16 bits for the preset of d; where done is null, what the
// script writes to d is dropped.
int32_t Xfer(const char* name, int32_t bytes, int32_t dev, int32_t d1, int32_t cyl, int32_t head,
             int32_t sector, int32_t n, int32_t alt, uint16_t* done) {
  Call c{name, bytes, dev, d1, cyl, head, sector, n, alt};
  driver.calls.push_back(c);
  uint16_t d = static_cast<uint16_t>(bytes);
  int32_t st = driver.transfer(c, &d);
  if (done) *done = d;
  return st;
}

int32_t f_dbinit_init(int32_t size) {
  driver.dbinitArg = size;
  return Record("_dbinit");
}
int32_t f_dbinit() { return Record("dbinit"); }
int32_t f_dbend() { return Record("dbend"); }
int32_t f_change(int32_t) { return Record("ChangeAccessMode"); }
int32_t f_dskfmt(int32_t dev, int32_t d1, int32_t, int32_t cyl, int32_t head, int32_t, int32_t n) {
  return Xfer("dskfmt", 0, dev, d1, cyl, head, 0, n, 0, nullptr);
}
int32_t f_dskred(void*, int32_t bytes, int32_t dev, int32_t d1, int32_t, int32_t cyl, int32_t head,
                 int32_t s, int32_t n) {
  return Xfer("dskred", bytes, dev, d1, cyl, head, s, n, 0, nullptr);
}
int32_t f_dskred2(void*, int32_t bytes, int32_t dev, int32_t d1, int32_t, int32_t cyl, int32_t head,
                  int32_t s, int32_t n, int32_t alt, uint16_t* done) {
  return Xfer("dskred2", bytes, dev, d1, cyl, head, s, n, alt, done);
}
int32_t f_dskwrt(void*, int32_t bytes, int32_t dev, int32_t d1, int32_t, int32_t cyl, int32_t head,
                 int32_t s, int32_t n) {
  return Xfer("dskwrt", bytes, dev, d1, cyl, head, s, n, 0, nullptr);
}
int32_t f_one(int32_t) { return Record("one"); }
int32_t f_hdd_sense(int32_t, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint16_t*) {
  return Record("hdd_sense");
}
uint16_t list[] = {0x4190, 0x4291, 0};
uint16_t* f_getdevlist() { return list; }
int32_t f_dskfmtchk(int32_t, int32_t, int32_t, uint16_t* kind) {
  *kind = 0;
  return Record("dskfmtchk");
}
int32_t f_two(int32_t, int32_t) { return Record("two"); }
// This and f_machtype, f_getdevlist and f_chk answer without logging, so Count finds no calls of
// them.
int32_t f_bufsize() { return driver.bufferSize; }
int32_t f_machtype() { return driver.machineType; }
int32_t f_setmachtype(int32_t t) {
  driver.setMachineTypeArg = t;
  return Record("SetMachineType");
}
int32_t f_chk() { return 77; }

using E = rawfddio::EntryPoint;
// The cast drops the signature, so each f_ function must keep exactly the parameters and return
// type the binding calls it with.
template <typename F>
E Ep(F f) {
  return reinterpret_cast<E>(f);
}

struct Named {
  const char* name;
  E fn;
};
// The transfers whose name depends on the library are left to Find. Entries that share f_one or
// f_two are logged as "one" or "two", not under their own names.
const Named kTable[] = {
    {"_dbinit", Ep(f_dbinit_init)}, {"dbinit", Ep(f_dbinit)}, {"dbend", Ep(f_dbend)},
    {"ChangeAccessMode", Ep(f_change)}, {"dskred2", Ep(f_dskred2)},
    {"recalibrate", Ep(f_one)}, {"fdd_sense", Ep(f_one)}, {"hdd_sense", Ep(f_hdd_sense)},
    {"getdvno", Ep(f_one)}, {"getdevlist", Ep(f_getdevlist)}, {"dskfmtchk", Ep(f_dskfmtchk)},
    {"fdd_motor", Ep(f_two)}, {"fdd_init", Ep(f_one)}, {"fdd_init_rpm", Ep(f_two)},
    {"GetBufferSize", Ep(f_bufsize)}, {"GetMachineType", Ep(f_machtype)},
    {"SetMachineMode", Ep(f_one)}, {"SetMachineType", Ep(f_setmachtype)},
    {"ChkDriver", Ep(f_chk)},
};

void RecordPause(uint32_t ms) { pauses.push_back(ms); }

}  // namespace

void* Host::Load(int number) {
  loads.push_back(number);
  return loadable.count(number) ? &modules[number] : nullptr;
}

rawfddio::EntryPoint Host::Find(void* module, const char* name) {
  // The name is compared as asked for: to hide a transfer from library 4, missing must hold the XP
  // name.
  if (driver.missing.count(name)) return nullptr;
  const bool xp = module == &modules[4];
  // The XP library knows its three transfer calls only by their XP names.
  struct {
    const char* plain;
    const char* xpName;
    E fn;
  } renamed[] = {{"dskfmt", "dskfmtXP", Ep(f_dskfmt)},
                 {"dskred", "dskredXP", Ep(f_dskred)},
                 {"dskwrt", "dskwrtXP", Ep(f_dskwrt)}};
  for (const auto& r : renamed) {
    if (std::strcmp(name, xp ? r.xpName : r.plain) == 0) return r.fn;
  }
  for (const Named& e : kTable) {
    if (std::strcmp(e.name, name) == 0) return e.fn;
  }
  return nullptr;
}

void Begin(Host* host) {
  driver = Driver();
  pauses.clear();
  rawfddio::SetHost(host);
  rawfddio::ResetBinding();
  rawfddio::SetPause(RecordPause);
  SetSingleSectorRead(0, 0);
}

void End() {
  // Runs while the host is still set; SetHost(nullptr) follows.
  rawfddio::ResetBinding();
  rawfddio::SetHost(nullptr);
  rawfddio::SetPause(nullptr);
  SetSingleSectorRead(0, 0);
}

}  // namespace fake
