/*
 * Shows one of several dialog pages inside an area of a parent dialog. AddPage fills a table, and
 * SelectPage leaves the old page, then creates or reuses the new one, fits it into the area and
 * shows it. Broadcast records travel through the host, up to the parent or down to the pages. The
 * host is itself a tab stop, but it hands the focus on to a control of the page or of the parent.
 */
#include "app/shell/controls/pagehost.h"

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/imagebtn.h"
#include "app/shell/startup/zelkapp.h"

namespace {

int32_t g_hosts = 0;
HINSTANCE g_classInstance = nullptr;
constexpr char kClass[] = "SelectDialog";

bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

bool IsInside(HWND host, HWND w) { return w && (w == host || IsChild(host, w)); }

}  // namespace

CPageHost::CPageHost(CDialog* parent, int id) : parent_(parent) {
  // Counted before the placeholder is looked up, so the destructor's decrement balances even for a
  // host without a window. The first host registers the window class and the last one removes it.
  if (g_hosts++ == 0) {
    g_classInstance = GetResInstance();
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = g_classInstance;
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
  }
  greyPen_ = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  DWORD style;
  RECT r;
  HWND ph = parent ? TakePlaceholder(parent->m_hWnd, id, &style, &r) : nullptr;
  if (!ph) return;
  sunken_ = (style & SS_SUNKEN) ? 1 : 0;
  // The class has only DefWindowProcA as its procedure; the hook ties this object to the window
  // while it is being created, so it must enclose the call.
  HookCreation(this);
  CreateWindowExA(0, kClass, "", style | WS_TABSTOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                  parent->m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_classInstance, nullptr);
  UnhookCreation();
  TakeItsPlace(m_hWnd, ph);
  if (m_hWnd) SetFont(parent->GetFont(), FALSE);
}

CPageHost::~CPageHost() {
  delete[] entries_;
  if (greyPen_) DeleteObject(greyPen_);
  if (--g_hosts == 0) UnregisterClassA(kClass, g_classInstance);
}

void CPageHost::PostNcDestroy() {
  if (deleteOnDestroy_) delete this;
}

// Returns the new page's index, which stays valid because entries are not removed. A null page
// gets its window in SelectPage.
int CPageHost::AddPage(CDlgBase* page, uint32_t dialogId, int32_t destroyOnLeave) {
  Entry* grown = new Entry[count_ + 1];
  for (int i = 0; i < count_; ++i) grown[i] = entries_[i];
  grown[count_] = {page, dialogId, destroyOnLeave};
  delete[] entries_;
  entries_ = grown;
  if (page) page->CreateModeless(dialogId, this);
  return count_++;
}

// 1 means that the page refuses to be left, 0 that it may be left or that none is shown.
int CPageHost::CanLeavePage() {
  if (!shown_) return 0;
  return shown_->Broadcast(kMsgQueryLeavePage, 0, 0, shown_->m_hWnd) != 0 ? 1 : 0;
}

// Only a call with focus asks the old page, so with focus 0 the change cannot be refused. An index
// past the table changes nothing, while kNone empties the area.
int CPageHost::SelectPage(uint32_t index, int32_t focus) {
  if (index == shownIndex_) return 0;
  if (index != kNone && index >= static_cast<uint32_t>(count_)) return 0;
  uint32_t old = shownIndex_;
  shownIndex_ = index;
  if (shown_) {
    if (focus && CanLeavePage()) {
      shownIndex_ = old;
      return 1;
    }
    Entry& e = entries_[old];
    if (e.destroyOnLeave) {
      CDlgBase* p = shown_;
      // Both pointers are cleared before the window goes, so messages that reach the host
      // meanwhile do not find a half-destroyed page. The next visit makes a new one.
      e.page = nullptr;
      shown_ = nullptr;
      p->DestroyWindow();
    } else {
      shown_->ShowWindow(SW_HIDE);
      shown_->Broadcast(kMsgHidingPage, 0, 0, shown_->m_hWnd);
      shown_ = nullptr;
    }
  }
  if (index == kNone) return 0;
  Entry& e = entries_[index];
  if (!e.page) {
    // Creating the page may move the focus; it is put back below if that window still exists.
    HWND had = GetFocus();
    auto* page = reinterpret_cast<CDlgBase*>(SendMessage(kMsgCreatePage, e.dialogId));
    if (!page) {
      shownIndex_ = kNone;  // nothing is shown now
      return 0;
    }
    e.page = page;
    if (!page->CreateAsChild(e.dialogId, this)) {
      // A page without a template: nothing to show.
      if (!page->m_hWnd) delete page;
      e.page = nullptr;
      // Back at kNone, a later call for the same index passes the first test and tries again.
      shownIndex_ = kNone;
      return 0;
    }
    if (had && IsWindow(had)) ::SetFocus(had);
  }
  shown_ = e.page;
  // The page starts 3 pixels in and is 7 smaller, which leaves 4 at the right and bottom: an area
  // 207 wide holds a page of 200.
  RECT c = ClientRect();
  ::SetWindowPos(shown_->m_hWnd, nullptr, c.left + 3, c.top + 3, c.right - c.left - 7, c.bottom - c.top - 7,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (!focus) {
    ::SetWindowPos(shown_->m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  } else {
    shown_->ShowWindow(SW_SHOW);
    // The host takes the focus first and OnFocus passes it to the page, which is why shown_ must
    // be set by now.
    SetFocus();
  }
  shown_->Update();
  if (focus) shown_->SendMessage(kMsgTabChanged);
  return 0;
}

int CPageHost::SelectPageById(uint32_t dialogId, int32_t focus) {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].dialogId == dialogId) return SelectPage(static_cast<uint32_t>(i), focus);
  // An unknown id hides the shown page instead of keeping it.
  return SelectPage(kNone, focus);
}

CDlgBase* CPageHost::CreatePage(uint32_t dialogId) {
  HWND parent = GetParent();
  auto* page = reinterpret_cast<CDlgBase*>(
      ::SendMessageA(parent, kMsgCreateSubPage, dialogId, reinterpret_cast<LPARAM>(m_hWnd)));
  return page ? page : new CDlgBase(dialogId, this);
}

LRESULT CPageHost::OnBroadcast(UINT message, WPARAM, LPARAM) {
  // Focus 0, because the page cannot refuse when the whole surrounding page is being hidden.
  if (message == kMsgHidingPage) SelectPage(kNone, 0);
  return 0;
}

// Hidden pages get the record too, as long as they have a window; the first nonzero answer ends
// the round.
LRESULT CPageHost::SendToPages(WPARAM, LPARAM record) {
  for (int i = 0; i < count_; ++i) {
    CDlgBase* p = entries_[i].page;
    if (!p || !p->m_hWnd) continue;
    if (p->SendMessage(kMsgBroadcast, reinterpret_cast<WPARAM>(p->m_hWnd), record)) return 1;
  }
  return 0;
}

LRESULT CPageHost::Broadcast(UINT message, WPARAM wParam, LPARAM lParam, int32_t toPages) {
  // The record lives on this stack frame, so it may only be sent, not posted.
  LPARAM values[3] = {static_cast<LPARAM>(message), static_cast<LPARAM>(wParam), lParam};
  auto record = reinterpret_cast<LPARAM>(values);
  if (!toPages) return ::SendMessageA(GetParent(), kMsgBroadcast, 0, record);
  if (OnBroadcast(message, wParam, lParam)) return 1;
  return SendToPages(0, record);
}

// WM_SETFOCUS does not tell the direction, so it is read from the keys. Coming from outside, the
// focus enters at the page's first control, or going backward at the one before the first. Going
// backward from inside, it leaves for the parent's control before the host, as it would otherwise
// return to the page.
void CPageHost::OnFocus(HWND from) {
  if (!shown_) return;
  bool backward = KeyHeld(VK_SHIFT) || KeyHeld(VK_UP);
  HWND parent = GetParent();
  HWND target = nullptr;
  if (!IsInside(m_hWnd, from)) {
    if (!backward) {
      target = shown_->FindNextCtl(nullptr, false, true);
      if (!target) target = reinterpret_cast<HWND>(::SendMessageA(parent, kMsgNextControl, 0, reinterpret_cast<LPARAM>(m_hWnd)));
    } else {
      HWND first = shown_->FindNextCtl(nullptr, false, true);
      target = first ? shown_->FindNextCtl(first, true, true) : nullptr;
      if (!target) target = reinterpret_cast<HWND>(::SendMessageA(parent, kMsgNextControl, 1, reinterpret_cast<LPARAM>(m_hWnd)));
    }
  } else if (!backward) {
    target = shown_->FindNextCtl(nullptr, false, true);
  } else {
    target = reinterpret_cast<HWND>(::SendMessageA(parent, kMsgNextControl, 1, reinterpret_cast<LPARAM>(m_hWnd)));
  }
  if (target && target != m_hWnd) ::SetFocus(target);
}

BOOL CPageHost::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return FALSE;
  UINT vk = static_cast<UINT>(msg->wParam);
  bool backward = KeyHeld(VK_SHIFT);
  // The arrows are rewritten as Tab in the message itself. Up goes backward and Down forward,
  // whatever Shift says.
  if (vk == VK_UP || vk == VK_DOWN) {
    backward = vk == VK_UP;
    msg->wParam = VK_TAB;
    vk = VK_TAB;
  }
  if (vk == VK_TAB) {
    if (!backward) {
      if (shown_) {
        if (HWND first = shown_->FindNextCtl(nullptr, false, true)) ::SetFocus(first);
      }
    } else {
      HWND parent = GetParent();
      if (::SendMessageA(parent, kMsgIsFrameDialog, 0, 0) == kFrameDialogAnswer) {
        HWND prev = reinterpret_cast<HWND>(::SendMessageA(parent, kMsgNextControl, 1, reinterpret_cast<LPARAM>(m_hWnd)));
        if (prev == m_hWnd) prev = ::GetParent(parent);
        if (prev) ::SetFocus(prev);
      }
    }
    return TRUE;
  }
  if (vk == VK_ESCAPE || vk == VK_RETURN) {
    if (CWnd* p = CWnd::FromHandlePermanent(GetParent())) return p->PreTranslateMessage(msg);
    return FALSE;
  }
  return FALSE;
}

void CPageHost::Paint() {
  // Made before the test for the border, since WM_PAINT would keep coming if the area were not
  // validated.
  CPaintDC dc(this);
  if (!sunken_) return;
  RECT c = ClientRect();
  HGDIOBJ old = SelectObject(dc.m_hDC, greyPen_);
  MoveToEx(dc.m_hDC, c.left, c.bottom - 1, nullptr);
  LineTo(dc.m_hDC, c.left, c.top);
  LineTo(dc.m_hDC, c.right - 1, c.top);
  SelectObject(dc.m_hDC, GetStockObject(WHITE_PEN));
  LineTo(dc.m_hDC, c.right - 1, c.bottom - 1);
  // LineTo leaves out its end point, so it aims one pixel past the left edge.
  LineTo(dc.m_hDC, c.left - 1, c.bottom - 1);
  SelectObject(dc.m_hDC, old);
}

LRESULT CPageHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETFOCUS:
      OnFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    case kMsgShownPageId:
      if (shownIndex_ != kNone && static_cast<int32_t>(shownIndex_) < count_) return entries_[shownIndex_].dialogId;
      // With nothing shown the first page's id stands in, or 0 when the table is empty.
      return count_ > 0 ? entries_[0].dialogId : 0;
    case kMsgCreatePage:
      return reinterpret_cast<LRESULT>(CreatePage(static_cast<uint32_t>(wParam)));
    case kMsgBroadcast:
      // wParam gives the direction: 0 climbs to the parent, anything else goes down to the pages.
      if (wParam == 0) return ::SendMessageA(GetParent(), kMsgBroadcast, 0, lParam);
      return SendToPages(wParam, lParam);
    case kMsgShownPageWnd:
      return reinterpret_cast<LRESULT>(shown_ ? shown_->m_hWnd : nullptr);
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
