// Item ids of the folder browser and the folder object over its namespace.
//
// An item id list is a run of ids, each a little-endian u16 size (its own two bytes
// included) followed by its data, ended by a size of 0. The ids this library makes carry:
//
//   offset 0   u16  size of the id
//   offset 2   u8   0x56, the mark of this library's ids
//   offset 3   u8   kind: 1 a folder without a path (My Computer, network places),
//                   2 a drive root, 3 a folder with a path
//   offset 4   u32  shell attributes (SFGAO)
//   offset 8   u32  second attribute set (0xFFFFFFFF none)
//   offset 12  name, NUL-ended: the display name in its folder
//              path, NUL-ended: the parsing name (DOS path; empty without one)
//
// They are understood by this library's folder object, not by the Windows shell's functions.
// Lists are allocated with the shell allocator (the COM task allocator on Windows), so a
// caller frees them with it or with CFolderCtl::FreePidl.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sysroster/folderctl.h"

namespace sysroster {

constexpr uint8_t kItemIdMark = 0x56;
constexpr size_t kItemIdHeader = 12;

// Names as the folders compare them: the ASCII letters in upper case, the second byte of a
// Shift-JIS character left as it is.
std::string Upper(std::string s);
// The last component of a path, separators at its end not counted.
std::string LastComponent(std::string path);

// One id (without the list's end), or "" when the texts do not fit a u16 size.
std::string EncodeItemId(const FolderNamespace::Item& it);
// The first id of p, read within `avail` bytes; false when it is not one of this library's
// or is cut short.
bool DecodeItemId(const uint8_t* p, size_t avail, FolderNamespace::Item* out);
// Size of the first id of a list (0 for the list's end).
uint16_t FirstIdSize(const void* list);

// The shell allocator.
void* ItemAlloc(size_t n);
void ItemFree(void* p);
// A reference to the allocator (IMalloc* on Windows, a table of the two routines natively)
// and its release.
void* ShellAllocator();
void DropShellAllocator(void* allocator);
// A new list of one id (or none: the empty list), allocated with the shell allocator.
uint8_t* NewIdList(const std::string& id);
// A row's id list, freed with the shell allocator when the last row holding it goes.
using SharedIdList = std::shared_ptr<uint8_t>;
SharedIdList ShareIdList(uint8_t* list);

// A folder of the namespace as the folder object sees it: the row it stands for, its
// listing and the ids of its items.
class ItemFolder {
 public:
  explicit ItemFolder(const FolderRow& row) : row_(row) {}
  const FolderRow& Row() const { return row_; }
  // Reads the folder (again).
  FolderNamespace::Listing List();
  bool Listed() const { return listed_; }
  const std::vector<FolderNamespace::Item>& Items() const { return items_; }
  const std::vector<std::string>& Ids() const { return ids_; }
  // Index of the item whose display name or last path component equals `name` (case of
  // ASCII letters ignored), -1 when none.
  int Find(const std::string& name) const;
  // The folder of a child id of this folder; null when the id is not one of this library's
  // or names no folder.
  std::unique_ptr<ItemFolder> Bind(const uint8_t* id, size_t avail) const;

 private:
  FolderRow row_;
  bool listed_ = false;
  std::vector<FolderNamespace::Item> items_;
  std::vector<std::string> ids_;
};

// The object CFolderCtl::GetItemInterFace hands out for a folder: on Windows a COM object
// with IShellFolder over the folder (itemfolder_win.cpp), natively the ItemFolder itself.
// Made with one reference; ReleaseFolderObject drops it.
void* NewFolderObject(std::unique_ptr<ItemFolder> folder);
void ReleaseFolderObject(void* obj);
ItemFolder* FolderOfObject(void* obj);

}  // namespace sysroster
