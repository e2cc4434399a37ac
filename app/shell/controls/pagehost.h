// The area of a screen in which one of several pages is shown at a time.
#pragma once
#include <cstdint>

#include "app/shell/framework/dlgbase.h"

class CPageHost : public CWnd {
 public:
  static constexpr uint32_t kNone = 0xFFFF;

  CPageHost(CDialog* parent, int id);
  ~CPageHost() override;

  // page: an object the dialog made (its window is created now), or null to have it made
  // on first show (0x605 to the parent, else a plain CDlgBase).
  int AddPage(CDlgBase* page, uint32_t dialogId, int32_t destroyOnLeave);
  // 1 when the shown page refused to be left (nothing changes), else 0.
  int SelectPage(uint32_t index, int32_t focus);
  int SelectPageById(uint32_t dialogId, int32_t focus);
  int CanLeavePage();
  virtual LRESULT OnBroadcast(UINT message, WPARAM wParam, LPARAM lParam);
  virtual CDlgBase* CreatePage(uint32_t dialogId);
  virtual LRESULT Broadcast(UINT message, WPARAM wParam, LPARAM lParam, int32_t toPages);

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  CDlgBase* ShownPage() const { return shown_; }
  uint32_t ShownIndex() const { return shownIndex_; }
  int32_t Count() const { return count_; }
  CDlgBase* PageAt(int i) const { return i >= 0 && i < count_ ? entries_[i].page : nullptr; }

 private:
  struct Entry {
    CDlgBase* page;
    uint32_t dialogId;
    int32_t destroyOnLeave;
  };
  void OnFocus(HWND from);
  LRESULT SendToPages(WPARAM, LPARAM record);
  void Paint();

  Entry* entries_ = nullptr;
  CDlgBase* shown_ = nullptr;
  int32_t count_ = 0;
  uint32_t shownIndex_ = kNone;
  int32_t deleteOnDestroy_ = 1;
  int32_t sunken_ = 0;
  HPEN greyPen_ = nullptr;
  CDialog* parent_ = nullptr;
};
