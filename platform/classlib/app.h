// The application object: one global instance; the program's WinMain (in this library)
// hands it the instance and the command line, runs InitInstance and, when that answers
// TRUE, the message loop.
#pragma once
#include "platform/classlib/wnd.h"

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  virtual BOOL InitInstance() { return FALSE; }
  virtual int Run();
  virtual int ExitInstance() { return 0; }

  HINSTANCE m_hInstance = nullptr;
  char* m_lpCmdLine = nullptr;
  CWnd* m_pMainWnd = nullptr;
};

CWinApp* ClasslibGetApp();
// One message of the thread: pre-translated through the window tree up to `stop`,
// else translated and dispatched. FALSE when WM_QUIT arrived (it is posted again).
BOOL ClasslibPumpMessage(HWND stop);
