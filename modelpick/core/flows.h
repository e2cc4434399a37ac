// The small flows the program runs without wizard pages: the silent driver check that the
// floppy library asks for before it attaches a drive, and the answers to a driver check on
// NT 5 (the installer question and the warnings).
#pragma once
#include <cstdint>
#include <string>

#include "modelpick/core/db.h"
#include "modelpick/core/environment.h"
#include "modelpick/core/settings.h"
#include "modelpick/core/system.h"

namespace modelpick {

// The questions and messages of a flow (system-modal boxes with the current title).
class FlowUi {
 public:
  virtual ~FlowUi() = default;
  virtual void Message(const std::string& text) = 0;
  // A Yes/No question with a warning icon; true for Yes.
  virtual bool YesNo(const std::string& text) = 0;
};

extern const char kMsgDriverInstall[];        // code 24 with administrator rights
extern const char kMsgDriverInstallManual[];  // code 24 without them
extern const char kMsgFdcWarning[];           // code 42
extern const char kMsgAdapterWarning[];       // code 44

// The answers to a driver check's code on NT 5: for 24 the installer question (with the
// rights) or the manual's notice (without), 42 and 44 their warnings, nothing otherwise or on
// other kinds. True when the installer ran and installed a driver (39): the driver code then
// changed and a restart is asked for.
bool AnswerDriverCheck(int16_t osKind, int16_t check, FlowUi* ui, SystemOps* ops,
                       const Folders& f);

// The silent driver check: loads the tables, checks the drivers and gives the exit code
// (0xE00000A9 on NT 5 for codes 24 and 44, else 0). Nothing is shown.
uint32_t RunDriverCheckFlow(MachineDb* db, DriverQueries* q, int16_t chk3ModeInfo,
                            FloppyDriverInfo* info, const Environment& env);

extern const char kMsgRestartForChanges[];  // the end of keeping an older setting
extern const char kMsgNoInstallNeeded[];    // code 41, with the drive driver's description
extern const char kMsgDevSave[];            // before DEVSAVE.TXT: description, file name

// What a flow works on, and what it leaves for the closing steps.
struct FlowContext {
  MachineDb* db = nullptr;
  Settings* settings = nullptr;
  sysroster::Host* host = nullptr;
  Environment* env = nullptr;
  Folders* folders = nullptr;
  DriverQueries* queries = nullptr;
  SystemOps* ops = nullptr;
  FlowUi* ui = nullptr;
  int16_t chk3ModeInfo = 0;
  FloppyDriverInfo info;
  int16_t typeAtStart = kNoType;
  // Out.
  int16_t closing = 0;
  bool codeChanged = false;
  std::string failure;  // the text of a result 14
};

// Keeping the setting of an older release (10 to 14): its type and keys are taken over
// (release 14's only checked), the drivers checked, the floppy VxD set up, and the user asked
// to restart. The result of the table load, a store that did not stick (14), or the VxD
// setup.
int16_t RunKeepOlderFlow(FlowContext* c, int16_t release);

// Mode '9': the backup type becomes the current one again when they differ, and the check
// flag is cleared. 0, or 14 when the type did not stick (its text in *failure).
int16_t RestoreBackupType(Settings* settings, const MachineDb& db, int16_t typeAtStart,
                          std::string* failure);

}  // namespace modelpick
