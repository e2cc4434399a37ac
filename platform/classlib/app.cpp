/*
 * Connects the program's CWinApp object to WinMain and runs its messages. The constructor records
 * the object in g_app, so it has to be built before WinMain asks for it. Run is the main loop,
 * while ClasslibPumpMessage handles a single message for a loop of the caller's own.
 */
#include "platform/classlib/app.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }
CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}
CWinApp* ClasslibGetApp() { return g_app; }

BOOL ClasslibPumpMessage(HWND stop) {
  MSG msg;
  if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
    // GetMessage has taken WM_QUIT off the queue; posting it again with the same exit code lets an
    // outer loop such as Run end as well.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return FALSE;
  }
  if (!CWnd::WalkPreTranslateTree(stop, &msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return TRUE;
}

int CWinApp::Run() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!CWnd::WalkPreTranslateTree(CWnd::SafeHwnd(m_pMainWnd), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  ExitInstance();
  return static_cast<int>(msg.wParam);
}

// The program's entry point: the global application object does the rest.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int) {
  CWinApp* app = ClasslibGetApp();
  if (!app) return 1;
  app->m_hInstance = instance;
  app->m_lpCmdLine = cmdLine;
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
