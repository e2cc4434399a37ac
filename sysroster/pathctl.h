// CPathCtl: one folder or file of the shell namespace as the folder browser hands it to the
// family's file dialogs, with its path in three notations and its icons.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(SYSROSTER_BUILD)
// The class is exported only while the library itself is built on Windows; in every other build
// the macro is empty and the declaration stays plain C++.
#define SYSROSTER_CLASS __declspec(dllexport)
#else
#define SYSROSTER_CLASS
#endif

using IconHandle = void*;  // HICON

// Strings and icons are held through raw pointers and handles without a reference count, so a
// record cannot tell whether another one holds the same address.
class SYSROSTER_CLASS CPathCtl {
 public:
  CPathCtl();
  ~CPathCtl();
  // Member-wise: both records then share their strings; only one of them may be freed.
  CPathCtl& operator=(const CPathCtl&);
  CPathCtl(const CPathCtl&);

  static CPathCtl* NewObject();
  static void DeleteObject(CPathCtl* p);
  // None of the three converters is told how large out is, so the caller must provide room for the
  // whole result and its terminator.
  static void DosPath2NewPath(const char* dos, char* out);
  static void NewPath2DosPath(int16_t mode, const char* list, char* out);
  static void NewPath2WpPath(int16_t width, const char* list, int16_t count, char* out);

  int16_t SetName(const char* s);
  int16_t SetView(const char* s);
  int16_t SetType(const char* s);
  int16_t SetVrph(const char* s);
  int16_t SetPath(const char* s);
  int16_t SetPath2(const char* list);
  int16_t SetVrph2(const char* list);
  int16_t AddPath2(const char* component);
  int16_t AddVrph2(const char* component);
  void SetRole(int16_t v);
  void SetRole2(uint32_t v);
  void SetLayer(int16_t v);
  void SetAttr1(uint32_t v);
  void SetAttr2(uint32_t v);
  void SetPathType(int16_t v);
  void SetSystemIconIndx(int16_t closed, int16_t open);
  void SetIconInfo(int32_t closed, int32_t open, const char* iconPath);
  void SetSIcon(IconHandle closed, IconHandle open);
  void SetLIcon(IconHandle closed, IconHandle open);
  int16_t SetData(const char* name, const char* path, const char* type, const char* vrph,
                  int16_t role, int16_t role2, int16_t layer, uint32_t attributes,
                  IconHandle sClosed, IconHandle sOpen, IconHandle lClosed, IconHandle lOpen,
                  int sysClosed, int sysOpen, int iconClosed, int iconOpen,
                  const char* iconPath);

  int16_t GetRole() const;
  uint32_t GetRole2() const;
  int16_t GetLayer() const;
  uint32_t GetAttr1() const;
  uint32_t GetAttr2() const;
  int16_t GetPathType() const;
  int16_t GetSystemIconIndxC() const;
  int16_t GetSystemIconIndxO() const;
  int16_t GetIconIndxC() const;
  int16_t GetIconIndxO() const;
  int16_t GetLastErr() const;
  char* GetName();
  char* GetType();
  char* GetView() const;
  char* GetPath() const;
  char* GetPath2() const;
  char* GetVrph() const;
  char* GetVrph2() const;
  char* GetIconPath() const;

  int16_t CopyName(char* out);
  int16_t CopyPath(char* out);
  int16_t CopyType(char* out);
  int16_t CopyVrph(char* out);
  int16_t CopyIconPath(char* out);
  int16_t CopyPath2(char* out);
  int16_t CopyVrph2(char* out);
  int16_t CopyData(char* name, char* path, char* type, char* vrph);
  int16_t CopyDir(char* out);
  int16_t CopyFileA(char* out);
  int16_t CopyVrdr(char* out);
  int16_t CopyVrfl(char* out);

  // An extractor given to ExtractShellIcon must be an IExtractIconA pointer, because it is cast
  // straight from void* with no query; null makes that function create one of its own. The void*
  // keeps COM headers out of this header.
  IconHandle GetSIconC(void* extractor = nullptr);
  IconHandle GetSIconO(void* extractor = nullptr);
  IconHandle GetLIconC(void* extractor = nullptr);
  IconHandle GetLIconO(void* extractor = nullptr);
  // Inside the class this name hides the Win32 function of the same name, so member code that
  // means the API has to write ::DestroyIcon.
  void DestroyIcon();

  // The walk keeps its state in the object (cutPos_, cut_), not with the caller, so one object can
  // serve only one walk at a time.
  int16_t CutInit(int16_t mode);
  int16_t CutNext(char* out);
  void FreeObject();

  static constexpr uint16_t kListCapacity = 4096;
  // Written as a number of its own: 2 * 4096 + 1 = 8193. A change to kListCapacity does not carry
  // over to it.
  static constexpr uint32_t kListBuffer = 8193;

 private:
  // Takes the address of the field, so one routine can replace the pointer held in whichever text
  // member it is given.
  int16_t SetText(char** field, const char* s, bool nullFrees);
  int16_t SetList(char** field, const char* list);
  int16_t AddList(char** field, const char* component);
  int16_t CopyText(const char* field, char* out);
  int16_t CopyList(const char* field, char* out);
  IconHandle Icon(bool large, bool open, void* extractor);

  int16_t role_;
  uint32_t role2_;
  int16_t layer_;
  uint32_t attr1_;
  uint32_t attr2_;
  int16_t pathType_;
  int16_t reserved_;
  int32_t iconClosed_;
  int32_t iconOpen_;
  char* iconPath_;
  int32_t smallSize_;
  int32_t largeSize_;
  int16_t sysClosed_;
  int16_t sysOpen_;
  // Handles are plain values: a member-wise copy leaves two records naming the same icon, which
  // may be destroyed only once.
  IconHandle sClosed_, sOpen_, lClosed_, lOpen_;
  char* name_;
  char* view_;
  char* path_;
  char* path2_;
  char* type_;
  char* vrph_;
  char* vrph2_;
  int16_t cutPos_;
  char* cut_;
  uint16_t listCapacity_;
  int16_t lastErr_;
};

namespace sysroster {
// The shell's part of CPathCtl (pathctl_win.cpp; nothing natively).
bool ShellName(const char* path, bool typeName, char* out, size_t size);
// 0 done, 4 COM or the extractor not available.
int ExtractShellIcon(const char* iconFile, int index, int size, bool large, void* extractor,
                IconHandle* out);
void DestroyIconHandle(IconHandle h);
}  // namespace sysroster
