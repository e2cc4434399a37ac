// The engine's side of the bridge: running a job code or showing a message in the main
// program, with the engine's blocks carried in the parameter file.
#include "engine/core/bridge.h"

#include <cstring>
#include <memory>

#include "common/buffile.h"
#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "engine/core/prmfile.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"

namespace xfm {

// Reads the whole source before opening the target, so a source that cannot be read leaves the
// target untouched. An empty source gives an empty target and counts as success.
bool CopyWholeFile(const std::string& from, const std::string& to) {
  CBufFile in;
  if (!in.Open(from.c_str(), osfile::kOpenExisting, osfile::kGenericRead)) return false;
  std::vector<uint8_t> data(in.GetSize());
  uint32_t got = data.empty() ? 0 : in.Read(data.data(), uint32_t(data.size()));
  in.Close();
  if (got != data.size()) return false;
  CBufFile out;
  if (!out.Open(to.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite))
    return false;
  bool ok = data.empty() || out.Write(data.data(), uint32_t(data.size())) == data.size();
  out.Close();
  // The error is read after Close, so a failure while closing counts too.
  return ok && out.m_dwLastError == 0;
}

namespace {
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  CBufFile f;
  if (!f.Open(path.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite))
    return false;
  bool ok = f.Write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
  f.Close();
  return ok && f.m_dwLastError == 0;
}

// An empty string means the program's folder is not known.
std::string MainProgram() {
  std::unique_ptr<char[]> dir(GetZelkPath());
  return dir ? std::string(dir.get()) + "\\Zelk32.EXE" : std::string();
}

// Has to succeed before anything is sent to the main program; mainKnown is set only then.
bool ReachMain() {
  EngineState& s = St();
  if (!Sys().FindMain(s.className, MainProgram())) return false;
  s.mainKnown = true;
  return true;
}
}  // namespace

// Lends the main program the engine's blocks through Zelk32.PRM, waits for the job and reads the
// blocks back. 247 stands for each failure on this side; other results come from the main program.
uint32_t RunInMain(uint32_t code, bool withPrm) {
  if (!ReachMain()) return 247;
  settings::Store& st = settings::Current();
  std::string prm = InFolder(st.WindowsFolder(), "Zelk32.PRM");
  std::string backup = InFolder(st.TempFolder(), "Zelk32.~PRM");
  std::string ctl = InFolder(st.TempFolder(), "Zelk32.~CTL");
  EngineState& s = St();
  bool hadPrm = false;
  uint32_t result = 0;
  // Without its parameters the main program would run the job with other ones: refuse.
  if (withPrm) {
    hadPrm = Sys().FileExists(prm);
    // The backup has to be complete before PrmFileWrite replaces the user's file, so a failed copy
    // ends the run with nothing changed.
    if (hadPrm && !CopyWholeFile(prm, backup)) return 247;
    if (!PrmFileWrite(prm.c_str(), s.own)) {
      if (hadPrm) CopyWholeFile(backup, prm);
      Sys().RemoveFile(backup);
      return 247;
    }
  }
  bool ctlOk = true;
  // Just this one code gets a control file; if it cannot be written, the job is not posted.
  if (code == 0x21000000u) ctlOk = WriteBytes(ctl, ControlFileBytes(s.input, s.inputCount));
  if (ctlOk) {
    result = Sys().PostAndWait(kMsgRun, 0, static_cast<intptr_t>(code));
    Sys().PumpMessages();
  } else {
    result = 247;
  }
  if (withPrm) {
    // Failing to read the blocks back turns a good result (0 or 84) into 247, but an error from
    // the job itself is kept.
    if (ctlOk && !PrmFileRead(prm.c_str(), &s.own) && (result == 0 || result == 84)) result = 247;
    // The user's own parameter file comes back.
    if (hadPrm)
      CopyWholeFile(backup, prm);
    else
      Sys().RemoveFile(prm);
  }
  Sys().RemoveFile(backup);
  Sys().RemoveFile(ctl);
  // Callers see 84 as success, after it has passed the test above.
  return result == 84 ? 0 : result;
}

}  // namespace xfm

// Shows a message by number without touching the parameter or control files.
extern "C" uint32_t XfmMessage(uint32_t number) {
  if (!xfm::ReachMain()) return 247;
  return xfm::Sys().PostAndWait(xfm::kMsgShow, 0, static_cast<intptr_t>(number));
}
