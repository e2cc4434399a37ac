#include "modelpick/core/settings.h"

#include <cstdio>

#include "sysroster/host.h"
#include "sysroster/zqini.h"

namespace modelpick {

const char kSuiteName[] = "ブライトクイル";

const char kMsgDriverVersion[] =
    "≪警告≫\n\n　使用するデバイスドライバのバージョンが正規のバージョンと異なるか、"
    "または存在していません。\n特殊形式フロッピーに正常にアクセスできない場合があります。\n\n"
    "ブライトクイルの再インストールを行ってください。";
const char kMsgSetFailedIni[] = "≪エラー≫\n\n　機種タイプ設定に失敗しました。(INI)";
const char kMsgSetFailedReg[] = "≪エラー≫\n\n　機種タイプ設定に失敗しました。(REG)";

namespace {
// A default no stored value can equal: tells a missing key from a stored one.
const char kAbsent[] = "\x01";
}  // namespace

void Settings::InitNames() {
  char path[600] = {}, section[64] = {};
  makeIniFileName(path);
  makePcTypeSection(section, -1);
  ini_ = path;
  section_ = section;
  // SYSTEM.INI lies beside ZQLIB.INI in the Windows folder.
  std::string folder = ini_.substr(0, ini_.find_last_of('\\') + 1);
  systemIni_ = folder + "SYSTEM.INI";
  if (temp_.empty()) temp_ = folder + "~ZQTEMP.INI";
}

int16_t Settings::ReadInt(const char* key, int32_t def) {
  return int16_t(host_->ProfileInt(ini_, section_.c_str(), key, def));
}

int16_t Settings::WriteInt(const char* key, int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(v));
  bool ok = host_->WriteProfile(ini_, section_.c_str(), key, text);
  host_->WriteProfile(ini_, nullptr, nullptr, nullptr);
  return ok ? 1 : 0;
}

std::string Settings::ReadCandidateText() {
  // Read with room to spare: a longer text is cut by the list reader at a whole entry.
  return host_->ProfileString(ini_, section_.c_str(), "OmachineListCandidate", "", 1024);
}

int16_t Settings::WriteCandidateText(const std::string& text) {
  bool ok = host_->WriteProfile(ini_, section_.c_str(), "OmachineListCandidate", text.c_str());
  host_->WriteProfile(ini_, nullptr, nullptr, nullptr);
  return ok ? 1 : 0;
}

int16_t Settings::ReadDeviceChoice() {
  int16_t v = ReadInt("OmachinePunc", 9999);
  if (v == -1) return 4;
  if (v == 9999) return 5;
  return v;
}

int16_t Settings::WriteDeviceChoice(int16_t v) { return WriteInt("OmachinePunc", v == 4 ? -1 : v); }

int16_t Settings::ReadPcFddType() {
  std::string raw = host_->ProfileString(ini_, section_.c_str(), "OmachineType", kAbsent, 64);
  int16_t type = raw == kAbsent ? int16_t(kNoType) : iniReadPcTypeAndFddType();
  if (env_->osKind == 5) {
    uint32_t code = 0;
    if (reg_->Open(false)) {
      if (!reg_->Read(&code)) code = 0;
      reg_->Close();
    }
    registered_ = uint16_t(code);
  }
  return type;
}

int16_t Settings::WritePcFddType(int16_t type, const MachineDb& db, std::string* failure) {
  iniWritePcTypeAndFddType(type);
  std::string raw = host_->ProfileString(ini_, section_.c_str(), "OmachineType", kAbsent, 64);
  if (raw == kAbsent || iniReadPcTypeAndFddType() != type) {
    if (failure) *failure = kMsgSetFailedIni;
    return 14;
  }
  if (env_->osKind != 5) {
    pending_ = kMsgDriverVersion;
    return kOk;
  }
  if (!reg_->Open(true)) return kOk;  // no driver service: nothing to tell it
  const TypeRow* row = db.FirstType(uint16_t(type));
  const uint16_t code = row ? row->nt5Code : 0;
  uint32_t back = 0;
  bool stuck = reg_->Write(code) && reg_->Read(&back) && back == code;
  reg_->Close();
  if (!stuck) {
    if (failure) *failure = kMsgSetFailedReg;
    return 14;
  }
  if (code != registered_) {
    registered_ = code;
    changed_ = true;
  }
  return kOk;
}

int16_t Settings::AddSystemIniDevice(const std::string& value) {
  // [386Enh] holds many device= lines: the new one goes in front of them, and none of them
  // is replaced (the profile call would overwrite the first).
  std::string text;
  // A SYSTEM.INI that is there but cannot be read is left alone.
  if (!files_->ReadText(systemIni_, &text) && host_->Look(systemIni_) != sysroster::Host::kNone)
    return 1;
  bool found = false;
  SystemIniWithout(text, value, &found);
  if (found) return kOk;
  const std::string entry = "device=" + value + "\r\n";
  size_t at = std::string::npos;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    std::string bare = text.substr(pos, end - pos);
    while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
    // The section as the removal finds it.
    if (bare == "[386Enh]") {
      at = end;
      if (nl == std::string::npos) text += "\r\n", at = text.size();
      break;
    }
    pos = end;
  }
  if (at == std::string::npos) {
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text += "[386Enh]\r\n";
    at = text.size();
  }
  text.insert(at, entry);
  if (!files_->WriteText(systemIni_, text)) return 1;
  // Read back: a change that did not stick is no change.
  std::string back;
  if (!files_->ReadText(systemIni_, &back)) return 1;
  SystemIniWithout(back, value, &found);
  return found ? kOk : 1;
}

std::string SystemIniWithout(const std::string& text, const std::string& value, bool* found) {
  const std::string head = "[386Enh]", entry = "device=" + value;
  std::string out;
  out.reserve(text.size());
  bool inSection = false;
  *found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    if (*found) {
      out.append(text, pos, std::string::npos);
      break;
    }
    std::string line(text, pos, end - pos);
    std::string bare = line;
    if (!bare.empty() && bare.back() == '\n') bare.pop_back();
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    if (!inSection) {
      if (bare == head) inSection = true;
      out += line;
    } else if (bare == entry) {
      *found = true;
    } else {
      out += line;
    }
    pos = end;
  }
  return out;
}

int16_t Settings::RemoveSystemIniDevice(const std::string& value) {
  std::string text;
  if (!files_->ReadText(systemIni_, &text)) return 1;
  bool found = false;
  std::string rewritten = SystemIniWithout(text, value, &found);
  if (!found) return 0;
  if (!files_->WriteText(temp_, rewritten)) {
    files_->Remove(temp_);
    return 1;
  }
  std::string stem = systemIni_;
  size_t dot = stem.rfind('.');
  size_t slash = stem.find_last_of("\\/");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  int16_t result = 0;
  std::string backup;
  bool saved = false;
  char num[8];
  for (int n = 0; n < 1000 && !saved; ++n) {
    std::snprintf(num, sizeof num, ".%03d", n);
    backup = stem + num;
    // A name that is taken gives way to the next; a rename onto a free name that fails
    // cannot move SYSTEM.INI at all, and every further name would fail the same way.
    if (host_->Look(backup) != sysroster::Host::kNone) continue;
    saved = files_->Rename(systemIni_, backup);
    if (!saved) break;
  }
  if (!saved) {
    // Without a backup the old file stays as it was.
    files_->Remove(temp_);
    return 1;
  }
  if (!files_->Rename(temp_, systemIni_)) {
    result = files_->Rename(backup, systemIni_) ? 1 : 2;
    files_->Remove(temp_);
  }
  return result;
}

}  // namespace modelpick
