/*
 * Starts the program, runs it in one of three modes and saves the parameters at the end.
 * InitInstance settles DAO and the resource module, parses the command line, then shows the dump
 * view, serves the engine through a hidden window, or runs one screen for the user. The whole run
 * happens inside InitInstance, which answers FALSE on every path. The parameter store must be
 * installed before that, because the Prm calls go straight to it. ExitInstance makes the exit save
 * unless the mode has switched it off.
 */
#include "app/shell/startup/zelkapp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/automation/autownd.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/startup/cmdline.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "common/registry.h"
#include "platterlib/driver/rawfddio.h"

CWnd* AutoWnd = nullptr;
// Registering, creating and unregistering the window class all read this buffer, so it must be
// filled before the first registration and stay unchanged until the last release.
char AutoWndClassName[64] = {};
int32_t AutomationMode = 0;

namespace {
// Counts registrations: the first one registers the class, the last release removes it, using the
// instance kept from the first.
int32_t g_classUsers = 0;
HINSTANCE g_classInstance = nullptr;
HINSTANCE g_resInstance = nullptr;

// Runs a screen object a launcher created without a parent.
void RunScreenObject(CWinApp* app, INT_PTR object) {
  // The launcher's answer is an object pointer carried as INT_PTR, and this function takes
  // ownership of it. A null answer ends quietly.
  auto* screen = reinterpret_cast<CDialog*>(object);
  if (!screen) return;
  app->m_pMainWnd = screen;
  screen->DoModal();
  // Cleared before the delete so that the application never points to a destroyed screen.
  app->m_pMainWnd = nullptr;
  delete screen;
}
}  // namespace

void SetResInstance(HINSTANCE instance) {
  g_resInstance = instance;
  ClasslibSetResourceHandle(instance);
}
// Until a resource module is set, the program's own module is used.
HINSTANCE GetResInstance() { return g_resInstance ? g_resInstance : GetModuleHandleA(nullptr); }

void RegisterAutoWndClass(HINSTANCE instance) {
  if (g_classUsers++ == 0) {
    g_classInstance = instance;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = AutoWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = AutoWndClassName;
    RegisterClassA(&wc);  // a failure shows later as no window; nothing is reported
  }
}

void UnregisterAutoWndClass() {
  // The test for a positive count keeps a release without a registration from driving the count
  // below zero.
  if (g_classUsers > 0 && --g_classUsers == 0) UnregisterClassA(AutoWndClassName, g_classInstance);
}

// Answers 1 only when dao360.dll exists in the common files folder and ODBCJT32.DLL in the system
// folder has at least version 4.0.3711.8; a failed lookup gives 0.
int CConvApp::CheckDao() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SoftWare\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  char dir[256] = {};
  // A registry string may come without its terminator. One byte less is offered, so the last zero
  // of dir always ends the text.
  DWORD size = sizeof dir - 1, type = 0;
  LONG r = RegQueryValueExA(key, "CommonFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(dir), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return 0;  // no folder to look in
  std::string dao = std::string(dir) + "\\Microsoft Shared\\Dao\\dao360.dll";
  if (GetFileAttributesA(dao.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  char sys[MAX_PATH];
  GetSystemDirectoryA(sys, sizeof sys);
  std::string jet = std::string(sys) + "\\ODBCJT32.DLL";
  DWORD handle = 0, n = GetFileVersionInfoSizeA(jet.c_str(), &handle);
  if (n == 0) return 0;
  std::string info(n, '\0');
  // Will point into info, which must therefore live until the version text is built.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!GetFileVersionInfoA(jet.c_str(), 0, n, info.data()) ||
      !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &len) || !fixed)
    return 0;
  char text[64];
  // Padding to six digits makes the text comparison follow the numbers: 10000 becomes "010000" and
  // sorts after "003711", while a plain "10000" would sort before "3711". A 16-bit part has at
  // most five digits.
  std::snprintf(text, sizeof text, "%06u.%06u.%06u.%06u", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  return std::strcmp(text, "000004.000000.003711.000008") >= 0 ? 1 : 0;
}

BOOL CConvApp::InitInstance() {
  ClasslibInitCommonControls();
  DaoAvailable = CheckDao();
  regkey_s* product = RegKeyOpenProduct();  // ends the program when the key is missing
  regkey_s* convert = RegKeyOpenSub(product, "Convert", 0);
  uint32_t access2000 = convert ? RegKeyGetDword(convert, "Access2000Flg") : 0;
  // A nonzero Access2000Flg makes DAO count as available even when CheckDao answered 0.
  if (DaoAvailable == 1 || access2000 != 0) DaoAvailable = 1;
  RegKeyClose(convert);
  RegKeyClose(product);
  SetResInstance(m_hInstance);

  StartCommand cmd = ParseCommandLine(m_lpCmdLine);
  if (cmd.mode == StartMode::Dump) {
    // Switched off before the block is changed, so that this run's file and record length do not
    // reach the parameter file.
    PrmNoSaveAtExit();
    if (cmd.refusal) {
      ShowMessage(cmd.refusal);
      return FALSE;
    }
    qbnprm_s* p = PrmMain(0);
    // Clearing the whole field removes the tail of a longer earlier path. The parser lets through
    // at most 255 characters, so the 256-byte field keeps a closing zero.
    std::memset(p->MF, 0, sizeof p->MF);
    std::memcpy(p->MF, cmd.path.data(), cmd.path.size());
    p->DC = 2;
    // Four characters give at most 9999, which fits 16 bits.
    p->MIR = static_cast<int16_t>(cmd.recordLength);
    ScreenLauncher dump = FindLauncher(kDumpViewCode);
    if (!dump) {
      ShowMessage(239);
      return FALSE;
    }
    RunScreenObject(this, dump(nullptr));
    return FALSE;
  }
  if (cmd.mode == StartMode::Automation && cmd.refusal) {
    PrmNoSaveAtExit();  // a class name that does not fit: no window the engine could find
    return FALSE;
  }
  std::snprintf(AutoWndClassName, sizeof AutoWndClassName, "%s",
                cmd.mode == StartMode::Automation ? cmd.className.c_str() : "Velmora 32");
  if (!isRAWFDDIO()) PrmOpt(0)->IBMFLG = '1';  // communication data only
  RegisterAutoWndClass(m_hInstance);
  AutoWnd = new CWnd;
  AutoWnd->CreateEx(0, AutoWndClassName, "Zelk32", WS_POPUP, GetSystemMetrics(SM_CXSCREEN) / 2,
                    GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr);

  if (cmd.mode == StartMode::Automation) {
    AutomationMode = 1;
    PrmNoSaveAtExit();
    AutoSetStarter(AutoOpenParentProcess());
    MSG msg;
    // The test for above 0 ends the loop on WM_QUIT (0) and also on an error (-1).
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    UnregisterAutoWndClass();
    return FALSE;
  }

  PrmOpt(0)->MSG = 1;
  ScreenLauncher launch = FindLauncher(cmd.code);
  if (!launch) {
    ShowMessage(239);
  } else if (cmd.code == 0x28000000) {
    // This launcher's answer is not taken as a screen object, so it is neither run nor deleted
    // here.
    launch(nullptr);
  } else {
    RunScreenObject(this, launch(nullptr));
  }
  delete AutoWnd;
  AutoWnd = nullptr;
  return FALSE;
}

int CConvApp::ExitInstance() {
  // The store's own exit save, made here so that a failure can still be shown.
  if (CPrmStore* store = PrmStoreGet()) {
    // Read first, because SaveAtExit clears the flag. The store's destructor then finds nothing
    // left to save.
    bool interactive = store->WillSaveAtExit();
    if (!store->SaveAtExit() && interactive) ShowMessage(26);
  }
  return 0;
}
