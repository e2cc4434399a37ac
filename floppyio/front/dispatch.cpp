// The front end's dispatch: image drives go to the image layer, everything else to the back
// end bound at load. The mode table and the head-letter pair are per process.
#include <cstring>

#include "floppyio/front/front.h"
#include "sysroster/apps.h"
#include "sysroster/drives.h"
#include "sysroster/zqini.h"

namespace front {
namespace {

// Routes each floppy call either to the image-file functions or through a table of back-end
// function pointers, chosen by the drive's entry in a mode table that setFdIoMode fills. The
// pointers start out null, so a back end must be bound before any forwarded call. Several calls,
// such as formatting and ID reading, go to the back end whatever the drive's mode. Drive numbers
// run from 0 to 25.
struct State {
  FdBackEnd be{};
  bool bound = false;
  int16_t modes[26] = {};
  uint8_t wpHead = 0;
  int16_t wpValue = 0;
};
State g;

bool ValidDrive(int16_t d) { return d >= 0 && d < 26; }
// Drives outside the table read as mode 0 instead of indexing past it.
int16_t ModeOf(int16_t d) { return ValidDrive(d) ? g.modes[d] : 0; }
bool IsImageDrive(int16_t d) { return ModeOf(d) == kModeImage; }

}  // namespace

void BindBackEnd(const FdBackEnd& b) {
  g.be = b;
  g.bound = true;
}
const FdBackEnd& BackEnd() { return g.be; }
bool HasBackEnd() { return g.bound; }

const char* BackEndName() {
  if (getWinVer() == 3) return getWinVerEX() == 4 ? "FLOPW2K.DLL" : "FLOPWNT.DLL";
  return "FLOPW95.DLL";
}

// Collects all pointers in a local array first, so one missing name returns false and leaves the
// earlier binding untouched.
bool BindByNames(ProcLookup lookup, void* ctx) {
  void* p[25];
  for (int i = 0; i < 25; ++i) {
    p[i] = lookup(ctx, kFdBackEndNames[i]);
    if (!p[i]) return false;
  }
  FdBackEnd b;
  static_assert(sizeof b == sizeof p, "one pointer per name");
  // The names must be listed in the member order of FdBackEnd; the assertion checks only the total
  // size, so swapped names would compile and call the wrong function.
  std::memcpy(&b, p, sizeof b);
  BindBackEnd(b);
  return true;
}

System& DefaultSystem();
void HandDriveMapToMacLayer();
namespace {
System* g_sys = nullptr;
}
// A system set through SetSystem is borrowed, not owned, and must outlive its use; setting null
// brings the default back.
System& Sys() { return g_sys ? *g_sys : DefaultSystem(); }
void SetSystem(System* s) { g_sys = s; }
void ResetSpeedForTests();

// Clears modes, the head pair, speed and images, but keeps the bound back end and any system set
// with SetSystem.
void ResetForTests() {
  ResetSpeedForTests();
  std::memset(g.modes, 0, sizeof g.modes);
  g.wpHead = 0;
  g.wpValue = 0;
  ResetImagesForTests();
}

}  // namespace front

using front::g;

extern "C" {

// The drive stored in ctl picks the side on each call, so ctl must not be null, and a drive's mode
// should not change between open and close: the close would go to the side that did not open it.
int16_t fd_io(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer) {
  if (front::IsImageDrive(ctl->ioDrive)) return fd_ioFile(ctl, cmd, lsn, count, buffer);
  return g.be.fd_io(ctl, cmd, lsn, count, buffer);
}

int16_t fd_open(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt,
                int16_t skew) {
  // The sector table holds 28 entries; a longer track cannot be described.
  if (spt < 0 || spt > kFdMaxSectors) return kFdUnsupported;
  if (front::IsImageDrive(drive)) return fd_openFile(ctl, drive, media, n, spt, skew);
  return g.be.fd_open(ctl, drive, media, n, spt, skew);
}

int16_t fd_close(FdIoCtl* ctl) {
  if (front::IsImageDrive(ctl->ioDrive)) return fd_closeFile(ctl);
  return g.be.fd_close(ctl);
}

int16_t setFdIoMode(int16_t drive, int16_t mode, const char* path) {
  // The mode is recorded before either side is called and stays recorded whatever that side
  // returns.
  if (front::ValidDrive(drive)) g.modes[drive] = mode;
  // An image with a path never reaches the back end, and any nonzero result from entryFileFd is
  // reported as 1.
  if (path && path[0] && mode == kModeImage) return entryFileFd(drive, path) == 0 ? 0 : 1;
  return g.be.setFdIoMode(drive, mode, path);
}

int16_t clrFdIoMode(int16_t drive) {
  if (front::IsImageDrive(drive)) {
    releaseFileFd(drive);
    return 0;
  }
  return g.be.clrFdIoMode(drive);
}

uint32_t getFdOpenIoSts() { return g.be.getFdOpenIoSts(); }
int16_t clrFdOpenIoSts() { return g.be.clrFdOpenIoSts(); }
int16_t Recalibrate(int16_t drive) { return g.be.Recalibrate(drive); }
// An image has no hardware to reset, so the call succeeds without touching the back end.
int16_t fdreset(int16_t drive) { return front::IsImageDrive(drive) ? 0 : g.be.fdreset(drive); }
int16_t tomcatReset(int16_t drive) {
  return front::IsImageDrive(drive) ? 0 : g.be.tomcatReset(drive);
}
int16_t setFdFmtMode(int16_t drive, int16_t mode) { return g.be.setFdFmtMode(drive, mode); }
int16_t clrFdFmtMode(int16_t drive) { return g.be.clrFdFmtMode(drive); }
int16_t fd_fmt(FdFmtReq* req) { return g.be.fd_fmt(req); }
int16_t getFmtSts() { return g.be.getFmtSts(); }
int16_t fmtOpen(int16_t drive, uint32_t* handle) { return g.be.fmtOpen(drive, handle); }
int16_t fmtClose(uint32_t handle) { return g.be.fmtClose(handle); }
int16_t readId(int16_t drive, int16_t unused, void* request, void* answer) {
  return g.be.readId(drive, unused, request, answer);
}
int16_t readIdOpen(int16_t drive, int16_t unused) { return g.be.readIdOpen(drive, unused); }
int16_t readIdClose() { return g.be.readIdClose(); }
int16_t startDisk() {
#ifdef FLOPIO_WITH_HFS
  // The drive map is handed over before the back end starts.
  front::HandDriveMapToMacLayer();
#endif
  return g.be.startDisk();
}
int16_t stopDisk() { return g.be.stopDisk(); }
int16_t attachDisk(int16_t drive) { return g.be.attachDisk(drive); }
int16_t detachDisk(int16_t drive) { return g.be.detachDisk(drive); }
int16_t chgRpmWin(int16_t drive, int16_t speed) { return g.be.chgRpmWin(drive, speed); }
int16_t chgFddSpdSet(int16_t drive, int16_t speed) { return g.be.chgFddSpdSet(drive, speed); }

int16_t getFdIoMode32(int16_t drive) { return front::ModeOf(drive); }
int16_t vfdReset(int16_t) { return 0; }

int16_t getAttachErr() {
  // The code is the third byte of the status: 0x00B20000 gives 178 and so returns 5. Unlisted
  // codes, 0 included, give 3, so the result cannot tell whether an attach failed.
  switch ((g.be.getFdOpenIoSts() >> 16) & 0xFF) {
    case 164: return 2;
    case 178: return 5;
    case 254: return 6;
    case 169: return 8;
    default: return 3;
  }
}

// A nonzero flag skips everything and reports success. Otherwise the head and value are set as
// parameters just for the attach and cleared right after it, whether or not it worked.
int16_t attachDiskQzr(int16_t drive, int16_t flag, void*, uint8_t head, int16_t value) {
  if (flag != 0) return 0;
  setAutoRepParm(head, static_cast<uint16_t>(value));
  int16_t r = attachDisk(drive);
  clrAutoRepParm();
  // Remembered even when the attach failed; lookWpKashira hands them out later, and gives zeros
  // before the first attach.
  g.wpHead = head;
  g.wpValue = value;
  return r;
}

int16_t detachDiskQzr(int16_t drive, int16_t flag) { return flag != 0 ? 0 : detachDisk(drive); }

int16_t lookWpKashira(uint8_t* head, int16_t* value) {
  if (head) *head = g.wpHead;
  if (value) *value = g.wpValue;
  return 0;
}

// getSetFdIoModeParm and setFdIoModeParmAdjust are sysroster's, exported here as forwards.

int16_t isAutoMode32(int16_t code) {
  // Only exact matches count, and the runs have gaps: 183 returns 1, 184 returns 0.
  static const int16_t kCodes[] = {42,  71,  170, 171, 172, 173, 174, 175, 176, 177, 178,
                                   179, 180, 181, 182, 183, 201, 211, 212, 213, 214, 215,
                                   221, 222, 223, 224, 225, 241, 242};
  for (int16_t c : kCodes)
    if (c == code) return 1;
  return 0;
}

int16_t fdRecover() { return 0; }

}  // extern "C"
