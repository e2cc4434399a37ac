// Zelk32's application object and start-up: the three ways the program runs, the hidden
// automation window, and where resources come from.
#pragma once
#include <cstdint>

#include "platform/classlib/classlib.h"

class CConvApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;
  int CheckDao();
  int32_t DaoAvailable = 0;
};

extern CWnd* AutoWnd;
extern char AutoWndClassName[64];
extern int32_t AutomationMode;

void RegisterAutoWndClass(HINSTANCE instance);
void UnregisterAutoWndClass();
void SetResInstance(HINSTANCE instance);
HINSTANCE GetResInstance();
