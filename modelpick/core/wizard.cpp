// The flows with wizard pages: the full wizard (flows 1 and 5), the recommended-type wizard's
// pages on a PC/AT computer (flow 4), the install-time setting (flow 2) and the judgement
// result for the check utility (flow 6).
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "modelpick/core/app.h"
#include "sysroster/drives.h"
#include "sysroster/host.h"
#include "sysroster/zqini.h"

namespace modelpick {

const char kMsgCriteria[] =
    "ハードウェア情報やご使用の機種から推奨タイプを設定します。\n\n"
    "通常は全てのチェックボックスをチェックしたまま「次へ」ボタンを押してください。";
// Asked through YesNo: yes shows the criteria page again, no ends the full wizard without a type
// being set.
const char kMsgCriteriaCancelled[] =
    "≪警告≫\n\n　処理が取り消されました。ご使用になるには機種タイプを設定する必要があります。\n\n"
    "　機種タイプ設定に戻るには「はい」ボタンを押してください。\n\n"
    "（「いいえ」ボタンを押した場合は、コンピュータを再起動した後に機種タイプを設定してください。）";
const char kMsgComputer[] = "ご使用のコンピュータに該当するものを選択してください。";
const char kMsgNotSelected[] = "≪警告≫\n\n　選択されていません。必ず選択してください。";
const char kMsgModels[] =
    "動作確認リストから、ご使用のコンピュータの『メーカー』『シリーズ／グループ』『機種または型式』を"
    "順に指定して、「次へ」ボタンを押してください。\n"
    "　ご使用のコンピュータと異なる型式を選択しても正常な動作は行えません。掲載のリストに同一の型式が"
    "ない場合は「戻る」ボタンを押して前画面に戻ってください。";
const char kMsgModelsNote[] =
    "表内の｢2HD単密｣は N5200 LANPLAN/LANFILE/IBMｼｰｹﾝｼｬﾙ、特許JISの変換対応を表します。\n"
    "また、｢2DD単密｣は ﾊﾟｰｿﾅﾙ書院2DDへのﾌｧｲﾙ書込の対応を表します。";
const char kMsgDevice[] =
    "フロッピーディスクドライブを選択して、デバイスを特定してください。\n"
    "ここで選択したドライブの他「自動検出デバイス」に表示されるドライブが使用できます。\n"
    "（NEC製 PC-9821/9801シリーズをご利用の方は、そのまま「次へ」ボタンを押してください。）";
const char kMsgDeviceNoDrive[] =
    "フロッピーディスクドライブが見つかりません。\nこのまま「次へ」ボタンを押してください。";
const char kMsgSearch[] = "コンピュータのハードウェア情報から機種タイプを検索します。\n「次へ」ボタンを押してください。";
const char kMsgSearchNote[] =
    "《 注意 》\n　長い間コンピュータの応答がなくなった場合は、情報の取得が正常にできないことが"
    "考えられますので、次回のウィザードでは、「機種タイプ自動判定の結果を取得する」のチェックボックスを"
    "解除してください。";
const char kMsgSearching[] =
    "ハードウェア情報から機種タイプを検索または取得しています。\n　　　　しばらくお待ちください...";
const char kMsgNoDriveSearch[] =
    "フロッピーディスクドライブが見つからないため、ハードウェア情報から機種タイプを検索することが"
    "できません。\n\nこのまま「次へ」ボタンを押してください。";
const char kMsgNoDriveHint[] =
    "フロッピーディスクドライブを後から接続した場合には、[ｽﾀｰﾄ]ﾒﾆｭｰより[ﾌﾟﾛｸﾞﾗﾑ]-[ﾌﾞﾗｲﾄｸｲﾙ14]-"
    "[各種設定]-[機種ﾀｲﾌﾟ設定]において「推奨機種タイプ設定ウィザード」を実行してください。";
const char kMsgNoDriveHintCheck[] =
    "フロッピーディスクドライブを後から接続した場合には、「ﾌﾞﾗｲﾄｸｲﾙ動作確認用ﾁｪｯｸﾕｰﾃｨﾘﾃｨ14」において"
    "[機種設定(K)]ボタンを押して「推奨機種タイプ設定ウィザード」を実行してください。";
const char kMsgMakeFloppyNt[] =
    "WindowsXP/2000/NT4.0においてハードウェア情報から機種タイプを検索するには、『判定用フロッピー』を"
    "作成する必要があります。\n初期化済み（MS－DOS 1.44MB）のフロッピーを用意し、ドライブに挿入して"
    "「自動判定FD作成」ボタンを押してください。";
const char kMsgMakeFloppyNtNote[] =
    "\nインストール時などに、既にハードウェア情報から機種タイプを取得している場合には、その"
    "『判定用フロッピー』をドライブに挿入して「次へ」ボタンを押してください。";
const char kMsgFromFloppy[] =
    "コンピュータのハードウェア情報から検索した機種タイプを『判定用フロッピー』から取得します。";
const char kMsgFromFloppyNote[] = "『判定用フロッピー』をドライブに挿入して、「次へ」ボタンを押してください。";
const char kMsgJudgeUnreadable[] =
    "≪警告≫\n\n　判定結果の読込に失敗しました。\n"
    "　正しくハードウェア情報の検索を行っていない場合には、再度『判定用フロッピー』の作成から"
    "行ってください。";
// Yes returns to the judgement page. No leaves it, and RunInstallFlow then takes the type from the
// candidates it already has.
const char kMsgInstallCancelledNt[] =
    "≪警告≫\n\n　処理が取り消されましたので、省略時の機種タイプを設定します。\n"
    "　（この機種タイプでは特殊形式フロッピーに正常にアクセスできない場合があります。）\n\n"
    "　ハードウェア情報から検索した機種タイプを取得するには「はい」ボタンを押して戻ってください。\n"
    "　正しくハードウェア情報の検索を行っていない場合には、再度『判定用フロッピー』の作成から"
    "行ってください。";
const char kMsgInstallCancelled9x[] =
    "≪警告≫\n\n　処理が取り消されましたので、省略時の機種タイプを設定します。\n"
    "　（この機種タイプでは特殊形式フロッピーに正常にアクセスできない場合があります。）\n\n"
    "　ハードウェア情報の検索を行うには「はい」ボタンを押して戻ってください。\n"
    "　ハードウェア情報の検索を行わないで次へ進むには「いいえ」ボタンを押してください。\n"
    "　（ハードウェア情報の検索を行うことをお薦めします。）";
// The suite's name stands where the text lost it.
const char kMsgRestartNt[] =
    "変更した内容を有効にするため、コンピュータを再起動します。\n\nすべてのアプリケーションを終了させ、"
    "「OK」ボタンを押してください。\n\n《注意》\n・コンピュータを再起動しない場合、ブライトクイルは"
    "正常に動作できません。\n・次回 Windows 起動時には、もう一度システム管理者(Administrator)アカウント、"
    "\n　または同等のユーザーアカウントでログオンしてください。";

namespace {

const char kTitleDevicePage[] = "機種タイプ設定ウィザード（デバイス特定）";
const char kTitleComputerPage[] = "機種タイプ設定ウィザード（コンピュータの設定）";
const char kTitleAutoPage[] = "機種タイプ設定ウィザード（自動判定）";
const char kTitleModelsPage[] = "機種タイプ設定ウィザード（動作確認リストから選択）";
const char kTitleCriteriaPage[] = "機種タイプ設定ウィザード（設定基準）";
// The file HardwareSearch9x waits for. RunInstallFlow has it removed after it has tried to record
// the first recommended type.
const char kFdcRegC[] = "c:\\FDCREG.SYS";
const char kMsgNoMemoryResult[] = "≪エラー≫\n\n　メモリが足りません。";

const char kFloppyMade1[] =
    "すべてのアプリケーションを終了させて、作成したフロッピーを挿入したままコンピュータを再起動してください。";
const char kFloppyMade2[] =
    "作成したフロッピーから起動することにより、自動的にハードウェア情報から機種タイプを検索します。"
    "検索後『 Please remove your floppy disk ...』と表示されたらフロッピーを抜いて[Enter]キーを押してください。";
// The third part for the full wizard and the install flow; RunJudgementFlow shows kFloppyMade3,
// which does not speak of logging on.
const char kFloppyMade3Nt[] =
    "これによりコンピュータが再起動されます。次回 Windows 起動時には、システム管理者(Administrator)または"
    "同等のユーザーアカウントでログオンして、「機種タイプ設定」にて情報の取得を行ってください。";
const char kFloppyMade3[] = "コンピュータが再起動されます。「機種タイプ設定」にて情報の取得を行ってください。";
const char kFloppyMade4[] = "《注意》\n・必ず作成したフロッピーを挿入したまま再起動してください！\n";

// The device option's special type, and the device hint of a type's hundreds.
uint16_t SpecialTypeOf(int32_t option) {
  // Options 0 and 5 name no special type and end in kNoType, as does an unknown number.
  switch (option) {
    case 1: return 60;
    case 2: return 250;
    case 3: return 62;
    case 4: return 61;
    default: return kNoType;
  }
}
// Takes a type's number divided by 100, or a brand number. Type 1905 gives 19 and so option 1,
// which SpecialTypeOf turns into type 60. 0 means no hint; kNoType (9999) gives 99 and lands there
// too.
int32_t HintOfHundreds(uint16_t hundreds) {
  switch (hundreds) {
    case 19: return 1;
    case 20: return 2;
    case 92: return 3;
    default: return 0;
  }
}

// The pattern may hold at most two %s, filled in the order a, b. The buffer is large enough
// because each %s gives way to its text: "x%s" with five characters gets 3 + 5 + 0 + 1 = 9 bytes
// and uses 7.
std::string Fill(const char* pattern, const std::string& a, const std::string& b = "") {
  std::vector<char> buf(std::strlen(pattern) + a.size() + b.size() + 1);
  std::snprintf(buf.data(), buf.size(), pattern, a.c_str(), b.c_str());
  return buf.data();
}

}  // namespace

void App::BeforePage(const char* pageTitle) {
  sysclock::Pause(300);
  title = pageTitle;
}

// Shows one page and waits for it: callers read page->code right after, so show has to return with
// the page finished. The code is preset to kPageClosed, so a page that sets none is handled as
// closed. The title is the page's while it is shown and becomes after once it is gone.
template <class P, class Show>
void App::Page(const char* pageTitle, const char* after, P* page, Show show) {
  BeforePage(pageTitle);
  page->code = kPageClosed;
  show(page);
  title = after;
}

// One present entry is enough; which kind of drive it is plays no part here.
bool App::AnyFloppy() const {
  for (const DriveEntry& d : drives)
    if (d.present) return true;
  return false;
}

// Notes a type found by the hardware search in pref.judged, from where BuildAndStoreLists passes
// it on. Level 0 means the rank of the type's own row, or 0 when it has no row. SearchPage passes
// 5 for a fresh result; the install and judgement flows pass 0. typeSub must have been read
// before, or nothing joins the type-me list.
void App::JudgedType(int16_t type, uint16_t level) {
  MachineDb& db = *p_.db;
  const TypeRow* row = db.FirstType(uint16_t(type));
  pref.judged = {uint16_t(type), level ? level : uint16_t(row ? row->rank : 0),
                 uint16_t(row ? row->third : 0)};
  // Only the first type of its row joins the type-me list.
  for (uint16_t i = 0; i < db.typeSub.count(); ++i)
    if (db.typeSub[i].key == uint16_t(type)) {
      if (db.typeSub[i].sub[0] != kNoType) db.typeMe.Append(db.typeSub[i].sub[0]);
      break;
    }
}

// Turns the chosen row into candidates: the row of the model list when the user came through it,
// else the row of the computer page. A row number out of range adds nothing, leaves the stored
// priority alone and still gives 0.
int16_t App::AddRowCandidates() {
  MachineDb& db = *p_.db;
  const uint16_t* rec;
  uint16_t flag;
  if (wiz_.viaList && wiz_.modelRow < db.machines.count()) {
    rec = db.machines[wiz_.modelRow].rec;
    flag = db.machines[wiz_.modelRow].autoClass;
  } else if (!wiz_.viaList && wiz_.computerRow < db.kani.count()) {
    rec = db.kani[wiz_.computerRow].rec;
    flag = db.kani[wiz_.computerRow].autoClass;
  } else {
    return 0;
  }
  // Empty slots hold kNoType. A record of 1901, kNoType, 205, kNoType, kNoType appends 1901 and
  // 205, both with the row's flag. The first append that fails ends it with that code.
  for (int i = 0; i < 5; ++i)
    if (rec[i] != kNoType)
      if (int16_t r = db.candidates.Append({rec[i], flag})) return r;
  p_.settings->WriteAutoPriority(int16_t(flag));
  return 0;
}

// Builds the recommended list, then the list of all types, and stores the text made from the
// database. The first list is built from pref, so pref and the candidates must be complete before
// the call. A failed step skips the later ones.
int16_t App::BuildAndStoreLists() {
  MachineDb& db = *p_.db;
  int16_t r = BuildRecommendList(db, pref);
  if (r == 0) r = BuildAllTypeList(db);
  if (r == 0 && p_.settings->WriteCandidateText(MakeCandidateText(db)) != 1) {
    // Code 14 has more than one cause. The flows show current instead of the general text when it
    // is set, so the cause is left there.
    current = kMsgSetFailedIni;
    r = 14;
  }
  return r;
}

// Stores the first entry of the recommended list as the type, so BuildAndStoreLists has to run
// first. An empty list gives 0 and leaves the stored type as it was.
int16_t App::RecordFirstRecommended() {
  const MachineDb& db = *p_.db;
  if (db.recommended.count() == 0) return 0;
  int16_t r = p_.settings->WritePcFddType(int16_t(db.recommended[0].type), db, &current);
  // Only set here, not cleared, so a change noted by an earlier step of the run is kept.
  if (p_.settings->codeChanged()) codeChanged = true;
  return r;
}

// The pages of the two wizards up to the hardware search. False ends the flow with *result.
bool App::GatherPages(bool checkWizard, int16_t* result) {
  // Runs the pages as a state machine: each case shows one page and sets the next step. A case
  // that leaves step alone gets its page shown again, which is how closed pages and warnings are
  // handled. The choices collect in wiz_ and pref.
  MachineDb& db = *p_.db;
  Settings& s = *p_.settings;
  const Environment& env = *p_.env;
  const int16_t fi = env.pcFamilyIndex;
  const char* after = checkWizard ? kTitleWizard : kTitleSetting;

  wiz_ = Wizard{};
  wiz_.autoFlag = s.ReadAutoSwitch() != 0;
  // Written straight back, so the setting holds 0 or 1 whatever was read; the same goes for the
  // mode below.
  s.WriteAutoSwitch(int16_t(wiz_.autoFlag));
  wiz_.threeFlag = iniReadChk3ModeInfo() != 0;
  iniWriteChk3ModeInfo(int16_t(wiz_.threeFlag));

  enum Step { kCriteria, kComputer, kModels, kDevice, kSearch, kDone } step = kCriteria;
  // False makes the device page load its starting values. It is cleared after a new computer or
  // model choice, and stays true on the way back from the search page, so the user's drive and
  // option survive.
  bool deviceReady = false;
  while (step != kDone) {
    switch (step) {
      case kCriteria: {
        CriteriaPage page;
        page.text = kMsgCriteria;
        page.autoJudge = wiz_.autoFlag;
        page.threeMode = wiz_.threeFlag;
        Page(kTitleCriteriaPage, after, &page, [&](CriteriaPage* pg) { p_.ui->ShowCriteria(pg); });
        // Any code but Next counts as cancelling. The check wizard leaves at once, with 4 if it
        // was entered from the list; the full wizard asks first.
        if (page.code != kPageNext) {
          if (checkWizard) {
            *result = cameFromList ? 4 : 0;
            return false;
          }
          // The break leaves the switch with step still at kCriteria, so the page comes up again.
          if (p_.ui->YesNo(kMsgCriteriaCancelled)) break;
          *result = -1;  // ended by the user: no message
          return false;
        }
        if ((page.autoJudge != 0) != (wiz_.autoFlag != 0)) s.WriteAutoSwitch(page.autoJudge != 0);
        if ((page.threeMode != 0) != (wiz_.threeFlag != 0)) iniWriteChk3ModeInfo(page.threeMode != 0);
        wiz_.autoFlag = page.autoJudge != 0;
        wiz_.threeFlag = page.threeMode != 0;
        // Fills db.kani, which the preselection below and the computer page both use.
        if (int16_t r = db.ReadKaniSection()) {
          *result = r;
          return false;
        }
        // Back from the computer page leads here again, so what an earlier pass found must be
        // dropped.
        wiz_.computerRow = 0;
        wiz_.driverType = kNoType;
        pref.driver = PreferredType{};
        if (wiz_.threeFlag) {
          ReadFloppyDriverInfo(db, p_.queries, 1, &info_);
          wiz_.driverType = info_.recType;
          pref.driver = {info_.recType, info_.recLevel, 0};
          // Preselects the first row whose first type is the one the driver suggests. The test for
          // kNoType ends the loop at once; otherwise a row with an empty first slot would match.
          for (uint16_t i = 0; wiz_.driverType != kNoType && i < db.kani.count(); ++i)
            if (db.kani[i].rec[0] == wiz_.driverType) {
              wiz_.computerRow = i;
              break;
            }
        }
        step = kComputer;
        break;
      }
      case kComputer: {
        ComputerPage page;
        page.text = kMsgComputer;
        page.rows = &db.kani;
        page.preselected = wiz_.computerRow;
        page.selected = wiz_.computerRow;
        Page(kTitleComputerPage, after, &page, [&](ComputerPage* pg) { p_.ui->ShowComputer(pg); });
        switch (page.code) {
          case kPageNext:
            wiz_.computerRow = page.selected;
            wiz_.viaList = false;
            step = kDevice;
            deviceReady = false;
            break;
          case kPageBack:
            step = kCriteria;
            break;
          // Closing does not end the wizard here; step is unchanged and the page returns.
          case kPageClosed:
            break;
          case kPageNothingSelected:
            p_.ui->Warn(kMsgNotSelected);
            break;
          // The row is kept because the model page starts at the brand of its first type.
          case kPageCheckList:
            wiz_.computerRow = page.selected;
            step = kModels;
            break;
          default:
            *result = 3;
            return false;
        }
        break;
      }
      case kModels: {
        // The hundreds of a type are its brand number: type 1905 opens the list at brand 19.
        // Without a type the first brand is taken.
        const uint16_t type =
            wiz_.computerRow < db.kani.count() ? db.kani[wiz_.computerRow].rec[0] : kNoType;
        int16_t r = db.ReadBrandSection();
        if (r == 0) {
          wiz_.brand = type != kNoType ? uint16_t(type / 100) : db.brands[0].number;
          r = db.ReadGroupSection(int16_t(wiz_.brand));
        }
        // The three reads depend on each other: the brand picks the groups and the first group
        // picks the machines. An error in one skips the rest.
        if (r == 0) r = db.ReadMachineSection(int16_t(db.groups[0].number));
        if (r != 0) {
          *result = r;
          return false;
        }
        ModelPage page;
        page.texts[0] = kMsgModels;
        page.texts[1] = kMsgModelsNote;
        page.db = &db;
        page.familyIndex = fi;
        page.brand = wiz_.brand;
        // The same page object is shown again after a close or a missing selection, so what it
        // holds is not lost.
        for (;;) {
          Page(kTitleModelsPage, after, &page, [&](ModelPage* pg) { p_.ui->ShowModels(pg); });
          if (page.code == kPageClosed) continue;
          if (page.code == kPageNothingSelected) {
            p_.ui->Warn(kMsgNotSelected);
            continue;
          }
          break;
        }
        // The user may have moved to another brand on the page, and the device page takes its hint
        // from this one.
        wiz_.brand = page.brand;
        if (page.code == kPageNext) {
          // The flag records that the choice came from the model list. Back clears it, since the
          // computer page then decides again.
          s.WriteMachineFlag(1);
          wiz_.modelRow = page.selected;
          wiz_.viaList = true;
          step = kDevice;
          deviceReady = false;
        } else if (page.code == kPageBack) {
          s.WriteMachineFlag(0);
          step = kComputer;
        } else {
          *result = page.code;
          return false;
        }
        break;
      }
      case kDevice: {
        if (!deviceReady) {
          pref.special = PreferredType{};
          wiz_.drive = AnyFloppy() ? s.ReadDriveNo() : 0;
          // 5 stands for not decided yet and lets the device rule below pick the option. The check
          // wizard starts from the stored choice instead.
          wiz_.option = checkWizard ? s.ReadDeviceChoice() : 5;
          deviceReady = true;
        }
        // Through the list the hint comes from the brand, else from the type the driver suggested:
        // 9201 / 100 = 92 gives hint 3.
        const int32_t hint = wiz_.viaList ? HintOfHundreds(wiz_.brand)
                                          : HintOfHundreds(uint16_t(wiz_.driverType / 100));
        // The device rule.
        if (fi == 1 || fi == 2) {
          // These two families have no device to choose.
          wiz_.option = 0;
        } else if (fi == 0) {
          // A choice that is neither 5 nor equal to the hint is left alone: with hint 1, option 2
          // stays even if no drive is present. Option 1 or 5 would be worked out anew from the
          // drive.
          if (wiz_.option != 5 && wiz_.option != hint) {
          } else if (!AnyFloppy()) {
            wiz_.option = 4;
          } else {
            // The stored drive number is checked against the 26 letters before it is used as an
            // index. Number 26 or a drive that is not present gives code 0.
            const uint16_t code =
                wiz_.drive >= 0 && wiz_.drive < 26 && drives[wiz_.drive].present ? drives[wiz_.drive].code : 0;
            if (code == kDrvNone) {
            } else if (code == kDrvFloppy) {
              // A drive of this kind follows the hint, and gets option 0 when there is none.
              wiz_.option = hint ? hint : 0;
            } else if (code == kDrvFloppy525) {
              wiz_.option = 3;
            } else {
              wiz_.option = 4;
            }
          }
        } else {
          *result = kUnsupported;
          return false;
        }
        DevicePage page;
        page.drives = drives;
        page.driveChoice = fi == 0 && AnyFloppy();
        page.text = fi == 0 && !AnyFloppy() ? kMsgDeviceNoDrive : kMsgDevice;
        page.drive = wiz_.drive;
        page.option = wiz_.option;
        Page(kTitleDevicePage, after, &page, [&](DevicePage* pg) { p_.ui->ShowDevice(pg); });
        switch (page.code) {
          case kPageBack:
            step = wiz_.viaList ? kModels : kComputer;
            break;
          // The page ends on a drive change so that the device rule can run for the new drive.
          // Option 5 drops the earlier choice; otherwise the rule might keep it.
          case kPageDriveChanged:
            wiz_.drive = page.drive;
            wiz_.option = 5;
            break;
          case kPageNext: {
            wiz_.drive = page.drive;
            wiz_.option = page.option;
            const uint16_t special = SpecialTypeOf(page.option);
            s.WriteDeviceChoice(int16_t(page.option));
            s.WriteDriveNo(page.drive);
            // A special type without a row in the database still goes into pref, with rank and
            // third value 0.
            const TypeRow* row = db.FirstType(special);
            pref.special = {special, uint16_t(row ? row->rank : 0), uint16_t(row ? row->third : 0)};
            // An earlier search result belongs to the device chosen before. Going back and
            // choosing again must not carry it along.
            pref.judged = PreferredType{};
            // The hardware search is left out when the user cleared its box on the criteria page.
            step = wiz_.autoFlag ? kSearch : kDone;
            break;
          }
          default:  // closed: the page again
            break;
        }
        break;
      }
      case kSearch: {
        int16_t r = 0;
        bool made = false;
        const int16_t back = SearchPage(checkWizard, &r, &made);
        if (back == 1) {
          step = kDevice;
        } else if (back == 2) {
          *result = r;
          return false;
        } else {
          step = kDone;
        }
        break;
      }
      case kDone:
        break;
    }
  }
  return true;
}

// The hardware search of the two wizards: 0 goes on, 1 back to the device page, 2 ends the
// flow with *result.
int16_t App::SearchPage(bool checkWizard, int16_t* result, bool* made) {
  MachineDb& db = *p_.db;
  Settings& s = *p_.settings;
  const Environment& env = *p_.env;
  const int16_t fi = env.pcFamilyIndex, kind = env.osKind;
  const char* after = checkWizard ? kTitleWizard : kTitleSetting;
  const bool nt = kind == 4 || kind == 5;
  // On this system the checker is not started for the special types 60 and 250, which are device
  // options 1 and 2. The result then stays kNoType.
  const bool skipChecker = kind == 6 && (pref.special.type == 60 || pref.special.type == 250);

  // The search of the 9x family, shared by both wizards. Only family 0 runs the checker and stores
  // a result; for the others the wait text just opens and closes.
  auto search9x = [&] {
    p_.ui->ShowWait(kMsgSearching);
    int16_t t = kNoType;
    if (fi == 0 && !skipChecker) {
      closing = 4;
      t = HardwareSearch9x(p_.ops, p_.root, *p_.folders, kind);
    }
    p_.ui->EndWait();
    if (fi == 0) {
      // kNoType is stored as well: it means searched and nothing found, while -1 means not judged
      // yet. The install and judgement flows show their page only for -1.
      s.WriteAutoType(t);
      if (t != int16_t(kNoType)) JudgedType(t, 5);
    }
  };

  if (!checkWizard) {
    if (!nt) {
      for (;;) {
        AutoJudgePage page;
        page.texts[0] = kMsgSearch;
        page.texts[1] = kMsgSearchNote;
        Page(kTitleAutoPage, after, &page, [&](AutoJudgePage* pg) { p_.ui->ShowAutoJudge(pg); });
        if (page.code == kPageBack) return 1;
        if (page.code != kPageNext) {
          *result = 3;
          return 2;
        }
        search9x();
        return 0;
      }
    }
    // Without a drive there is no floppy to make, so the page only informs and Next goes on with
    // nothing judged.
    if (fi == 0 && !AnyFloppy()) {
      AutoJudgePage page;
      page.texts[0] = kMsgNoDriveSearch;
      page.texts[1] = kMsgNoDriveHint;
      Page(kTitleAutoPage, after, &page, [&](AutoJudgePage* pg) { p_.ui->ShowAutoJudge(pg); });
      if (page.code == kPageBack) return 1;
      if (page.code != kPageNext) {
        *result = 3;
        return 2;
      }
      return 0;
    }
    if (fi == 0) {
      // With no maker set, 26 is used, which falls into the range warned about below.
      const int16_t r = p_.makeJudgeFloppy ? p_.makeJudgeFloppy() : int16_t(26);
      title = after;
      if (r == 0) {
        // Makes RunFullWizardFlow end with the steps for the new floppy instead of the plain
        // restart text.
        wiz_.floppyMade = *made = true;
      } else if (r == 1) {
        return 1;
      } else if ((r >= 26 && r <= 31) || r == 37 || r == 38) {
        // A floppy that could not be made does not end the wizard; it goes on without a judged
        // type.
        p_.ui->Warn(ResultText(r, current));
      }
      return 0;
    }
    p_.ui->ShowWait(kMsgSearching);
    sysclock::Pause(1500);
    p_.ui->EndWait();
    return 0;
  }

  // The recommended-type wizard always shows the page.
  const bool floppy = nt && fi == 0 && AnyFloppy();
  // The continue statements in the switch below act on this loop and show the page again; break
  // goes on to the search under it.
  for (;;) {
    AutoJudgePage page;
    if (floppy) {
      page.texts[0] = kMsgMakeFloppyNt;
      page.texts[1] = kMsgMakeFloppyNtNote;
      page.makeFloppy = true;
    } else if (nt) {
      page.texts[0] = kMsgNoDriveSearch;
      page.texts[1] = kMsgNoDriveHint;
    } else {
      page.texts[0] = kMsgSearch;
      page.texts[1] = kMsgSearchNote;
    }
    Page(kTitleAutoPage, after, &page, [&](AutoJudgePage* pg) { p_.ui->ShowAutoJudge(pg); });
    switch (page.code) {
      case kPageBack:
        return 1;
      case kPageClosed:
        continue;
      case kPageMakeFloppy: {
        const int16_t r = p_.makeJudgeFloppy ? p_.makeJudgeFloppy() : int16_t(26);
        title = after;
        if (r == 1) continue;
        // Storing kNoType as the type and -1 as the result puts the settings back to not judged.
        // On family 0 with the automatic switch on, that is the state in which RunInstallFlow
        // shows its judgement page. The -1 is written only if the type could be stored.
        if (r == 0) {
          *made = true;
          closing = 3;
          // The run ends here: the floppy finds the type at the next start.
          if ((*result = s.WritePcFddType(int16_t(kNoType), db, &current)) == 0) s.WriteAutoType(-1);
          if (s.codeChanged()) codeChanged = true;
          return 2;
        }
        *result = r;
        return 2;
      }
      case kPageNext:
        break;
      default:
        *result = 0;
        return 2;
    }
    if (fi != 0) return 0;
    if (!nt) {
      search9x();
      return 0;
    }
    if (!floppy) return 0;
    p_.ui->ShowWait(kMsgSearching);
    const int16_t t = ReadJudgeResult(kind, p_.root, [&] {
      return CheckFloppyDrivers(db, p_.queries, iniReadChk3ModeInfo(), &info_);
    });
    p_.ui->EndWait();
    // Nothing is stored for an unreadable result; the user can insert another floppy or make a new
    // one.
    if (t == -1) {
      p_.ui->Message(kMsgJudgeUnreadable);
      continue;
    }
    s.WriteAutoType(t);
    if (t != int16_t(kNoType)) JudgedType(t, 5);
    return 0;
  }
}

// The driver installation at the end of the full wizard on NT 5.
void App::DriverInstallStep() {
  // Asks CheckFloppyDrivers what the drive needs and acts on its code. 0 and 24 run the installer,
  // 41, 42 and 44 only tell the user something, and other codes pass without a word.
  const Environment& env = *p_.env;
  const Folders& f = *p_.folders;
  switch (CheckFloppyDrivers(*p_.db, p_.queries, iniReadChk3ModeInfo(), &info_)) {
    case 0:
      // 39 means the installer ended with exit code 0. With 40 or 0 codeChanged keeps its value.
      if (RunFlpydi(env.osKind, p_.ops, f) == 39) codeChanged = true;
      break;
    case 24: {
      // The driver in use is noted before the installer replaces it.
      const std::string path = WithYen(f.local) + "DEVSAVE.TXT";
      // The message names the file, so it appears only if the file was written. The installer runs
      // in either case.
      if (p_.host->WriteFile(path, "以前のフロッピーディスクドライブの名称\n\n" + info_.drive.description))
        p_.ui->Message(Fill(kMsgDevSave, info_.drive.description, "DEVSAVE.TXT"));
      if (RunFlpydi(env.osKind, p_.ops, f) == 39) codeChanged = true;
      break;
    }
    case 41:
      p_.ui->Message(Fill(kMsgNoInstallNeeded, info_.drive.description));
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

// Collects the choices, stores the candidates and lists, sets up the VxD and tells the user to
// restart. It reports errors itself and returns 0 in every case, so the caller cannot tell a
// failure from the return value.
int16_t App::RunFullWizardFlow() {
  MachineDb& db = *p_.db;
  Settings& s = *p_.settings;
  const Environment& env = *p_.env;
  const int16_t fi = env.pcFamilyIndex, kind = env.osKind;
  title = kTitleSetting;
  int16_t r = LoadDb();
  if (r == 0) {
    if (fi == 0) {
      // Only family 0 can get a judged type, and JudgedType works on these two sections. They are
      // read just once, when still empty.
      if (db.typeMe.count() == 0) r = db.ReadTypeMeSection();
      if (r == 0 && db.typeSub.count() == 0) r = db.ReadTypeSubSection();
    } else if (fi > 2) {
      r = kUnsupported;
    }
  }
  if (r == 0) {
    // Cleared before the pages, so candidates of an earlier choice do not mix with the new ones.
    s.WriteMachineFlag(0);
    db.candidates.Clear();
    if (!GatherPages(false, &r)) {
      if (r == -1) {  // the criteria page cancelled, and the user will set the type later
        db.CloseKisyuMnu();
        return 0;
      }
    } else if (fi == 1 || fi == 2) {
      // The type of these families is fixed: 1 for family 1 and 0 for family 2. It is stored at
      // once, whatever the pages gave.
      const int16_t type = fi == 1 ? 1 : 0;
      r = db.candidates.Append({uint16_t(type), 0});
      s.WriteAutoType(type);
      if (r == 0) r = s.WritePcFddType(type, db, &current);
      if (s.codeChanged()) codeChanged = true;
    } else {
      r = AddRowCandidates();
    }
    if (r == 0) r = BuildAndStoreLists();
    // Has to follow the storing of the type, because SetupFloppyVxd reads the stored type to
    // decide whether the driver is wanted.
    if (r == 0) r = SetupFloppyVxd(p_.settings, p_.host, p_.env, p_.folders, typeAtStart, &closing, &current);
  }
  const bool nt = kind == 4 || kind == 5;
  if (r == 0) {
    if (fi == 0 && kind == 5) DriverInstallStep();
    if (fi != 0 || !nt) {
      p_.ui->Message(kMsgRestartForChanges);
    } else if (wiz_.floppyMade) {
      title = kTitleSetting;
      p_.ui->Result({kFloppyMade1, kFloppyMade2, kFloppyMade3Nt, kFloppyMade4});
    } else {
      p_.ui->Message(kMsgRestartNt);
    }
  } else {
    // The text in current is more exact than the one for 14, but it may be empty. The restart is
    // asked for after an error too.
    p_.ui->Warn(r == 14 && !current.empty() ? current : ResultText(r, ""));
    p_.ui->Message(nt ? kMsgRestartNt : kMsgRestartForChanges);
  }
  db.CloseKisyuMnu();
  return 0;
}

// Leaves a stored type alone and just looks up its name. Without one it uses the stored search
// result, or asks for the search on the judgement page, and then records the first recommended
// type.
int16_t App::RunInstallFlow() {
  MachineDb& db = *p_.db;
  Settings& s = *p_.settings;
  const Environment& env = *p_.env;
  const int16_t fi = env.pcFamilyIndex, kind = env.osKind;
  const bool nt = kind == 4 || kind == 5;
  bool made = false;
  int16_t r = LoadDb();
  if (r == 0) r = ReadCandidates();
  if (r == 0 && fi == 0) {
    if (db.typeMe.count() == 0) r = db.ReadTypeMeSection();
    if (r == 0 && db.typeSub.count() == 0) r = db.ReadTypeSubSection();
  } else if (r == 0 && fi > 2) {
    r = kUnsupported;
  }
  auto record = [&](int16_t type) {
    int16_t w = s.WritePcFddType(type, db, &current);
    if (s.codeChanged()) codeChanged = true;
    return w;
  };
  // True means that the lists are to be built and the first recommended type recorded after the
  // pages. It is cleared when making the floppy fails or the page returns an unexpected code.
  bool toStep6 = false;
  if (r == 0 && s.ReadPcFddType() == int16_t(kNoType)) {
    pref.judged = PreferredType{};
    toStep6 = true;
    if (s.ReadAutoSwitch() == 0) {
      if ((r = BuildAndStoreLists()) == 0) r = RecordFirstRecommended();
    } else {
      // -1 means that no search has been done yet; any other value, kNoType included, is a
      // finished search and skips the page.
      int16_t t = s.ReadAutoType();
      if (t != -1) {
        if (fi == 1 || fi == 2) {
          if (t == int16_t(kNoType)) t = fi == 1 ? 1 : 0;
          s.WriteAutoType(t);
          r = record(t);
        } else if (fi == 0) {
          if (t != int16_t(kNoType)) {
            if (nt) JudgedType(t, 0);
            if ((r = BuildAndStoreLists()) == 0) r = RecordFirstRecommended();
          }
        } else {
          r = kUnsupported;
        }
      } else if (fi == 1 || fi == 2) {
        s.WriteAutoType(fi == 1 ? 1 : 0);
        r = record(fi == 1 ? 1 : 0);
      } else if (fi != 0) {
        r = kUnsupported;
      } else {
        // The automatic-judgement page.
        const bool floppy = nt && AnyFloppy();
        for (bool again = true; again && r == 0;) {
          again = false;
          AutoJudgePage page;
          if (floppy) {
            page.texts[0] = kMsgFromFloppy;
            page.texts[1] = kMsgFromFloppyNote;
            page.makeFloppy = true;
          } else if (nt) {
            page.texts[0] = kMsgNoDriveSearch;
            page.texts[1] = kMsgNoDriveHint;
          } else {
            page.texts[0] = kMsgSearch;
            page.texts[1] = kMsgSearchNote;
          }
          Page(kTitleAutoPage, kTitleSetting, &page, [&](AutoJudgePage* pg) { p_.ui->ShowAutoJudge(pg); });
          switch (page.code) {
            case kPageNext: {
              int16_t t2 = kNoType;
              if (!nt) {
                p_.ui->ShowWait(kMsgSearching);
                // The same exception as in SearchPage: the result stays kNoType and is stored as
                // such.
                const bool skip = kind == 6 && (pref.special.type == 60 || pref.special.type == 250);
                if (!skip) {
                  // A result already on the disk is used first. The checker is started only when
                  // none can be read.
                  t2 = ReadJudgeResult(kind, p_.root, nullptr);
                  if (t2 == -1) {
                    closing = 4;
                    t2 = HardwareSearch9x(p_.ops, p_.root, *p_.folders, kind);
                  }
                }
                p_.ui->EndWait();
              } else if (floppy) {
                p_.ui->ShowWait(kMsgSearching);
                t2 = ReadJudgeResult(kind, p_.root, [&] {
                  return CheckFloppyDrivers(db, p_.queries, iniReadChk3ModeInfo(), &info_);
                });
                p_.ui->EndWait();
                if (t2 == -1) {
                  p_.ui->Message(kMsgJudgeUnreadable);
                  // The break leaves the switch before WriteAutoType, so -1 is not taken for a
                  // result, and the page is shown again.
                  again = true;
                  break;
                }
              } else {
                break;  // no drive: the stored candidates
              }
              s.WriteAutoType(t2);
              if (t2 != int16_t(kNoType)) JudgedType(t2, 0);
              break;
            }
            case kPageBack:
            case kPageClosed:
              // With no, the loop ends and toStep6 is still true, so the default type comes from
              // the candidates.
              if (p_.ui->YesNo(nt ? kMsgInstallCancelledNt : kMsgInstallCancelled9x)) again = true;
              break;
            case kPageMakeFloppy: {
              const int16_t m = p_.makeJudgeFloppy ? p_.makeJudgeFloppy() : int16_t(26);
              title = kTitleSetting;
              if (m == 0) {
                // toStep6 stays true here: a type is still recorded from the candidates although
                // the floppy will find its own later.
                made = true;
                closing = 3;
              } else if (m == 1) {
                again = true;
              } else {
                r = m;
                toStep6 = false;
              }
              break;
            }
            default:
              toStep6 = false;
              break;
          }
        }
      }
    }
  }
  if (r == 0 && toStep6 && fi == 0) {
    // Built here with whatever JudgedType has added by now. An empty recommended list leaves the
    // type unset and the result file in place.
    if ((r = BuildAndStoreLists()) == 0 && db.recommended.count() != 0) {
      r = RecordFirstRecommended();
      if (p_.removeFile) p_.removeFile(kFdcRegC);
    }
  }
  if (r == 0) {
    const int16_t type = s.ReadPcFddType();
    chosenName.clear();
    // The name belongs to the type now stored, which may be older than this run. It stays empty if
    // the table has no such type; the first match counts.
    for (uint16_t i = 0; i < db.disk.count(); ++i)
      if (db.disk[i].type == uint16_t(type)) {
        chosenName = db.disk[i].name;
        break;
      }
  }
  if (r != 0) p_.ui->Warn(r == 14 && !current.empty() ? current : ResultText(r, kMsgNoMemoryResult));
  title = kTitleSetting;
  // Shown after any warning, so the steps for the floppy are the last thing the user reads.
  if (made) p_.ui->Result({kFloppyMade1, kFloppyMade2, kFloppyMade3Nt, kFloppyMade4});
  db.CloseKisyuMnu();
  return r;
}

// Gives the check utility a type if none is stored yet; a stored type ends the flow at once with
// 0. The order of sources is the same as in RunInstallFlow, but a type is recorded right where it
// is found and there is no common step at the end.
int16_t App::RunJudgementFlow() {
  MachineDb& db = *p_.db;
  Settings& s = *p_.settings;
  const Environment& env = *p_.env;
  const int16_t fi = env.pcFamilyIndex, kind = env.osKind;
  const bool nt = kind == 4 || kind == 5;
  bool made = false, silent = false;
  int16_t r = LoadDb();
  if (r == 0 && s.ReadPcFddType() != int16_t(kNoType)) {
    db.CloseKisyuMnu();
    return 0;
  }
  if (r == 0) r = ReadCandidates();
  auto record = [&](int16_t type) {
    int16_t w = s.WritePcFddType(type, db, &current);
    if (s.codeChanged()) codeChanged = true;
    return w;
  };
  // The first type is recorded only when both lists were built and stored; otherwise the error
  // goes back unchanged.
  auto listsAndFirst = [&] {
    int16_t x = BuildAndStoreLists();
    return x ? x : RecordFirstRecommended();
  };
  if (r == 0) {
    pref.judged = PreferredType{};
    if (s.ReadAutoSwitch() == 0) {
      r = listsAndFirst();
    } else if (int16_t t = s.ReadAutoType(); t != -1) {
      if (fi == 1 || fi == 2) {
        if (t == int16_t(kNoType)) t = fi == 1 ? 1 : 0;
        s.WriteAutoType(t);
        r = record(t);
      } else if (fi == 0) {
        // After a search that found nothing the type still comes from the candidates, just without
        // a judged one.
        if (t != int16_t(kNoType)) JudgedType(t, 0);
        r = listsAndFirst();
      } else {
        r = kUnsupported;
      }
    } else if (fi == 1 || fi == 2) {
      s.WriteAutoType(fi == 1 ? 1 : 0);
      r = record(fi == 1 ? 1 : 0);
    } else if (fi != 0) {
      r = kUnsupported;
    } else {
      const bool floppy = nt && AnyFloppy();
      for (bool again = true; again && r == 0;) {
        again = false;
        AutoJudgePage page;
        if (floppy) {
          page.texts[0] = kMsgFromFloppy;
          page.texts[1] = kMsgFromFloppyNote;
          page.makeFloppy = true;
        } else if (nt) {
          page.texts[0] = kMsgNoDriveSearch;
          page.texts[1] = kMsgNoDriveHintCheck;
        } else {
          page.texts[0] = kMsgSearch;
          page.texts[1] = kMsgSearchNote;
        }
        Page(kTitleAutoPage, kTitleCheckUtil, &page, [&](AutoJudgePage* pg) { p_.ui->ShowAutoJudge(pg); });
        switch (page.code) {
          case kPageNext: {
            int16_t t2 = kNoType;
            if (!nt) {
              // Starts the checker without first looking for an older result, unlike
              // RunInstallFlow.
              if (!(kind == 6 && (pref.special.type == 60 || pref.special.type == 250))) {
                closing = 4;
                p_.ui->ShowWait(kMsgSearching);
                t2 = HardwareSearch9x(p_.ops, p_.root, *p_.folders, kind);
                p_.ui->EndWait();
              }
            } else {
              // Read whether or not a drive was detected.
              p_.ui->ShowWait(kMsgSearching);
              t2 = ReadJudgeResult(kind, p_.root, [&] {
                return CheckFloppyDrivers(db, p_.queries, iniReadChk3ModeInfo(), &info_);
              });
              p_.ui->EndWait();
              if (t2 == -1) {
                p_.ui->Message(kMsgJudgeUnreadable);
                again = true;
                break;
              }
            }
            s.WriteAutoType(t2);
            // The empty result is stored, so the page does not come up next time, but no type is
            // recorded in this run.
            if (t2 == int16_t(kNoType)) break;
            JudgedType(t2, 0);
            r = listsAndFirst();
            break;
          }
          case kPageBack:
            // Back is the user's own decision: the caller gets 3, and silent keeps the warning
            // away.
            r = 3;
            silent = true;
            break;
          case kPageClosed:
            // Closing shows the page again without a question, so Back is the way out.
            again = true;
            break;
          case kPageMakeFloppy: {
            const int16_t m = p_.makeJudgeFloppy ? p_.makeJudgeFloppy() : int16_t(26);
            title = kTitleCheckUtil;
            if (m == 0) {
              made = true;
              closing = 3;
            } else if (m == 1) {
              // The user left the floppy step, and the page returns. Any other code but 0 ends the
              // loop and is reported below.
              again = true;
            } else {
              r = m;
            }
            break;
          }
          default:
            break;
        }
      }
    }
  }
  if (r != 0 && !silent)
    p_.ui->Warn(r == 14 && !current.empty() ? current : ResultText(r, kMsgNoMemoryResult));
  title = kTitleCheckUtil;
  if (made) p_.ui->Result({kFloppyMade1, kFloppyMade2, kFloppyMade3, kFloppyMade4});
  db.CloseKisyuMnu();
  return r;
}

}  // namespace modelpick
