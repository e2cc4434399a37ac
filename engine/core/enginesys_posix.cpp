// Natively the engine has files but no drives, boxes, processes or main program: questions
// read as refused and the bridge cannot reach the main program.
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "common/pathutil.h"
#include "engine/core/engine_state.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"

namespace xfm {

// Answers the engine's questions to the system on a POSIX machine. File and folder queries do real
// work through stat, unlink, mkdir and readdir, while drives, boxes, programs and the bridge give
// fixed answers that let callers carry on without them.
bool System::IsRemovableRoot(const std::string&) { return false; }
bool System::DiskReady(const std::string&) { return true; }
bool System::FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// Every folder above the file (natively paths use slashes).
bool System::MakeDirs(const std::string& path) {
  // Each slash ends a folder to create, so "a/b/c.txt" makes "a" and "a/b" but not the last part.
  // Starting at 1 skips the slash of an absolute path.
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (!FolderExists(prefix) && ::mkdir(prefix.c_str(), 0777) != 0) return false;
  }
  return true;
}
bool System::FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
void System::RemoveFile(const std::string& path) { ::unlink(path.c_str()); }
int System::MessageBox(const std::string&, const std::string&, unsigned kind) {
  // The low four bits select the buttons, so an added icon such as kBoxExclamation does not hide a
  // yes/no question.
  return (kind & 0x0F) == kBoxYesNo ? kIdNo : kIdOk;
}
bool System::StartProgram(const std::string&, const std::string&) { return false; }
std::string System::ShortPath(const std::string& path) { return path; }
int System::DriveLetter(uint16_t dev) { return GetFddDrv(static_cast<int16_t>(dev)); }
const uint16_t* System::DevList() { return getdevlist(); }
const uint16_t* System::DevList2() { return getdevlist2(); }
bool System::ClassesDefault(const std::string&, std::string*) { return false; }
int System::ClassesSubkeys(const std::string&) { return -1; }
std::string System::FileDescription(const std::string&) { return ""; }
bool System::FindMain(const std::string&, const std::string&) { return false; }
uint32_t System::SendMain(uint32_t, uintptr_t, intptr_t) { return 0; }
// The same 272 callers get when the main program is lost.
uint32_t System::PostAndWait(uint32_t, uintptr_t, intptr_t) { return 272; }
void System::PumpMessages() {}
void System::CloseMain() {}

// Never destroyed: the engine's state closes the main program at unload through it.
System& PlatformSystem() {
  static System* sys = new System;
  return *sys;
}

}  // namespace xfm

#include <dirent.h>
#include <fnmatch.h>

namespace xfm {
std::vector<std::string> System::MatchFiles(const std::string& pattern) {
  size_t cut = pattern.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? "." : pattern.substr(0, cut);
  std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  std::vector<std::string> out;
  // A pattern directly under the root, such as "/x*", leaves dir empty and must open "/" instead.
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    // Names starting with a dot count as hidden here, which also drops "." and "..".
    if (n.empty() || n[0] == '.') continue;
    if (!FileExists(dir + "/" + n)) continue;
    // Case is ignored, as Windows does when it matches file names.
    if (::fnmatch(mask.c_str(), n.c_str(), FNM_CASEFOLD) == 0) out.push_back(n);
  }
  ::closedir(d);
  // readdir promises no order; sorting makes the entries, and the document numbers given to them,
  // the same on each run.
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace xfm
