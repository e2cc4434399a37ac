// A host program for the bridge: its main window has the suite's title, it answers the
// bridge's commands through docbridge's host side and exports the three host functions over
// a record file of fixed 300-byte records. Built once without "readClrExp".
#include <windows.h>

#include <cstdio>
#include <string>

#include "docbridge/docbridge.h"
#include "sysroster/mnu.h"

namespace {
// Answers the bridge's commands from a real window in a process of its own. WinMain creates the
// window under the title a requester looks for, WndProc hands each command to docbridge's host
// side, and that calls back into the functions exported here, which read the record file named in
// the shared block.
constexpr uint32_t kRecord = 300;

long FileSize(const char* name) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}
}  // namespace

extern "C" {

// Requests count from 0, so request 2 reads from byte 600. A file that cannot be opened gives 2; a
// record that cannot be read in full gives 3.
__declspec(dllexport) int16_t seq1recReadExp(int16_t drive, char* name, uint32_t request, uint8_t* buf) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return 2;
  int16_t r = 0;
  if (std::fseek(f, static_cast<long>(request * kRecord), SEEK_SET) != 0 ||
      std::fread(buf, 1, kRecord, f) != kRecord)
    r = 3;
  std::fclose(f);
  return r;
}

// A partial last record is left out of the count but not of the size: 650 bytes give 2 records and
// a size of 650.
__declspec(dllexport) int16_t getRecBlockLenExp(int16_t drive, char* name, uint16_t* count, uint16_t* len,
                                                uint16_t* driveOut, uint32_t* size) {
  long n = FileSize(name);
  if (n < 0) return 2;
  *count = static_cast<uint16_t>(n / kRecord);
  *len = kRecord;
  *driveOut = static_cast<uint16_t>(drive);
  *size = static_cast<uint32_t>(n);
  return 0;
}

#ifndef HOST_WITHOUT_CLEAR
__declspec(dllexport) int16_t readClrExp() { return 0; }
#endif

}  // extern "C"

namespace {

LRESULT CALLBACK WndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    // The exports live in the executable itself, so its own handle is the module to search.
    HMODULE self = GetModuleHandleA(nullptr);
    switch (LOWORD(wp)) {
      case 1324: seq1recReadQzrSide(self); return 0;
      case 1325: seqInfoReadQzrSide(self); return 0;
      case 1326: readClrQzrSide(self); return 0;
      default: break;
    }
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  char app[512] = {}, ver[64] = {};
  getExeTitleForMnu(app, 0);
  getQzrVerStr(ver);
  std::string title = std::string(app) + ver;
  WNDCLASSA wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.lpszClassName = "DocbridgeTestHost";
  RegisterClassA(&wc);
  HWND w = CreateWindowA(wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                         nullptr, inst, nullptr);
  if (!w) return 1;
  MSG m;
  // Commands sent from another process are delivered while this thread waits in GetMessageA. Both
  // WM_QUIT (0) and an error (-1) end the loop.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
