// CPathCtl: strings and list buffers from the counted allocator; path notations.
#include "sysroster/pathctl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "sysroster/helpers/zqhelp.h"
#include "sysroster/host.h"
#include "sysroster/names.h"

namespace {

// Keeps an entry's texts, path lists and icons, and converts between backslash paths and lists,
// where components each end in a NUL and an empty one closes the list. Texts and lists live in
// memAlloc memory owned by the object; SetText, SetList and AddList fill it and FreeObject
// releases it. Name, type and icons are fetched on first request and then kept. A path is walked
// with CutInit followed by CutNext until that returns 1. Failed allocations, null outputs of the
// plain copy calls and icon errors are left in lastErr_.
constexpr size_t kCap = CPathCtl::kListCapacity;

// Bytes of a list up to and including its ending empty component, at most the capacity.
size_t ListBytes(const char* list) {
  size_t i = 0;
  while (i + 1 < kCap && !(list[i] == 0 && (i == 0 || list[i - 1] == 0))) ++i;
  if (i == 0) return 1;
  return i + 1;
}

std::vector<std::string> Components(const char* list) {
  std::vector<std::string> out;
  size_t i = 0;
  // An empty component ends the list, so none can be stored inside one. strnlen keeps a component
  // without a NUL within the capacity.
  while (i < kCap && list[i]) {
    size_t n = strnlen(list + i, kCap - i);
    out.emplace_back(list + i, n);
    i += n + 1;
  }
  return out;
}

// The byte after the last separator (Shift-JIS aware); seps lists the separators.
size_t AfterLastSep(const char* s, const char* seps) {
  size_t cut = 0;
  for (size_t i = 0; s[i];) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // In Shift-JIS the second byte of a character can be 0x5C, the backslash. Stepping over both
    // bytes keeps such a character from being taken for a separator.
    if (zqhelp::IsLead(c) && s[i + 1]) {
      i += 2;
      continue;
    }
    ++i;
    if (std::strchr(seps, c)) cut = i;
  }
  return cut;
}

}  // namespace

CPathCtl::CPathCtl() {
  // The fields must be zero before FreeObject runs, since it frees every pointer that is not null.
  // After that it serves only to set the defaults.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  FreeObject();
}

CPathCtl::~CPathCtl() { FreeObject(); }

// The object is built in memAlloc memory, so it has to go back through DeleteObject; a plain
// delete would use the wrong allocator. Returns null when there is no memory.
CPathCtl* CPathCtl::NewObject() {
  void* p = memAlloc(1, sizeof(CPathCtl));
  return p ? new (p) CPathCtl() : nullptr;
}

void CPathCtl::DeleteObject(CPathCtl* p) {
  if (!p) return;
  p->~CPathCtl();
  memFree(p);
}

// Besides freeing the texts and lists it puts every setting back to its start value, so the object
// can be filled again afterwards.
void CPathCtl::FreeObject() {
  char** fields[] = {&iconPath_, &name_, &view_, &path_, &path2_, &type_, &vrph_, &vrph2_, &cut_};
  for (char** f : fields) {
    if (*f) memFree(*f);
    *f = nullptr;
  }
  role_ = 0;
  role2_ = 0;
  layer_ = -9;
  attr1_ = attr2_ = 0;
  pathType_ = reserved_ = 0;
  iconClosed_ = iconOpen_ = 0;
  smallSize_ = 16;
  largeSize_ = 32;
  sysClosed_ = sysOpen_ = -1;
  sClosed_ = sOpen_ = lClosed_ = lOpen_ = nullptr;  // handed-in handles stay the caller's
  cutPos_ = 0;
  listCapacity_ = kListCapacity;
  lastErr_ = 0;
}

// A null s either frees the field (nullFrees, used for the path) or leaves it as it is. Returns 1
// only when memory runs out.
int16_t CPathCtl::SetText(char** field, const char* s, bool nullFrees) {
  if (!s) {
    if (nullFrees && *field) {
      memFree(*field);
      *field = nullptr;
    }
    return 0;
  }
  size_t n = std::strlen(s);
  // The new copy is made before the old text is freed. A failed allocation thus leaves the old
  // value, and s may point into the field itself.
  char* p = static_cast<char*>(memAlloc(1, static_cast<uint32_t>(n + 1)));
  if (!p) {
    lastErr_ = 1;
    return 1;
  }
  std::memcpy(p, s, n + 1);
  if (*field) memFree(*field);
  *field = p;
  return 0;
}

int16_t CPathCtl::SetName(const char* s) { return SetText(&name_, s, false); }
int16_t CPathCtl::SetView(const char* s) { return SetText(&view_, s, false); }
int16_t CPathCtl::SetType(const char* s) { return SetText(&type_, s, false); }
int16_t CPathCtl::SetVrph(const char* s) { return SetText(&vrph_, s, false); }
int16_t CPathCtl::SetPath(const char* s) { return SetText(&path_, s, true); }

int16_t CPathCtl::SetList(char** field, const char* list) {
  if (!list) {
    if (*field) memFree(*field);
    *field = nullptr;
    return 0;
  }
  if (!*field) {
    *field = static_cast<char*>(memAlloc(1, kListBuffer));
    if (!*field) {
      lastErr_ = 1;
      return 1;
    }
  }
  // Clearing the whole buffer leaves no remains of a longer list behind, which matters because
  // CopyList and CutInit copy fixed sizes. It also means that list must not point into this same
  // buffer.
  std::memset(*field, 0, kListBuffer);
  std::memcpy(*field, list, ListBytes(list));
  return 0;
}

int16_t CPathCtl::SetPath2(const char* list) { return SetList(&path2_, list); }
int16_t CPathCtl::SetVrph2(const char* list) { return SetList(&vrph2_, list); }

int16_t CPathCtl::AddList(char** field, const char* component) {
  if (!component) return 0;
  if (!*field) {
    *field = static_cast<char*>(memAlloc(1, kListBuffer));
    if (!*field) {
      lastErr_ = 1;
      return 1;
    }
  }
  char* l = *field;
  // Finds the closing empty component. With "C:" and "DIR" stored, end is 7; adding "SUB" fills 7
  // to 9 and puts NULs at 10 and 11, so 12 bytes must fit. An empty component changes nothing.
  size_t end = 0;
  while (end < kCap && l[end]) end += strnlen(l + end, kCap - end) + 1;
  size_t n = std::strlen(component);
  // A component that does not fit is dropped whole and the result is still 0, so the caller cannot
  // tell from it.
  if (end + n + 2 > kCap) return 0;  // the list is full
  std::memcpy(l + end, component, n);
  l[end + n] = 0;
  l[end + n + 1] = 0;
  return 0;
}

int16_t CPathCtl::AddPath2(const char* c) { return AddList(&path2_, c); }
int16_t CPathCtl::AddVrph2(const char* c) { return AddList(&vrph2_, c); }

void CPathCtl::SetSystemIconIndx(int16_t closed, int16_t open) {
  if (closed >= 0) sysClosed_ = closed;
  if (open >= 0) sysOpen_ = open;
}

// Negative indexes and a null path keep the present values.
void CPathCtl::SetIconInfo(int32_t closed, int32_t open, const char* iconPath) {
  if (closed >= 0) iconClosed_ = closed;
  if (open >= 0) iconOpen_ = open;
  if (iconPath) SetText(&iconPath_, iconPath, false);
  // Icons from the former source are dropped, so that the next Icon call extracts from the new
  // one.
  DestroyIcon();
}

// The object takes over the handle and destroys the one it replaces, unless both are the same.
// Null leaves a slot alone.
void CPathCtl::SetSIcon(IconHandle closed, IconHandle open) {
  if (closed) {
    if (sClosed_ && sClosed_ != closed) sysroster::DestroyIconHandle(sClosed_);
    sClosed_ = closed;
  }
  if (open) {
    if (sOpen_ && sOpen_ != open) sysroster::DestroyIconHandle(sOpen_);
    sOpen_ = open;
  }
}

void CPathCtl::SetLIcon(IconHandle closed, IconHandle open) {
  if (closed) lClosed_ = closed;
  if (open) lOpen_ = open;
}

int16_t CPathCtl::SetData(const char* name, const char* path, const char* type,
                          const char* vrph, int16_t role, int16_t role2, int16_t layer,
                          uint32_t attributes, IconHandle sClosed, IconHandle sOpen,
                          IconHandle lClosed, IconHandle lOpen, int sysClosed, int sysOpen,
                          int iconClosed, int iconOpen, const char* iconPath) {
  // Stops at the first failure, with the texts before it already replaced. A null path clears the
  // path, while the other three keep their value on null.
  if (SetName(name) || SetPath(path) || SetType(type) || SetVrph(vrph)) return 1;
  SetRole(role);
  SetRole2(static_cast<uint32_t>(role2));
  SetLayer(layer);
  SetAttr1(attributes);
  SetAttr2(attributes);
  // Must come before SetSIcon and SetLIcon: it destroys all icons held, and would take the handles
  // just passed in with it.
  SetIconInfo(iconClosed, iconOpen, iconPath);
  SetSIcon(sClosed, sOpen);
  SetLIcon(lClosed, lOpen);
  SetSystemIconIndx(static_cast<int16_t>(sysClosed), static_cast<int16_t>(sysOpen));
  return 0;
}

char* CPathCtl::GetName() {
  // The shell is asked only while no name is stored. Its answer is kept until SetName or
  // FreeObject replaces it, even if the path changes; without path or answer the result is null.
  if (!name_ && path_) {
    char b[262];
    if (sysroster::ShellName(path_, false, b, sizeof b)) SetName(b);
  }
  return name_;
}

char* CPathCtl::GetType() {
  if (!type_ && path_) {
    char b[262];
    if (sysroster::ShellName(path_, true, b, sizeof b)) SetType(b);
  }
  return type_;
}

// out must have room for the whole text and its NUL, as no size is passed. An unset field gives an
// empty string.
int16_t CPathCtl::CopyText(const char* field, char* out) {
  if (!out) {
    lastErr_ = 2;
    return 1;
  }
  std::strcpy(out, field ? field : "");
  return 0;
}

int16_t CPathCtl::CopyList(const char* field, char* out) {
  if (!out) {
    lastErr_ = 2;
    return 1;
  }
  // Writes the full capacity whatever the list's length, so out must be kListCapacity bytes long.
  if (field)
    std::memcpy(out, field, kCap);
  else
    std::memset(out, 0, kCap);
  return 0;
}

// Copies what is stored and does not ask the shell: before GetName has run or a name was set, the
// result is empty. CopyType behaves the same.
int16_t CPathCtl::CopyName(char* out) { return CopyText(name_, out); }
int16_t CPathCtl::CopyPath(char* out) { return CopyText(path_, out); }
int16_t CPathCtl::CopyType(char* out) { return CopyText(type_, out); }
int16_t CPathCtl::CopyVrph(char* out) { return CopyText(vrph_, out); }
int16_t CPathCtl::CopyIconPath(char* out) { return CopyText(iconPath_, out); }
int16_t CPathCtl::CopyPath2(char* out) { return CopyList(path2_, out); }
int16_t CPathCtl::CopyVrph2(char* out) { return CopyList(vrph2_, out); }

int16_t CPathCtl::CopyData(char* name, char* path, char* type, char* vrph) {
  // All four copies are tried even if one has a null buffer; the result is 1 if any failed.
  int16_t r = CopyName(name);
  r |= CopyPath(path);
  r |= CopyType(type);
  r |= CopyVrph(vrph);
  return r ? 1 : 0;
}

int16_t CPathCtl::CopyDir(char* out) {
  if (!out) return 0;
  std::string p = path_ ? path_ : "";
  // The colon counts as a separator, so "C:B.TXT" gives "C:". "C:\A\B.TXT" gives "C:\A", and a
  // bare file name gives an empty folder.
  size_t cut = AfterLastSep(p.c_str(), ":\\/");
  std::string dir = p.substr(0, cut);
  if (dir.size() == 3 && dir[1] == ':') {
    std::strcpy(out, dir.c_str());  // a drive root keeps its backslash
    return 0;
  }
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  std::strcpy(out, dir.c_str());
  return 0;
}

int16_t CPathCtl::CopyFileA(char* out) {
  if (!out) return 0;
  const char* p = path_ ? path_ : "";
  std::strcpy(out, p + AfterLastSep(p, ":\\/"));
  return 0;
}

int16_t CPathCtl::CopyVrdr(char* out) {
  if (!out) return 0;
  std::string v = vrph_ ? vrph_ : "";
  size_t cut = AfterLastSep(v.c_str(), "\\/");
  // cut - 1 leaves out the separator itself; the test for 0 keeps a text without separator from
  // wrapping to a huge length. "A/B/C" gives "A/B". A colon does not separate here.
  std::strcpy(out, v.substr(0, cut ? cut - 1 : 0).c_str());
  return 0;
}

int16_t CPathCtl::CopyVrfl(char* out) {
  if (!out) return 0;
  const char* v = vrph_ ? vrph_ : "";
  std::strcpy(out, v + AfterLastSep(v, "\\/"));
  return 0;
}

IconHandle CPathCtl::Icon(bool large, bool open, void* extractor) {
  IconHandle* slot = large ? (open ? &lOpen_ : &lClosed_) : (open ? &sOpen_ : &sClosed_);
  // An icon is extracted once per slot and then reused until DestroyIcon or a setter changes the
  // slot.
  if (*slot) return *slot;
  std::string file = iconPath_ ? iconPath_ : "";
  int index = open ? iconOpen_ : iconClosed_;
  // Without a usable icon file the first icon of SHELL32.DLL stands in. The index is reset as
  // well, since it belonged to the other file.
  if (file.empty() || sysroster::GetHost().Look(file) != sysroster::Host::kFile) {
    char w[262];
    getWinIconPath(w);
    file = w;
    index = 0;
  }
  IconHandle h = nullptr;
  int err = sysroster::ExtractShellIcon(file.c_str(), index, large ? largeSize_ : smallSize_, large,
                                   extractor, &h);
  // The slot stays empty on failure, so the next request tries again.
  if (err) {
    lastErr_ = static_cast<int16_t>(err);
    return nullptr;
  }
  *slot = h;
  return h;
}

IconHandle CPathCtl::GetSIconC(void* e) { return Icon(false, false, e); }
IconHandle CPathCtl::GetSIconO(void* e) { return Icon(false, true, e); }
IconHandle CPathCtl::GetLIconC(void* e) { return Icon(true, false, e); }
IconHandle CPathCtl::GetLIconO(void* e) { return Icon(true, true, e); }

// Destroys whatever the four slots hold, handles passed in by the setters included, so a caller
// must not go on using those.
void CPathCtl::DestroyIcon() {
  for (IconHandle* h : {&sClosed_, &sOpen_, &lClosed_, &lOpen_}) {
    if (*h) sysroster::DestroyIconHandle(*h);
    *h = nullptr;
  }
}

int16_t CPathCtl::CutInit(int16_t mode) {
  char** list = mode == 3 ? &vrph2_ : &path2_;
  const char* text = mode == 3 ? vrph_ : path_;
  // A stored list is used as it is. Only when there is none is it built from the text, and it then
  // stays as the object's list; with neither, the result is 1.
  if (!*list) {
    if (!text) return 1;
    std::vector<char> b(kCap);
    DosPath2NewPath(text, b.data());
    if (SetList(list, b.data())) return 1;
  }
  if (!cut_) {
    cut_ = static_cast<char*>(memAlloc(1, kListBuffer));
    if (!cut_) {
      lastErr_ = 1;
      return 1;
    }
  }
  // The walk runs on its own copy, so changing the list meanwhile does not disturb it. Calling
  // CutInit again restarts from the first component.
  std::memcpy(cut_, *list, kListBuffer);
  cutPos_ = 0;
  return 0;
}

// Returns 0 with the next component, or 1 with an empty out at the end. A null out skips a
// component.
int16_t CPathCtl::CutNext(char* out) {
  if (out) out[0] = 0;
  if (!cut_) return 1;
  std::vector<std::string> c = Components(cut_);
  if (cutPos_ < 0 || static_cast<size_t>(cutPos_) >= c.size()) {
    // The end of the walk frees the copy, so further calls keep returning 1 until the next
    // CutInit.
    memFree(cut_);
    cut_ = nullptr;
    return 1;
  }
  if (out) std::strcpy(out, c[static_cast<size_t>(cutPos_)].c_str());
  ++cutPos_;
  return 0;
}

// "C:\DIR\A.TXT" becomes the components "C:", "DIR" and "A.TXT". Only the backslash divides; a
// slash stays part of its component. out must hold kListCapacity bytes, all of which are cleared
// first.
void CPathCtl::DosPath2NewPath(const char* dos, char* out) {
  if (!out) return;
  std::memset(out, 0, kCap);
  if (!dos) return;
  size_t at = 0;
  std::string comp;
  auto flush = [&] {
    // Leading, doubled and trailing backslashes yield no component, because an empty one would end
    // the list early: "\\SRV\X" gives "SRV" and "X".
    if (comp.empty()) return;
    if (at + comp.size() + 2 <= kCap) {  // room for its NUL and the list's end
      std::memcpy(out + at, comp.data(), comp.size());
      at += comp.size() + 1;
    }
    comp.clear();
  };
  for (size_t i = 0; dos[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(dos[i]);
    // A double-byte character is copied as a pair, so a second byte equal to the backslash does
    // not split it.
    if (zqhelp::IsLead(c) && dos[i + 1]) {
      comp += dos[i];
      comp += dos[++i];
    } else if (c == '\\') {
      flush();
    } else {
      comp += dos[i];
    }
  }
  flush();
}

void CPathCtl::NewPath2DosPath(int16_t mode, const char* list, char* out) {
  if (!out) return;
  std::memset(out, 0, kCap);
  if (!list) return;
  size_t at = 0;
  for (const std::string& c : Components(list)) {
    // The two extra bytes are for the separator and the final NUL, which the clearing has already
    // written. A list too long is cut after a whole component.
    if (at + c.size() + 2 > kCap) break;
    std::memcpy(out + at, c.data(), c.size());
    at += c.size();
    // The separator follows the last component too: "C:" and "DIR" give "C:\DIR\" in mode 0 and
    // "C: DIR " in any other.
    out[at++] = mode == 0 ? '\\' : ' ';
  }
}

// Writes the last count components into fixed fields of width + 1 bytes. With width 8 and count 2,
// the list "C:", "A", "LONGFILENAME" puts "A" at 0 and "LONGFILE" at 9. Too few components, or
// fields beyond the capacity, leave out all zero.
void CPathCtl::NewPath2WpPath(int16_t width, const char* list, int16_t count, char* out) {
  if (!out) return;
  std::memset(out, 0, kCap);
  if (!list || width < 0 || count <= 0) return;
  std::vector<std::string> c = Components(list);
  if (c.size() < static_cast<size_t>(count)) return;
  size_t field = static_cast<size_t>(width) + 1;
  if (field * static_cast<size_t>(count) > kCap) return;
  for (int16_t i = 0; i < count; ++i) {
    const std::string& s = c[c.size() - static_cast<size_t>(count) + static_cast<size_t>(i)];
    std::memcpy(out + field * static_cast<size_t>(i), s.data(), std::min(s.size(), field - 1));
  }
}

#ifndef _WIN32
namespace sysroster {
// Outside Windows there is no shell to ask: unset names and types stay null, and an icon request
// returns null with 4 in lastErr_.
bool ShellName(const char*, bool, char*, size_t) { return false; }
int ExtractShellIcon(const char*, int, int, bool, void*, IconHandle*) { return 4; }
void DestroyIconHandle(IconHandle) {}
}  // namespace sysroster
#endif

// Members a header would otherwise inline: defined here so that the library exports them.
CPathCtl& CPathCtl::operator=(const CPathCtl&) = default;
CPathCtl::CPathCtl(const CPathCtl&) = default;
void CPathCtl::SetRole(int16_t v) { role_ = v; }
void CPathCtl::SetRole2(uint32_t v) { role2_ = v; }
void CPathCtl::SetLayer(int16_t v) { layer_ = v; }
void CPathCtl::SetAttr1(uint32_t v) { attr1_ = v; }
void CPathCtl::SetAttr2(uint32_t v) { attr2_ = v; }
void CPathCtl::SetPathType(int16_t v) { pathType_ = v; }
int16_t CPathCtl::GetRole() const { return role_; }
uint32_t CPathCtl::GetRole2() const { return role2_; }
int16_t CPathCtl::GetLayer() const { return layer_; }
uint32_t CPathCtl::GetAttr1() const { return attr1_; }
uint32_t CPathCtl::GetAttr2() const { return attr2_; }
int16_t CPathCtl::GetPathType() const { return pathType_; }
int16_t CPathCtl::GetSystemIconIndxC() const { return sysClosed_; }
int16_t CPathCtl::GetSystemIconIndxO() const { return sysOpen_; }
// The index is held in 32 bits and narrowed here, so only values within int16_t come back
// unchanged.
int16_t CPathCtl::GetIconIndxC() const { return static_cast<int16_t>(iconClosed_); }
int16_t CPathCtl::GetIconIndxO() const { return static_cast<int16_t>(iconOpen_); }
// Successful calls do not clear the value; it stays until the next error or FreeObject.
int16_t CPathCtl::GetLastErr() const { return lastErr_; }
char* CPathCtl::GetView() const { return view_; }
// Gives the object's own buffer, not a copy, and null when unset. SetPath and FreeObject release
// it, so the pointer must not be kept across them.
char* CPathCtl::GetPath() const { return path_; }
// SetPath2 with a new list refills this same buffer, so a pointer held by the caller then shows
// the new content; a null list frees it.
char* CPathCtl::GetPath2() const { return path2_; }
char* CPathCtl::GetVrph() const { return vrph_; }
char* CPathCtl::GetVrph2() const { return vrph2_; }
char* CPathCtl::GetIconPath() const { return iconPath_; }
