#include "modelpick/core/flows.h"

#include "modelpick/core/modes.h"

namespace modelpick {

const char kMsgDriverInstall[] =
    "≪警告≫\n　使用するデバイスドライバのバージョンが正規のバージョンと異なるか、"
    "または存在していません。\n専用ワープロなど特殊形式フロッピーに正常にアクセスできない場合があります。"
    "\n\n正常に動作させるために、デバイスドライバをインストールすることをお薦めします。\n"
    "今すぐドライバをインストールするには「はい」ボタンを押してください。";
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

uint32_t RunDriverCheckFlow(MachineDb* db, DriverQueries* q, int16_t chk3ModeInfo,
                            FloppyDriverInfo* info, const Environment& env) {
  uint32_t exitCode = 0;
  if (db->Load() == 0)
    exitCode = DriverCheckExitCode(env.osKind, CheckFloppyDrivers(*db, q, chk3ModeInfo, info));
  db->CloseKisyuMnu();
  return exitCode;
}

}  // namespace modelpick
