// Writes Modelpick's settings into the folder given (standing for the Windows folder), for the
// outside reader check (settings_peer.py): ZQLIB.INI and a SYSTEM.INI with its device line
// added and removed again.
#include <cstdio>
#include <filesystem>
#include <string>

#include "modelpick/core/db.h"
#include "modelpick/core/settings.h"
#include "sysroster/host_file.h"

namespace {

// Open fails as if the driver's service did not exist, so the settings written here can go only to
// the ini files.
struct NoRegistry : modelpick::FdcRegistry {
  bool Open(bool) override { return false; }
  bool Read(uint32_t*) override { return false; }
  bool Write(uint32_t) override { return false; }
  void Close() override {}
};

struct Files : modelpick::IniFiles {
  sysroster::FileHost* h;
  explicit Files(sysroster::FileHost* host) : h(host) {}
  bool ReadText(const std::string& p, std::string* out) override { return h->ReadFile(p, out, 1 << 20); }
  bool WriteText(const std::string& p, const std::string& t) override { return h->WriteFile(p, t); }
  bool Rename(const std::string& from, const std::string& to) override {
    // fs::rename may replace an existing file; refusing a taken name keeps older backups.
    if (h->Look(to) != sysroster::Host::kNone) return false;
    std::error_code ec;
    std::filesystem::rename(h->Local(from), h->Local(to), ec);
    return !ec;
  }
  bool Remove(const std::string& p) override { return h->DeleteFile(p); }
};

// Nothing can be read, so the database stays without rows and type 205 is written without one.
struct NoMnu : modelpick::MnuSource {
  bool Read(const std::string&, std::string*) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: modelpick_settings_writer FOLDER PUNC\n");
    return 2;
  }
  sysroster::FileHost h;
  h.windowsDir = argv[1];
  // The shared ini functions go through this global host, so it is set before the first write.
  sysroster::SetHost(&h);
  NoRegistry reg;
  Files files(&h);
  modelpick::Environment env;
  env.osKind = 3;
  modelpick::Settings s(&h, &reg, &files, &env);
  s.InitNames();
  NoMnu none;
  modelpick::MachineDb db(&env, &none);
  std::string why;
  int bad = 0;
  // The setting writers return 1 on success, WritePcFddType and RemoveSystemIniDevice 0; each
  // comparison adds 1 to bad when the result differs.
  bad += s.WriteDeviceChoice(int16_t(std::atoi(argv[2]))) != 1;
  bad += s.WriteAutoSwitch(0) != 1;
  bad += s.WriteAutoType(-1) != 1;
  bad += s.WriteCandidateText("12,205,230,") != 1;
  bad += s.WritePcFddType(205, db, &why) != 0;
  s.AddSystemIniDevice("C:\\WINDOWS\\SYSTEM\\IOSUBSYS\\ZQ14VF.VXD");
  // A line that is already there is not added again, so the single removal below leaves none,
  // while EMMExclude stays as the section's other entry.
  s.AddSystemIniDevice("C:\\WINDOWS\\SYSTEM\\IOSUBSYS\\ZQ14VF.VXD");
  h.WriteProfile(s.systemIni(), "386Enh", "EMMExclude", "C000-CFFF");
  bad += s.RemoveSystemIniDevice("C:\\WINDOWS\\SYSTEM\\IOSUBSYS\\ZQ14VF.VXD") != 0;
  if (bad) std::fprintf(stderr, "%d writes failed\n", bad);
  return bad ? 1 : 0;
}
