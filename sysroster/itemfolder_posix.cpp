// Natively the shell allocator is the C heap and the folder object is the ItemFolder itself.
#include <cstdlib>

#include "sysroster/itemid.h"

namespace sysroster {
namespace {

struct Allocator {
  void* (*alloc)(size_t);
  void (*free)(void*);
};
const Allocator kAllocator = {std::malloc, std::free};

}  // namespace

void* ItemAlloc(size_t n) { return std::malloc(n); }
void ItemFree(void* p) { std::free(p); }
void* ShellAllocator() { return const_cast<Allocator*>(&kAllocator); }
void DropShellAllocator(void*) {}

void* NewFolderObject(std::unique_ptr<ItemFolder> folder) { return folder.release(); }
void ReleaseFolderObject(void* obj) { delete static_cast<ItemFolder*>(obj); }
ItemFolder* FolderOfObject(void* obj) { return static_cast<ItemFolder*>(obj); }

}  // namespace sysroster
