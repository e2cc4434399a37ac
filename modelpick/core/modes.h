// The command line, the result messages and the closing steps of a run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace modelpick {

extern const char kTitleSetting[];     // "機種タイプ設定"
extern const char kTitleWizard[];      // "機種タイプ設定ウィザード"
extern const char kTitleCheckUtil[];   // "機種タイプ設定<CHKUTL>"
// Every title a running instance may show, in the order they are looked for.
extern const char* const kInstanceTitles[9];

constexpr uint32_t kExitBadDriver = 0xE00000A9u;

enum Flow : int16_t {
  kFlowNone = -1,
  kFlowKeepOlder = 0,
  kFlowFull = 1,
  kFlowInstall = 2,
  kFlowList = 3,
  kFlowCheckWizard = 4,
  kFlowFullFromCheck = 5,
  kFlowJudgement = 6,
  kFlowDriverCheck = 7,
};

struct ModeChoice {
  char first = 0;               // the mode character; 0 for an empty command line
  const char* title = nullptr;
  std::string callerPart;       // the text behind the digit that names the caller
  int16_t flow = kFlowNone;
  int16_t checkUtility = 0;
  int16_t familyOverride = 0;   // 1 PC/AT, 2 PC-98
  bool notice = false;          // show the start notice first ('1', '3')
  bool probeOlder = false;      // '1': look for an older release's setting
  bool restoreBackup = false;   // '9'
};

// What the command line asks for, before any question is put to the user.
ModeChoice ParseCommandLine(const std::string& commandLine, int16_t typeAtStart);

// The command line to restart the caller with: one path, quoted, naming an existing file;
// empty when the text is no such path or longer than 259 characters.
std::string CallerToRestart(const std::string& callerPart,
                            const std::function<bool(const std::string&)>& fileExists);

// The message box text of a result; current is the message the last step chose.
std::string ResultText(int16_t result, const std::string& current);

// One thing a closing step does, in order.
struct ClosingAction {
  enum Kind { kResultDialog, kMessage, kWait, kRestartCaller, kFinalReminder } kind;
  std::vector<std::string> lines;  // the dialog's four lines, or the message text
};

struct ClosingContext {
  char first = 0;
  int16_t osKind = 0;
  bool codeChanged = false;
  bool threeModeMissing = false;   // the three-mode driver is not installed
  bool threeModeComplete = true;   // its information is complete
  std::string chosenName;
};

std::vector<ClosingAction> ClosingPlan(int16_t step, const ClosingContext& c);

// The silent driver check's exit code from the check's result.
uint32_t DriverCheckExitCode(int16_t osKind, int16_t check);

}  // namespace modelpick

namespace modelpick {

// Mode '1': the newest older release (14 down to 10) whose OmachineType is set; 0 for none.
// typeOf(v) reads OmachineType of release v's file and section (9999 when missing).
int16_t FindOlderRelease(const std::function<int16_t(int16_t)>& typeOf);

// Keeping release 10's setting: the automatically found type it implies (9999 when the
// automatic judgement was off or no candidate lies from 200 to 249).
int16_t AutoTypeFromRelease10(int16_t autoSwitch, const std::string& candidates);

}  // namespace modelpick
