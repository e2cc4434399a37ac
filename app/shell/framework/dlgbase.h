// The framework base of every screen: one focus order per dialog, Tab and arrows that
// take a radio group as one stop and walk in and out of embedded pages, Alt mnemonics
// searched over the whole dialog tree, Enter and Esc handed up from pages, three hooks
// per WM_COMMAND, and the private messages through which dialogs, pages and tabs talk.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/classlib/classlib.h"

// DialogMessage
constexpr UINT kMsgTabSwitch = 0x0501;     // page -> tab: wParam 0 next, 1 previous
constexpr UINT kMsgFocusOrderBuilt = 0x0505;
constexpr UINT kMsgIsFrameDialog = 0x0600;
constexpr UINT kMsgNextControl = 0x0601;
constexpr UINT kMsgMnemonic = 0x0604;
constexpr UINT kMsgCreateSubPage = 0x0605;
constexpr UINT kMsgQueryLeavePage = 0x0606;
constexpr UINT kMsgBroadcast = 0x0607;
constexpr UINT kMsgCurrentDialog = 0x0608;
constexpr UINT kMsgToForeground = 0x0609;
constexpr UINT kMsgTabChanged = 0x0620;
constexpr LRESULT kFrameDialogAnswer = static_cast<LRESULT>(0x80706050u);

constexpr int kFocusListMax = 256;

using HardCopyHook = int (*)();
void SetHardCopyHook(HardCopyHook hook);

class CDlgBase : public CDialog {
 public:
  CDlgBase();
  CDlgBase(UINT dialogId, CWnd* parent);
  ~CDlgBase() override;

  INT_PTR DoModal() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  BOOL OnInitDialog() override;

  virtual void OnCtlNotify(int id, int code) {}
  virtual void OnCtlCommand(int id, int code) {}
  virtual void StoreCtl(int id, int code) {}
  virtual int OnQueryLeavePage() { return 0; }
  virtual BOOL CreateModeless(UINT dialogId, CWnd* parent);
  virtual BOOL CreateAsChild(UINT dialogId, CWnd* parent);
  virtual LRESULT Broadcast(UINT message, WPARAM wParam, LPARAM lParam, HWND from);
  virtual LRESULT OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual CDlgBase* CreateSubPage(UINT dialogId, HWND requester) { return nullptr; }

  void EndTopDialog(INT_PTR result);
  int IsInFocusList(int id) const;
  void BuildFocusList();
  // The next focusable control after `from` (none: the first), or null.
  HWND FindNextCtl(HWND from, bool backward, bool group);
  int FocusCount() const { return focusCount_; }
  int FocusId(int i) const { return focusList_[i]; }
  int GroupOf(int i) const { return groups_[i]; }
  bool IsModeless() const { return modeless_ != 0; }

 protected:
  int IndexOf(HWND ctl) const;
  bool IsChildWindow() const { return (GetStyle() & WS_CHILD) != 0; }

  int32_t focusCount_ = 0;
  int32_t* focusList_;
  uint8_t* groups_;
  int32_t modeless_ = 0;
  std::vector<uint8_t> templateCopy_;
  uint32_t dialogId_ = 0;
  HardCopyHook hardCopy_;
};

class CTabPageDlg : public CDlgBase {
 public:
  CTabPageDlg(UINT dialogId, CWnd* parent) : CDlgBase(dialogId, parent) {}
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}  // Enter never closes a page
  void OnCancel() override;
  virtual void OnTabChanged() {}
};

// Mnemonic search over a window's tree: focuses and clicks the first visible, enabled
// window whose text has "&" followed by the key.
int MnemonicSearch(HWND window, UINT key);
