// The program's own tab control: one framework page per item, built when first shown, kept
// or destroyed when left, asked before it is left; and the conversion tabs that list the
// pages of a container page and select the page of the stored job code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/framework/dlgbase.h"

class CTabBase : public CWnd {
 public:
  static constexpr uint32_t kNone = 0xFFFF;
  CTabBase(CDlgBase* parent, int id);
  ~CTabBase() override;

  int AddPage(CDlgBase* page, uint32_t dialogId, const std::string& label, int32_t destroyWhenLeft);
  void SelectPage(uint32_t index, int validate);
  void SelectPageById(uint32_t dialogId);
  int CanLeavePage();
  virtual CDlgBase* CreatePage(uint32_t dialogId);
  virtual LRESULT OnBroadcast(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Broadcast(UINT message, WPARAM wParam, LPARAM lParam, HWND sender);

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  uint32_t CurrentIndex() const { return current_; }
  uint32_t CurrentId() const;
  int Count() const { return static_cast<int>(entries_.size()); }
  uint32_t IdAt(int i) const { return entries_[i].dialogId; }
  const std::string& LabelAt(int i) const { return entries_[i].label; }
  CDlgBase* ShownPage() const { return shown_; }

 protected:
  struct Entry {
    CDlgBase* page;
    std::string label;
    uint32_t dialogId;
    int32_t destroyWhenLeft;
  };
  std::vector<Entry> entries_;
  CDlgBase* shown_ = nullptr;
  uint32_t current_ = kNone;
  RECT itemRect_{};
  CDlgBase* owner_;
};

class CPtosTab : public CTabBase {
 public:
  CPtosTab(CDlgBase* parent, int id);
  CDlgBase* CreatePage(uint32_t dialogId) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void LoadPages(int id);
  virtual void SelectFromJobCode();

 protected:
  int id_;
};
