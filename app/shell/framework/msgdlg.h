// The message dialog: shows any catalogue entry, laid out around its text and buttons.
#pragma once
#include <memory>

#include "app/shell/catalogue/msgcat.h"
#include "app/shell/catalogue/msglayout.h"
#include "app/shell/framework/dlgbase.h"

class CMsgDlg : public CDlgBase {
 public:
  explicit CMsgDlg(int32_t number);
  ~CMsgDlg() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  const MsgLayout& Layout() const { return layout_; }

 private:
  void Paint();
  // A mnemonic that several buttons share moves the focus on to the next of them and
  // presses none; true when the key was such a one.
  bool SharedMnemonic(UINT key);
  int32_t number_;
  uint32_t style_ = 0;
  MsgView entry_{};
  bool found_ = false;
  MsgLayout layout_;
  std::unique_ptr<CButton> buttons_[10];
};

// Shows the message and answers the button pressed (2 for Esc or closing).
int ShowMessage(int32_t number);
int32_t GetLastMessageNo();
