// The main program as the engine relies on it, for tests: "forDLL:<class>" registers the
// hidden window under that class and answers the engine's messages; "forDUMP:0256 <file>"
// notes the dump request. Everything it is asked is appended to the file named by
// VELMORA_STUB_LOG (else stubzelk.log beside it). The steps of the cell reader's progress
// (message 0x1704) are answered 0; VELMORA_STUB_PLAN_CANCEL=N answers the N-th cancel poll
// (step 6) with a cancel.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/settings.h"
#include "engine/core/bridge.h"
#include "engine/core/prmfile.h"

namespace {
std::string g_log;
LONG g_status = 0, g_result = 0, g_finished = 0;
HWND g_current = nullptr;
PrmSet g_store;
long g_cancelAt = 0, g_polls = 0;

void Note(const std::string& text) {
  HANDLE h = ::CreateFileA(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string line = text + "\r\n";
  DWORD n = 0;
  ::WriteFile(h, line.data(), DWORD(line.size()), &n, nullptr);
  ::CloseHandle(h);
}

std::string PrmPath() { return settings::Current().WindowsFolder() + "\\Zelk32.PRM"; }
std::string CtlPath() { return settings::Current().TempFolder() + "\\Zelk32.~CTL"; }

// The screens of the stand-in: the input boxes fill what they are asked for.
uint32_t RunScreen(uint32_t code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "run %08X", code);
  std::string note = buf;
  if (code == 0x21000000u || code == 0x22000000u) {
    std::vector<uint32_t> ids;
    HANDLE h = ::CreateFileA(CtlPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      std::vector<uint8_t> bytes(xfm::kCtlFileSize);
      DWORD n = 0;
      ::ReadFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
      ::CloseHandle(h);
      ids = xfm::ParseControlFile(bytes.data(), n);
    }
    note += " ids";
    for (uint32_t id : ids) {
      note += " " + std::to_string(id);
      if (id == 5003) g_store.prm.IR = 80;
      if (id == 5001) std::snprintf(g_store.prm.IF, sizeof g_store.prm.IF, "TYPED");
    }
    g_store.prm.result = 84;
  } else if (code == 0x19000000u) {
    note += std::string(" pg ") + std::to_string(g_store.prm.PG);
    g_store.prm.result = 84;
  } else {
    Note(note + " none");
    return 239;
  }
  Note(note);
  if (code == 0x21000000u || code == 0x22000000u) PrmFileWrite(PrmPath().c_str(), g_store);
  return g_store.prm.result;
}

// A step of the cell reader's progress window: noted, and answered 0 (go on) but for the
// chosen cancel poll.
LRESULT PlanStep(WPARAM step) {
  Note("plan " + std::to_string(step));
  if (step == 6 && g_cancelAt > 0 && ++g_polls == g_cancelAt) return 1;
  return 0;
}

LRESULT CALLBACK AutoWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case xfm::kMsgRun:
      g_status = 1;
      g_result = 239;
      PrmFileRead(PrmPath().c_str(), &g_store);
      g_store.prm.result = 0;
      g_result = LONG(RunScreen(uint32_t(lp)));
      g_status = 2;
      ++g_finished;
      return 0;
    case xfm::kMsgShow:
      g_status = 1;
      Note("show " + std::to_string(lp));
      g_result = 6;
      g_status = 2;
      ++g_finished;
      return 0;
    case xfm::kMsgStatus:
      return wp == xfm::kStatusFinishedCount ? g_finished : g_status;
    case xfm::kMsgResult:
      return g_result;
    case xfm::kMsgPlanStep:
      return PlanStep(wp);
    case xfm::kMsgFront:
      if (g_current) ::SetForegroundWindow(g_current);
      return 0;
    case xfm::kMsgCurrentDialog:
      g_current = reinterpret_cast<HWND>(lp);
      return 0;
    case WM_CLOSE:
      Note("close");
      ::DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH] = {};
  if (::GetEnvironmentVariableA("VELMORA_STUB_LOG", log, MAX_PATH)) {
    g_log = log;
  } else {
    ::GetModuleFileNameA(nullptr, log, MAX_PATH);
    g_log = std::string(log).substr(0, std::string(log).find_last_of('\\') + 1) + "stubzelk.log";
  }
  char cancel[32] = {};
  if (::GetEnvironmentVariableA("VELMORA_STUB_PLAN_CANCEL", cancel, sizeof cancel)) g_cancelAt = std::atol(cancel);
  // The program's own name and its arguments, as CreateProcess passed them.
  std::string line = ::GetCommandLineA();
  size_t at = line.find(" forD");
  std::string args = at == std::string::npos ? "" : line.substr(at + 1);
  Note("start " + args);
  if (args.compare(0, 8, "forDUMP:") == 0) {
    // "forDUMP:0256", a blank, then the file; a quoted file loses its quotes.
    std::string file = args.size() > 13 ? args.substr(13) : "";
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
    Note("dump " + args.substr(8, 4) + " " + file);
    return 0;
  }
  if (args.compare(0, 7, "forDLL:") != 0) return 2;
  std::string cls = args.substr(7);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = AutoWndProc;
  wc.hInstance = inst;
  wc.lpszClassName = cls.c_str();
  if (!::RegisterClassA(&wc)) return 3;
  HWND w = ::CreateWindowA(cls.c_str(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
  if (!w) return 4;
  MSG m;
  while (::GetMessageA(&m, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&m);
    ::DispatchMessageA(&m);
  }
  return 0;
}
