/*
 * Implements a tab control that owns a list of pages, creates a page when it is first shown, and
 * hides or destroys it when it is left. User and program selections both end in SelectPage, which
 * keeps current_ and shown_ in step and can let the old page refuse. A selection made by the
 * native control is noticed in WM_PAINT and posted back as kMsgTabShownPage. CPtosTab fills the
 * list from the job tables and picks the page by PG, so its entries must be loaded before a job
 * code can select one.
 */
#include "app/shell/main/tabs.h"

#include <commctrl.h>

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/imagebtn.h"
#include "app/shell/main/jobtables.h"
#include "app/shell/main/tabcond.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/store/prmstore.h"
#include "common/codetbl.h"

namespace {
bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }
}  // namespace

CTabBase::CTabBase(CDlgBase* parent, int id) : owner_(parent) {
  DWORD style = 0;
  RECT r{};
  // The placeholder supplies style and position; without it no tab window is created.
  if (!TakePlaceholder(parent->m_hWnd, id, &style, &r)) return;
  HWND focus = ::GetFocus();
  style = (style | WS_TABSTOP | TCS_MULTILINE | WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN) & ~WS_DISABLED;
  CreateEx(0, WC_TABCONTROLA, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent->m_hWnd,
           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  SetFont(parent->GetFont(), FALSE);
  if (focus) ::SetFocus(focus);
}

CTabBase::~CTabBase() = default;

// The object ends with its window, so it must be allocated with new and not deleted by its
// creator.
void CTabBase::PostNcDestroy() { delete this; }

// A null page is created later by SelectPage. itemRect_ is measured after each insertion because
// SelectPage places pages below its bottom edge.
int CTabBase::AddPage(CDlgBase* page, uint32_t dialogId, const std::string& label, int32_t destroyWhenLeft) {
  entries_.push_back({page, label, dialogId, destroyWhenLeft});
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(entries_.back().label.c_str());
  int index = static_cast<int>(entries_.size()) - 1;
  SendMessage(TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
  SendMessage(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&itemRect_));
  if (page) page->CreateAsChild(dialogId, this);
  return index;
}

// With no page selected, the first entry's id is reported; an empty list gives 0.
uint32_t CTabBase::CurrentId() const {
  if (current_ < entries_.size()) return entries_[current_].dialogId;
  return entries_.empty() ? 0 : entries_[0].dialogId;
}

// Nonzero means that the page, or something inside it, refuses to be left.
int CTabBase::CanLeavePage() {
  if (!shown_) return 0;
  return static_cast<int>(shown_->Broadcast(kMsgQueryLeavePage, 0, 0, shown_->m_hWnd));
}

CDlgBase* CTabBase::CreatePage(uint32_t dialogId) { return new CDlgBase(dialogId, this); }

LRESULT CTabBase::OnBroadcast(UINT message, WPARAM, LPARAM) {
  // When the page around this tab is hidden, the tab gives up its own page too, without asking.
  // CPtosTab selects again on kMsgPageShown.
  if (message == kMsgHidingPage) SelectPage(kNone, 0);
  return 0;
}

LRESULT CTabBase::Broadcast(UINT message, WPARAM wParam, LPARAM lParam, HWND sender) {
  LPARAM values[3] = {static_cast<LPARAM>(message), static_cast<LPARAM>(wParam), lParam};
  // The sender decides the direction: null passes the message up to the parent, anything else
  // sends it down through the created pages until one answers nonzero. The values array lives on
  // this stack frame, so it must be sent, not posted.
  if (!sender) return ::SendMessageA(GetParent(), kMsgBroadcast, 0, reinterpret_cast<LPARAM>(values));
  if (OnBroadcast(message, wParam, lParam)) return 1;
  for (Entry& e : entries_) {
    if (!e.page || !e.page->m_hWnd) continue;
    if (::SendMessageA(e.page->m_hWnd, kMsgBroadcast, reinterpret_cast<WPARAM>(e.page->m_hWnd),
                       reinterpret_cast<LPARAM>(values)))
      return 1;
  }
  return 0;
}

// A nonzero validate marks a user's change: the old page may refuse, the focus moves to the tab,
// and the new page receives kMsgTabChanged. An index already current or out of range does nothing.
void CTabBase::SelectPage(uint32_t index, int validate) {
  if (index == current_ || (index != kNone && index >= entries_.size())) return;
  uint32_t old = current_;
  current_ = index;
  if (shown_) {
    if (validate && CanLeavePage()) {
      current_ = kNone;
      shown_ = nullptr;
      current_ = old;
      shown_ = entries_[old].page;
      // The native control has already moved its selection, so it is set back to the page that
      // stays.
      SendMessage(TCM_SETCURSEL, old);
      return;
    }
    Entry& e = entries_[old];
    if (!e.destroyWhenLeft) {
      shown_->ShowWindow(SW_HIDE);
      shown_->Broadcast(kMsgHidingPage, 0, 0, shown_->m_hWnd);
    } else {
      shown_->DestroyWindow();  // the framework deletes the object
      // A null page makes the next selection build a new one.
      e.page = nullptr;
    }
    shown_ = nullptr;
  }
  Invalidate();
  if (index == kNone) return;
  // The page fills the area below the tab row with a margin of 3. A 300 by 200 client area with
  // itemRect_.bottom at 20 gives left 3, top 23, right 297 and bottom 197.
  RECT r = ClientRect();
  r.left = 3;
  r.top = itemRect_.bottom + 3;
  r.right -= 3;
  r.bottom -= 3;
  Entry& e = entries_[index];
  if (!e.page) {
    HWND focus = ::GetFocus();
    auto* page = reinterpret_cast<CDlgBase*>(SendMessage(kMsgCreatePage, e.dialogId));
    if (!page) return;
    // The list may have grown meanwhile; find the entry again.
    entries_[index].page = page;
    if (!page->CreateAsChild(entries_[index].dialogId, this)) {
      delete page;
      entries_[index].page = nullptr;
      return;
    }
    // Creating the page may have taken the focus, so it goes back to its former window if that
    // still exists.
    if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  }
  shown_ = entries_[index].page;
  ::MoveWindow(shown_->m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  if (!validate) {
    ::SetWindowPos(shown_->m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    shown_->ShowWindow(SW_SHOW);
    ::SetFocus(m_hWnd);
  }
  shown_->Update();
  if (validate) ::SendMessageA(shown_->m_hWnd, kMsgTabChanged, 0, 0);
  // Here wParam is the dialog id, which CMainDlg::OnFrameMessage tests. The same message handled
  // by this tab's own WindowProc carries an index instead.
  shown_->Broadcast(kMsgTabShownPage, entries_[index].dialogId, 0, nullptr);
}

void CTabBase::SelectPageById(uint32_t dialogId) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].dialogId != dialogId) continue;
    SelectPage(static_cast<uint32_t>(i), 0);
    // Without this the next WM_PAINT would find the native selection different from current_ and
    // post a switch back.
    SendMessage(TCM_SETCURSEL, i);
    return;
  }
}

BOOL CTabBase::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd != m_hWnd) return CWnd::PreTranslateMessage(msg);
  if (msg->message == WM_KEYDOWN) {
    UINT vk = static_cast<UINT>(msg->wParam);
    bool shift = Held(VK_SHIFT);
    // Up acts as Shift+Tab and Down as Tab, so with Ctrl held they switch pages as well.
    if (vk == VK_UP) { vk = VK_TAB; shift = true; }
    else if (vk == VK_DOWN) { vk = VK_TAB; shift = false; }
    if (vk == VK_TAB && Held(VK_CONTROL)) {
      SendMessage(kMsgTabSwitch, shift ? 1 : 0);
      return TRUE;
    }
    if (vk == VK_TAB && !shift) {
      if (shown_)
        if (HWND first = shown_->FindNextCtl(nullptr, false, true)) ::SetFocus(first);
      return TRUE;
    }
    if (vk == VK_TAB && shift) {
      HWND parent = GetParent();
      if (::SendMessageA(parent, kMsgIsFrameDialog, 0, 0) == kFrameDialogAnswer) {
        HWND before = reinterpret_cast<HWND>(::SendMessageA(parent, kMsgNextControl, 1, reinterpret_cast<LPARAM>(m_hWnd)));
        // With no other control before the tab in its dialog, the focus moves out to the window
        // around that dialog.
        if (before == m_hWnd || !before) {
          if (HWND outer = ::GetParent(parent)) ::SetFocus(outer);
        } else {
          ::SetFocus(before);
        }
      }
      return TRUE;
    }
    if (vk == VK_RIGHT || vk == VK_LEFT) {
      SendMessage(kMsgTabSwitch, vk == VK_LEFT ? 1 : 0);
      ::SetFocus(m_hWnd);
      return TRUE;
    }
    if (vk == VK_ESCAPE || vk == VK_RETURN) {
      if (CWnd* p = CWnd::FromHandlePermanent(GetParent())) return p->PreTranslateMessage(msg);
      return FALSE;
    }
  }
  if (msg->message == WM_SYSKEYDOWN) {
    if (owner_ && owner_->Broadcast(kMsgMnemonic, msg->wParam, 0, nullptr)) return TRUE;
    return FALSE;
  }
  return CWnd::PreTranslateMessage(msg);
}

LRESULT CTabBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      // The switch is posted so that pages are not created or destroyed during painting. When
      // nothing is selected yet, lParam is 0, so the first page appears without taking the focus.
      LRESULT sel = SendMessage(TCM_GETCURSEL);
      if (sel >= 0 && static_cast<uint32_t>(sel) != current_)
        PostMessage(kMsgTabShownPage, static_cast<WPARAM>(sel), current_ == kNone && !shown_ ? 0 : 1);
      return r;
    }
    case WM_SETFOCUS: {
      HWND from = reinterpret_cast<HWND>(wParam);
      // Moving backwards into the tab from outside lands on the last control of the page instead
      // of on the tab itself.
      if (from && !::IsChild(m_hWnd, from) && (Held(VK_SHIFT) || Held(VK_UP)) && shown_) {
        if (HWND last = shown_->FindNextCtl(nullptr, true, true)) {
          // The control before the first one: the last of the page.
          HWND first = shown_->FindNextCtl(nullptr, false, true);
          HWND before = first ? shown_->FindNextCtl(first, true, true) : last;
          ::SetFocus(before ? before : last);
          return 0;
        }
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case kMsgTabShownPage:
      SelectPage(static_cast<uint32_t>(wParam), static_cast<int>(lParam));
      return 0;
    case kMsgTabSwitch: {
      int n = Count();
      if (n < 2) return 0;
      int cur = current_ == kNone ? 0 : static_cast<int>(current_);
      // Wraps at both ends: with three tabs, going back from 0 gives (0 + 3 - 1) % 3 = 2, and
      // going forward from 2 gives 0.
      int next = wParam == 1 ? (cur + n - 1) % n : (cur + 1) % n;
      SendMessage(TCM_SETCURSEL, next);
      SelectPage(static_cast<uint32_t>(next), 1);
      return 0;
    }
    case kMsgShownPageId:
      return CurrentId();
    case kMsgCreatePage:
      return reinterpret_cast<LRESULT>(CreatePage(static_cast<uint32_t>(wParam)));
    case kMsgFocusOrderBuilt:
      return 0;
    case kMsgBroadcast: {
      const auto* v = reinterpret_cast<const LPARAM*>(lParam);
      if (!v) return 0;
      return Broadcast(static_cast<UINT>(v[0]), static_cast<WPARAM>(v[1]), v[2], reinterpret_cast<HWND>(wParam));
    }
    case kMsgShownPageWnd:
      return reinterpret_cast<LRESULT>(shown_ ? shown_->m_hWnd : nullptr);
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

CPtosTab::CPtosTab(CDlgBase* parent, int id) : CTabBase(parent, id), id_(id) {}

CDlgBase* CPtosTab::CreatePage(uint32_t dialogId) {
  // These pages come from launchers registered under a job code, which return a new object when
  // called with a null parent. A dialog without a code or a registered launcher becomes a plain
  // CPrmDlg.
  uint32_t code = 0;
  switch (dialogId) {
    case 114: code = 0x20082; break;
    case 113: code = 0x20081; break;
    case 103: code = 0x20083; break;
    case 123: code = 0x14020000; break;
    case 121: code = 0x16020000; break;
    default: break;
  }
  if (code) {
    using Launcher = INT_PTR (*)(CWnd*);
    if (auto f = reinterpret_cast<Launcher>(CodeTblGet(code))) return reinterpret_cast<CDlgBase*>(f(nullptr));
  }
  return new CPrmDlg(dialogId, this);
}

void CPtosTab::LoadPages(int id) {
  for (const pages::PageEntry& e : pages::PtosTabPages(static_cast<uint32_t>(id), pages::CurrentTabConditions()))
    AddPage(nullptr, e.idd, e.label, pages::DestroyWhenLeft(e.idd) ? 1 : 0);
  SelectFromJobCode();
}

void CPtosTab::SelectFromJobCode() {
  uint32_t idd = pages::PtosTabSelect(static_cast<uint32_t>(id_), PrmMain(0)->PG, pages::CurrentTabConditions());
  // Zero means that PG selects nothing in this tab, so the current page stays.
  if (idd) SelectPageById(idd);
  // Sent even when the page was already current and SelectPage returned early, so the page of tab
  // 4020 hears of each selection.
  if (id_ == 4020 && shown_) ::SendMessageA(shown_->m_hWnd, WM_SHOWWINDOW, TRUE, 0);
}

LRESULT CPtosTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r = ClientRect();
    ::FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    return 1;
  }
  // The container page is on view again, so the page is chosen afresh from PG; code that jumps to
  // a job must therefore set PG first.
  if (message == kMsgPageShown) {
    SelectFromJobCode();
    return 0;
  }
  return CTabBase::WindowProc(message, wParam, lParam);
}
