// The run of the program: the command line picks a flow, the flow runs over the seams, its
// result becomes one message or a closing step. The windows are behind AppUi.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modelpick/core/db.h"
#include "modelpick/core/environment.h"
#include "modelpick/core/flows.h"
#include "modelpick/core/judge_floppy.h"
#include "modelpick/core/modes.h"
#include "modelpick/core/pages.h"
#include "modelpick/core/recommend.h"
#include "modelpick/core/settings.h"
#include "modelpick/core/system.h"

namespace modelpick {

// The recommended machine types dialog: what the flow sets and what it reads back.
struct ListPage {
  struct Row {
    std::string name;
    uint16_t type, sd2hd, sd2dd;
  };
  std::vector<Row> recommended, all;
  const std::vector<Row>& rows() const { return mode ? recommended : all; }
  // The dialog switches lists itself; the new mode is stored at once.
  std::function<void(int16_t)> modeChanged;
  uint16_t selected = kNoType;    // row index, in and out
  int16_t mode = 1;               // 1 recommended, 0 all types
  int16_t code = 3;               // 0 OK, 3 closed or cancelled, 4 the wizard button
  std::string explanation, threeModeText, driveText;
  int16_t speedSwitch = 0;        // the check box, in and out
  // The drive line, the wizard button, the three-mode controls.
  bool showDrive = false, showSecond = false, showThreeMode = false;
};

// Boxes and dialogs of a run. Message and YesNo (FlowUi) are system-modal with the current
// title as caption; Message has no icon, YesNo the warning icon.
class AppUi : public FlowUi {
 public:
  const std::string* title = nullptr;  // the current title, kept by App
  // OK with the warning icon.
  virtual void Warn(const std::string& text) = 0;
  // The result dialog's four lines.
  virtual void Result(const std::vector<std::string>& lines) = 0;
  // The wait notice while the suite's programs are asked to close.
  virtual void WaitForSuite() = 0;
  virtual void RestartCaller(const std::string& commandLine) = 0;
  // Modal; fills code, selected, mode and speedSwitch.
  virtual void ShowList(ListPage* page) = 0;
  // The wizard pages, modal, with the current title as caption; each fills its code (3 for
  // Escape and the close box) and its outputs. The check-list page runs its Init first.
  virtual void ShowCriteria(CriteriaPage* page) = 0;
  virtual void ShowComputer(ComputerPage* page) = 0;
  virtual void ShowModels(ModelPage* page) = 0;
  virtual void ShowDevice(DevicePage* page) = 0;
  virtual void ShowAutoJudge(AutoJudgePage* page) = 0;
  // The wait notice with a text, until EndWait.
  virtual void ShowWait(const std::string& text) = 0;
  virtual void EndWait() = 0;
};

// What a run works on.
struct AppParts {
  Environment* env = nullptr;
  MachineDb* db = nullptr;
  Settings* settings = nullptr;
  sysroster::Host* host = nullptr;
  Folders* folders = nullptr;
  DriverQueries* queries = nullptr;
  SystemOps* ops = nullptr;
  AppUi* ui = nullptr;
  int16_t detectedFamily = 0;  // 1 PC/AT, 2 PC-98
  std::function<bool(const std::string&)> fileExists;
  std::function<void(const std::string&)> removeFile;
  // The drive detection: fills the 26 entries' codes (0 none).
  std::function<void(uint16_t codes[26])> scanDrives;
  // A: and C: for the judgement result files.
  FloppyRoot* root = nullptr;
  // Makes the judgement floppy (its page, its wait notice): 0 made, 1 back, 3 cancelled, or
  // the maker's error.
  std::function<int16_t()> makeJudgeFloppy;
};

extern const char kMsgStartNotice[];
extern const char kMsgOlderFound[];
extern const char kMsgNoRowChosen[];
extern const char kMsgWrongFamilyType[];
extern const char kMsgListRecommended[];
extern const char kMsgListAll[];
extern const char kMsgAdapterReinstall[];  // code 44 in the wizards
// The wizard pages' texts and questions.
extern const char kMsgCriteria[], kMsgCriteriaCancelled[], kMsgComputer[], kMsgNotSelected[];
extern const char kMsgModels[], kMsgModelsNote[], kMsgDevice[], kMsgDeviceNoDrive[];
extern const char kMsgSearch[], kMsgSearchNote[], kMsgSearching[], kMsgNoDriveSearch[];
extern const char kMsgNoDriveHint[], kMsgNoDriveHintCheck[], kMsgMakeFloppyNt[];
extern const char kMsgMakeFloppyNtNote[], kMsgFromFloppy[], kMsgFromFloppyNote[];
extern const char kMsgJudgeUnreadable[], kMsgInstallCancelledNt[], kMsgInstallCancelled9x[];
extern const char kMsgRestartNt[];

// The PC family from the keyboard (GetKeyboardType 0 and 1): 2 for the PC-98 keyboards, 1 for
// other known keyboards, 0 when none is known.
int16_t PcFamilyFromKeyboard(int type, int subtype);

class App {
 public:
  explicit App(const AppParts& p) : p_(p) {}
  // The whole run after the single-instance check; returns the exit code.
  uint32_t Run(const std::string& commandLine);

  // The state a run leaves (tests look at it).
  std::string title;
  ModeChoice choice;
  int16_t typeAtStart = kNoType, previousType = kNoType;
  std::string chosenName;
  int16_t cameFromList = 0;
  bool codeChanged = false;
  int16_t closing = 0;
  uint32_t exitCode = 0;
  std::string current;  // the current message
  std::vector<int16_t> flowsRun;

  // The recommended-type list (flow 3).
  int16_t RunListFlow();
  // The recommended-type wizard (flow 4); PC/AT computers need the wizard pages.
  int16_t RunCheckWizardFlow();
  // Records the chosen row's type.
  int16_t ApplyChosenType(int16_t mode, uint16_t row);
  // The full wizard (flows 1 and 5).
  int16_t RunFullWizardFlow();
  // The install-time setting (flow 2) and the judgement-result flow (flow 6).
  int16_t RunInstallFlow();
  int16_t RunJudgementFlow();

  // The drive table of the run, the preferred types of the lists.
  DriveEntry drives[26];
  Preferences pref;

 private:
  int16_t SetUpEnvironment(int16_t flow);
  // The type tables; after a load the suite's folders are read (the next load may come from
  // the suite's folder).
  int16_t LoadDb();
  int16_t ReadCandidates();
  int16_t ShowListLoop(ListPage* page, bool wizard);
  // The wizard's pages from the criteria page to the hardware search; 0 to go on to the
  // candidates, or the flow's end with *result.
  bool GatherPages(bool checkWizard, int16_t* result);
  int16_t AddRowCandidates();
  int16_t RecordFirstRecommended();
  int16_t BuildAndStoreLists();
  void JudgedType(int16_t type, uint16_t level);
  int16_t SearchPage(bool judgementFlow, int16_t* result, bool* made);
  void DriverInstallStep();
  bool AnyFloppy() const;
  // The pause before a page, then the page's title; the title after it.
  void BeforePage(const char* pageTitle);
  template <class Page, class Show>
  void Page(const char* pageTitle, const char* after, Page* page, Show show);
  void Close(int16_t result);
  void Perform(int16_t step);
  FlowContext Context();
  void TakeBack(const FlowContext& c);

  AppParts p_;
  bool firstFlow_ = true;
  FloppyDriverInfo info_;
  // The wizard's state between its pages.
  struct Wizard {
    int32_t autoFlag = 0, threeFlag = 0;
    uint16_t driverType = kNoType;
    uint16_t computerRow = 0, modelRow = 0, brand = 99;
    bool viaList = false, floppyMade = false;
    int32_t option = 5;
    int16_t drive = 0;
  } wiz_;
};

}  // namespace modelpick
