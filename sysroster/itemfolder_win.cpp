// The folder object on Windows: a COM object with IShellFolder over one folder of the
// browser's namespace, and its IEnumIDList. It understands this library's item ids only.
// Offered: EnumObjects, BindToObject (IShellFolder of a sub-folder), CompareIDs,
// GetAttributesOf, GetDisplayNameOf (STRRET_OFFSET into the id) and ParseDisplayName of a
// child's name; the view, storage, UI-object and renaming requests give E_NOTIMPL.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <new>
#include <string>
#include <vector>

#include "sysroster/itemid.h"

namespace sysroster {

// Presents an ItemFolder to COM callers: FolderObject answers the IShellFolder requests from the
// folder it owns, and IdEnum gives out that folder's ids as separate lists. Both take reference
// counting and interface lookup from ComObject. Parsing a name and enumerating list the folder on
// first use, while binding, comparing, attributes and display names work from the id bytes without
// a listing. Id lists given to callers come from the COM task allocator, so the caller frees them.
void* ItemAlloc(size_t n) { return CoTaskMemAlloc(n); }
void ItemFree(void* p) { CoTaskMemFree(p); }

// The caller owns the reference SHGetMalloc adds and gives it back through DropShellAllocator,
// which also accepts the null of a failed call.
void* ShellAllocator() {
  IMalloc* m = nullptr;
  return SUCCEEDED(SHGetMalloc(&m)) ? m : nullptr;
}
void DropShellAllocator(void* allocator) {
  if (allocator) static_cast<IMalloc*>(allocator)->Release();
}

namespace {

// The IUnknown part of a COM object with one interface I besides IUnknown. It is made with
// one reference and deletes itself with the last.
template <class I>
class ComObject : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is taken from the interlocked result and not read from refs_ again, since after
    // the delete the member no longer exists.
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }

 protected:
  explicit ComObject(REFIID iid) : iid_(iid) {}
  virtual ~ComObject() = default;

 private:
  const IID iid_;
  LONG refs_ = 1;
};

// Holds its own copy of the ids, so listing the folder again does not disturb an enumeration under
// way. pos_ is the next id to give out and never passes ids_.size().
class IdEnum : public ComObject<IEnumIDList> {
 public:
  explicit IdEnum(std::vector<std::string> ids)
      : ComObject(IID_IEnumIDList), ids_(std::move(ids)) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) override {
    if (!rgelt || (celt > 1 && !fetched)) return E_POINTER;
    ULONG got = 0;
    while (got < celt && pos_ < ids_.size()) {
      uint8_t* p = NewIdList(ids_[pos_]);
      // On a failed allocation pos_ stays on this id, so the next call tries it again; the lists
      // already given out stay with the caller.
      if (!p) break;
      rgelt[got++] = reinterpret_cast<LPITEMIDLIST>(p);
      ++pos_;
    }
    if (fetched) *fetched = got;
    return got == celt ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    // With 5 ids and pos_ at 3, Skip(4) finds 2 left, moves pos_ to 5 and returns S_FALSE.
    size_t left = ids_.size() - pos_;
    pos_ += celt < left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** out) override {
    if (!out) return E_POINTER;
    IdEnum* e = new (std::nothrow) IdEnum(ids_);
    if (!e) return E_OUTOFMEMORY;
    e->pos_ = pos_;
    *out = e;
    return S_OK;
  }

 private:
  ~IdEnum() override = default;
  std::vector<std::string> ids_;
  size_t pos_ = 0;
};

class FolderObject : public ComObject<IShellFolder> {
 public:
  explicit FolderObject(std::unique_ptr<ItemFolder> f)
      : ComObject(IID_IShellFolder), folder_(std::move(f)) {}
  ItemFolder* Folder() { return folder_.get(); }

  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND, IBindCtx*, LPWSTR name, ULONG* eaten,
                                             PIDLIST_RELATIVE* ppidl, ULONG* attrs) override {
    if (!ppidl) return E_POINTER;
    *ppidl = nullptr;
    if (!name || !Listed()) return E_INVALIDARG;
    char b[1024];
    // A name that does not fit b makes the conversion return 0, which is reported as an invalid
    // argument; the name is not cut short.
    int n = WideCharToMultiByte(CP_ACP, 0, name, -1, b, sizeof b, nullptr, nullptr);
    if (n <= 0) return E_INVALIDARG;
    int i = folder_->Find(b);
    if (i < 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    uint8_t* p = NewIdList(folder_->Ids()[i]);
    if (!p) return E_OUTOFMEMORY;
    *ppidl = reinterpret_cast<PIDLIST_RELATIVE>(p);
    if (eaten) *eaten = static_cast<ULONG>(lstrlenW(name));
    if (attrs) *attrs &= folder_->Items()[i].attributes;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumObjects(HWND, SHCONTF flags, IEnumIDList** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Listed()) return E_FAIL;
    // Every item of this namespace is a folder.
    std::vector<std::string> ids;
    // Without SHCONTF_FOLDERS the caller gets an empty enumerator and S_OK, not an error.
    if (flags & SHCONTF_FOLDERS) ids = folder_->Ids();
    IdEnum* e = new (std::nothrow) IdEnum(std::move(ids));
    if (!e) return E_OUTOFMEMORY;
    *out = e;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx*, REFIID riid,
                                         void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!pidl || FirstIdSize(pidl) == 0) return E_INVALIDARG;
    if (!IsEqualIID(riid, IID_IShellFolder) && !IsEqualIID(riid, IID_IUnknown))
      return E_NOINTERFACE;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pidl);
    std::unique_ptr<ItemFolder> f;
    // Each id is bound in the folder of the one before it. For ids of 40 and 30 bytes p moves by
    // 40, then 30, and the size 0 found at byte 70 ends the walk.
    for (uint16_t n; (n = FirstIdSize(p)) != 0; p += n) {
      std::unique_ptr<ItemFolder> next = (f ? f.get() : folder_.get())->Bind(p, n);
      if (!next) return E_INVALIDARG;
      f = std::move(next);
    }
    FolderObject* o = new (std::nothrow) FolderObject(std::move(f));
    if (!o) return E_OUTOFMEMORY;
    *ppv = static_cast<IShellFolder*>(o);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID,
                                          void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE a,
                                       PCUIDLIST_RELATIVE b) override {
    FolderNamespace::Item x, y;
    if (!a || !b || !DecodeItemId(reinterpret_cast<const uint8_t*>(a), FirstIdSize(a), &x) ||
        !DecodeItemId(reinterpret_cast<const uint8_t*>(b), FirstIdSize(b), &y))
      return E_INVALIDARG;
    int c = lstrcmpiA(x.name.c_str(), y.name.c_str());
    // The order travels as a signed 16-bit number in the HRESULT's code: -1 becomes 0xFFFF, giving
    // 0x0000FFFF, which still counts as success.
    short r = static_cast<short>(c < 0 ? -1 : c > 0 ? 1 : 0);
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, static_cast<USHORT>(r));
  }

  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT cidl, PCUITEMID_CHILD_ARRAY apidl,
                                            SFGAOF* inout) override {
    if (!inout || (cidl && !apidl)) return E_POINTER;
    // Starting from all bits leaves *inout unchanged for an empty array; each item then clears the
    // bits it lacks, so what stays is common to all.
    SFGAOF all = ~SFGAOF(0);
    for (UINT i = 0; i < cidl; ++i) {
      FolderNamespace::Item it;
      if (!apidl[i] ||
          !DecodeItemId(reinterpret_cast<const uint8_t*>(apidl[i]), FirstIdSize(apidl[i]), &it))
        return E_INVALIDARG;
      all &= it.attributes;
    }
    *inout &= all;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*,
                                          void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF flags,
                                             STRRET* out) override {
    if (!out) return E_POINTER;
    FolderNamespace::Item it;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pidl);
    if (!p || !DecodeItemId(p, FirstIdSize(p), &it)) return E_INVALIDARG;
    // Both texts lie in the id: the name at the header's end, the path after it.
    size_t at = kItemIdHeader;
    bool parsing = (flags & SHGDN_FORPARSING) != 0;
    if (parsing && !it.path.empty()) {
      // For name Docs and path C:\A\Docs, at is 12 + 5 = 17, the whole path. In-folder, the search
      // from index 7 finds the separator at 4, so at becomes 17 + 5 = 22, the text Docs. Starting
      // at size - 2 passes over a separator at the end.
      at += it.name.size() + 1;
      if (flags & SHGDN_INFOLDER) {
        size_t cut = it.path.find_last_of("\\/", it.path.size() - 2);
        if (it.path.size() > 3 && cut != std::string::npos) at += cut + 1;
      }
    }
    // An offset needs no allocation; the text is valid as long as the caller keeps pidl.
    out->uType = STRRET_OFFSET;
    out->uOffset = static_cast<UINT>(at);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF,
                                      PITEMID_CHILD* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  ~FolderObject() override = default;
  // Lists the folder at first use. A failed listing leaves Listed() false, so the next request
  // tries again.
  bool Listed() {
    return folder_->Listed() || folder_->List() == FolderNamespace::kListed;
  }
  std::unique_ptr<ItemFolder> folder_;
};

}  // namespace

// The pointer becomes void* as an IShellFolder, and the two functions below cast back from that
// same type, so the three must change together.
void* NewFolderObject(std::unique_ptr<ItemFolder> folder) {
  FolderObject* o = new (std::nothrow) FolderObject(std::move(folder));
  return o ? static_cast<IShellFolder*>(o) : nullptr;
}

void ReleaseFolderObject(void* obj) {
  if (obj) static_cast<IShellFolder*>(obj)->Release();
}

// obj must be a FolderObject, as the downcast is unchecked. The ItemFolder still belongs to it and
// no reference is added.
ItemFolder* FolderOfObject(void* obj) {
  return obj ? static_cast<FolderObject*>(static_cast<IShellFolder*>(obj))->Folder() : nullptr;
}

}  // namespace sysroster
