/*
 * Carries one run from the command line to the closing steps. Run picks a flow, works out the
 * environment and calls the flow; the list and the check wizard can hand over to each other with
 * result 4, which repeats the loop. Flows leave what they found in members such as closing,
 * codeChanged, chosenName and info_, and return a result code. Close then turns result and members
 * into a series of closing actions or one warning. SetUpEnvironment has to come before a table
 * load, because the readers use the folder and the PC family it sets.
 */
#include "modelpick/core/app.h"

#include <cstdio>

#include "modelpick/core/recommend.h"
#include "sysroster/host.h"
#include "sysroster/zqini.h"

namespace modelpick {

const char kMsgStartNotice[] =
    "ご使用のコンピュータに推奨タイプを設定します。\n\n《 注意 》\n"
    "機種タイプ設定を行っていない場合は動作できません。\n";
const char kMsgOlderFound[] =
    "既に設定済みの有効な機種タイプ設定を検出しました。\n\n"
    "検出した機種タイプ設定をそのまま使用する場合には、「はい」を選択してください。\n"
    "機種タイプの再設定を行う場合には、「いいえ」を選択してください。";
const char kMsgNoRowChosen[] = "≪警告≫\n\n　機種タイプを選択していません。必ず選択してください。";
const char kMsgWrongFamilyType[] = "≪警告≫\n\n　機種タイプ設定が間違っている可能性があります。";
const char kMsgListRecommended[] =
    "ご使用のコンピュータで推奨する機種タイプは以下の通りです。\n"
    "通常は推奨順位の最も高い機種タイプを選択してください。\n"
    "特殊形式フロッピーが正常にアクセスできない場合には、推奨順位をさげて機種タイプの変更を行ってください。";
const char kMsgListAll[] = "機種タイプは以下の通りです。";
// The suite's name stands where the text lost it.
const char kMsgAdapterReinstall[] =
    "≪警告≫\n\n　使用するデバイスドライバのバージョンが正規のバージョンと異なるか、または存在していません。\n"
    "特殊形式フロッピーに正常にアクセスできない場合があります。\n\nブライトクイルの再インストールを行ってください。";

namespace {

const char kMsgFinalReminder[] = "すべてのアプリケーションを終了してコンピュータを再起動してください。";
const char kMsgListCancelled[] =
    "≪警告≫\n\n　処理が取り消されました。機種タイプを設定してないためご使用になれません。\n\n"
    "　機種タイプ設定に戻るには「はい」ボタンを押してください。";
const char kFdcRegC[] = "c:\\FDCREG.SYS";

// A message whose caption is the given title rather than the current one.
class TitleFor {
 public:
  // The window code reads the caption through a pointer to this same string, so the object has to
  // live until the box returns; its destructor brings the old title back on a continue or return
  // too.
  TitleFor(std::string* title, const char* t) : title_(title), old_(*title) { *title = t; }
  ~TitleFor() { *title_ = old_; }

 private:
  std::string* title_;
  std::string old_;
};

// No file and no description give an empty text, a description alone stands between dashes, and a
// file adds its date and size. The star marks a file whose info is not 0.
std::string ThreeModeText(const FloppyDriverInfo& info) {
  const DriverFile& d = info.drive;
  if (d.file.empty()) return d.description.empty() ? "" : "－ " + d.description + " －";
  return std::string(d.info ? "＊ " : "－ ") + d.description + " \n\t " + d.file + " " + d.date +
         " " + d.size + "byte";
}

}  // namespace

// The subtype decides first, whatever the type is: type 7 with subtype 0x0D04 gives 2, type 7 with
// subtype 2 gives 1. With other subtypes, any type but 0 gives 1.
int16_t PcFamilyFromKeyboard(int type, int subtype) {
  if (subtype == 2) return 1;
  if (subtype == 0x0D01 || subtype == 0x0D04 || subtype == 0x0D07) return 2;
  return type != 0 ? 1 : 0;
}

// A copy for one flow: changes the flow makes to closing in it are lost unless TakeBack is called
// afterwards.
FlowContext App::Context() {
  FlowContext c;
  c.db = p_.db;
  c.settings = p_.settings;
  c.host = p_.host;
  c.env = p_.env;
  c.folders = p_.folders;
  c.queries = p_.queries;
  c.ops = p_.ops;
  c.ui = p_.ui;
  c.chk3ModeInfo = iniReadChk3ModeInfo();
  c.typeAtStart = typeAtStart;
  c.closing = closing;
  return c;
}

// codeChanged can be raised here but not lowered, and an empty failure leaves the earlier message
// in current.
void App::TakeBack(const FlowContext& c) {
  closing = c.closing;
  if (c.codeChanged) codeChanged = true;
  if (!c.failure.empty()) current = c.failure;
}

int16_t App::LoadDb() {
  const int16_t r = p_.db->Load();
  if (r == 0) ReadSuiteFolders(p_.folders, p_.env);
  return r;
}

int16_t App::SetUpEnvironment(int16_t flow) {
  Environment& env = *p_.env;
  if (env.osKind < 1 || env.osKind > 6) return kUnsupported;
  bool writeInstall = false;
  env.pcFamily = ResolvePcFamily(p_.detectedFamily, choice.familyOverride,
                                 p_.settings->ReadInstallClass(), &writeInstall);
  if (writeInstall) p_.settings->WriteInstallClass(choice.familyOverride);
  env.pcFamilyIndex = PcFamilyIndexOf(env.osKind, env.pcFamily);
  // 3 is the index for a family that is neither 1 nor 2; it ends the run before a flow starts.
  if (env.pcFamilyIndex > 2) return kUnsupported;
  // The drive table, for the flows with pages.
  for (DriveEntry& d : drives) d = DriveEntry{};
  if (flow >= kFlowFull && flow <= kFlowJudgement && p_.scanDrives) {
    uint16_t codes[26] = {};
    p_.scanDrives(codes);
    for (int i = 0; i < 26; ++i) {
      drives[i].code = codes[i];
      if (FloppyLike(codes[i])) drives[i].present = 1;
    }
  }
  // A run starts with the program's own folder, so the first LoadDb looks for the .MNU files
  // beside the program.
  p_.folders->suite = p_.folders->local = p_.folders->program;
  env.suiteFolder = p_.folders->program;
  return 0;
}

uint32_t App::Run(const std::string& commandLine) {
  p_.ui->title = &title;
  p_.settings->InitNames();
  typeAtStart = p_.settings->ReadPcFddType();
  previousType = typeAtStart;
  choice = ParseCommandLine(commandLine, typeAtStart);
  title = choice.title;
  int16_t flow = choice.flow, release = 0, result = 0;

  if (choice.notice) p_.ui->Message(kMsgStartNotice);
  if (choice.probeOlder) {
    // kNoType is passed as the default of each lookup, so a release whose file or key is missing
    // answers as having no type.
    release = FindOlderRelease([&](int16_t v) {
      char file[600] = {}, section[64] = {};
      makeIniFileNameOld(file, v);
      makePcTypeSection(section, v);
      return int16_t(p_.host->ProfileInt(file, section, "OmachineType", kNoType));
    });
    if (release != 0) {
      if (p_.ui->YesNo(kMsgOlderFound)) {
        flow = kFlowKeepOlder;
      } else {
        result = p_.settings->WritePcFddType(kNoType, *p_.db, &current);
      }
    }
  }
  if (choice.restoreBackup) result = RestoreBackupType(p_.settings, *p_.db, typeAtStart, &current);

  if (result == 0) result = SetUpEnvironment(flow);
  if (result == 0) {
    if (flow == kFlowFull) p_.settings->WriteAutoType(-1);
    // Another round comes only from result 4: the list moves to the check wizard and the check
    // wizard back to the list, as often as the user asks. flowsRun keeps the trail, for example 3,
    // 4, 3.
    for (bool again = true; again;) {
      again = false;
      flowsRun.push_back(flow);
      switch (flow) {
        case kFlowNone:
          closing = 6;
          break;
        case kFlowKeepOlder: {
          FlowContext c = Context();
          result = RunKeepOlderFlow(&c, release);
          TakeBack(c);
          if (result == 0) closing = 0;
          break;
        }
        case kFlowList:
          // Records which of the two flows the run began with; firstFlow_ keeps a later hand-over
          // from changing it. The check wizard uses it to decide on an early removal of kFdcRegC.
          if (firstFlow_) cameFromList = 1;
          firstFlow_ = false;
          result = RunListFlow();
          if (result == 4) {
            flow = kFlowCheckWizard;
            again = true;
          }
          break;
        case kFlowCheckWizard:
          if (firstFlow_) cameFromList = 0;
          firstFlow_ = false;
          previousType = kNoType;
          result = RunCheckWizardFlow();
          if (result == 4) {
            previousType = p_.settings->ReadPcFddType();
            flow = kFlowList;
            again = true;
          }
          break;
        case kFlowDriverCheck: {
          title = kTitleWizard;
          FloppyDriverInfo info;
          // The check's answer leaves as the process exit code; the result stays 0, so Close runs
          // the closing step, not a warning.
          exitCode = RunDriverCheckFlow(p_.db, p_.queries, iniReadChk3ModeInfo(), &info, *p_.env);
          result = 0;
          break;
        }
        case kFlowFull:
        case kFlowFullFromCheck:
          if (flow == kFlowFullFromCheck) previousType = kNoType;
          result = RunFullWizardFlow();
          if (result == 0) closing = 0;
          break;
        case kFlowInstall:
          result = RunInstallFlow();
          if (result == 0) closing = p_.env->osKind == 5 && codeChanged ? 12 : 0;
          break;
        case kFlowJudgement:
          result = RunJudgementFlow();
          break;
        default:
          closing = 0;
          break;
      }
    }
  }
  Close(result);
  p_.db->Free();
  return exitCode;
}

void App::Close(int16_t result) {
  // Result 3 still runs the closing step when closing is 4; with other values it goes to
  // ResultText like an error.
  if (result == 0 || (result == 3 && closing == 4)) {
    Perform(closing);
    return;
  }
  // A store that did not stick names its own tag.
  const std::string text = result == 14 && !current.empty() ? current : ResultText(result, current);
  if (!text.empty()) p_.ui->Warn(text);
}

void App::Perform(int16_t step) {
  ClosingContext c;
  c.first = choice.first;
  c.osKind = p_.env->osKind;
  c.codeChanged = codeChanged;
  c.threeModeMissing = info_.notInstalled != 0;
  // No file at all counts as complete: info 0 with an empty file gives true, info 0 with a named
  // file gives false.
  c.threeModeComplete = info_.drive.info != 0 || info_.drive.file.empty();
  c.chosenName = chosenName;
  for (const ClosingAction& a : ClosingPlan(step, c)) {
    switch (a.kind) {
      case ClosingAction::kResultDialog:
        p_.ui->Result(a.lines);
        break;
      case ClosingAction::kMessage: {
        TitleFor t(&title, kTitleSetting);
        p_.ui->Message(a.lines.empty() ? "" : a.lines[0]);
        break;
      }
      case ClosingAction::kWait:
        p_.ui->WaitForSuite();
        break;
      case ClosingAction::kRestartCaller: {
        const std::string cmd = CallerToRestart(choice.callerPart, p_.fileExists);
        if (!cmd.empty()) p_.ui->RestartCaller(cmd);
        break;
      }
      case ClosingAction::kFinalReminder: {
        TitleFor t(&title, kTitleSetting);
        p_.ui->Message(kMsgFinalReminder);
        break;
      }
    }
  }
}

int16_t App::ReadCandidates() {
  MachineDb& db = *p_.db;
  db.candidates.Clear();
  int16_t r = ParseCandidateText(db, p_.settings->ReadCandidateText(),
                                 uint16_t(p_.settings->ReadAutoPriority()));
  if (r != 0 || db.candidates.count() != 0) return r;
  switch (p_.env->pcFamilyIndex) {
    case 1:
      return db.candidates.Append({1, 0});
    case 2:
      return db.candidates.Append({0, 0});
    // No candidate is added for this index: the two sections are loaded instead, unless they
    // already have rows, and the list is built with candidates empty.
    case 0:
      if (db.typeMe.count() == 0 && (r = db.ReadTypeMeSection()) != 0) return r;
      if (db.typeSub.count() == 0) r = db.ReadTypeSubSection();
      return r;
    default:
      return kUnsupported;
  }
}

int16_t App::ApplyChosenType(int16_t mode, uint16_t row) {
  const MachineDb& db = *p_.db;
  // row is not checked here. ShowListLoop checks it against the page, whose rows FillRows copied
  // one for one from these tables.
  const uint16_t type = mode ? db.recommended[row].type : db.allTypes[row].type;
  chosenName.clear();
  for (uint16_t i = 0; i < db.disk.count(); ++i)
    if (db.disk[i].type == type) {
      chosenName = db.disk[i].name;
      break;
    }
  // Picking the type already in force returns before the privilege check and the write, with
  // chosenName set but closing untouched.
  if (type == typeAtStart) return 0;
  int16_t r = CheckAdminPrivileges(p_.env->osKind, p_.ops);
  if (r != 0) return r;
  r = p_.settings->WritePcFddType(int16_t(type), db, &current);
  // Taken over before the result is looked at, so a change made by a write that then fails still
  // counts.
  if (p_.settings->codeChanged()) codeChanged = true;
  if (r != 0) return r;
  // Only a closing of 0 is raised, so a step chosen earlier in the run stands.
  if (closing == 0) closing = 1;
  return 0;
}

// The list's loop: OK applies the row and writes what goes with it, cancel reads the type
// again; in the wizard a cancel without a type asks first and one with a type goes on as OK
// without applying.
int16_t App::ShowListLoop(ListPage* page, bool wizard) {
  Settings& s = *p_.settings;
  for (;;) {
    BeforePage(kTitleWizard);
    p_.ui->ShowList(page);
    if (page->code == 4) return 4;
    if (page->code == 0) {
      if (page->selected >= page->rows().size()) {
        TitleFor t(&title, kTitleSetting);
        p_.ui->Warn(kMsgNoRowChosen);
        continue;
      }
      int16_t r = ApplyChosenType(page->mode, page->selected);
      if (r != 0) return r;
    } else if (!wizard) {
      typeAtStart = s.ReadPcFddType();
      return typeAtStart == kNoType ? 3 : 0;
    } else if (s.ReadPcFddType() == kNoType) {
      if (p_.ui->YesNo(kMsgListCancelled)) continue;
      return 3;
    }
    // The second write is skipped when the first fails. The speed switch is stored either way, and
    // result 14 then makes Close show current.
    const bool stored = s.WriteCandidateText(MakeCandidateText(*p_.db)) == 1 &&
                        s.WriteListMode(page->mode) == 1;
    iniWriteChgRpmSts(page->speedSwitch);
    if (!stored) {
      current = kMsgSetFailedIni;
      return 14;
    }
    return SetupFloppyVxd(p_.settings, p_.host, p_.env, p_.folders, typeAtStart, &closing,
                          &current);
  }
}

namespace {

// The rows of the shown list.
void FillRows(const MachineDb& db, Settings* s, ListPage* page) {
  auto fill = [](const GrowTable<TypeListRow>& t, std::vector<ListPage::Row>* rows) {
    rows->clear();
    for (uint16_t i = 0; i < t.count(); ++i)
      rows->push_back({t[i].name, t[i].type, t[i].sd2hd, t[i].sd2dd});
  };
  fill(db.recommended, &page->recommended);
  fill(db.allTypes, &page->all);
  page->modeChanged = [s](int16_t mode) { s->WriteListMode(mode); };
}

// Searches the list picked by page.mode, so mode and rows have to be filled in before the call.
uint16_t RowOf(const ListPage& page, uint16_t type) {
  for (size_t i = 0; i < page.rows().size(); ++i)
    if (page.rows()[i].type == type) return uint16_t(i);
  return kNoType;
}

// -1 gives "--:", 0 gives "A:" and 2 gives "C:".
std::string DriveText(int16_t drive) {
  if (drive == -1) return "--:";
  char t[8];
  std::snprintf(t, sizeof t, "%c:", char('A' + drive));
  return t;
}

}  // namespace

int16_t App::RunListFlow() {
  MachineDb& db = *p_.db;
  const Environment& env = *p_.env;
  const int16_t chk3 = iniReadChk3ModeInfo();
  int16_t r = LoadDb();
  if (r == 0) {
    title = kTitleWizard;
    if (choice.checkUtility &&
        AnswerDriverCheck(env.osKind, CheckFloppyDrivers(db, p_.queries, chk3, &info_), p_.ui,
                          p_.ops, *p_.folders))
      codeChanged = true;
    r = ReadCandidates();
  }
  ListPage page;
  if (r == 0) {
    const int16_t fi = env.pcFamilyIndex;
    // Index 1 goes with type 1 and index 2 with type 0; another stored type draws the warning, but
    // the flow goes on so that the user can choose.
    if ((fi == 1 && typeAtStart != 1) || (fi == 2 && typeAtStart != 0)) {
      TitleFor t(&title, kTitleSetting);
      p_.ui->Warn(kMsgWrongFamilyType);
    }
    if ((r = BuildRecommendList(db, pref)) == 0) r = BuildAllTypeList(db);
    if (r == 0 && fi > 2) r = kUnsupported;
    if (r == 0) {
      page.mode = p_.settings->ReadListMode() != 0 ? 1 : 0;
      page.explanation = page.mode ? kMsgListRecommended : kMsgListAll;
      FillRows(db, p_.settings, &page);
      // A previous type that is not in the shown list gives kNoType here, and not the first row.
      page.selected = previousType == kNoType ? 0 : RowOf(page, uint16_t(previousType));
      if (chk3) {
        ReadFloppyDriverInfo(db, p_.queries, chk3, &info_);
        page.threeModeText = ThreeModeText(info_);
      }
      page.speedSwitch = iniReadChgRpmSts() != 0;
      page.driveText = DriveText(p_.settings->ReadDriveNo());
      page.showDrive = page.showSecond = fi == 0;
      page.showThreeMode = fi == 0 && chk3 && env.osKind != 4;
      r = ShowListLoop(&page, false);
    }
  }
  // Reached after errors as well. OpenKisyuMnu keeps text that is already open, so leaving it
  // would make the next load reuse it even if the suite folder had changed.
  db.CloseKisyuMnu();
  if (r == 0 && p_.removeFile) p_.removeFile(kFdcRegC);
  return r;
}

int16_t App::RunCheckWizardFlow() {
  MachineDb& db = *p_.db;
  const Environment& env = *p_.env;
  int16_t r = LoadDb();
  if (r == 0) {
    title = kTitleWizard;
    if (choice.checkUtility && env.osKind == 5) {
      switch (CheckFloppyDrivers(db, p_.queries, iniReadChk3ModeInfo(), &info_)) {
        case 24:
          if (p_.ui->YesNo(kMsgDriverInstall) && RunFlpydi(env.osKind, p_.ops, *p_.folders) == 39)
            codeChanged = true;
          break;
        case 42:
          p_.ui->Message(kMsgFdcWarning);
          break;
        case 44:
          p_.ui->Message(kMsgAdapterReinstall);
          break;
        default:
          break;
      }
    }
    const int16_t fi = env.pcFamilyIndex;
    if (fi == 0) {
      if (db.typeMe.count() == 0) r = db.ReadTypeMeSection();
      if (r == 0 && db.typeSub.count() == 0) r = db.ReadTypeSubSection();
    } else if (fi > 2) {
      r = kUnsupported;
    }
    bool listShown = false;
    // Each round starts from empty candidates, and the list's wizard button brings another one by
    // returning 4; without the Clear the new choices would be added to the old ones.
    for (bool again = r == 0; again;) {
      again = false;
      db.candidates.Clear();
      if ((r = db.candidates.Prepare()) != 0) break;
      p_.settings->WriteMachineFlag(0);
      if (fi == 0) {
        // The pages gather the candidates; a cancel, the floppy or an error ends here.
        if (!GatherPages(true, &r)) break;
        if ((r = AddRowCandidates()) != 0) break;
      } else if ((r = db.candidates.Append({uint16_t(fi == 1 ? 1 : 0), 0})) != 0) {
        break;
      }
      if ((r = BuildRecommendList(db, pref)) != 0) break;
      if ((r = BuildAllTypeList(db)) != 0) break;
      ListPage page;
      page.mode = p_.settings->ReadListMode() != 0 ? 1 : 0;
      page.explanation = page.mode ? kMsgListRecommended : kMsgListAll;
      FillRows(db, p_.settings, &page);
      // The recommended list opens on its top row. The full list opens on the row of the top
      // recommended type, and the count is tested first because recommended may be empty.
      page.selected = page.mode || db.recommended.count() == 0
                          ? 0
                          : RowOf(page, db.recommended[0].type);
      const int16_t chk3 = iniReadChk3ModeInfo();
      if (chk3) {
        ReadFloppyDriverInfo(db, p_.queries, chk3, &info_);
        page.threeModeText = ThreeModeText(info_);
      }
      page.speedSwitch = iniReadChgRpmSts() != 0;
      page.driveText = DriveText(p_.settings->ReadDriveNo());
      page.showDrive = page.showSecond = fi == 0;
      page.showThreeMode = fi == 0 && env.osKind != 4;
      // Done once, before the first list is shown, and only if the run began with the check wizard
      // on a 9x system of family index 0. The removal at the end needs a result of 0; this one
      // does not.
      if (!listShown && cameFromList == 0 && fi == 0 && Is9x(env.osKind) && p_.removeFile)
        p_.removeFile(kFdcRegC);
      listShown = true;
      r = ShowListLoop(&page, true);
      if (r == 4) again = true;
    }
  }
  // A cancel counts as success when a type is stored, so the run closes normally and kFdcRegC is
  // removed.
  if (r == 3) r = p_.settings->ReadPcFddType() == kNoType ? 3 : 0;
  db.CloseKisyuMnu();
  if (r == 0 && p_.removeFile) p_.removeFile(kFdcRegC);
  return r;
}

}  // namespace modelpick
