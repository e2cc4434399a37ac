/*
 * Chooses the System that callers get and carries out the simulated one over real files. Sys gives
 * an override from SetSystem first; otherwise its first such call reads a settings file through
 * ReadAll and ParseSimSettings, and the outcome stays for the life of the process. SimSystem
 * checks its refusal flags before it touches a file, then works through the helpers at the top,
 * where replacing a file means writing a neighbour and moving it into place.
 */
#include "platform/system/system.h"

#include <cstdlib>
#include <memory>

#include "common/osfile.h"

namespace sysapi {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  // The early return ensures that a kept character exists, so the second search cannot fail: for "
  // a " both searches give 1 and the length is 1.
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  uint8_t buf[65536];
  uint32_t done = 0;
  bool ok = true;
  while ((ok = osfile::Read(h, buf, sizeof buf, &done)) && done) out->insert(out->end(), buf, buf + done);
  osfile::Close(h);
  return ok;
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return false;
  uint32_t done = 0;
  bool ok = osfile::Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), &done) &&
            done == bytes.size();
  // Flush and Close stand left of && so that they run even after a failed write; the handle is
  // released on every path from here.
  ok = osfile::Flush(h) && ok;
  ok = osfile::Close(h) && ok;
  return ok;
}

bool WriteBeside(const std::string& to, const std::vector<uint8_t>& bytes) {
  const std::string tmp = to + ".~new";
  // The target is touched only by the move, after the new bytes are written, flushed and closed,
  // so a failed write leaves the old file whole.
  if (WriteAll(tmp, bytes) && osfile::MoveOver(tmp.c_str(), to.c_str())) return true;
  osfile::Remove(tmp.c_str());
  return false;
}

System* g_system = nullptr;
std::unique_ptr<SimSystem> g_sim;
bool g_chosen = false;

}  // namespace

// Fills a local copy and assigns *out only at the end, so a rejected text leaves the caller's
// settings unchanged. A repeated key overrides the earlier value, except that refuse flags add up.
bool ParseSimSettings(const std::string& text, SimSettings* out, std::string* why) {
  SimSettings s;
  size_t pos = 0, lineNo = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    ++lineNo;
    std::string line = Trim(text.substr(pos, end - pos));
    // For a last line without a newline this passes text.size(), which ends the loop.
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    size_t eq = line.find('=');
    auto fail = [&](const char* w) {
      if (why) *why = "line " + std::to_string(lineNo) + ": " + w;
      return false;
    };
    if (eq == std::string::npos) return fail("expected key = value");
    std::string key = Trim(line.substr(0, eq)), v = Trim(line.substr(eq + 1));
    if (key == "version") {
      static const struct { const char* t; bool nt; uint32_t ma, mi; } vs[] = {
          {"95", false, 4, 0}, {"3.51", true, 3, 51}, {"4.0", true, 4, 0}, {"5.0", true, 5, 0},
          {"5.1", true, 5, 1}, {"6.0", true, 6, 0},   {"6.1", true, 6, 1}, {"10.0", true, 10, 0}};
      bool found = false;
      for (const auto& x : vs) {
        if (v == x.t) s.version = {x.nt, x.ma, x.mi}, found = true;
      }
      if (!found) return fail("version: 95, 3.51, 4.0, 5.0, 5.1, 6.0, 6.1 or 10.0");
    } else if (key == "keyboard") {
      char* e = nullptr;
      // Base 0 takes the base from the prefix: 0x10 gives 16, 16 gives 16 and 010 gives 8.
      // Trailing characters, as in 12x, are refused below.
      unsigned long n = std::strtoul(v.c_str(), &e, 0);
      if (v.empty() || *e) return fail("keyboard: a number");
      s.keyboard = static_cast<uint32_t>(n);
    } else if (key == "folder") {
      s.folder = v;
    } else if (key == "restartlog") {
      s.restartLog = v;
    } else if (key == "refuse") {
      size_t i = 0;
      while (i < v.size()) {
        size_t j = v.find_first_of(" ,\t", i);
        if (j == std::string::npos) j = v.size();
        std::string w = v.substr(i, j - i);
        i = j + 1;
        if (w.empty()) continue;
        if (w == "attributes") s.refuseAttributes = true;
        else if (w == "copy") s.refuseCopy = true;
        else if (w == "write") s.refuseWrite = true;
        else if (w == "delete") s.refuseDelete = true;
        else if (w == "token") s.refusePrivilege = kOpenToken;
        else if (w == "lookup") s.refusePrivilege = kLookup;
        else if (w == "adjust") s.refusePrivilege = kAdjust;
        else return fail("refuse: attributes, copy, write, delete, token, lookup or adjust");
      }
    } else {
      return fail("unknown key");
    }
  }
  *out = s;
  return true;
}

bool SimSystem::Exists(const std::string& path) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  osfile::Close(h);
  return true;
}

bool SimSystem::SetNormalAttributes(const std::string& path) {
  return !s_.refuseAttributes && Exists(path);
}

bool SimSystem::CopyOver(const std::string& from, const std::string& to) {
  std::vector<uint8_t> bytes;
  return !s_.refuseCopy && ReadAll(from, &bytes) && WriteBeside(to, bytes);
}

bool SimSystem::WriteOver(const std::string& to, const std::vector<uint8_t>& bytes) {
  return !s_.refuseWrite && WriteBeside(to, bytes);
}

bool SimSystem::Delete(const std::string& path) {
  return !s_.refuseDelete && osfile::Remove(path.c_str());
}

PrivilegeStep SimSystem::EnableShutdownPrivilege() { return s_.refusePrivilege; }

bool SimSystem::Restart() {
  ++restarts_;
  if (s_.restartLog.empty()) return true;
  std::vector<uint8_t> log;
  // The result is ignored because the log need not exist before the first restart; log is then
  // empty and the file is created below.
  ReadAll(s_.restartLog, &log);
  static const char line[] = "restart\r\n";
  log.insert(log.end(), line, line + sizeof line - 1);
  return WriteAll(s_.restartLog, log);
}

System& Sys() {
  if (g_system) return *g_system;
  if (!g_chosen) {
    // Set before the attempt, so a missing or rejected settings file is not tried again on later
    // calls.
    g_chosen = true;
    const char* env = std::getenv("VELMORA_SYSTEM_INI");
    std::string path = env && *env ? env : DefaultSettingsPath();
    std::vector<uint8_t> text;
    SimSettings s;
    if (!path.empty() && ReadAll(path, &text) &&
        ParseSimSettings(std::string(text.begin(), text.end()), &s)) {
      g_sim = std::make_unique<SimSystem>(s);
    }
  }
  return g_sim ? static_cast<System&>(*g_sim) : RealSystem();
}

// Leaves g_sim and g_chosen alone, so passing null returns to the choice already made. The pointer
// is not owned and must outlive its use.
void SetSystem(System* sys) { g_system = sys; }

}  // namespace sysapi
