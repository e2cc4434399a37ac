// The page base of the conversion pages: every control id is bound to a field of the
// parameter blocks (pages/binding.h), stored when the user leaves or clicks it and reloaded
// on every page that shows it; the buttons list, browse, check and start a run.
#pragma once
#include <cstdint>
#include <string>

#include "app/shell/framework/dlgbase.h"
#include "engine/core/prmblock.h"

// PageMessage
constexpr UINT kMsgReloadCtl = 0x0602;    // wParam control id
constexpr UINT kMsgCheckPage = 0x0603;    // answer 1: a fault was shown
constexpr UINT kMsgQueryJobCode = 0x1500; // lParam uint32_t*
constexpr UINT kMsgPageShown = 0x1600;
constexpr UINT kMsgTabShownPage = 0x0500; // wParam the shown page's template

class CPrmDlg : public CTabPageDlg {
 public:
  CPrmDlg(UINT dialogId, CWnd* parent);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCtlNotify(int id, int code) override;
  void OnCtlCommand(int id, int code) override;
  void StoreCtl(int id, int code) override;
  LRESULT OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  CDlgBase* CreateSubPage(UINT dialogId, HWND requester) override;
  void OnTabChanged() override;

  virtual void LoadCtl(int id);
  virtual void AttachTab(int id);
  virtual uint32_t GetJobCode();

  int RunJobCode(uint32_t code);
  void RefreshFocus();
  uint32_t QueryJobCode();
  // 1 when a visible page found a fault and showed it.
  int CheckPages();
  void CompletePcFileName(int force);
  uint32_t DialogId() const { return dialogId_; }

 protected:
  bool Has(int id) const { return GetDlgItem(id) != nullptr; }
  std::string Text(int id) const;
  void SetText(int id, const std::string& text);
  void UpdatePg();
  void ReloadEverywhere(int id);
  int RunCheck();
  BOOL Browse(int button);
  void PickOfficeFile(int button);
  void PickLanfile();
  void PickDocument();
  void FillSheetList(int id);
  void FillTableList(int id);
  void StartOutside(const std::string& program, const std::string& commandLine);

  HICON m_hIcon = nullptr;
  qbnprm_s* m_pPrm;
  optprm_s* m_pOpt;
};

// The help window seam: WinHelp of the system unless a test replaces it.
using HelpFn = int (*)(HWND window, const char* file, UINT command, uintptr_t data);
void SetHelpFn(HelpFn fn);
// The process start seam: CreateProcess unless a test replaces it. Answers success.
using StartFn = bool (*)(const std::string& program, const std::string& commandLine);
void SetStartFn(StartFn fn);
