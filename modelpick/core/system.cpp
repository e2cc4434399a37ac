#include "modelpick/core/system.h"

#include "common/clock.h"
#include "modelpick/core/environment.h"
#include "modelpick/core/judge_floppy.h"
#include "sysroster/host.h"
#include "sysroster/mnu.h"
#include "sysroster/zqini.h"

namespace modelpick {

namespace {
// No settings or menu file of the suite comes near this.
constexpr size_t kMaxTextFile = 16u << 20;
}  // namespace

bool IsAbsoluteWindowsPath(const std::string& p) {
  if (p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' &&
      p[2] == '\\')
    return true;
  return p.size() >= 3 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\';
}

std::string FolderOf(const std::string& file) {
  // The last "\" that is no trail byte of a Shift-JIS pair.
  size_t cut = std::string::npos;
  for (size_t i = 0; i < file.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(file[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') cut = i;
  }
  return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
}

void ReadSuiteFolders(Folders* f, Environment* env) {
  char text[600] = {};
  getQzrVerStr(text);
  f->productVersion = ProductVersionOf(text);
  // A relative folder would be taken from whatever the current folder is.
  auto folder = [&](void (*read)(char*, int32_t)) {
    char path[600] = {};
    read(path, f->productVersion);
    std::string p = path;
    return WithYen(IsAbsoluteWindowsPath(p) ? p : f->program);
  };
  f->suite = folder(iniReadQzrPath);
  f->local = folder(iniReadLacalQzrPath);
  if (env) env->suiteFolder = f->suite;
}

void MakeSystemPaths(sysroster::Host* host, int16_t osKind, Folders* f) {
  const std::string win = host->WindowsDir();
  f->driver = WithYen(win) + (osKind == 4 || osKind == 5 ? "SYSTEM32\\DRIVERS\\" : "SYSTEM\\IOSUBSYS\\");
  f->systemIni = WithYen(win) + "SYSTEM.INI";
}

int16_t RunFlpydi(int16_t osKind, SystemOps* ops, const Folders& f) {
  if (osKind != 5) return 0;
  uint32_t code = 0;
  // By full path from Modelpick's folder: no search of the current folder or PATH.
  if (!ops->RunAndWait(WithYen(f.program) + "FLPYDI.EXE", &code)) return 0;
  return code == 0 ? 39 : 40;
}

int16_t CheckAdminPrivileges(int16_t osKind, SystemOps* ops) {
  if (osKind != 5) return 0;
  return ops->AdminRights() ? 0 : 25;
}

int16_t ProbeAdapterUninstall(SystemOps* ops) { return ops->AdapterUninstallEntry() ? 44 : 0; }

int16_t HardwareSearch9x(SystemOps* ops, FloppyRoot* root, const Folders& f, int16_t osKind) {
  const bool started = ops->StartHidden(f.suite + "CHK3MD32.EXE");
  for (;;) {
    // Asked before the read, so a result written just before the end is still seen.
    const bool ended = !started || ops->StartedEnded();
    int16_t r = ReadJudgeResult(osKind, root, nullptr);
    if (r != -1) {
      sysclock::Pause(2000);
      return r;
    }
    if (ended) return int16_t(kNoType);
    sysclock::Pause(1500);
  }
}

int16_t SetupFloppyVxd(Settings* settings, sysroster::Host* host, Environment* env, Folders* f,
                       int16_t typeAtStart, int16_t* closing, std::string* failure) {
  const int16_t stored = settings->ReadPcFddType();
  if (!Is9x(env->osKind)) return 0;
  bool wanted = false;
  if (env->pcFamilyIndex == 1 || env->pcFamilyIndex == 2) {
    wanted = env->pcFamilyIndex == 1 ? stored == 1 : stored != 0;
    if (stored != typeAtStart) *closing = 7;
  }
  ReadSuiteFolders(f, env);
  const std::string name = VxdName(f->productVersion);
  const std::string source = f->suite + name;
  MakeSystemPaths(host, env->osKind, f);
  const std::string target = f->driver + name;
  // A SYSTEM.INI change that did not stick is reported, not taken as done.
  auto iniFailed = [&] {
    if (failure) *failure = kMsgSetFailedIni;
    return int16_t(14);
  };
  if (wanted) {
    if (settings->AddSystemIniDevice(target) != 0) return iniFailed();
    if (host->Look(target) == sysroster::Host::kNone) {
      auto copy = [&] {
        std::string bytes;
        return host->ReadFile(source, &bytes, kMaxTextFile) && host->WriteFile(target, bytes);
      };
      if (!copy() && !copy()) return 14;
    }
  } else {
    // No SYSTEM.INI holds no line to remove.
    if (settings->RemoveSystemIniDevice(target) != 0 &&
        host->Look(settings->systemIni()) != sysroster::Host::kNone) {
      if (host->Look(target) == sysroster::Host::kFile) host->DeleteFile(target);
      return iniFailed();
    }
    if (host->Look(target) == sysroster::Host::kFile) host->DeleteFile(target);
  }
  return 0;
}

bool HostMnuSource::Read(const std::string& path, std::string* out) {
  return host_->ReadFile(path, out, kMaxTextFile);
}

bool HostIniFiles::ReadText(const std::string& path, std::string* out) {
  return host_->ReadFile(path, out, kMaxTextFile);
}

bool HostIniFiles::WriteText(const std::string& path, const std::string& text) {
  return host_->WriteFile(path, text);
}

bool HostIniFiles::Rename(const std::string& from, const std::string& to) {
  // As MoveFile: an existing target is refused. The host writes the new file whole before
  // the old name goes, so a failure leaves from as it was.
  if (host_->Look(to) != sysroster::Host::kNone) return false;
  std::string bytes;
  if (!host_->ReadFile(from, &bytes, kMaxTextFile) || !host_->WriteFile(to, bytes)) return false;
  if (host_->DeleteFile(from)) return true;
  host_->DeleteFile(to);
  return false;
}

bool HostIniFiles::Remove(const std::string& path) { return host_->DeleteFile(path); }

}  // namespace modelpick
