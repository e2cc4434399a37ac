/*
 * Finds the programs that can show an exported file and splits their registered commands into
 * program and arguments. A table indexed by viewer kind is built from the associations on first
 * use and kept for the process. Kinds 7 and 9 depend on the file, so their slots are refreshed for
 * the file in question before they are read. The exported functions offer up to four kinds for a
 * file or hand out pointers into the table, which hold until the text behind them is replaced.
 */
#include "engine/core/viewer.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "common/cp932.h"
#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"

namespace xfm {

namespace {
struct Slot {
  std::string title;
  std::string text;  // as GetShellFlnm gives it
  Command cmd;
  bool known = false;
};

struct Table {
  // Indexed by kind. Kinds 1 to 9 are filled; the other places stay empty, so asking for their
  // title or text gives an empty string.
  Slot slot[20];
  std::string flnm2;  // answer of GetShellFlnm2
};

std::string TrimBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

std::string ReplaceSystemRoot(const std::string& cmd) {
  static const char kRoot[] = "%SystemRoot%";
  // 12 is the length of the placeholder, which is recognised at the start of the command and in
  // this spelling: "%SystemRoot%\notepad.exe" becomes "C:\WINDOWS\notepad.exe".
  if (cmd.compare(0, 12, kRoot) == 0) return settings::Current().WindowsFolder() + cmd.substr(12);
  return cmd;
}

// Cut before the placeholder: first a blank followed by "%1" in quotes, then an unquoted one.
std::string CutPlaceholder(const std::string& cmd) {
  std::string s = cmd;
  size_t q = s.find(" \"%1\"");
  // What follows the placeholder goes too. "EXCEL.EXE /e "%1"" is left as "EXCEL.EXE /e", and the
  // file names are added when the viewer is started.
  if (q != std::string::npos) s.erase(q);
  size_t p = s.find(" %1");
  if (p != std::string::npos) s.erase(p);
  return s;
}

// Reduces the command to the bare program path by cutting at the first " /" and dropping the
// quotes, then takes the description stored in that program, or its file name if there is none.
std::string TitleOf(const std::string& command) {
  std::string t = command.substr(0, command.find(" /"));
  if (!t.empty() && t.front() == '"') t.erase(0, 1);
  if (!t.empty() && t.back() == '"') t.pop_back();
  std::string desc = Sys().FileDescription(t);
  if (desc.empty()) {
    PathParts p = Split(t);
    desc = p.name + p.ext;
  }
  return desc + " ";
}

// Follows extension to type to open command. The slot is written after the last check, so a failed
// lookup leaves it as it was and the caller can try another extension on it.
bool Lookup(const std::string& ext, Slot* slot) {
  std::string type, cmd;
  if (!Sys().ClassesDefault(ext, &type) || type.empty()) return false;
  if (!Sys().ClassesDefault(type + "\\shell\\Open\\command", &cmd) || cmd.empty()) return false;
  std::string text = TrimBlanks(CutPlaceholder(ReplaceSystemRoot(cmd)));
  if (text.empty()) return false;
  slot->text = text;
  slot->cmd = SplitCommand(text);
  slot->title = TitleOf(text);
  slot->known = true;
  return true;
}

std::string ExtOf(const char* file) {
  std::string f = file ? file : "";
  size_t dot = std::string::npos;
  // Steps by whole characters, because the second byte of a two-byte one can equal a backslash. A
  // separator forgets an earlier dot, so "C:\A.B\FILE" has no extension.
  for (size_t i = 0; i < f.size(); i += cp932::CharLen(f.c_str() + i)) {
    if (f[i] == '.') dot = i;
    if (f[i] == '\\' || f[i] == '/') dot = std::string::npos;
  }
  return dot == std::string::npos ? std::string() : f.substr(dot);
}

Table Build() {
  Table t;
  Slot& dump = t.slot[kShellDump];
  dump.title = "ﾀﾞﾝﾌﾟ";
  std::unique_ptr<char[]> dir(GetZelkPath());
  if (dir) {
    // Program and arguments are set by hand: SplitCommand would break the text below at the first
    // blank of the folder.
    dump.cmd.program = std::string(dir.get()) + "\\Zelk32.EXE";
    dump.cmd.args = "forDUMP:0256";
    dump.text = std::string(dir.get()) + "\\Zelk32 forDUMP:0256";
    dump.known = true;
  }
  // The index is the viewer kind, so the order matters. Kinds 4 and 5 have a second extension to
  // fall back on.
  const char* exts[] = {nullptr, ".xls", ".doc", ".mdb", ".wj3", ".jbw", ".txt"};
  for (int k = 1; k <= 6; ++k) {
    if (Lookup(exts[k], &t.slot[k])) continue;
    if (k == 4) Lookup(".wk4", &t.slot[k]);
    if (k == 5) Lookup(".jfw", &t.slot[k]);
  }
  std::string qv;
  if (Sys().ClassesDefault("QuickView\\shell\\Open\\command", &qv) && !qv.empty()) {
    Slot& s = t.slot[kShellQuickView];
    std::string text = ReplaceSystemRoot(qv);
    size_t q = text.find("\"%1\"");
    if (q != std::string::npos) text.erase(q);
    s.text = TrimBlanks(text);
    s.cmd = SplitCommand(s.text);
    s.title = "ｸｲｯｸﾋﾞｭｰｱ";
    s.known = true;
  }
  return t;
}

Table& T() {
  static Table t = Build();
  return t;
}

// Kinds 7 and 9 for one output file.
void SetFileKinds(const char* file) {
  Table& t = T();
  std::string ext = ExtOf(file);
  Slot assoc;
  t.slot[kShellAssoc] = !ext.empty() && Lookup(ext, &assoc) ? assoc : Slot();
  std::string v;
  // Tests the program from Build and not the old flag, which an earlier file may have turned off.
  t.slot[kShellQuickView].known =
      !t.slot[kShellQuickView].cmd.program.empty() && !ext.empty() &&
      Sys().ClassesDefault("QuickView\\" + ext, &v) && !v.empty() &&
      Sys().ClassesSubkeys("QuickView\\" + ext) > 0;
}

int32_t Entry(int32_t kind) { return kind >= 1 && kind <= 9 && T().slot[kind].known ? kind : 0; }
}  // namespace

Command SplitCommand(const std::string& text) {
  Command c;
  std::string s = TrimBlanks(text);
  if (!s.empty() && s[0] == '"') {
    // Without a closing quote the whole rest is taken as the program.
    size_t close = s.find('"', 1);
    c.program = s.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    c.args = close == std::string::npos ? "" : TrimBlanks(s.substr(close + 1));
    return c;
  }
  std::string up = Upper(s);
  for (const char* e : {".EXE", ".COM", ".BAT"}) {
    size_t at = up.find(e);
    while (at != std::string::npos) {
      size_t end = at + 4;
      // The ending counts only before a blank or the end of the text: in "C:\a.exe.d\v.exe /x" the
      // first .exe is passed over and the second ends the program.
      if (end == up.size() || up[end] == ' ') {
        c.program = s.substr(0, end);
        c.args = TrimBlanks(s.substr(end));
        return c;
      }
      at = up.find(e, at + 1);
    }
  }
  size_t blank = s.find(' ');
  c.program = s.substr(0, blank);
  c.args = blank == std::string::npos ? "" : TrimBlanks(s.substr(blank));
  return c;
}

std::string AssocProgram(const std::string& ext) {
  Slot s;
  return Lookup(ext, &s) ? s.text : std::string();
}

bool ViewerFor(const char* file, int32_t kind, Command* cmd) {
  if (kind < 1 || kind > 9) return false;
  // The other kinds do not depend on the file, which is ignored for them.
  if (kind == kShellQuickView || kind == kShellAssoc) SetFileKinds(file);
  const Slot& s = T().slot[kind];
  if (!s.known || s.cmd.program.empty()) return false;
  *cmd = s.cmd;
  return true;
}

// Pointers handed out earlier by the GetShell functions must not be used after this.
void ResetViewerTable() { T() = Build(); }

}  // namespace xfm

using namespace xfm;

extern "C" {

void GetShell(const char* file, int32_t format, int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
  int32_t k[4] = {0, 0, 0, 0};
  SetFileKinds(file);
  k[0] = Entry(kShellAssoc);
  k[1] = Entry(kShellQuickView);
  // The format decides the third and fourth candidates; formats 2 and 11 also withdraw Quick View.
  switch (format) {
    case 1: k[2] = Entry(kShellLotus); k[3] = Entry(kShellExcel); break;
    case 2: k[2] = Entry(kShellExcel); k[3] = Entry(kShellLotus); k[1] = 0; break;
    case 3: k[2] = Entry(kShellAccess); break;
    case 4: k[2] = Entry(kShellExcel); k[3] = Entry(kShellLotus); break;
    case 5: k[2] = Entry(kShellExcel); k[3] = Entry(kShellText); break;
    case 9: k[2] = Entry(kShellDump); break;
    case 10: k[2] = Entry(kShellIchitaro); k[3] = Entry(kShellWord); break;
    case 11: k[2] = Entry(kShellWord); k[3] = Entry(kShellIchitaro); k[1] = 0; break;
    default: k[2] = Entry(kShellText); k[3] = Entry(kShellDump); break;
  }
  // A program offered twice is offered once, at its first place.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (k[i] && k[j] && T().slot[k[i]].cmd.program == T().slot[k[j]].cmd.program) k[j] = 0;
  // Close the gaps.
  int32_t out[4] = {0, 0, 0, 0};
  // Moves the remaining kinds forward in order: 9, 7, 0, 6 becomes 9, 7, 6, 0.
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (k[i]) out[n++] = k[i];
  if (a) *a = out[0];
  if (b) *b = out[1];
  if (c) *c = out[2];
  if (d) *d = out[3];
}

const char* GetShellTitle(int32_t kind) {
  return kind >= 0 && kind < 20 ? T().slot[kind].title.c_str() : "";
}

const char* GetShellFlnm(int32_t kind) {
  return kind >= 0 && kind < 20 ? T().slot[kind].text.c_str() : "";
}

const char* GetShellFlnm2(const char* file, int32_t kind) {
  Command cmd;
  if (kind == kShellQuickView || kind == kShellAssoc) {
    if (!ViewerFor(file, kind, &cmd)) return nullptr;
  }
  // Copied so that the answer survives a later refresh of slot 7 or 9; the next call here replaces
  // it.
  T().flnm2 = GetShellFlnm(kind);
  return T().flnm2.c_str();
}

}  // extern "C"
