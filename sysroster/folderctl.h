// CFolderCtl: the folder tree of the family's file dialogs, one flat table of rows in
// depth-first order (desktop, My Computer, the drives, opened folders), with the family's own
// rows for floppy image files (virtual floppies) and word-processor folders.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sysroster/pathctl.h"

namespace sysroster {

// One row of the table.
struct FolderRow {
  uint16_t mark = 0;
  int16_t parent = -1;
  uint16_t permanent = 0;
  int16_t role = 0;
  uint16_t role2 = 0;
  int16_t layer = 0;
  uint32_t attributes = 0;
  uint32_t attr2 = 0;
  int32_t sysClosed = -1, sysOpen = -1, iconClosed = 0, iconOpen = 0;
  std::string iconPath, name, view, path, path2, type, vrph, vrph2;  // lists as bytes
  // The item's id list relative to its parent (see itemid.h); none for the family's own
  // rows (virtual floppies, word-processor folders).
  std::shared_ptr<uint8_t> id;
};

// What the tree is read from: the children of a row (the desktop's, My Computer's drives,
// the sub-folders of a folder with a DOS path).
class FolderNamespace {
 public:
  virtual ~FolderNamespace() = default;
  struct Item {
    std::string name, view, path, type;
    uint32_t attributes = 0, attr2 = 0;
    bool systemFolder = false;  // a virtual shell folder (no path)
  };
  enum Listing {
    kListed,
    kNoFolder,    // the folder cannot be had (no medium, not there)
    kListFailed,  // it is there but cannot be listed
  };
  virtual Listing Children(const FolderRow& row, std::vector<Item>* out) = 0;
};
// The namespace of drives (from the drive queries) and their folders (from the host).
FolderNamespace& DriveNamespace();
void SetFolderNamespace(FolderNamespace* ns);

}  // namespace sysroster

class SYSROSTER_CLASS CFolderCtl {
 public:
  CFolderCtl();
  ~CFolderCtl();
  // Member-wise: rows and their item ids are shared with the copy.
  CFolderCtl& operator=(const CFolderCtl&);
  CFolderCtl(const CFolderCtl& o) : CFolderCtl() { *this = o; }
  static CFolderCtl* NewObject();
  static void DeleteObject(CFolderCtl* p);

  int16_t CreateObject(void* owner);
  void FreeObject();

  int16_t SetFdFlg(int16_t v);
  void SetSrcDst(int16_t v);
  int16_t Count();
  void Reset();
  int16_t Next(CPathCtl* rec);
  int16_t Read(int16_t n, CPathCtl* rec);
  int16_t GetSelect();
  int16_t SetSelect(int16_t n);
  int16_t SetSelectDrv(int16_t drive);
  int16_t SelectParent();
  int16_t SelectChiled(const char* name, int16_t mode);
  int16_t SelectRoot(int16_t flag);
  int16_t GetRootRole(int16_t flag);
  int16_t IsParent();
  int16_t GetTopParent();
  int16_t SetDefaultPath(const char* dos);
  int16_t SetDefaultPath2(const char* list);
  int16_t SetDefaultVrph(const char* vrph);
  int16_t SetDefaultVrph2(const char* list);

  int16_t GetSelectRole();
  void GetSelectName(char* out);
  void GetSelectType(char* out);
  void GetSelectPath(char* out);
  void GetSelectPath2(char* out);
  void GetSelectVrph(char* out);
  void GetSelectVrph2(char* out);
  void GetSelectWpPath(int16_t width, int16_t* count, char* out);
  void GetSelectWpVrph(int16_t width, int16_t* count, char* out);
  void GetSelectRootPath(char* out);
  // The selection's item id list (the row's own; null for the family's own rows).
  void* GetSelectPidl();
  void GetMyCompName(char* out);
  void* GetImageList();
  int16_t GetLastErr() const;

  int16_t ItemReset();
  int16_t ItemNext(CPathCtl* rec);
  void ItemEnd();
  // A copy of the id of the named sub-folder of the selection (free it with FreePidl), the
  // record filled with its data; null when there is none.
  void* GetItemPidl(const char* name, CPathCtl* rec);
  void FreePidl(void* p);
  // The folder object of the current enumeration (itemid.h), null without one; valid until
  // the enumeration ends (AddRef it on Windows to keep it longer).
  void* GetItemInterFace();
  // A copy of the first id of a list, as a list of its own.
  void* CopyItemID(const void* p);
  // The shell allocator (IMalloc* on Windows) while the tree exists.
  void* Malloc();

  // Tests: the rows as they stand.
  const std::vector<sysroster::FolderRow>& Rows() const { return rows_; }

 private:
  bool Visible(const sysroster::FolderRow& r) const;
  int16_t RowOfList(int16_t n) const;
  int16_t ListOfRow(int16_t row) const;
  bool Fill(const sysroster::FolderRow& r, CPathCtl* rec);
  int16_t ReadChildren(int16_t row, const char* wanted);
  void AddRow(int16_t parent, int16_t at, const sysroster::FolderNamespace::Item& it,
              bool permanent);
  int16_t RootAncestor(int16_t row, bool withVirtual) const;
  void WpPath(bool virtualPath, int16_t width, int16_t* count, char* out);
  int16_t OpenComponents(const char* list, bool fromRoot);
  int16_t NextItem(CPathCtl* rec, size_t* index);
  bool Excluded(const sysroster::FolderRow& parent,
                const sysroster::FolderNamespace::Item& it) const;

  void* owner_ = nullptr;
  int16_t selection_ = 0;
  int16_t cursor_ = 0;
  int16_t fdView_ = 0;
  int16_t srcDst_ = 0;
  int16_t lastErr_ = 0;
  bool created_ = false;
  bool netHidden_ = false;
  std::vector<sysroster::FolderRow> rows_;
  void* malloc_ = nullptr;
  uint16_t systemCount_ = 0;  // desktop system folders delivered by ItemNext
};
