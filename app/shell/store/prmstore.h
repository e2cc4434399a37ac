// The parameter store: the blocks every screen edits and every run hands to the engine,
// loaded from Zelk32.PRM in the Windows folder and written back at exit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/prmblock.h"

constexpr size_t kLfDirListSize = 2402;  // LANFILE directory list block
constexpr size_t kLwDocListSize = 9333;  // RERARID document list block

// What the store needs of the machine, the registry and the engine.
class PrmStoreHost {
 public:
  virtual ~PrmStoreHost() = default;
  virtual std::string WindowsDir() = 0;
  virtual void InitPrm(qbnprm_s*, optprm_s*) {}   // the engine's defaults
  virtual void MachinePrm(qbnprm_s*) {}           // the machine's settings
  virtual void InitPrm2(qbnprm_s*, optprm_s*) {}  // the registry-held conversion settings
  virtual uint32_t ConvertValue(const char* name) { return 0; }  // DWORD of the Convert key
  virtual void SetDriveModes(uint16_t pcFiles, uint16_t ptos, uint16_t hddNo) {}
  virtual std::vector<uint16_t> DeviceList() { return {}; }
  // Replaces `to` by `from` (both in the same folder); false when that fails.
  virtual bool MoveOver(const std::string& from, const std::string& to);
};

class CPrmStore {
 public:
  explicit CPrmStore(PrmStoreHost* host);
  ~CPrmStore();
  CPrmStore(const CPrmStore&) = delete;
  CPrmStore& operator=(const CPrmStore&) = delete;

  // name null: Zelk32.PRM. True when a parameter file was read.
  bool Load(const char* name);
  // The same from the file's bytes.
  bool LoadBytes(const uint8_t* data, size_t size);
  // Written beside the file and renamed over it; false (and the old file intact) on failure.
  bool Save(const char* name);
  // At exit: saves unless told not to; answers false only when a save failed.
  bool SaveAtExit();
  void NoSaveAtExit() { saveAtExit_ = false; }
  bool WillSaveAtExit() const { return saveAtExit_; }

  qbnprm_s* Main(int k);
  optprm_s* Opt(int k);
  lwselprm* LwSel() { return &set_.lwsel; }
  lfselprm* LfSel() { return &set_.lfsel; }
  filprm_s* FilSel() { return &set_.fil; }
  uint8_t* LfDir() { return lfDir_.data(); }
  uint8_t* LwDoc() { return lwDoc_.data(); }
  void SetMultiFlag();
  const std::string& Path() const { return path_; }

 private:
  std::string PathOf(const char* name) const;
  void Correct();

  PrmStoreHost* host_;
  std::string path_;
  bool saveAtExit_ = true;
  PrmSet set_{};
  qbnprm_s mainSnap_{};
  optprm_s optSnap_{};
  std::vector<uint8_t> lfDir_, lwDoc_;
};

// The program's store (installed at start-up) and the calls the screens use.
void PrmStoreInstall(CPrmStore* store);
CPrmStore* PrmStoreGet();
qbnprm_s* PrmMain(int k);
optprm_s* PrmOpt(int k);
lwselprm* PrmLwSel();
lfselprm* PrmLfSel();
filprm_s* PrmFilSel();
uint8_t* PrmLfDir();
uint8_t* PrmLwDoc();
int PrmLoad(const char* name);
int PrmSave(const char* name);
void PrmNoSaveAtExit();
void PrmSetMultiFlag();
