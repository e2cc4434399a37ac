/*
 * Runs the flows around floppy drivers and settings: carrying an older release's settings over,
 * putting back a saved drive type, and a bare driver check that yields an exit code. The code from
 * CheckFloppyDrivers steers them, and AnswerDriverCheck turns it into a question, a warning or an
 * installer run. Flows that load the database do so first and close KISYU.MNU even when loading
 * failed.
 */
#include "modelpick/core/flows.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "modelpick/core/modes.h"
#include "sysroster/host.h"
#include "sysroster/zqini.h"

namespace modelpick {

const char kMsgDriverInstall[] =
    "≪警告≫\n　使用するデバイスドライバのバージョンが正規のバージョンと異なるか、"
    "または存在していません。\n専用ワープロなど特殊形式フロッピーに正常にアクセスできない場合があります。"
    "\n\n正常に動作させるために、デバイスドライバをインストールすることをお薦めします。\n"
    "今すぐドライバをインストールするには「はい」ボタンを押してください。";
// Shown in place of the question above when CheckAdminPrivileges returns non-zero; the installer
// is then not started.
const char kMsgDriverInstallManual[] =
    "≪警告≫\n\n　使用するデバイスドライバのバージョンが正規のバージョンと異なるか、"
    "または存在していません。\n専用ワープロなど特殊形式フロッピーに正常にアクセスできない場合があります。"
    "\n\n正常に動作させるために、デバイスドライバをインストールすることをお薦めします。\n"
    "（インストール方法は、[ｽﾀｰﾄ]ﾒﾆｭｰより[ﾌﾟﾛｸﾞﾗﾑ]-[ﾌﾞﾗｲﾄｸｲﾙ14]-[各種設定]-[ﾄﾞﾗｲﾊﾞｲﾝｽﾄｰﾙ手順書]を"
    "参照してください。）";
const char kMsgFdcWarning[] =
    "≪警告≫（FDC WARNING）\n　特殊なフロッピーディスクコントローラのデバイスドライバが"
    "インストールされてるため、「カルダーワインフロッピーディスク」ドライバをインストールすることが"
    "できません。";
const char kMsgAdapterWarning[] =
    "≪警告≫\n「フロッピーディスクアダプタ」ドライバを検出しました。\n\n"
    "「フロッピーディスクアダプタ」のドライバと「カルダーワインフロッピーディスク」ドライバは共存する"
    "ことができないため、専用ワープロなど特殊形式フロッピーに正常にアクセスできません。\n\n"
    "ご使用になるには、「フロッピーディスクアダプタ」をアンインストールした後に"
    "「カルダーワインフロッピーディスク」ドライバをインストールしてください。";

const char kMsgRestartForChanges[] =
    "変更した内容を有効にするため、コンピュータを再起動します。\n\nすべてのアプリケーションを終了させ、"
    "「OK」ボタンを押してください。\n\n《注意》\nコンピュータを再起動しない場合は正常に動作できません。";
const char kMsgNoInstallNeeded[] =
    "現在のフロッピーディスクドライブは「%s」です。\n「カルダーワインフロッピーディスク」ドライバの"
    "インストールを行う必要はありません。\n\n「OK」ボタンを押してください。";
// The suite's name stands where the text lost it.
const char kMsgDevSave[] =
    "引き続き「カルダーワインフロッピーディスク」ドライバのインストールを行います。\n"
    "ブライトクイルで専用ワープロなどの特殊形式フロッピーをアクセスするには、このドライバが必要です。\n\n"
    "現在のフロッピーディスクドライブは「%s」です。\n"
    "　未使用時に不具合がある場合、このドライバに戻すことで回避できます。\n"
    "　ブライトクイルのインストール先の「%s」にこの情報を保存します。\n\n＜注意＞\n"
    "・「Windows ロゴテスト」警告ダイアログが表示される場合があります。\n"
    "　　これは汎用ドライバの場合「Windows ロゴテスト」の対象外になるため、警告が表示されます。\n\n"
    "　　この警告は無視してかまいません。［続行］ボタンをクリックして続行してください。";

namespace {

// The buffer is large enough as long as each argument is used at most once: a 10-byte pattern with
// one %s and a 5-byte text needs 13 bytes and the NUL. A pattern with a single %s ignores b.
std::string Fill(const char* pattern, const std::string& a, const std::string& b = "") {
  std::vector<char> buf(std::strlen(pattern) + a.size() + b.size() + 1);
  std::snprintf(buf.data(), buf.size(), pattern, a.c_str(), b.c_str());
  return buf.data();
}

}  // namespace

// True only when the user agreed and the installer returned 39; callers then set codeChanged.
// Codes 0, 41 and 43 pass without a message.
bool AnswerDriverCheck(int16_t osKind, int16_t check, FlowUi* ui, SystemOps* ops,
                       const Folders& f) {
  if (osKind != 5) return false;
  switch (check) {
    case 24:
      if (CheckAdminPrivileges(osKind, ops) == 0) {
        return ui->YesNo(kMsgDriverInstall) && RunFlpydi(osKind, ops, f) == 39;
      }
      ui->YesNo(kMsgDriverInstallManual);  // the answer changes nothing
      return false;
    case 42:
      ui->Message(kMsgFdcWarning);
      return false;
    case 44:
      ui->Message(kMsgAdapterWarning);
      return false;
    default:
      return false;
  }
}

// Release 14 gets only the driver check. Other releases also have their drive type and list
// settings copied from the old INI file. Unless an earlier step failed, SetupFloppyVxd follows in
// both cases.
int16_t RunKeepOlderFlow(FlowContext* c, int16_t release) {
  const int16_t osKind = c->env->osKind;
  int16_t r = c->db->Load();
  if (r == 0) {
    // The suite's folders, now that the tables could be read.
    ReadSuiteFolders(c->folders, c->env);
    char file[600] = {}, section[64] = {};
    makeIniFileNameOld(file, release);
    makePcTypeSection(section, release);
    auto oldInt = [&](const char* key, int32_t def) {
      return int16_t(c->host->ProfileInt(file, section, key, def));
    };
    // Also fills c->info on its first run, which is where the drive description in the messages
    // below comes from.
    auto check = [&] {
      return CheckFloppyDrivers(*c->db, c->queries, c->chk3ModeInfo, &c->info);
    };
    if (release == 14) {
      if (osKind == 5 &&
          AnswerDriverCheck(osKind, check(), c->ui, c->ops, *c->folders))
        c->codeChanged = true;
    } else {
      // A missing key gives 9999, the "no type" value.
      const int16_t type = oldInt("OmachineType", kNoType);
      if (osKind == 5) {
        c->settings->ReadPcFddType();
        const int16_t code = check();
        // Release 10 has its own answers: code 24 starts the installer without the yes/no
        // question, and 41 brings a notice that AnswerDriverCheck does not have.
        if (release != 10) {
          if (AnswerDriverCheck(osKind, code, c->ui, c->ops, *c->folders)) c->codeChanged = true;
        } else if (code == 24) {
          // The driver in use is noted before the installer replaces it.
          const std::string path = c->folders->local + "DEVSAVE.TXT";
          // Only the notice depends on the file being written; the installer runs either way.
          if (c->host->WriteFile(path, "以前のフロッピーディスクドライブの名称\n\n" +
                                           c->info.drive.description))
            c->ui->Message(Fill(kMsgDevSave, c->info.drive.description, "DEVSAVE.TXT"));
          if (RunFlpydi(osKind, c->ops, *c->folders) == 39) c->codeChanged = true;
        } else if (code == 41) {
          c->ui->Message(Fill(kMsgNoInstallNeeded, c->info.drive.description));
        } else if (code == 42 || code == 44) {
          // These two codes only show a warning and return false, so the result is dropped.
          AnswerDriverCheck(osKind, code, c->ui, c->ops, *c->folders);
        }
      }
      // The type goes first; if this fails, the remaining keys are not written and the VxD step is
      // skipped. The change flag is taken over in either case.
      r = c->settings->WritePcFddType(type, *c->db, &c->failure);
      if (c->settings->codeChanged()) c->codeChanged = true;
      if (r == 0) {
        const int16_t autoSwitch = oldInt("OmachineAuto", 1);
        const std::string candidates =
            c->host->ProfileString(file, section, "OmachineListCandidate", "", 1024);
        // Release 10 has its automatic type worked out from the switch and the candidate list; the
        // others read it from their own key, -1 when missing.
        const int16_t autoType = release == 10 ? AutoTypeFromRelease10(autoSwitch, candidates)
                                               : oldInt("OmachineAutoType", -1);
        // Every key is written and read back through the profile routines' result.
        const bool stored = c->settings->WriteAutoSwitch(autoSwitch) == 1 &&
                            c->settings->WriteMachineFlag(oldInt("OmachineMachine", 1)) == 1 &&
                            c->settings->WriteCandidateText(candidates) == 1 &&
                            c->settings->WriteListMode(oldInt("OmachineListMode", 1)) == 1 &&
                            c->settings->WriteInstallClass(oldInt("OMachineTypeInst", 0)) == 1 &&
                            c->settings->WriteAutoType(autoType) == 1;
        // The chain stops at the first write that does not return 1, so keys before it stay
        // written although the flow reports 14.
        if (!stored) {
          c->failure = kMsgSetFailedIni;
          r = 14;
        }
      }
    }
    if (r == 0)
      r = SetupFloppyVxd(c->settings, c->host, c->env, c->folders, c->typeAtStart, &c->closing,
                         &c->failure);
  }
  // Reached on failure as well, even when the tables could not be loaded.
  c->ui->Message(kMsgRestartForChanges);
  c->db->CloseKisyuMnu();
  return r;
}

int16_t RestoreBackupType(Settings* settings, const MachineDb& db, int16_t typeAtStart,
                          std::string* failure) {
  const int16_t backup = iniReadBackPcType();
  int16_t r = 0;
  // Writes only when the saved type differs from the one at program start. The flag below is
  // cleared even if this write fails, and the failure code is still returned.
  if (backup != typeAtStart) r = settings->WritePcFddType(backup, db, failure);
  iniWriteSdchkFlg(0);
  return r;
}

uint32_t RunDriverCheckFlow(MachineDb* db, DriverQueries* q, int16_t chk3ModeInfo,
                            FloppyDriverInfo* info, const Environment& env) {
  // Stays 0 when the database cannot be loaded, so the caller cannot tell that from an exit code
  // of 0 after a completed check.
  uint32_t exitCode = 0;
  if (db->Load() == 0)
    exitCode = DriverCheckExitCode(env.osKind, CheckFloppyDrivers(*db, q, chk3ModeInfo, info));
  db->CloseKisyuMnu();
  return exitCode;
}

}  // namespace modelpick
