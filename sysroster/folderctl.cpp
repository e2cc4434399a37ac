// CFolderCtl over a namespace of rows; the family's virtual floppies and word-processor
// folders are rows of its own.
#include "sysroster/folderctl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "platform/devices/devices.h"
#include "sysroster/drives.h"
#include "sysroster/host.h"
#include "sysroster/itemid.h"
#include "sysroster/names.h"
#include "sysroster/zqini.h"

namespace sysroster {
namespace {

// Marks an item that reported no second attribute set. All bits are on in this value, so it must
// be ruled out before a single bit of attr2 is tested.
constexpr uint32_t kNoSet = 0xFFFFFFFFu;
constexpr uint32_t kFileSystem = 0x40000000u;
const char kDesktop[] = "ﾃﾞｽｸﾄｯﾌﾟ";
const char kMyComputer[] = "マイ コンピュータ";
const char kNetwork[] = "マイ ネットワーク";

// Splits a DOS path into NUL-terminated components. The scan stops at the first empty component:
// for "C:", NUL, "A", NUL, NUL it stops at index 5 and returns five bytes.
std::string ListOf(const std::string& dos) {
  std::vector<char> b(CPathCtl::kListCapacity);
  CPathCtl::DosPath2NewPath(dos.c_str(), b.data());
  size_t n = 0;
  while (n + 1 < b.size() && !(b[n] == 0 && (n == 0 || b[n - 1] == 0))) ++n;
  return std::string(b.data(), n);  // components with their NULs, no final empty one
}

std::string AddComponent(const std::string& list, const std::string& c) {
  return list + c + std::string(1, '\0');
}

// Adds a backslash only when the folder lacks a separator, so "C:\" and "A" give "C:\A". An empty
// folder returns the name alone.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

// Cuts the text to size - 1 bytes and terminates it. The caller's buffer must hold size bytes, 262
// unless stated otherwise.
void Out(char* out, const std::string& s, size_t size = 262) {
  if (!out) return;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// Clears the full kListCapacity, so the buffer must be that large. Copying at most capacity - 2
// bytes leaves two NULs at the end, which close the list even when it is cut.
void OutList(char* out, const std::string& list) {
  if (!out) return;
  std::memset(out, 0, CPathCtl::kListCapacity);
  std::memcpy(out, list.data(), std::min<size_t>(list.size(), CPathCtl::kListCapacity - 2));
}

// Roles that stand for the top of a drive or share. Role 4, the virtual floppy, counts only on
// request, since it is also a file on a real drive.
bool IsRootRole(int16_t r, bool withVirtual) {
  return r == 5 || r == 7 || r == 9 || r == 11 || r == 14 || r == 16 || (withVirtual && r == 4);
}

// The built-in namespace, chosen by the row's layer: the desktop lists two system folders, My
// Computer lists the drives, and deeper rows list real directories through Host.
class Drives : public FolderNamespace {
 public:
  Listing Children(const FolderRow& row, std::vector<Item>* out) override {
    out->clear();
    if (row.layer == 0) {
      Item pc;
      pc.name = pc.view = kMyComputer;
      pc.type = "システム フォルダ";
      // No attribute set and an empty path make AddRow give these two items role 2.
      pc.attr2 = kNoSet;
      pc.systemFolder = true;
      Item net = pc;
      net.name = net.view = kNetwork;
      out->push_back(pc);
      out->push_back(net);
      return kListed;
    }
    if (row.layer == 1) {
      // The network folder lists successfully with nothing in it, which callers treat differently
      // from kNoFolder.
      if (row.name != kMyComputer) return kListed;
      devices::SystemQueries& q = devices::Queries();
      uint32_t bits = q.LogicalDrives();
      for (int d = 0; d < 26; ++d) {
        if (!(bits & (1u << d))) continue;
        Item it;
        it.view = it.name = q.ShellDriveName(d);
        char root[4] = {static_cast<char>('A' + d), ':', '\\', 0};
        it.path = root;
        uint32_t t = q.DriveType(d);
        it.attributes = t == devices::kDriveRemovable ? 0x80000144u : 0x80000177u;
        it.attr2 = kFileSystem | 0x20;
        it.type = t == devices::kDriveRemovable ? "リムーバブル ディスク"
                  : t == devices::kDriveCdrom   ? "CD ドライブ"
                  : t == devices::kDriveRemote  ? "ネットワーク ドライブ"
                                                : "ローカル ディスク";
        out->push_back(it);
      }
      return kListed;
    }
    // Rows with role 3 or 4 live inside a floppy image. Role 3 carries its parent's path, so
    // asking the disk about it would query the image file rather than the folder.
    if (row.role == 3 || row.role == 4 || row.path.empty()) return kListed;
    Host& h = GetHost();
    // kNoFolder is what lets ItemReset ask for a medium and makes ReadChildren fail with error 6.
    if (h.Look(row.path) != Host::kFolder) return kNoFolder;
    for (const std::string& f : h.FoldersIn(row.path)) {
      Item it;
      it.name = it.view = f;
      it.path = Join(row.path, f);
      it.attributes = 0x20000177u;
      it.attr2 = kFileSystem | 0x20000000u;
      it.type = "ファイル フォルダ";
      out->push_back(it);
    }
    return kListed;
  }
};

// A replacement set by SetFolderNamespace, or null for the built-in Drives. It is not owned here,
// so it must outlive its use.
FolderNamespace* g_ns = nullptr;

// The enumeration of ItemReset ... ItemEnd, one per process: the folder object of the
// selection and the position in its listing.
struct Enumeration {
  void* object = nullptr;
  size_t pos = 0;
};
// Shared by all CFolderCtl objects: ItemReset on one of them ends an enumeration begun on another.
Enumeration g_enum;

const char kNotReady[] =
    "ドライブの準備ができていないか、間違ったディスクが挿入されています.\n"
    "正しいディスクを挿入後、再試行ボタンを押して下さい.";

}  // namespace

FolderNamespace& DriveNamespace() {
  static Drives d;
  return g_ns ? *g_ns : d;
}
void SetFolderNamespace(FolderNamespace* ns) { g_ns = ns; }

}  // namespace sysroster

using sysroster::FolderNamespace;
using sysroster::FolderRow;
using sysroster::Out;
using sysroster::OutList;

CFolderCtl::CFolderCtl() { netHidden_ = iniReadNetFlg() == 0; }
CFolderCtl::~CFolderCtl() { FreeObject(); }

// Takes the new allocator reference before dropping the old one, so an allocator common to both
// objects keeps a holder throughout.
CFolderCtl& CFolderCtl::operator=(const CFolderCtl& o) {
  if (this == &o) return *this;
  void* mine = malloc_;
  owner_ = o.owner_;
  selection_ = o.selection_;
  cursor_ = o.cursor_;
  fdView_ = o.fdView_;
  srcDst_ = o.srcDst_;
  lastErr_ = o.lastErr_;
  created_ = o.created_;
  netHidden_ = o.netHidden_;
  rows_ = o.rows_;
  systemCount_ = o.systemCount_;
  malloc_ = o.malloc_ ? sysroster::ShellAllocator() : nullptr;  // a reference of its own
  sysroster::DropShellAllocator(mine);
  return *this;
}

CFolderCtl* CFolderCtl::NewObject() { return new (std::nothrow) CFolderCtl(); }
void CFolderCtl::DeleteObject(CFolderCtl* p) { delete p; }

// Returns to the state before CreateObject, so the object can be created again. lastErr_ is kept
// on purpose of the failure paths in CreateObject, which call this after the error is recorded.
void CFolderCtl::FreeObject() {
  rows_.clear();
  sysroster::DropShellAllocator(malloc_);
  malloc_ = nullptr;
  created_ = false;
  selection_ = cursor_ = 0;
  owner_ = nullptr;
}

// Builds the desktop, its items and the children of the first item. Returns 0, or 1 on failure; a
// second call without FreeObject fails with error 3 and leaves the tree as it was.
int16_t CFolderCtl::CreateObject(void* owner) {
  if (created_) {
    lastErr_ = 3;
    return 1;
  }
  malloc_ = sysroster::ShellAllocator();
  if (!malloc_) {
    lastErr_ = 4;
    return 1;
  }
  owner_ = owner;
  FolderRow desk;
  desk.name = desk.view = sysroster::kDesktop;
  desk.role = 1;
  desk.permanent = 1;
  desk.path = sysroster::GetHost().DesktopDir();
  desk.path2 = sysroster::ListOf(desk.path);
  desk.vrph = desk.view;
  desk.vrph2 = sysroster::AddComponent("", desk.view);
  desk.type = "システム フォルダ";
  desk.id = sysroster::ShareIdList(sysroster::NewIdList(std::string()));  // the empty list
  rows_.push_back(desk);
  // Set before the reads, so AddRow enters their rows as not permanent; the loop further down
  // marks the whole starting tree at once.
  created_ = true;
  // Zero items count as failure too, because the next step expands row 1, the first item of the
  // desktop.
  if (ReadChildren(0, nullptr) <= 0) {
    FreeObject();
    return 1;
  }
  // Here only a negative result fails: a first item without children is accepted.
  if (rows_.size() < 2 || ReadChildren(1, nullptr) < 0) {
    lastErr_ = 9;
    FreeObject();
    return 1;
  }
  // Permanent rows survive the pruning in SetSelect, so the desktop and the drives stay in the
  // tree whatever is selected.
  for (FolderRow& r : rows_) r.permanent = 1;
  selection_ = 0;
  return 0;
}

void CFolderCtl::AddRow(int16_t parent, int16_t at, const FolderNamespace::Item& it,
                        bool permanent) {
  // This reference points into rows_ and may dangle after the insert below, so everything needed
  // from the parent is read before it.
  const FolderRow& p = rows_[parent];
  FolderRow r;
  r.parent = parent;
  r.layer = static_cast<int16_t>(p.layer + 1);
  r.permanent = permanent;
  r.name = it.name;
  r.view = it.view;
  r.type = it.type;
  r.attributes = it.attributes;
  r.attr2 = it.attr2;
  r.path = it.path;
  // Directly under the desktop the path decides: empty gives 2, "C:\" gives 7, "C:\Dir" gives 8,
  // and a path without a drive letter gives 16.
  if (p.layer == 0) {
    if (r.path.empty())
      r.role = 2;
    else if (r.path.size() >= 2 && r.path[1] == ':')
      r.role = r.path.size() <= 3 ? 7 : 8;
    else
      r.role = 16;
  } else if (p.layer == 1) {
    bool fs = it.attr2 != sysroster::kNoSet && (it.attr2 & sysroster::kFileSystem);
    // A file system path shorter than four characters is a drive root such as "C:\".
    if (fs && r.path.size() < 4 && !r.path.empty()) {
      char letter = r.path[0];
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
      uint16_t role2 = 0;
      // A first character that is no letter gives a number above 25 after the cast; DriveRootRole
      // then answers -1 and the row falls back to role 7.
      int16_t role = sysroster::DriveRootRole(static_cast<uint16_t>(letter - 'A'), &role2);
      r.role = role < 0 ? 7 : role;
      r.role2 = role2;
      // "label (X:)" reads "X: label" in the tree.
      const std::string& v = r.view;
      size_t n = v.size();
      // "Disk (C:)" becomes "C: Disk (C:)", and dropping the last five characters leaves "C:
      // Disk". Only the view changes; name keeps the shell's form, which SelectChiled also
      // matches.
      if (n >= 5 && v[n - 1] == ')' && v[n - 2] == ':' && v[n - 4] == '(' && v[n - 5] == ' ') {
        char b[600];
        std::snprintf(b, sizeof b, "%c%c %s", v[n - 3], ':', v.c_str());
        std::string t = b;
        r.view = t.substr(0, t.size() - 5);
      }
    } else if (fs) {
      r.role = 8;
    } else {
      r.role = r.path.empty() ? 2 : 8;
    }
  } else if (!p.path.empty() && it.attr2 != sysroster::kNoSet) {
    // A folder inherits the kind of its drive: each root role maps to the next number, as 5 to 6,
    // and that number maps to itself at deeper levels.
    switch (p.role) {
      case 5: case 6: r.role = 6; break;
      case 9: case 10: r.role = 10; break;
      case 11: case 12: r.role = 12; break;
      case 14: case 15: r.role = 15; break;
      case 16: case 17: r.role = 17; break;
      default: r.role = 8;
    }
  } else {
    r.role = 0;
  }
  r.path2 = sysroster::ListOf(r.path);
  r.vrph = p.vrph + "\\" + r.name;
  r.vrph2 = sysroster::AddComponent(p.vrph2, r.name);
  std::string id = sysroster::EncodeItemId(it);
  if (!id.empty()) r.id = sysroster::ShareIdList(sysroster::NewIdList(id));
  rows_.insert(rows_.begin() + at, r);
  // Parents are stored as row indexes, so those at or beyond the insertion point move up by one.
  // The new row is skipped, as its parent lies before it.
  for (size_t i = static_cast<size_t>(at) + 1; i < rows_.size(); ++i)
    if (rows_[i].parent >= at) ++rows_[i].parent;
}

// Without a wanted name, adds all admitted children and returns their count. With one, adds the
// first match and returns its row index. Returns -1 with lastErr_ set when the listing fails or
// the name is not found.
int16_t CFolderCtl::ReadChildren(int16_t row, const char* wanted) {
  std::vector<FolderNamespace::Item> items;
  if (sysroster::DriveNamespace().Children(rows_[row], &items) != FolderNamespace::kListed) {
    lastErr_ = 6;
    return -1;
  }
  std::string want = wanted ? sysroster::Upper(wanted) : std::string();
  bool systemSeen = false;
  int16_t at = static_cast<int16_t>(row + 1);
  int16_t found = -1, n = 0;
  for (const auto& it : items) {
    // rows_[row] is indexed afresh on each pass because AddRow may move the storage.
    if (Excluded(rows_[row], it)) continue;
    // The name may match the view or the last path component, both compared in upper case.
    if (wanted && sysroster::Upper(it.view) != want &&
        sysroster::Upper(sysroster::LastComponent(it.path)) != want)
      continue;
    if (rows_[row].layer == 0 && netHidden_ && it.systemFolder) {
      if (systemSeen) continue;  // only My Computer when the network is hidden
      systemSeen = true;
    }
    AddRow(row, at, it, !created_);
    // Rows inserted before the selection push it down by one; without this it would point at a
    // different row.
    if (row < selection_) ++selection_;
    found = at;
    ++at;
    ++n;
    if (wanted) break;
  }
  if (wanted && found < 0) {
    lastErr_ = 8;
    return -1;
  }
  return wanted ? found : n;
}

// View 0 shows all rows. View 1 keeps roles 5, 6 and 3. Other values add removable drives (11,
// 12), and CD-ROM drives (9, 10) while srcDst_ is 0.
bool CFolderCtl::Visible(const FolderRow& r) const {
  if (fdView_ == 0) return true;
  int16_t x = r.role;
  if (x == 5 || x == 6 || x == 3) return true;
  if (fdView_ == 1) return false;
  if (x == 11 || x == 12) return true;
  return srcDst_ == 0 && (x == 9 || x == 10);
}

// Callers count visible rows only, while the tree is addressed by row index. With rows 0 and 1
// hidden, list number 1 is row 3 if rows 2 and 3 are visible.
int16_t CFolderCtl::RowOfList(int16_t n) const {
  if (n < 0) return -1;
  int16_t k = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!Visible(rows_[i])) continue;
    if (k++ == n) return static_cast<int16_t>(i);
  }
  return -1;
}

// The inverse of RowOfList: the number of visible rows before this one, or -1 for a hidden or
// invalid row.
int16_t CFolderCtl::ListOfRow(int16_t row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size() || !Visible(rows_[row])) return -1;
  int16_t k = 0;
  for (int16_t i = 0; i < row; ++i) k = static_cast<int16_t>(k + Visible(rows_[i]));
  return k;
}

// Returns 1 when the view changed. The selection is not moved, so GetSelect gives -1 while the new
// view hides it.
int16_t CFolderCtl::SetFdFlg(int16_t v) {
  if (fdView_ == v) return 0;
  fdView_ = v;
  return 1;
}

int16_t CFolderCtl::Count() {
  int16_t n = 0;
  for (const FolderRow& r : rows_) n = static_cast<int16_t>(n + Visible(r));
  return n;
}

// The CPathCtl setters return nonzero on failure. False therefore means a null record or a record
// that may be partly filled.
bool CFolderCtl::Fill(const FolderRow& r, CPathCtl* rec) {
  if (!rec) return false;
  if (rec->SetData(r.name.c_str(), r.path.empty() ? nullptr : r.path.c_str(), r.type.c_str(),
                   r.vrph.c_str(), r.role, static_cast<int16_t>(r.role2), r.layer, r.attributes,
                   nullptr, nullptr, nullptr, nullptr, r.sysClosed, r.sysOpen, r.iconClosed,
                   r.iconOpen, r.iconPath.empty() ? nullptr : r.iconPath.c_str()))
    return false;
  // Rows keep their lists without the final empty component; the two NULs supply it for the
  // setters.
  std::string p2 = r.path2 + std::string(2, '\0'), v2 = r.vrph2 + std::string(2, '\0');
  if (rec->SetView(r.view.c_str()) || rec->SetPath2(p2.c_str()) || rec->SetVrph2(v2.c_str()))
    return false;
  rec->SetAttr2(r.attr2);
  return true;
}

// Returns 0 for a row, 1 at the end and -1 when the record cannot be filled. The cursor stays put
// on failure, so the next call tries the same row.
int16_t CFolderCtl::Next(CPathCtl* rec) {
  int16_t row = RowOfList(cursor_);
  if (row < 0) return 1;
  if (!Fill(rows_[row], rec)) return -1;
  // In the drive-only views the drives of layer 2 are the top level, so they are reported as layer
  // 0.
  if (fdView_) rec->SetLayer(static_cast<int16_t>(rows_[row].layer - 2));
  ++cursor_;
  return 0;
}

int16_t CFolderCtl::Read(int16_t n, CPathCtl* rec) {
  int16_t row = RowOfList(n);
  if (row < 0) {
    lastErr_ = 1;
    return 0;
  }
  if (!Fill(rows_[row], rec)) return 1;
  if (fdView_) rec->SetLayer(0);
  return 0;
}

int16_t CFolderCtl::GetSelect() { return ListOfRow(selection_); }

// Takes a list number and returns the new one, or -1 with nothing changed. Rows are removed on the
// way, so row indexes held from before are no longer valid.
int16_t CFolderCtl::SetSelect(int16_t n) {
  int16_t target = RowOfList(n);
  if (target < 0) return -1;
  rows_[target].mark = 1;
  while (true) {
    // Removes the deepest non-permanent row until that is the marked one, so children go before
    // their parents. With C:\A selected and C:\A\B open, B goes first, then A stops the loop. Rows
    // of equal depth after the target stay.
    int16_t deepest = -1;
    for (size_t i = 0; i < rows_.size(); ++i)
      if (!rows_[i].permanent && (deepest < 0 || rows_[i].layer > rows_[deepest].layer))
        deepest = static_cast<int16_t>(i);
    if (deepest < 0 || rows_[deepest].mark) break;
    rows_.erase(rows_.begin() + deepest);
    // Closes the gap in the parent indexes. No row can still name the erased one as its parent,
    // since the deepest go first.
    for (FolderRow& r : rows_)
      if (r.parent > deepest) --r.parent;
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    // The mark follows the target through the erasures, which may have changed its index.
    if (rows_[i].mark) {
      rows_[i].mark = 0;
      selection_ = static_cast<int16_t>(i);
    }
  }
  return GetSelect();
}

int16_t CFolderCtl::SetSelectDrv(int16_t drive) {
  if (drive < 0 || drive > 25) return -1;
  char root[4] = {static_cast<char>('A' + drive), ':', '\\', 0};
  int16_t found = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    std::string p = sysroster::Upper(rows_[i].path);
    if (!p.empty() && p.back() != '\\') p += '\\';
    // No early exit, so the last matching row wins. "c:" and "C:\" both compare as "C:\".
    if (p == root) found = static_cast<int16_t>(i);
  }
  // A drive the current view hides cannot be selected, since SetSelect works by list number.
  if (found < 0 || ListOfRow(found) < 0) return -1;
  return SetSelect(ListOfRow(found));
}

// Returns 0 both without a parent and when the view hides the parent; the selection then stays as
// it was.
int16_t CFolderCtl::SelectParent() {
  if (rows_.empty() || rows_[selection_].parent < 0) return 0;
  int16_t r = SetSelect(ListOfRow(rows_[selection_].parent));
  return r < 0 ? 0 : r;
}

// Moves the selection to a named child, adding its row if needed. Mode 0 is a folder, 1 an image
// file shown as a virtual floppy, 2 a folder inside one. Returns a row index, not a list number,
// or -1.
int16_t CFolderCtl::SelectChiled(const char* name, int16_t mode) {
  if (!name || rows_.empty()) return -1;
  std::string n = name;
  // "X: label" is the tree's form of "label (X:)".
  if (n.size() > 3 && n[1] == ':' && n[2] == ' ') {
    char b[600];
    // "C: Disk" turns back into "Disk (C:)", the form in which the shell's listing names the
    // drive.
    std::snprintf(b, sizeof b, "%s (%c%c)", n.c_str() + 3, n[0], n[1]);
    n = b;
  }
  FolderRow& sel = rows_[selection_];
  // Below a virtual floppy the disk has nothing to look up, so the child is taken on trust as a
  // folder inside the image.
  if (mode == 0 && (sel.role == 4 || sel.role == 3)) mode = 2;
  if (mode != 2) {
    // The disk overrides the caller's mode: an existing file gives 1, anything else 0.
    switch (sysroster::GetHost().Look(sysroster::Join(sel.path, n))) {
      case sysroster::Host::kFile: mode = 1; break;
      default: mode = 0; break;
    }
  }
  if (mode == 0) {
    std::string want = sysroster::Upper(n);
    // A child already in the tree is reused instead of added twice. Children stand after their
    // parent, so the search can start past the selection.
    for (size_t i = static_cast<size_t>(selection_) + 1; i < rows_.size(); ++i) {
      if (rows_[i].parent != selection_) continue;
      if (sysroster::Upper(rows_[i].name) == want || sysroster::Upper(rows_[i].view) == want) {
        selection_ = static_cast<int16_t>(i);
        return selection_;
      }
    }
    int16_t row = -1;
    // Up to six reads with a pause before each one after the first, which gives a drive time to
    // become ready. A name that does not exist also goes through all six.
    for (int attempt = 0; attempt < 6 && row < 0; ++attempt) {
      if (attempt) sysroster::GetHost().Pause(500);
      row = ReadChildren(selection_, n.c_str());
    }
    if (row < 0) return -1;
    // Set directly rather than through SetSelect, so other open branches are not pruned.
    selection_ = row;
    return row;
  }
  FolderRow r;
  r.parent = selection_;
  r.layer = static_cast<int16_t>(sel.layer + 1);
  r.name = r.view = n;
  r.attributes = 0;
  if (mode == 1) {
    r.role = 4;
    r.path = sysroster::Join(sel.path, n);
    r.path2 = sysroster::ListOf(r.path);
    r.type = "仮想FD";
    char icon[262];
    getQzrIconPath(icon);
    r.iconPath = icon;
    r.iconClosed = r.iconOpen = 3;
  } else {
    r.role = 3;
    // Folders inside an image keep the path of the image file; only the component list grows.
    // Folder F in C:\X.IMG has path C:\X.IMG and the list C:, X.IMG, F.
    r.path = sel.path;
    r.path2 = sysroster::AddComponent(sel.path2.empty() ? sysroster::ListOf(sel.path) : sel.path2, n);
    r.type = "ファイル フォルダ";
  }
  r.vrph = sel.vrph + "\\" + n;
  r.vrph2 = sysroster::AddComponent(sel.vrph2, n);
  int16_t at = static_cast<int16_t>(selection_ + 1);
  // The reference sel may dangle from here on, so all its fields are used above.
  rows_.insert(rows_.begin() + at, r);
  for (size_t i = static_cast<size_t>(at) + 1; i < rows_.size(); ++i)
    if (rows_[i].parent >= at) ++rows_[i].parent;
  selection_ = at;
  return at;
}

// Starts with the row itself, so a root is its own ancestor. Returns -1 when the climb passes the
// desktop.
int16_t CFolderCtl::RootAncestor(int16_t row, bool withVirtual) const {
  while (row >= 0) {
    if (sysroster::IsRootRole(rows_[row].role, withVirtual)) return row;
    row = rows_[row].parent;
  }
  return -1;
}

int16_t CFolderCtl::SelectRoot(int16_t flag) {
  int16_t r = RootAncestor(selection_, flag != 0);
  if (r >= 0) selection_ = r;
  return 1;
}

// Role 1, that of the desktop, stands for a selection with no drive above it.
int16_t CFolderCtl::GetRootRole(int16_t flag) {
  int16_t r = rows_.empty() ? -1 : RootAncestor(selection_, flag != 0);
  return r < 0 ? 1 : rows_[r].role;
}

int16_t CFolderCtl::IsParent() {
  if (rows_.empty()) return 0;
  // Drives are the top level in the drive-only views, so a parent exists from layer 3 on; in the
  // full tree it exists from layer 1 on.
  return rows_[selection_].layer >= (fdView_ ? 3 : 1) ? 1 : 0;
}

int16_t CFolderCtl::GetTopParent() {
  if (fdView_ == 0 || rows_.empty()) return 0;
  return ListOfRow(RootAncestor(selection_, false));
}

// Opens the tree down to the components of a list: from the drive root the first one names
// (fromRoot), or from the desktop past the first one (a virtual path).
int16_t CFolderCtl::OpenComponents(const char* list, bool fromRoot) {
  // The list ends at an empty component or at kListCapacity. A null list yields no components and
  // takes the failure path below.
  std::vector<std::string> comps;
  for (size_t i = 0; list && i < CPathCtl::kListCapacity && list[i];) {
    size_t n = strnlen(list + i, CPathCtl::kListCapacity - i);
    comps.emplace_back(list + i, n);
    i += n + 1;
  }
  int16_t result = 0;
  bool ok = !comps.empty();
  if (ok && fromRoot) {
    ok = comps[0].size() == 2 && comps[0][1] == ':';
    if (ok) {
      char d = comps[0][0];
      if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 32);
      ok = SetSelectDrv(static_cast<int16_t>(d - 'A')) >= 0;
    }
  } else if (ok) {
    ok = SetSelect(0) >= 0;
  }
  // Component 0 was used up by the drive or the desktop. With "C:", "A", "B" the loop opens A,
  // then B inside it, each step starting from the selection the last one left.
  for (size_t i = 1; ok && i < comps.size(); ++i) {
    result = SelectChiled(comps[i].c_str(), 0);
    ok = result >= 0;
  }
  if (!ok) {
    // A path that opens only in part is abandoned and the desktop selected, which also prunes rows
    // added on the way.
    SetSelect(0);
    return 0;
  }
  return result;
}

int16_t CFolderCtl::SetDefaultPath2(const char* list) { return OpenComponents(list, true); }

int16_t CFolderCtl::SetDefaultPath(const char* dos) {
  if (fdView_ != 0 || !dos) return 0;
  // The two NULs put back the closing empty component that ListOf removes.
  std::string l = sysroster::ListOf(dos) + std::string(2, '\0');
  return OpenComponents(l.c_str(), true);
}

int16_t CFolderCtl::SetDefaultVrph2(const char* list) { return OpenComponents(list, false); }

int16_t CFolderCtl::SetDefaultVrph(const char* vrph) {
  if (fdView_ != 0 || !vrph) return 0;
  std::string l = sysroster::ListOf(vrph) + std::string(2, '\0');
  return OpenComponents(l.c_str(), false);
}

int16_t CFolderCtl::GetSelectRole() { return rows_.empty() ? 0 : rows_[selection_].role; }
void CFolderCtl::GetSelectName(char* out) { Out(out, rows_.empty() ? "" : rows_[selection_].name); }
void CFolderCtl::GetSelectType(char* out) { Out(out, rows_.empty() ? "" : rows_[selection_].type); }

void CFolderCtl::GetSelectPath(char* out) {
  if (rows_.empty()) return Out(out, "");
  FolderRow& r = rows_[selection_];
  // A row that has only a component list gets its DOS path built on first request and stored in
  // the row.
  if (r.path.empty() && !r.path2.empty()) {
    std::vector<char> b(CPathCtl::kListCapacity);
    std::string l = r.path2 + std::string(2, '\0');
    CPathCtl::NewPath2DosPath(fdView_, l.c_str(), b.data());
    r.path = b.data();
  }
  Out(out, r.path);
}

void CFolderCtl::GetSelectPath2(char* out) {
  if (rows_.empty()) return OutList(out, "");
  FolderRow& r = rows_[selection_];
  if (r.path2.empty()) r.path2 = sysroster::ListOf(r.path);
  OutList(out, r.path2);
}

void CFolderCtl::GetSelectVrph(char* out) { Out(out, rows_.empty() ? "" : rows_[selection_].vrph, 522); }
void CFolderCtl::GetSelectVrph2(char* out) { OutList(out, rows_.empty() ? "" : rows_[selection_].vrph2); }

// Writes the part of the path below the drive or virtual floppy, with its number of levels in
// count. A selection that is itself a root, or has none above it, leaves both zero and blank.
void CFolderCtl::WpPath(bool virtualPath, int16_t width, int16_t* count, char* out) {
  if (count) *count = 0;
  if (out) std::memset(out, 0, CPathCtl::kListCapacity);
  if (rows_.empty() || !out) return;
  int16_t steps = 0;
  int16_t row = selection_;
  while (row >= 0 && !sysroster::IsRootRole(rows_[row].role, true)) {
    row = rows_[row].parent;
    ++steps;
  }
  if (row < 0 || steps == 0) return;
  const FolderRow& s = rows_[selection_];
  std::string l = (virtualPath ? s.vrph2 : s.path2) + std::string(2, '\0');
  CPathCtl::NewPath2WpPath(width, l.c_str(), steps, out);
  if (count) *count = steps;
}

void CFolderCtl::GetSelectWpPath(int16_t width, int16_t* count, char* out) {
  WpPath(false, width, count, out);
}
void CFolderCtl::GetSelectWpVrph(int16_t width, int16_t* count, char* out) {
  WpPath(true, width, count, out);
}

void CFolderCtl::GetSelectRootPath(char* out) {
  if (!out || rows_.empty()) return;
  const FolderRow& s = rows_[selection_];
  // The desktop answers with the first three characters of its directory, such as "C:\".
  if (s.role == 1) return Out(out, s.path.substr(0, 3));
  // Roles below 4 leave out untouched. Role 4 passes on and yields the drive that holds the image
  // file, since virtual roots are not accepted here.
  if (s.role < 4) return;
  int16_t r = RootAncestor(selection_, false);
  if (r >= 0) Out(out, rows_[r].path);
}

void CFolderCtl::GetMyCompName(char* out) { Out(out, rows_.size() > 1 ? rows_[1].view : ""); }

// The list still belongs to the row and can go when the row is pruned, so it must not be given to
// FreePidl.
void* CFolderCtl::GetSelectPidl() {
  return rows_.empty() ? nullptr : rows_[selection_].id.get();
}

// Items the tree and the listings leave out.
bool CFolderCtl::Excluded(const FolderRow& parent, const FolderNamespace::Item& it) const {
  if (it.type == "ごみ箱") return true;
  if (parent.layer == 0) {
    if (it.type == "ﾌﾞﾘｰﾌｹｰｽ" || it.type == "Internet Explorer") return true;
    // Bit 27 of a reported second set hides the item on Windows 2000 and later.
    if (it.attr2 != sysroster::kNoSet && (it.attr2 & 0x08000000u) && getWinVerEX() == 4)
      return true;
  } else if (parent.layer == 1) {
    // The entry for the whole network is kept ahead of the next test, which may drop items without
    // an attribute set.
    if (it.view == "ネットワーク全体" || it.view == "ﾈｯﾄﾜｰｸ全体") return false;
    if (it.attr2 == sysroster::kNoSet && !rows_.empty() && rows_[selection_].path.empty())
      return true;
  }
  return false;
}

// Lists the selected folder and starts its enumeration. Returns 0 when ready, 1 on error, and -1
// when the listing failed three times.
int16_t CFolderCtl::ItemReset() {
  ItemEnd();
  systemCount_ = 0;
  if (rows_.empty()) {
    lastErr_ = 4;
    return 1;
  }
  const FolderRow& sel = rows_[selection_];
  std::unique_ptr<sysroster::ItemFolder> folder(new (std::nothrow) sysroster::ItemFolder(sel));
  if (!folder) {
    lastErr_ = 1;
    return 1;
  }
  sysroster::Host& h = sysroster::GetHost();
  for (int failures = 0;;) {
    FolderNamespace::Listing l = folder->List();
    if (l == FolderNamespace::kListed) break;
    if (l == FolderNamespace::kNoFolder) {
      // A removable drive without its medium asks for one.
      bool removable = sel.role == 5 || sel.role == 9 || sel.role == 11;
      // The question repeats for as long as the user chooses to retry; these rounds do not count
      // as failures.
      if (removable && h.RetryBox(owner_, sysroster::kNotReady, std::string())) continue;
      lastErr_ = 5;
      return 1;
    }
    if (++failures == 3) {
      lastErr_ = 6;
      return -1;
    }
    h.Pause(200);
  }
  // The enumeration takes over the folder here; until then the unique_ptr frees it on the early
  // returns.
  sysroster::g_enum.object = sysroster::NewFolderObject(std::move(folder));
  if (!sysroster::g_enum.object) {
    lastErr_ = 1;
    return 1;
  }
  return 0;
}

// Returns 0 with a record, 1 at the end and -1 on failure; the last two also end the enumeration.
// index receives the position in Items(), which differs from the number of items returned once
// some are skipped.
int16_t CFolderCtl::NextItem(CPathCtl* rec, size_t* index) {
  sysroster::ItemFolder* f = sysroster::FolderOfObject(sysroster::g_enum.object);
  if (!f || rows_.empty()) {
    ItemEnd();
    return 1;
  }
  const FolderRow& s = rows_[selection_];
  while (sysroster::g_enum.pos < f->Items().size()) {
    size_t i = sysroster::g_enum.pos++;
    const FolderNamespace::Item& it = f->Items()[i];
    if (Excluded(s, it)) continue;
    // With the network hidden the desktop lists its first system folder only.
    if (s.layer == 0 && netHidden_ && it.systemFolder && systemCount_++ >= 1) continue;
    FolderRow r;
    r.name = r.view = it.view;
    r.path = it.path;
    r.path2 = sysroster::ListOf(it.path);
    r.type = it.type;
    r.layer = static_cast<int16_t>(s.layer + 1);
    r.attributes = it.attributes;
    r.attr2 = it.attr2;
    r.vrph = s.vrph + "\\" + it.view;
    r.vrph2 = sysroster::AddComponent(s.vrph2, it.view);
    if (!Fill(r, rec)) {
      lastErr_ = 7;
      ItemEnd();
      return -1;
    }
    if (index) *index = i;
    return 0;
  }
  ItemEnd();
  return 1;
}

int16_t CFolderCtl::ItemNext(CPathCtl* rec) { return NextItem(rec, nullptr); }

void CFolderCtl::ItemEnd() {
  sysroster::ReleaseFolderObject(sysroster::g_enum.object);
  sysroster::g_enum = sysroster::Enumeration();
}

// Runs a new enumeration to its match, which replaces one in progress, and ends it before
// returning. The caller owns the result and frees it with FreePidl; rec, if given, describes the
// match.
void* CFolderCtl::GetItemPidl(const char* name, CPathCtl* rec) {
  if (!name) return nullptr;
  if (ItemReset() != 0) {
    ItemEnd();
    return nullptr;
  }
  CPathCtl own;
  CPathCtl* r = rec ? rec : &own;
  std::string want = sysroster::Upper(name);
  void* found = nullptr;
  size_t i = 0;
  int16_t got;
  while ((got = NextItem(r, &i)) == 0) {
    const char* view = r->GetView();
    const char* path = r->GetPath();
    if ((view && sysroster::Upper(view) == want) ||
        (path && sysroster::Upper(sysroster::LastComponent(path)) == want)) {
      sysroster::ItemFolder* f = sysroster::FolderOfObject(sysroster::g_enum.object);
      // Ids() runs parallel to Items(), so the index from NextItem picks the matching identifier.
      found = sysroster::NewIdList(f->Ids()[i]);
      if (!found) lastErr_ = 1;
      break;
    }
  }
  // Error 8 means the end was reached without a match. The error NextItem set on failure, or the
  // one for a failed allocation, is kept.
  if (!found && got != 0 && got != -1) lastErr_ = 8;
  ItemEnd();
  return found;
}

void CFolderCtl::FreePidl(void* p) {
  if (p) sysroster::ItemFree(p);
}

void* CFolderCtl::GetItemInterFace() { return sysroster::g_enum.object; }

// Copies the first identifier only and closes it with the two zero bytes that end an ID list. A
// size of 20 allocates 22 bytes; a size of 0 gives an empty list.
void* CFolderCtl::CopyItemID(const void* p) {
  if (!p) return nullptr;
  uint16_t n = sysroster::FirstIdSize(p);
  uint8_t* c = static_cast<uint8_t*>(sysroster::ItemAlloc(static_cast<size_t>(n) + 2));
  if (!c) return nullptr;
  if (n) std::memcpy(c, p, n);
  c[n] = c[n + 1] = 0;
  return c;
}

// Members a header would otherwise inline: defined here so that the library exports them.
void CFolderCtl::SetSrcDst(int16_t v) { srcDst_ = v; }
// Makes Next start again at the first visible row; the selection does not change.
void CFolderCtl::Reset() { cursor_ = 0; }
void* CFolderCtl::GetImageList() { return nullptr; }
int16_t CFolderCtl::GetLastErr() const { return lastErr_; }
void* CFolderCtl::Malloc() { return malloc_; }
