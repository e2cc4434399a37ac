// wizard_run_watch ZELK32 MACRO RESULT EDITOR EDITORLOG: the sample CSV export set up in
// Zelk32's main dialog (its parameter file written here first), the page's macro button, the
// wizard given the macro name MACRO, Next twice and "ﾃｽﾄする": the macro runner the wizard
// starts runs the written macro, whose export must reach RESULT. Then "確認する": the text
// editor (EDITOR, a stub viewer made the prefix's program for .txt files) must be started on
// the macro and find it there whole, as its log EDITORLOG tells. Answers the end messages on
// the way; exits with the runner's exit code (100 and up: a step the watcher did not see).
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/pathutil.h"
#include "engine/core/prmfile.h"
#include "engine/core/xfm.h"
#include "testsupport/gui/guidrive.h"

namespace {

void Press(HWND button) {
  PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// Makes EDITOR the program that opens .txt files (the wizard's editor).
bool SetTextEditor(const std::string& editor) {
  const std::string command = "\"" + editor + "\" \"%1\"";
  HKEY k = nullptr;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, ".txt", &k) != ERROR_SUCCESS) return false;
  LONG r = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("VelmoraStubText"), 16);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) return false;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, "VelmoraStubText\\shell\\Open\\command", &k) != ERROR_SUCCESS)
    return false;
  r = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     DWORD(command.size() + 1));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

std::string ReadAll(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  CloseHandle(h);
  return out;
}

DWORD FindRunner() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 e{sizeof e};
  DWORD pid = 0;
  for (BOOL ok = Process32First(snap, &e); ok && !pid; ok = Process32Next(snap, &e))
    if (_stricmp(e.szExeFile, "ZelkMCR.EXE") == 0) pid = e.th32ProcessID;
  CloseHandle(snap);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: wizard_run_watch ZELK32 MACRO RESULT EDITOR EDITORLOG\n");
    return 2;
  }
  const std::string editorLog = argv[5];
  DeleteFileA(editorLog.c_str());
  if (!SetTextEditor(argv[4])) return 110;
  SetEnvironmentVariableA("VELMORA_STUB_LOG", editorLog.c_str());  // Zelk32 passes it on
  setvbuf(stdout, nullptr, _IONBF, 0);
  PrmSet set{};
  GetInitPrm(&set.prm, &set.opt);
  set.prm.PG = 0x81100005u;  // PTOS sequential file to CSV
  set.prm.ID = NameToDevNo("FDD0");
  std::strcpy(set.prm.IF, "CUSTMAST");
  set.prm.IR = 80;
  set.prm.IB = 240;
  set.prm.KC = 5;  // JEF(12P)
  std::strcpy(set.prm.FF, "C:\\VelmoraSamples\\macros\\fd-custmast.fld");
  std::strcpy(set.prm.MF, argv[3]);
  set.prm.DM = 2;  // delete an old result first
  set.opt.IBMFLG = '0';
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  if (!PrmFileWrite((std::string(windows) + "\\Zelk32.PRM").c_str(), set)) return 101;

  std::string cmd = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 102;
  int rc = 0;
  auto step = [&](bool ok, const char* what, int code) {
    std::printf("%s: %s\n", what, ok ? "yes" : "no");
    if (!ok && !rc) rc = code;
    return ok;
  };
  HWND main = testsupport::WaitForWindow(pi.hProcess, "Velmora32", 10800);
  HWND macroButton = main ? testsupport::WaitForControl(main, 7004) : nullptr;
  HWND wizard = nullptr;
  if (step(macroButton != nullptr, "main dialog with its macro button", 103)) {
    Press(macroButton);
    wizard = testsupport::WaitForWindow(pi.hProcess, "マクロ作成", 11310);
  }
  if (step(wizard != nullptr, "wizard", 104)) {
    HWND name = testsupport::WaitForControl(wizard, 11301);
    if (step(name != nullptr, "macro name field", 105)) {
      SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
      SendMessageA(GetParent(name), WM_COMMAND, MAKEWPARAM(11301, EN_KILLFOCUS), reinterpret_cast<LPARAM>(name));
      Press(GetDlgItem(wizard, 11310));
    }
    if (step(testsupport::WaitForControl(wizard, 11314) != nullptr, "page of the switches", 106)) {
      // No confirmation box and no progress in the main program: the runner alone runs it.
      for (int id : {11315, 11316}) {
        HWND box = testsupport::WaitForControl(wizard, id);
        SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
      }
      Press(GetDlgItem(wizard, 11310));
    }
    HWND test = testsupport::WaitForControl(wizard, 11324);
    if (step(test != nullptr, "last page", 107)) Press(test);
  }
  // The runner the wizard started, to its end; the end messages on the way are answered.
  DWORD runnerPid = 0, start = GetTickCount();
  while (!rc && !(runnerPid = FindRunner()) && GetTickCount() - start < 20000) Sleep(20);
  DWORD code = 0xDEAD;
  if (step(runnerPid != 0, "macro runner started", 108)) {
    HANDLE runner = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, runnerPid);
    while (runner && WaitForSingleObject(runner, 50) == WAIT_TIMEOUT && GetTickCount() - start < 120000) {
      // The end message, or the message of a failed step (ConvMessage), through Zelk32.
      for (const char* t : {"Message (84)", "Message (271)"})
        if (HWND m = FindWindowA(nullptr, t)) PostMessageA(m, WM_COMMAND, 1, 0);
    }
    if (runner) {
      GetExitCodeProcess(runner, &code);
      CloseHandle(runner);
    }
    std::printf("macro runner: exit code %lu\n", code);
  }
  // 確認する: the editor gets the macro's name quoted, and finds the macro as it was written.
  if (!rc && wizard && IsWindow(wizard)) {
    HWND edit = testsupport::WaitForControl(wizard, 11319);
    if (step(edit != nullptr, "editor button", 111)) {
      Press(edit);
      std::string log;
      DWORD asked = GetTickCount();
      while ((log = ReadAll(editorLog)).find("\r\n") == std::string::npos && GetTickCount() - asked < 20000)
        Sleep(20);
      std::printf("editor log: %s", log.empty() ? "(none)\n" : log.c_str());
      const std::string line = std::string("view \"") + argv[4] + "\" \"" + argv[2] + "\"\r\n";
      step(log.compare(0, line.size(), line) == 0, "editor started on the macro", 112);
      const std::string macro = ReadAll(argv[2]);
      const std::string first = macro.substr(0, macro.find_first_of("\r\n"));
      const std::string saw = "file " + std::to_string(macro.size()) + " " + first + "\r\n";
      step(!macro.empty() && log.find(saw) != std::string::npos, "editor found the macro whole", 113);
    }
  }
  if (wizard && IsWindow(wizard)) {
    Press(GetDlgItem(wizard, 11310));  // 終了: the wizard removes its backup copy
    DWORD end = GetTickCount();
    while (IsWindow(wizard) && GetTickCount() - end < 10000) Sleep(20);
    step(!IsWindow(wizard), "wizard ended", 109);
  }
  TerminateProcess(pi.hProcess, 0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  DeleteFileA((std::string(windows) + "\\Zelk32.PRM").c_str());
  if (rc) return rc;
  return code == 0 ? 0 : static_cast<int>(code);
}
