// FLOPW2K.DLL's exports under their plain names.
#include "floppyio/w2k/w2k.h"

extern "C" {

// Gives the back end C linkage, so that its functions can be found by unmangled names. Nearly
// every function passes its arguments straight to its counterpart in w2k and returns the result
// unchanged, so checks and state belong there. A few answer with a fixed value and never reach the
// back end.
int16_t fd_io(FdIoCtl* c, int16_t cmd, int16_t lsn, int16_t n, void* b) { return w2k::FdIo(c, cmd, lsn, n, b); }
int16_t fd_open(FdIoCtl* c, int16_t d, int16_t m, int16_t n, int16_t s, int16_t k) {
  return w2k::FdOpen(c, d, m, n, s, k);
}
int16_t fd_close(FdIoCtl* c) { return w2k::FdClose(c); }
int16_t setFdIoMode(int16_t d, int16_t m, const char* p) { return w2k::SetFdIoMode(d, m, p); }
int16_t clrFdIoMode(int16_t d) { return w2k::ClrFdIoMode(d); }
uint32_t getFdOpenIoSts() { return w2k::GetFdOpenIoSts(); }
int16_t clrFdOpenIoSts() { return w2k::ClrFdOpenIoSts(); }
// The w2k:: qualifier is essential here: the names are identical, and without it the function
// would call itself.
int16_t Recalibrate(int16_t d) { return w2k::Recalibrate(d); }
int16_t fdreset(int16_t d) { return w2k::FdReset(d); }
int16_t tomcatReset(int16_t d) { return w2k::TomcatReset(d); }
int16_t setFdFmtMode(int16_t d, int16_t m) { return w2k::SetFdFmtMode(d, m); }
int16_t clrFdFmtMode(int16_t d) { return w2k::ClrFdFmtMode(d); }
int16_t fd_fmt(FdFmtReq* r) { return w2k::FdFmt(r); }
int16_t getFmtSts() { return w2k::GetFmtSts(); }
int16_t fmtOpen(int16_t d, uint32_t* h) { return w2k::FmtOpen(d, h); }
int16_t fmtClose(uint32_t h) { return w2k::FmtClose(h); }
int16_t readId(int16_t d, int16_t u, void* q, void* a) { return w2k::ReadId(d, u, q, a); }
int16_t readIdOpen(int16_t d, int16_t u) { return w2k::ReadIdOpen(d, u); }
int16_t readIdClose() { return w2k::ReadIdClose(); }
int16_t startDisk() { return w2k::StartDisk(); }
int16_t stopDisk() { return w2k::StopDisk(); }
int16_t attachDisk(int16_t d) { return w2k::AttachDisk(d); }
int16_t detachDisk(int16_t d) { return w2k::DetachDisk(d); }
int16_t chgRpmWin(int16_t d, int16_t s) { return w2k::ChgRpmWin(d, s); }
int16_t chgFddSpdSet(int16_t d, int16_t s) { return w2k::ChgFddSpdSet(d, s); }

void w2kSkewfact(int16_t spt, int16_t skew, int16_t* t) { w2k::Skewfact(spt, skew, t); }
int16_t availableFdc3Mode() { return w2k::AvailableFdc3Mode(); }
// Loading, unloading and unmounting have nothing to do in this back end, so these three report
// success without touching any state.
int16_t zqfdLoad() { return 0; }
int16_t zqfdUnload() { return 0; }
int16_t zqfdUnmountVolume() { return 0; }
// Reports mounted for whatever is passed as the first argument, which is not looked at. The result
// pointer may be null.
int16_t zqfdCheckMount(void*, int16_t* mounted) {
  if (mounted) *mounted = 1;
  return 0;
}
int16_t zqfdAttach(int16_t d) { return w2k::ZqfdAttach(d); }
int16_t zqfdDetach(int16_t d) { return w2k::ZqfdDetach(d); }
int16_t isFloppyDevice(int16_t d) { return w2k::IsFloppyDevice(d); }
uint32_t lookDriveHandleZqfd() { return w2k::LookDriveHandleZqfd(); }
uint16_t getZqfdCtlStsNT() { return w2k::GetZqfdCtlStsNT(); }
int16_t clrZqfdCtlStsNT() { return w2k::ClrZqfdCtlStsNT(); }
int16_t vfdReset(int16_t d) { return w2k::VfdReset(d); }

}  // extern "C"
