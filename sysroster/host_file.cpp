/*
 * Answers the host's questions from plain files and from public fields that the owner fills in
 * beforehand. File calls pass their path through Local first, and the INI calls load the whole
 * file into an IniDoc, change it and write it back through WriteFile. Registry and version lookups
 * read maps by upper-cased keys. Program starts, warning boxes and links are appended to public
 * lists, so a caller can read afterwards what was asked for.
 */
#include "sysroster/host_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "sysroster/inifile.h"

namespace sysroster {
namespace fs = std::filesystem;

// With driveRoots holding 'C' -> "/tmp/x", "c:\A\b.ini" becomes "/tmp/x//A/b.ini"; the doubled
// slash does no harm. The letter is upper-cased before the lookup, so the map's keys must be
// capitals. A letter without an entry keeps its colon prefix.
std::string FileHost::Local(const std::string& path) const {
#ifdef _WIN32
  return path;
#else
  std::string p = path;
  if (p.size() >= 2 && p[1] == ':') {
    char d = p[0] >= 'a' && p[0] <= 'z' ? static_cast<char>(p[0] - 32) : p[0];
    auto it = driveRoots.find(d);
    if (it != driveRoots.end()) p = it->second + "/" + p.substr(2);
  }
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
#endif
}

namespace {

// The result of ReadFile is not needed: a file that cannot be opened leaves the text empty, which
// parses to an empty document. Reads then fall back to their default, and a first write creates
// the file.
IniDoc Load(Host& h, const std::string& file) {
  std::string text;
  h.ReadFile(file, &text, 1u << 20);
  return IniDoc::Parse(text);
}

// Changes ASCII letters only. The keys of registry and versions must be stored in this form to be
// found.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

std::string FileHost::ProfileString(const std::string& file, const char* section,
                                    const char* key, const char* def, uint32_t size) {
  // Must come before the cut below, where size - 1 would wrap round for 0.
  if (size == 0) return std::string();
  IniDoc d = Load(*this, file);
  std::string v;
  if (!section || !key || !d.Get(section, key, &v)) v = def ? def : "";
  // The size counts the closing null as the Win32 call does, so a size of 5 gives at most 4
  // characters.
  if (v.size() > size - 1) v.resize(size - 1);
  return v;
}

int32_t FileHost::ProfileInt(const std::string& file, const char* section, const char* key,
                             int32_t def) {
  IniDoc d = Load(*this, file);
  std::string v;
  // The default is for an absent key only; a key whose text has no leading digits, such as "abc",
  // gives 0.
  if (!section || !key || !d.Get(section, key, &v)) return def;
  return ProfileNumber(v);
}

bool FileHost::WriteProfile(const std::string& file, const char* section, const char* key,
                            const char* value) {
  if (!section) {
    ++flushes;  // the file is always on disk already
    return true;
  }
  IniDoc d = Load(*this, file);
  // The key is tested before the value, since a null key drops the whole section whatever the
  // value is.
  if (!key)
    d.DeleteSection(section);
  else if (!value)
    d.DeleteKey(section, key);
  else
    d.Set(section, key, value);
  return WriteFile(file, d.Text());
}

Host::Kind FileHost::Look(const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::status(Local(path), ec);
  // An error while looking, such as a missing right, counts as absent. Links are followed, so a
  // link to a folder is a folder.
  if (ec || !fs::exists(st)) return kNone;
  return fs::is_directory(st) ? kFolder : kFile;
}

bool FileHost::ReadFile(const std::string& path, std::string* out, size_t max) {
  std::ifstream f(Local(path), std::ios::binary);
  if (!f) return false;
  out->clear();
  char buf[4096];
  // The last short block sets the stream's fail state, so gcount decides whether bytes are left to
  // append. With max 5000 and a long file, two blocks give 8192 bytes, which are then cut to 5000.
  while (out->size() < max && (f.read(buf, sizeof buf) || f.gcount() > 0))
    out->append(buf, static_cast<size_t>(f.gcount()));
  if (out->size() > max) out->resize(max);
  return true;
}

bool FileHost::WriteFile(const std::string& path, const std::string& data) {
  std::string p = Local(path);
  // The data goes to a neighbour file that is renamed over the target at the end, so a failed
  // write leaves the old content in place.
  std::string tmp = p + ".new";
  std::error_code ec;
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closed before the test because buffered bytes may fail only when they are flushed.
    f.close();
    if (!f) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, p, ec);
  if (!ec) return true;
  // The clean-up's own result must not turn the failed rename into a success.
  std::error_code ignored;
  fs::remove(tmp, ignored);
  return false;
}

bool FileHost::MakeFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directory(Local(path), ec);
  // A folder that is already there counts as success. Only the last part of the path is created,
  // so the parent must exist.
  return !ec || Look(path) == kFolder;
}

std::vector<std::string> FileHost::FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(Local(folder), ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) out.push_back(it->path().filename().string());
  return out;
}

std::vector<std::string> FileHost::FoldersIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // Entries that cannot be looked at (permissions, dangling links) are passed over.
  for (fs::directory_iterator it(Local(folder), fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, which ends the loop when set.
    std::error_code kind;
    if (it->is_directory(kind)) out.push_back(it->path().filename().string());
  }
  // Directory order differs between file systems; sorting gives callers a stable one.
  std::sort(out.begin(), out.end());
  return out;
}

bool FileHost::DeleteFile(const std::string& path) {
  std::error_code ec;
  fs::permissions(Local(path), fs::perms::owner_write, fs::perm_options::add, ec);
  // The result comes from the removal alone, so a file that is not there gives false.
  return fs::remove(Local(path), ec);
}

bool FileHost::StartProgram(const std::string& app, const std::string& commandLine) {
  started.push_back({app, commandLine});
  return startSucceeds;
}

uint32_t FileHost::WinExecLine(const std::string& commandLine) {
  started.push_back({std::string(), commandLine});
  // WinExec reports success with values above 31, and 2 is its "file not found".
  return startSucceeds ? 33 : 2;
}

bool FileHost::RegString(int root, const std::string& key, const std::string& name,
                         std::string* out) {
  // Root 1, key "Software\App" and an empty name look up "1|SOFTWARE\APP|".
  auto it = registry.find(std::to_string(root) + "|" + Upper(key) + "|" + Upper(name));
  if (it == registry.end()) return false;
  *out = it->second;
  return true;
}

uint32_t FileHost::VersionStrings(const std::string& file, uint16_t, uint16_t,
                                  std::string* fileVersion, std::string* internalName) {
  // The path is looked up as given, without Local, and the language and code page play no part.
  auto it = versions.find(Upper(file));
  fileVersion->clear();
  internalName->clear();
  if (it == versions.end()) return 0;
  *fileVersion = it->second.fileVersion;
  *internalName = it->second.internalName;
  return 512;
}

bool FileHost::WindowExists(const std::string& cls, const std::string& title) {
  for (const auto& w : windows)
    if ((!cls.empty() && w.first == cls) || (!title.empty() && w.second == title)) return true;
  return false;
}

void FileHost::WarningBox(const std::string& text, const std::string& caption) {
  warnings.push_back(caption + "|" + text);
  // One entry goes per box, whichever window was asked about, so a caller that warns until the
  // windows are gone comes to an end.
  if (!windows.empty()) windows.erase(windows.begin());  // the user closes one program
}

bool FileHost::MakeLink(const std::string& linkPath, const std::string& target,
                        const std::string& arguments, const std::string& description,
                        const std::string& workDir, const std::string& iconFile,
                        int iconIndex) {
  if (!linksWork) return false;
  links.push_back({linkPath, target, arguments, description, workDir, iconFile, iconIndex});
  // Leaves a real file at the link's path, so that Look finds it afterwards.
  return WriteFile(linkPath, "link");
}

}  // namespace sysroster
