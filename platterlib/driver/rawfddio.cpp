// The binding of the rawfdd driver libraries and the 22 forwarders.
#include "common/clock.h"
#include "platterlib/driver/rawfddio.h"

#include "platterlib/driver/rawfddbind.h"

namespace rawfddio {

// Picks one of four floppy driver libraries from the Windows version, the installed floppy driver
// and the registry, looks up its entry points by name and passes the C calls on to them. A
// forwarder goes through Forward to Ensure, which builds the binding with Make on first use, so no
// BeginRAWFDDIO call is needed beforehand. A binding without _dbinit counts as unusable and is
// rebuilt at the next forwarded call, so a changed setting can take effect later. The same slot
// numbers index this table and Binding::entry, so the order here must match the slot constants.
const char* const kEntryNames[kEntryCount] = {
    "_dbinit",      "dbinit",        "dbend",       "ChangeAccessMode", "dskfmt",
    "dskred",       "dskred2",       "dskwrt",      "recalibrate",      "fdd_sense",
    "hdd_sense",    "getdvno",       "getdevlist",  "dskfmtchk",        "fdd_motor",
    "fdd_init",     "fdd_init_rpm",  "GetBufferSize", "GetMachineType", "SetMachineMode",
    "SetMachineType", "ChkDriver",
};

// The slot is not checked, so it must lie in 0 to kEntryCount - 1. Slots without an XP name,
// dskred2 among them, keep the plain name in library 4 as well.
const char* EntryName(int slot, int library) {
  if (library == 4) {
    if (slot == kDskfmt) return "dskfmtXP";
    if (slot == kDskred) return "dskredXP";
    if (slot == kDskwrt) return "dskwrtXP";
  }
  return kEntryNames[slot];
}

const char* LibraryFileName(int number) {
  switch (number) {
    case 1: return "rawfdd32.DLL";
    case 2: return "rawfddnt.DLL";
    case 3: return "rawfddntv.DLL";
    case 4: return "rawfddXP.DLL";
    default: return nullptr;
  }
}

int WindowsCodeOfVersion(uint32_t v) {
  // The high bit decides before the version bytes are looked at: 0x80000004 gives 95, although its
  // low byte is the 4 that otherwise gives 400.
  if (v & 0x80000000u) return 95;
  // The major version is the lowest byte and the minor the one above it, so 0x0105 is 5.1 and
  // gives 2001, while 0x0205 is 5.2 and gives 2000.
  uint32_t major = v & 0xFF, minor = (v >> 8) & 0xFF;
  switch (major) {
    case 3: return 351;
    case 4: return 400;
    case 5: return minor == 1 ? 2001 : 2000;
    default: return 2002;
  }
}

namespace {

constexpr int32_t kNotReady = 96;

// A Binding with a null module records an attempt that failed, which is different from having no
// Binding yet.
struct Binding {
  void* module = nullptr;
  int library = 0;
  EntryPoint entry[kEntryCount] = {};
};

// Process-wide state of the binding.
struct Context {
  // Null means DefaultHost(). The host is not owned: nothing here deletes it.
  DriverHost* host = nullptr;
  Binding* binding = nullptr;
  bool probemach = false;
  bool messageShown = false;
  int driverKind = 0;
};

Context g;

DriverHost& Host() { return g.host ? *g.host : DefaultHost(); }

// Frees the module through the current host before dropping the record. The message flag survives,
// so rebuilding after a failure does not tell the user again.
void Destroy() {
  if (!g.binding) return;
  if (g.binding->module) Host().Free(g.binding->module);
  delete g.binding;
  g.binding = nullptr;
}

// Shows a message once per process.
void MessageOnce(const char* text, const char* caption = "確認") {
  // One flag serves all the texts: once a message has been shown, a different failure later in the
  // process stays silent too.
  if (g.messageShown) return;
  Host().ShowMessage(text, caption);
  g.messageShown = true;
}

void Make(int number) {
  DriverHost& host = Host();
  auto* b = new Binding;
  // Stored before any of the early returns, because Ensure dereferences g.binding right after Make
  // even when no library was chosen.
  g.binding = b;
  int choice = number;
  uint32_t mtype = 0;
  int windows = host.WindowsCode();

  // Runs before the Windows check, so missing registry data stops the binding on newer systems
  // too. With an explicit number or the probemach flag nothing is read and mtype stays 0.
  if (number == 0 && !g.probemach) {
    uint32_t dll = 0;
    if (!host.ReadConfig(&dll, &mtype)) {
      // Loaded into another program's process: refuse to bind rather than end it.
      MessageOnce("レジストリに必要な情報が存在しません\nVelmora32 を再インストールして下さい。",
                  "エラー");
      return;
    }
    choice = static_cast<int>(dll);
    // Windows NT 3.51 and 4.0 use the NT library, as the machine-type screen sets them up.
    if (choice == 9999) choice = windows == 95 ? 1 : 2;
  }

  // From code 2000 on, the floppy driver kind replaces both the registry's choice and a number
  // given to BeginRAWFDDIO.
  if (windows >= 2000) {
    g.driverKind = host.FloppyDriverKind();
    if (g.driverKind < 1) {
      // Sets the flag without showing anything, so later failures are silent as well until
      // ResetBinding clears it.
      g.messageShown = true;
      return;
    }
    choice = g.driverKind;
    if (g.driverKind == 4) {
      // Zero and negative answers part ways below: 0 refuses to bind, while -3, as StandardPcHost
      // answers, goes on to load library 4.
      int t = host.FdcMachineType();
      if (t >= 0 || host.OmachineType() > 0) choice = 4;
      // The generic driver is useless without a machine type: keep refusing until one
      // is set, telling the user once.
      if (choice == 4 && t == 0) {
        MessageOnce("汎用フロッピードライバの機種設定が行われていません。\n"
                    "正しい機種設定をするか、サポートデスクにお問い合わせ下さい。");
        return;
      }
    }
  }

  // A registry value such as 0 or 7 ends here without a message, leaving an empty binding.
  if (choice < 1 || choice > 4) return;

  b->module = host.Load(choice);
  if (!b->module) {
    MessageOnce("必要なＤＬＬが見つかりません");
    return;
  }
  b->library = choice;
  for (int i = 0; i < kEntryCount; ++i) b->entry[i] = host.Find(b->module, EntryName(i, choice));

  // The library is initialised before it is given a machine type. An mtype of 0 means there is
  // none to apply, and the library keeps its own.
  if (b->entry[kDbinitInit]) reinterpret_cast<int32_t (*)(int32_t)>(b->entry[kDbinitInit])(8192);
  if (mtype != 0 && b->entry[kSetMachineType]) {
    reinterpret_cast<int32_t (*)(int32_t)>(b->entry[kSetMachineType])(static_cast<int32_t>(mtype));
  }
}

// A first call that fails tries Make twice, and later calls once each, since the failed Binding is
// still there. Retries use Make(0), so a number once given to BeginRAWFDDIO is forgotten.
const Binding* Ensure() {
  if (!g.binding) Make(0);
  if (!g.binding->entry[kDbinitInit]) {
    Destroy();
    Make(0);
    if (!g.binding->entry[kDbinitInit]) return nullptr;
  }
  return g.binding;
}

// The function pointer type is built from the argument types as passed, so a forwarder's
// parameters must match the library's entry point exactly; the compiler cannot check this. A
// missing entry point costs only its own forwarder, which answers the fallback.
template <typename R, typename... A>
R Forward(int slot, R fallback, A... args) {
  const Binding* b = Ensure();
  if (!b || !b->entry[slot]) return fallback;
  return reinterpret_cast<R (*)(A...)>(b->entry[slot])(args...);
}

// Shared by the calls that have no list to give, so callers must treat it as read-only.
uint16_t g_emptyList[1] = {0};

}  // namespace

void SetHost(DriverHost* host) {
  // Must come before the host changes, so that the module is freed by the host that loaded it.
  Destroy();
  g.host = host;
}

// Keeps the host; only what was learned or set through it is cleared.
void ResetBinding() {
  Destroy();
  g.probemach = false;
  g.messageShown = false;
  g.driverKind = 0;
}

// Reports the present state without binding anything, so it is 0 until a forwarder or
// BeginRAWFDDIO has run.
int BoundLibrary() { return g.binding && g.binding->module ? g.binding->library : 0; }

void SetPause(PauseFn fn) { sysclock::SetPauseHook(fn); }
void Pause(uint32_t ms) { sysclock::Pause(ms); }

}  // namespace rawfddio

using namespace rawfddio;

extern "C" {

void BeginRAWFDDIO(int32_t number) {
  Destroy();
  Make(number);
}

// The library stays loaded; the next BeginRAWFDDIO, SetHost or ResetBinding frees it.
void EndRAWFDDIO(void) {}

int32_t isRAWFDDIO(void) { return g.binding && g.binding->module ? 1 : 0; }

void SetProbemach(int32_t flag) { g.probemach = flag != 0; }

int32_t isPC98(void) {
  DriverHost& host = Host();
  // The keyboard decides first: subtype 0x0D01 has a nonzero high byte and gives 1 even with the
  // probemach flag set, which only skips the ConvertPC98 question.
  if ((host.KeyboardSubtype() & 0xFF00) != 0) return 1;
  if (g.probemach) return 0;
  return host.ConvertPC98() != 0 ? 1 : 0;
}

int32_t _dbinit(int32_t bufferSize) { return Forward<int32_t>(kDbinitInit, 0, bufferSize); }
int32_t dbinit(void) { return Forward<int32_t>(kDbinit, 0); }
int32_t dbend(void) { return Forward<int32_t>(kDbend, 0); }
int32_t ChangeAccessMode(int32_t mode) { return Forward<int32_t>(kChangeAccessMode, 0, mode); }

int32_t dskfmt(int32_t device, int32_t d1, int32_t d2, int32_t cyl, int32_t head, int32_t fill,
               int32_t n) {
  return Forward<int32_t>(kDskfmt, kNotReady, device, d1, d2, cyl, head, fill, n);
}

int32_t dskred(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n) {
  return Forward<int32_t>(kDskred, kNotReady, buffer, bytes, device, d1, d2, cyl, head, sector, n);
}

int32_t dskred2(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
                int32_t head, int32_t sector, int32_t n, int32_t alternate, uint16_t* done) {
  // Cleared up front because the fallback path never touches it; otherwise a caller would read a
  // stale count beside the 96.
  if (done) *done = 0;
  return Forward<int32_t>(kDskred2, kNotReady, buffer, bytes, device, d1, d2, cyl, head, sector, n,
                          alternate, done);
}

int32_t dskwrt(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n) {
  return Forward<int32_t>(kDskwrt, kNotReady, buffer, bytes, device, d1, d2, cyl, head, sector, n);
}

int32_t recalibrate(int32_t device) { return Forward<int32_t>(kRecalibrate, kNotReady, device); }
int32_t fdd_sense(int32_t device) { return Forward<int32_t>(kFddSense, kNotReady, device); }

int32_t hdd_sense(int32_t device, uint16_t* first, uint16_t* sectorBytes, uint16_t* cylinders,
                  uint16_t* heads, uint16_t* sectors) {
  return Forward<int32_t>(kHddSense, kNotReady, device, first, sectorBytes, cylinders, heads,
                          sectors);
}

int32_t getdvno(int32_t letter) { return Forward<int32_t>(kGetdvno, 0, letter); }

uint16_t* getdevlist(void) {
  uint16_t* list = Forward<uint16_t*>(kGetdevlist, nullptr);
  return list ? list : g_emptyList;
}

int32_t dskfmtchk(int32_t device, int32_t a, int32_t b, uint16_t* kind) {
  return Forward<int32_t>(kDskfmtchk, kNotReady, device, a, b, kind);
}

int32_t fdd_motor(int32_t device, int32_t on) { return Forward<int32_t>(kFddMotor, 0, device, on); }
int32_t fdd_init(int32_t device) { return Forward<int32_t>(kFddInit, 0, device); }
int32_t fdd_init_rpm(int32_t device, int32_t rpm) {
  return Forward<int32_t>(kFddInitRpm, 0, device, rpm);
}
// May load the library as a side effect. PieceSectors copes with the 0 given when there is none.
int32_t GetBufferSize(void) { return Forward<int32_t>(kGetBufferSize, 0); }
// The 0 given without a library looks like machine type 0 to RepeatNotReady, which then repeats
// and pauses.
int32_t GetMachineType(void) { return Forward<int32_t>(kGetMachineType, 0); }
int32_t SetMachineMode(int32_t mode) { return Forward<int32_t>(kSetMachineMode, 0, mode); }
int32_t SetMachineType(int32_t type) { return Forward<int32_t>(kSetMachineType, 0, type); }
int32_t ChkDriver(void) { return Forward<int32_t>(kChkDriver, 0); }

}  // extern "C"
