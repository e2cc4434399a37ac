/*
 * Keeps the parameter blocks in memory, reads them from a file and writes them back. Loading goes
 * through LoadBytes, which accepts a whole file only, and then Correct, which brings registry,
 * machine and device settings up to date. Screens work on the live blocks through the Prm
 * functions at the end, which forward to one installed store. Saving builds a second file first
 * and then moves it over the old one.
 */
#include "app/shell/store/prmstore.h"

#include <cstdio>
#include <cstring>

#include "common/buffile.h"
#include "common/pathutil.h"
#include "engine/core/prmfile.h"

// The host is not owned and must outlive the store, because the destructor's save still calls it.
CPrmStore::CPrmStore(PrmStoreHost* host)
    : host_(host), lfDir_(kLfDirListSize, 0), lwDoc_(kLwDocListSize, 0) {
  // Defaults go in first, so they remain when the file is missing or rejected.
  host_->InitPrm(&set_.prm, &set_.opt);
  Load(nullptr);
}

CPrmStore::~CPrmStore() { SaveAtExit(); }

bool CPrmStore::SaveAtExit() {
  if (!saveAtExit_) return true;
  // Cleared before saving, so the exit save is tried once only, even if it fails and the
  // destructor calls again.
  saveAtExit_ = false;
  return Save(nullptr);
}

std::string CPrmStore::PathOf(const char* name) const {
  std::string p = host_->WindowsDir();
  if (!p.empty() && p.back() != '\\' && p.back() != '/') p += '\\';
  return p + (name ? name : "Zelk32.PRM");
}

bool CPrmStore::Load(const char* name) {
  path_ = PathOf(name);
  std::vector<uint8_t> bytes;
  CBufFile f;
  if (f.Open(path_.c_str(), osfile::kOpenExisting, osfile::kGenericRead)) {
    bytes.resize(kPrmFileSize);
    // Cut to what was really read, so that LoadBytes can recognise a short file by its size.
    bytes.resize(f.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    f.Close();
  }
  return LoadBytes(bytes.data(), bytes.size());
}

bool CPrmStore::LoadBytes(const uint8_t* data, size_t size) {
  // Only a whole file of ours counts: a short one (an interrupted write) would mix old and
  // new values, so it is ignored like a foreign one.
  bool read = false;
  // The file word is stored low byte first.
  if (data && size >= kPrmFileSize && data[0] == (kPrmFileWord & 0xFF) && data[1] == (kPrmFileWord >> 8))
    read = PrmFromBytes(data, size, &set_);
  // Runs after a rejected file too, since the defaults need the same settings from the host.
  Correct();
  return read;
}

void CPrmStore::Correct() {
  set_.prm.lfAllXfmName = static_cast<uint8_t>(host_->ConvertValue("LFDAllXfmNmSet"));
  set_.opt.methodSP = host_->ConvertValue("MethodSP");
  host_->MachinePrm(&set_.prm);
  host_->InitPrm2(&set_.prm, &set_.opt);
  if (!set_.prm.rawFddIo) return;
  host_->SetDriveModes(1, set_.opt.PTOS_HDD == '1', set_.opt.HDD_NO);
  std::vector<uint16_t> list = host_->DeviceList();
  // Looks at the second hex digit from the right: 0x90 and 0x91 are units, 0x0182 and 0x0281 are
  // not.
  auto isUnit = [](uint16_t c) { return (c & 0xF0) == 0x90; };
  // Must come before the HDD_NO choice below, which may replace the 0 tested here.
  if (set_.prm.ID == 0 && set_.opt.HDD_NO == 0) {
    for (uint16_t c : list) {
      if (isUnit(c)) {
        uint16_t d = c & 0xFF;
        set_.prm.ID = set_.prm.CD = set_.prm.PD = set_.prm.BD = set_.prm.FD = d;
        break;
      }
    }
  }
  bool known = false, any = false;
  uint16_t first = 0;
  for (uint16_t c : list) {
    if (isUnit(c)) continue;
    if (!any) first = c;
    any = true;
    if (c == set_.opt.HDD_NO) known = true;
  }
  // With HDD_NO 0x0182 and the list {0x90, 0x0281}, the result is 0x0281. A list of units only
  // leaves HDD_NO as it was.
  if (!known && any) set_.opt.HDD_NO = first;
}

bool CPrmStore::Save(const char* name) {
  // Path() names this file from here on, even if the save fails.
  path_ = PathOf(name);
  std::string temp = path_ + ".new";
  std::vector<uint8_t> bytes = PrmFileBytes(set_);
  CBufFile f;
  if (!f.Open(temp.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite))
    return false;
  bool ok = f.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
  f.Close();
  // Checked after Close, so an error recorded up to then also keeps the new file from replacing
  // the old one.
  ok = ok && f.m_dwLastError == 0;
  if (ok) ok = host_->MoveOver(temp, path_);
  if (!ok) std::remove(temp.c_str());
  return ok;
}

qbnprm_s* CPrmStore::Main(int k) {
  if (k != 1) return &set_.prm;
  // For k 1 the caller gets a copy: changes to it do not reach the store, and the next such call
  // overwrites it.
  mainSnap_ = set_.prm;
  return &mainSnap_;
}

optprm_s* CPrmStore::Opt(int k) {
  if (k != 1) return &set_.opt;
  optSnap_ = set_.opt;
  return &optSnap_;
}

void CPrmStore::SetMultiFlag() {
  qbnprm_s& p = set_.prm;
  uint32_t family = p.PG & 0x0F000000u;
  // One zeroed byte more than the field ends the text even when the field is full.
  char mf[sizeof p.MF + 1] = {}, mif[sizeof p.MIF + 1] = {};
  std::memcpy(mf, p.MF, sizeof p.MF);
  std::memcpy(mif, p.MIF, sizeof p.MIF);
  if (!(p.PG & 0x00100000u)) {
    p.multiFile = IsWildPath(mf) ? 1 : 0;
    return;
  }
  int32_t count = 0;
  // With IBMFLG '1' a single selected entry already sets multiFile, as does a wildcard in MIF.
  // Without it, the count must be above 1: selCount 1 gives 1 here but 0 at the end of the
  // function.
  if (set_.opt.IBMFLG == '1') {
    if (family == 0x04000000u) count = set_.lwsel.selCount;
    else if (family == 0x05000000u) count = set_.fil.selCount;
    p.multiFile = (count != 0 || IsWildPath(mif)) ? 1 : 0;
    return;
  }
  switch (family) {
    case 0x01000000u: case 0x03000000u: case 0x05000000u: case 0x07000000u:
      count = set_.fil.selCount;
      break;
    case 0x02000000u:
      count = set_.lfsel.selCount;
      break;
    case 0x04000000u:
      count = set_.lwsel.selCount;
      break;
    default:
      break;
  }
  p.multiFile = count > 1 ? 1 : 0;
}

namespace {
CPrmStore* g_store = nullptr;
}

// Keeps the pointer without owning it. Apart from PrmStoreGet, which may answer null, the
// functions below use it unchecked, so install the store before calling them.
void PrmStoreInstall(CPrmStore* store) { g_store = store; }
CPrmStore* PrmStoreGet() { return g_store; }
qbnprm_s* PrmMain(int k) { return g_store->Main(k); }
optprm_s* PrmOpt(int k) { return g_store->Opt(k); }
lwselprm* PrmLwSel() { return g_store->LwSel(); }
lfselprm* PrmLfSel() { return g_store->LfSel(); }
filprm_s* PrmFilSel() { return g_store->FilSel(); }
uint8_t* PrmLfDir() { return g_store->LfDir(); }
uint8_t* PrmLwDoc() { return g_store->LwDoc(); }
int PrmLoad(const char* name) { return g_store->Load(name) ? 1 : 0; }
int PrmSave(const char* name) { return g_store->Save(name) ? 1 : 0; }
void PrmNoSaveAtExit() { g_store->NoSaveAtExit(); }
void PrmSetMultiFlag() { g_store->SetMultiFlag(); }
