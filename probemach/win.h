// The Win32 side of Probemach: the PC's answers and the dialog over the portable logic.
#pragma once
#include <windows.h>

#include "probemach/probe.h"

namespace probemach {

// The PC through Win32 and the common support library; tests derive from it to hold SHIFT
// and CTRL, point the folders elsewhere and keep the restart from happening.
class WinHost : public Host {
 public:
  uint32_t WindowsVersion() override;
  bool ShiftHeld() override;
  bool CtrlHeld() override;
  std::string SystemFolder() override;
  std::string ProgramFolder() override;
  std::string CurrentFolder() override;
  std::string JudgementFile() override;
  bool Ask(const std::string& text, const std::string& caption) override;
  void Tell(const std::string& text, const std::string& caption) override;
  int GetFdcMachineType() override;
  int ReadOmachineType() override;
  int SetFdcMachineType(int type) override;
  int WriteOmachineType(int type) override;
  bool MakeWritable(const std::string& path) override;
  const char* EnableShutdownPrivilege() override;
  void Restart() override;
  void Pump() override;
  void DrawOnScreen(const std::string& text) override;

  void SetDialog(HWND dialog) { dialog_ = dialog; }
  HWND dialog() const { return dialog_; }

 private:
  HWND dialog_ = nullptr;
};

// Runs the dialog modally (the program) or creates it modeless (tests: destroy it with
// DestroyWindow); nullptr when it closed at once or could not be made.
INT_PTR RunProbeDialog(HINSTANCE instance, WinHost& host);
HWND CreateProbeDialog(HINSTANCE instance, WinHost& host);

}  // namespace probemach
