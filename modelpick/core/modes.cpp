/*
 * Decides what a run does at its start and at its end, as plain data without showing anything
 * itself. ParseCommandLine turns the first character of the command line and the type already set
 * into a title, flags and a flow. CallerToRestart checks the caller's path. ResultText gives the
 * message for a result code, and ClosingPlan lists the dialogs, waits and restarts that close the
 * run, in the order they are to happen. The last two functions look for settings of older
 * releases.
 */
#include "modelpick/core/modes.h"

#include "modelpick/core/db.h"
#include "modelpick/core/settings.h"

namespace modelpick {

const char kTitleSetting[] = "機種タイプ設定";
const char kTitleWizard[] = "機種タイプ設定ウィザード";
const char kTitleCheckUtil[] = "機種タイプ設定<CHKUTL>";
// ParseCommandLine gives out only the first, second and last of these. The fifth has the same text
// as kTitleJudgeFloppy but is a separate literal, so a change to one does not reach the other.
const char* const kInstanceTitles[9] = {
    kTitleSetting,
    kTitleWizard,
    "機種タイプ設定ウィザード（デバイス特定）",
    "機種タイプ設定ウィザード（コンピュータの設定）",
    "機種タイプ設定ウィザード（判定用フロッピー作成）",
    "機種タイプ設定ウィザード（自動判定）",
    "機種タイプ設定ウィザード（動作確認リストから選択）",
    "機種タイプ設定ウィザード（設定基準）",
    kTitleCheckUtil,
};

ModeChoice ParseCommandLine(const std::string& cmd, int16_t typeAtStart) {
  ModeChoice m;
  // With no type set, several modes lead to a wizard or judgement flow; with one set, the same
  // modes go to the list.
  const bool unset = typeAtStart == int16_t(kNoType);
  if (cmd.empty()) {
    m.title = kTitleWizard;
    m.checkUtility = 1;
    m.flow = unset ? kFlowCheckWizard : kFlowList;
    return m;
  }
  m.first = cmd[0];
  const std::string rest = cmd.substr(1);
  switch (m.first) {
    case '1':
      m.title = kTitleSetting;
      // Only the exact three-character form counts: "1/9" gives 2, "1/" with another character
      // gives 1, and "1/98" leaves the override alone.
      if (cmd.size() == 3 && cmd[1] == '/') m.familyOverride = cmd[2] == '9' ? 2 : 1;
      m.notice = true;
      m.probeOlder = true;
      m.flow = kFlowFull;
      break;
    case '2':
    case '4':
      m.title = kTitleCheckUtil;
      m.checkUtility = 1;
      // The text after the digit is kept as it stands, leading spaces included; CallerToRestart
      // trims it.
      m.callerPart = rest;
      m.flow = unset ? kFlowJudgement : kFlowList;
      break;
    case '3':
      m.title = kTitleCheckUtil;
      m.notice = true;
      m.flow = kFlowFullFromCheck;
      break;
    case '5':
    case '6':
      m.title = kTitleWizard;
      m.flow = kFlowInstall;
      break;
    case '7':
      m.title = kTitleWizard;
      m.flow = kFlowDriverCheck;
      break;
    case '8':
      m.title = kTitleWizard;
      m.callerPart = rest;
      m.flow = unset ? kFlowCheckWizard : kFlowList;
      break;
    case '9':
      m.title = kTitleWizard;
      m.callerPart = rest;
      m.restoreBackup = true;
      m.flow = kFlowNone;
      break;
    default:
      m.title = kTitleWizard;
      m.checkUtility = 1;
      // No mode digit was given, so the whole line is the caller, as in C:\APP.EXE. The member
      // first still holds its first character, here C.
      m.callerPart = cmd;
      m.flow = unset ? kFlowCheckWizard : kFlowList;
      break;
  }
  return m;
}

// Returns the path in quotes, or an empty string when there is nothing fit to start. Outer spaces
// are dropped, and spaces inside an unquoted path are kept as part of it, so C:\My App\a.exe is
// one path and a path followed by arguments is looked up as a single name.
std::string CallerToRestart(const std::string& part,
                            const std::function<bool(const std::string&)>& fileExists) {
  size_t b = part.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = part.find_last_not_of(' ');
  std::string s = part.substr(b, e - b + 1);
  std::string path;
  if (s[0] == '"') {
    size_t close = s.find('"', 1);
    // Exactly one quoted path: nothing may follow it.
    if (close == std::string::npos || close + 1 != s.size()) return "";
    path = s.substr(1, close - 1);
  } else {
    // A quote later in an unquoted text means more than one plain path, which is refused.
    if (s.find('"') != std::string::npos) return "";
    path = s;
  }
  // A cut path would name another program.
  if (path.empty() || path.size() > 259 - 2) return "";
  if (!fileExists(path)) return "";
  return "\"" + path + "\"";
}

// Codes 26 to 31, 37 and 38 come from the steps of JudgeFloppy::Make and share one opening and one
// closing text around a short tag. A code without a case, such as 1, hands back the current text
// unchanged.
std::string ResultText(int16_t r, const std::string& current) {
  const std::string err = "≪エラー≫\n\n　";
  const std::string bad = err + "構成ファイルが不正です。";
  const std::string floppy = err + "『判定用フロッピー』作成中にエラーが発生しました。";
  const std::string floppyTail = "\n\n再起動後『判定用フロッピー』を作成して、ハードウェア情報の検索を行ってください。";
  switch (r) {
    case 0: return "";
    case 3: return "≪警告≫\n\n　処理が取り消されました。機種タイプを設定してないため、ご使用になれません。";
    case 7: return err + "サポートしていないＯＳです。";
    case 8: return err + "メモリが足りません。";
    case 9: return err + "構成ファイルのオープンに失敗しました。(DISK)";
    case 10: return err + "構成ファイルのオープンに失敗しました。(KISYU)";
    case 12: return bad + "(DISK)";
    case 13: return bad + "(KISYU)";
    case 14: return err + "機種タイプ設定に失敗しました。(VXD)";
    case 15: return bad + "(KISYU:TYPEL)";
    case 16: return bad + "(KISYU:TYPEME)";
    case 17: return bad + "(KISYU:DRIVER)";
    case 18: return bad + "(KISYU:KANI)";
    case 19: return bad + "(KISYU:BRAND)";
    case 20: return bad + "(KISYU:GROUP1)";
    case 21: return bad + "(KISYU:GROUP2)";
    case 22: return bad + "(KISYU:MACHINE1)";
    case 23: return bad + "(KISYU:MACHINE2)";
    case 24:
      return err + "使用するデバイスドライバのバージョンが正規のバージョンと異なるか、または存在していません。\n"
                   "正常に動作させるために、再インストールしてください。";
    case 25:
      return err + "WindowsXP/2000において機種タイプ設定を行うには、システム管理者(Administrator)アカウント、"
                   "または同等のユーザーアカウントを持っていなければなりません。\nシステム管理者(Administrator)"
                   "アカウント、または同等のユーザーアカウントでログオンしてから機種タイプ設定を行ってください。";
    case 26: return floppy + "<OPEN>" + floppyTail;
    case 27: return floppy + "<LOCK>" + floppyTail;
    case 28: return floppy + "<NO_SUPPORT>" + floppyTail;
    case 29: return floppy + "<NO_MEMORY>" + floppyTail;
    case 30: return floppy + "<FORMAT>" + floppyTail;
    case 31: return floppy + "<IPL_WRITE>" + floppyTail;
    case 37: return floppy + "<COPY_FILE>" + floppyTail;
    case 38: return floppy + "<CONFIG>" + floppyTail;
    default: return current;
  }
}

namespace {

// Must stay above the texts built from it: objects in one source file are constructed in order of
// definition, and a text placed earlier would use a string not yet constructed.
const std::string kSuite = kSuiteName;
const std::string T1 = "機種タイプが変更されましたので" + kSuite + "を再起動します。";
const std::string T2 = kSuite + "でフロッピーに正しくアクセスできないような場合には、一度すべてのアプリケーションを終了してコンピュータを再起動してください。";
const std::string T3 = "機種タイプが変更されましたのでコンピュータを再起動する必要があります。";
const std::string T4 = "機種タイプが変更されました。";
const std::string T5 = "機種タイプが変更されましたので、コンピュータを再起動する必要があります。\nすべてのアプリケーションを終了してコンピュータを再起動してください。";
const std::string T6 = "再起動をしない場合、フロッピーに正しくアクセスできません。";
const std::string T7 = "再起動をしない場合、動作確認用チェックユーティリティでフロッピーに正しくアクセスできません。";
const std::string T8 = "コンピュータを再起動した後に、アドインフィルターを起動してください。";
const std::string kLineA = "３モードドライバがインストールされていません。\n" + kSuite + "を正常に動作させるために、３モードドライバをインストールすることをお薦めします。";
const std::string kLineA2 = "３モードドライバがインストールされていません。\n動作確認用チェックユーティリティを正常に動作させるために、３モードドライバをインストールすることをお薦めします。";
const std::string kLineB = "３モードドライバが正しくインストールされていません。再インストールしてください。";

std::string TypeLine(const ClosingContext& c) {
  return "(設定された機種タイプは「" + c.chosenName + "」です。)";
}

// A missing driver is reported before an incomplete one, and a complete one gives an empty string.
// The caller chooses the wording for the missing case, which names either the suite or the check
// utility.
std::string ThreeModeLine(const ClosingContext& c, const std::string& a) {
  if (c.threeModeMissing) return a;
  if (!c.threeModeComplete) return kLineB;
  return "";
}

struct Plan {
  const ClosingContext& c;
  std::vector<ClosingAction> out;
  // Takes three texts for a dialog of four: the line with the chosen type is always put in second
  // place.
  void Dialog(const std::string& l1, const std::string& l3, const std::string& l4) {
    out.push_back({ClosingAction::kResultDialog, {l1, TypeLine(c), l3, l4}});
  }
  void Message(const std::string& t) { out.push_back({ClosingAction::kMessage, {t}}); }
  void Wait() { out.push_back({ClosingAction::kWait, {}}); }
  void Restart() { out.push_back({ClosingAction::kRestartCaller, {}}); }
  void Reminder() { out.push_back({ClosingAction::kFinalReminder, {}}); }
};

}  // namespace

// Some steps pass on to another one before anything is added to the plan, so two plans never mix.
// The targets (8 to 12) do not pass on again, so the recursion is one level deep. A step without a
// case gives an empty plan.
std::vector<ClosingAction> ClosingPlan(int16_t step, const ClosingContext& c) {
  Plan p{c, {}};
  const bool k9x = Is9x(c.osKind);
  switch (step) {
    case 0:
      if (c.osKind == 5 && c.codeChanged) return ClosingPlan(12, c);
      break;
    case 1:
    case 2:
      // The mode is tested before the changed driver code. Mode 8 therefore reaches step 8 even
      // when the code changed on NT 5, and that step makes the distinction itself; mode 1 in the
      // same situation goes to step 9 and ends with a reminder instead of a caller restart.
      if (c.first == 0 || c.first == '2') return ClosingPlan(9, c);
      if (c.first == '8') return ClosingPlan(8, c);
      if (c.first == '4') return ClosingPlan(10, c);
      if (c.osKind == 5 && c.codeChanged) return ClosingPlan(9, c);
      if (k9x) p.Dialog(T1, T2, ThreeModeLine(c, kLineA));
      else p.Dialog(T1, T2, "");
      p.Wait();
      p.Restart();
      break;
    case 3:
      if (c.first == '8')
        p.Message("ハードウェア情報から機種タイプの検索します。「OK」ボタンを押して指示に従ってください。\n\n"
                  "コンピュータを再起動したあとに、もう一度アドインフィルターを起動してください。");
      p.out.push_back({ClosingAction::kResultDialog,
                       {"すべてのアプリケーションを終了させて、作成したフロッピーを挿入したままコンピュータを再起動してください。",
                        "作成したフロッピーから起動することにより、自動的にハードウェア情報から機種タイプを検索します。"
                        "検索後『 Please remove your floppy disk ...』と表示されたらフロッピーを抜いて[Enter]キーを押してください。",
                        "コンピュータが再起動されます。「機種タイプ設定」にて情報の取得を行ってください。",
                        "《注意》\n・必ず作成したフロッピーを挿入したまま再起動してください！\n"}});
      p.Wait();
      p.Reminder();
      break;
    case 4:
      p.Message(c.first == '8'
                    ? "ハードウェア情報から機種タイプを検索したため、コンピュータを再起動する必要があります。\n\n"
                      "コンピュータを再起動したあとに、もう一度アドインフィルターを起動してください。"
                    : "ハードウェア情報から機種タイプを検索したため、コンピュータを再起動する必要があります。\n"
                      "すべてのアプリケーションを終了させてから、コンピュータを再起動してください。");
      p.Wait();
      p.Reminder();
      break;
    case 6:
      p.Message("単密チェック実行時に失敗していたため、" + kSuite + "の環境を修復しました。");
      p.Wait();
      break;
    case 7:
      if (c.first == '8') return ClosingPlan(11, c);
      p.Dialog(T3, "", "");
      p.Wait();
      p.Reminder();
      break;
    case 8:
      if (k9x) {
        std::string line = ThreeModeLine(c, kLineA);
        // On the 9x family a complete driver gives no line, and then no box appears before the
        // caller is restarted.
        if (!line.empty()) p.Message(line);
        p.Wait();
        p.Restart();
      } else if (c.osKind == 5 && c.codeChanged) {
        p.Dialog(T3, "", T8);
        p.Wait();
        p.Reminder();
      } else {
        p.Wait();
        p.Restart();
      }
      break;
    case 9:
      // Only NT 5 waits and reminds here, since its text asks for a computer restart. The other
      // kinds just report the change, the 9x family with a driver line if one applies.
      if (k9x) {
        p.Dialog(T4, "", ThreeModeLine(c, c.first == 0 ? kLineA : kLineA2));
      } else if (c.osKind == 5) {
        p.Dialog(T3, T6, "");
        p.Wait();
        p.Reminder();
      } else {
        p.Dialog(T4, "", "");
      }
      break;
    case 10:
      p.Dialog(T5, T7, k9x ? ThreeModeLine(c, kLineA2) : "");
      break;
    case 11:
      p.Dialog(T3, T8, "");
      p.Wait();
      p.Reminder();
      break;
    case 12:
      p.Dialog(T5, T6, "");
      p.Wait();
      p.Reminder();
      break;
    default:
      break;
  }
  return p.out;
}

uint32_t DriverCheckExitCode(int16_t osKind, int16_t check) {
  // Code 42 also has a warning in the flows but still exits with 0, as does every code on other
  // kinds.
  return osKind == 5 && (check == 24 || check == 44) ? kExitBadDriver : 0;
}

}  // namespace modelpick

namespace modelpick {

int16_t FindOlderRelease(const std::function<int16_t(int16_t)>& typeOf) {
  // Goes from the newest release down and stops at the first with a type, so settings of both 12
  // and 10 give 12. A result of 0 means none was found.
  for (int16_t v = 14; v >= 10; --v)
    if (typeOf(v) != int16_t(kNoType)) return v;
  return 0;
}

int16_t AutoTypeFromRelease10(int16_t autoSwitch, const std::string& candidates) {
  if (autoSwitch == 0) return int16_t(kNoType);
  size_t pos = 0;
  // Takes the first number from 200 to 249 and skips empty fields: "150,,210,230" gives 210. The
  // limit includes the size itself because a trailing comma puts pos there; the search then finds
  // no further comma and the loop ends.
  while (pos <= candidates.size()) {
    size_t comma = candidates.find(',', pos);
    size_t end = comma == std::string::npos ? candidates.size() : comma;
    if (end > pos) {
      int16_t t = int16_t(Num16(candidates.substr(pos, end - pos)));
      if (t >= 200 && t <= 249) return t;
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return int16_t(kNoType);
}

}  // namespace modelpick
