// Path and Shift-JIS string helpers. Every walk steps over a double-byte character whole.
// Strings handed back are allocated with new[]; the caller frees them with delete[].
#pragma once
#include <cstdint>
#include <functional>
#include <string>

int SplitPath(const char* path, char** drive, char** dir, char** name, char** ext);
void ChangeFileExt(char* dest, const char* path, const char* ext);
int IsWildPath(const char* path);
void StrCopyMb(char* dest, const char* src, int n);
char* StrUpperMb(char* s);
char* StrTrimRightMb(char* s);
int StrCmpNoCase(const char* a, const char* b);
char* DevNoToName(uint16_t devCode);
uint16_t NameToDevNo(const char* name);

// The current directory that relative paths are completed with (GetCurrentDirectoryA in
// the Windows build, pathutil_win.cpp; a process-wide setting, "C:\" at first, natively,
// pathutil_posix.cpp).
std::string CurrentDirectory();
void SetNativeCurrentDirectory(const std::string& dir);

// The walk of MakeDirTree over two file-system calls: exists(prefix) and create(prefix).
int MakeDirTreeWith(const char* path, const std::function<bool(const std::string&)>& exists,
                    const std::function<bool(const std::string&)>& create);

// The quoted program and arguments that GetAssocCommand makes of a registered command line.
std::string AssocCommandFromLine(const std::string& commandLine);

#ifdef _WIN32
// Windows handle types as <windows.h> declares them, so that includers do not get all of it.
struct HINSTANCE__;
struct HICON__;
typedef struct HINSTANCE__* HINSTANCE;
typedef struct HICON__* HICON;
int IsFileExist(const char* name);
int MakeDirTree(const char* path);
char* GetAssocCommand(const char* fileType, HINSTANCE instance, HICON* icon);
int IsDaoInstalled();
#endif
