// The shared sections as a named file mapping under a named mutex: every process that loads
// the library maps the same 374 bytes; the first one to create it writes the initial image,
// and the mapping goes when the last process unmaps it.
#include <windows.h>

#include <cstring>

#include "sysroster/drives.h"

namespace sysroster {
namespace {

const char kMapName[] = "Local\\Velmora.sysroster.drvInfSh";
const char kMutexName[] = "Local\\Velmora.sysroster.drvInfLock";

HANDLE g_map = nullptr;
HANDLE g_mutex = nullptr;
DrvInfShared* g_view = nullptr;
DrvInfShared g_fallback;  // used only when the mapping cannot be made

HMODULE g_aspi = nullptr;
using SendFn = DWORD(__cdecl*)(void*);
using InfoFn = DWORD(__cdecl*)();
SendFn g_send = nullptr;
InfoFn g_info = nullptr;

void Open() {
  if (g_view) return;
  g_mutex = CreateMutexA(nullptr, FALSE, kMutexName);
  if (g_mutex) WaitForSingleObject(g_mutex, INFINITE);
  g_map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                             sizeof(DrvInfShared), kMapName);
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (g_map)
    g_view = static_cast<DrvInfShared*>(
        MapViewOfFile(g_map, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(DrvInfShared)));
  if (!g_view) {
    g_view = &g_fallback;
    existed = false;
  }
  if (!existed) {
    std::memset(g_view, 0, sizeof(DrvInfShared));
    g_view->fgetdrvInfASPI = -1;
  }
  if (g_mutex) ReleaseMutex(g_mutex);
}

}  // namespace

DrvInfShared* Shared() {
  Open();
  return g_view;
}

void LockShared() {
  Open();
  if (g_mutex) WaitForSingleObject(g_mutex, INFINITE);
}

void UnlockShared() {
  if (g_mutex) ReleaseMutex(g_mutex);
}

void CloseShared() {
  if (g_view && g_view != &g_fallback) UnmapViewOfFile(g_view);
  if (g_map) CloseHandle(g_map);
  if (g_mutex) CloseHandle(g_mutex);
  g_view = nullptr;
  g_map = g_mutex = nullptr;
}

void ResetSharedForTests() {
  LockShared();
  std::memset(g_view, 0, sizeof(DrvInfShared));
  g_view->fgetdrvInfASPI = -1;
  UnlockShared();
}

bool LoadAspiManager() {
  if (g_aspi) return true;
  HMODULE m = LoadLibraryExA("WNASPI32.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!m) return false;
  auto send = reinterpret_cast<SendFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(m, "SendASPI32Command")));
  auto info = reinterpret_cast<InfoFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(m, "GetASPI32SupportInfo")));
  if (!send || !info) {
    FreeLibrary(m);
    return false;
  }
  g_aspi = m;
  g_send = send;
  g_info = info;
  return true;
}

uint32_t CallSendAspi(void* srb) { return g_send ? g_send(srb) : 0xE4; }
uint32_t CallGetAspiSupportInfo() { return g_info ? g_info() : 0xE4u << 8; }

}  // namespace sysroster
