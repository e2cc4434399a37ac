/*
 * Keeps a list of the ids of a dialog's tab stops and drives focus, commands and private messages
 * with it. BuildFocusList fills the list from the live controls, FindNextCtl walks it, and
 * PreTranslateMessage turns Tab and arrow keys into such walks, stepping out to the outer dialog
 * when a page's order wraps. Broadcast climbs from a page to its outermost dialog, then offers the
 * message downwards until someone answers nonzero. The list is a snapshot: controls created later
 * are reached only after BuildFocusList runs again.
 */
#include "app/shell/framework/dlgbase.h"

#include <cstring>

#include "common/cp932.h"

namespace {

int NoHardCopy() { return 0; }
HardCopyHook g_hardCopy = NoHardCopy;

bool ClassIs(HWND h, const char* name) {
  char cls[64] = {};
  GetClassNameA(h, cls, sizeof cls);
  return lstrcmpiA(cls, name) == 0;
}

bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

// Each dialog copies the hook when constructed, so a new hook reaches only dialogs made
// afterwards. Null becomes the do-nothing hook, which lets dialogs call it untested.
void SetHardCopyHook(HardCopyHook hook) { g_hardCopy = hook ? hook : NoHardCopy; }

CDlgBase::CDlgBase()
    : focusList_(new int32_t[kFocusListMax]()), groups_(new uint8_t[kFocusListMax]()),
      hardCopy_(g_hardCopy) {}

CDlgBase::CDlgBase(UINT dialogId, CWnd* parent)
    : CDialog(dialogId, parent), focusList_(new int32_t[kFocusListMax]()),
      groups_(new uint8_t[kFocusListMax]()), dialogId_(dialogId), hardCopy_(g_hardCopy) {}

CDlgBase::~CDlgBase() {
  delete[] focusList_;
  delete[] groups_;
}

INT_PTR CDlgBase::DoModal() {
  modeless_ = 0;
  if (dialogId_ == 0) {
    // No template: an empty popup with a caption, filled at initialisation.
    DialogTemplate t(0x80C000C0, 0, 0, 0, 100, 100, "", 9, "ＭＳ ゴシック");
    const auto* p = reinterpret_cast<const uint8_t*>(t.Get());
    // The template object ends with this block, but DoModal below still needs its bytes, hence the
    // copy in a member.
    templateCopy_.assign(p, p + t.Size());
    InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(templateCopy_.data()), nullptr);
  }
  return CDialog::DoModal();
}

BOOL CDlgBase::CreateModeless(UINT dialogId, CWnd* parent) {
  // From here on PostNcDestroy deletes the object, so it must have been created with new.
  modeless_ = 1;
  dialogId_ = dialogId;
  return CDialog::Create(dialogId, parent);
}

BOOL CDlgBase::CreateAsChild(UINT dialogId, CWnd* parent) {
  modeless_ = 1;
  dialogId_ = dialogId;
  templateCopy_ = CopyDialogResource(ClasslibResourceHandle(), dialogId);
  if (templateCopy_.empty()) return FALSE;
  // Hidden and borderless inside the parent, whatever the template says.
  if (!(TemplateStyle(templateCopy_) & WS_CHILD)) SetTemplateStyle(templateCopy_, WS_CHILD | DS_SETFONT);
  return CreateIndirect(templateCopy_.data(), parent);
}

void CDlgBase::PostNcDestroy() {
  CDialog::PostNcDestroy();
  if (modeless_) delete this;
}

BOOL CDlgBase::OnInitDialog() {
  CDialog::OnInitDialog();
  BuildFocusList();
  return TRUE;
}

void CDlgBase::BuildFocusList() {
  focusCount_ = 0;
  std::memset(focusList_, 0, sizeof(int32_t) * kFocusListMax);
  std::memset(groups_, 0, kFocusListMax);
  HWND first = GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
  for (HWND h = first; h && focusCount_ < kFocusListMax;) {
    int id = ::GetDlgCtrlID(h);
    if (id != 0) focusList_[focusCount_++] = id;
    h = GetNextDlgTabItem(m_hWnd, h, FALSE);
    if (h == first) break;
  }
  // Group 0 means "not a radio button". Numbering starts at 1 and rises at each WS_GROUP control,
  // so a dialog whose first such control opens a radio group numbers that group 2. Both style bits
  // tested below are set in BS_AUTORADIOBUTTON (0x9).
  uint8_t group = 1;
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    LONG style = GetWindowLongA(h, GWL_STYLE);
    if (style & WS_GROUP) ++group;
    int id = ::GetDlgCtrlID(h);
    if ((style & WS_TABSTOP) && (style & 0x1) && (style & 0x8) && id != -1 && id != 0xFFFF) {
      for (int i = 0; i < focusCount_; ++i)
        if (focusList_[i] == id) groups_[i] = group;
    }
  }
  // Runs last because the receivers are found through the finished list; the walk ends when it
  // returns to its start.
  HWND start = FindNextCtl(nullptr, false, false);
  for (HWND h = start; h;) {
    ::SendMessageA(h, kMsgFocusOrderBuilt, 0, 0);
    h = FindNextCtl(h, false, false);
    if (h == start) break;
  }
}

int CDlgBase::IsInFocusList(int id) const {
  for (int i = 0; i < focusCount_; ++i)
    if (focusList_[i] == id) return 1;
  return 0;
}

// Looks up the control, then its direct parent, so the edit inside a combo box finds the combo
// box's entry. Comparing handles as well as ids keeps a control in a nested window from passing
// for one of this dialog's with the same id.
int CDlgBase::IndexOf(HWND ctl) const {
  for (HWND h = ctl; h; h = ::GetParent(h)) {
    int id = ::GetDlgCtrlID(h);
    for (int i = 0; i < focusCount_; ++i)
      if (focusList_[i] == id && ::GetDlgItem(m_hWnd, id) == h) return i;
    if (h != ctl) break;  // the control itself, then the page that holds it
  }
  return -1;
}

HWND CDlgBase::FindNextCtl(HWND from, bool backward, bool group) {
  if (focusCount_ <= 0) return nullptr;
  int idx;
  if (!from) {
    // Starting at the last entry makes the first step forward wrap to index 0.
    idx = focusCount_ - 1;
    backward = false;
  } else {
    idx = IndexOf(from);
    if (idx < 0) return nullptr;
  }
  int firstId = -1;
  // The walk ends with null when it meets its first candidate again; the guard caps it at 1028
  // steps in any case.
  for (int guard = 0; guard < 4 * kFocusListMax + 4; ++guard) {
    // Leave the whole group first. With an edit at index 0, radios at 1 to 3 and a button at 4,
    // going forward from 1 moves to 3 and then steps to 4.
    if (group && groups_[idx]) {
      uint8_t g = groups_[idx];
      if (!backward) {
        while (idx + 1 < focusCount_ && groups_[idx + 1] == g) ++idx;
      } else {
        while (idx > 0 && groups_[idx - 1] == g) --idx;
      }
    }
    idx = backward ? (idx == 0 ? focusCount_ - 1 : idx - 1) : (idx + 1 >= focusCount_ ? 0 : idx + 1);
    // Entering a group lands on its checked button, or on its first if none is checked. In the
    // same example, going back from 4 reaches 3, then picks 2 if that one is checked. If the pick
    // is disabled, the next round skips the rest of the group.
    if (group && groups_[idx]) {
      uint8_t g = groups_[idx];
      int first = idx;
      while (first > 0 && groups_[first - 1] == g) --first;
      int k = first;
      while (k < focusCount_ && !::SendMessageA(::GetDlgItem(m_hWnd, focusList_[k]), BM_GETCHECK, 0, 0)) ++k;
      idx = (k < focusCount_ && groups_[k] == g) ? k : first;
    }
    int id = focusList_[idx];
    if (id == firstId) return nullptr;
    if (firstId == -1) firstId = id;
    HWND h = ::GetDlgItem(m_hWnd, id);
    if (!h || !::IsWindowEnabled(h)) continue;
    // While the dialog itself is still hidden, as during WM_INITDIALOG, its controls all report
    // invisible; the parent test lets them count then.
    if (::IsWindowVisible(h) || !::IsWindowVisible(::GetParent(h))) return h;
  }
  return nullptr;
}

BOOL CDlgBase::OnCommand(WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDOK) id = ::GetDlgCtrlID(::GetFocus());  // Enter reports the focused control
  OnCtlNotify(id, code);
  // StoreCtl runs second of the three hooks and only for these codes, so OnCtlCommand comes after
  // any store. EN_CHANGE (0x300), for one, does not store.
  if (code == 0 || code == 4 || code == 8 || code == 0x200) StoreCtl(id, code);
  OnCtlCommand(id, code);
  // The base gets the original wParam, so Enter still arrives there as IDOK.
  CDialog::OnCommand(wParam, lParam);
  return TRUE;
}

int MnemonicSearch(HWND window, UINT key) {
  if (!::IsWindowVisible(window)) return 0;
  for (HWND c = ::GetWindow(window, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    // Children are searched before the window itself, and a hidden window hides its whole subtree
    // from the search.
    if (MnemonicSearch(c, key)) return 1;
    if (!::IsWindowVisible(c) || !::IsWindowEnabled(c)) continue;
    char text[256] = {};
    ::GetWindowTextA(c, text, 255);
    for (const char* p = text; *p; p += cp932::CharLen(p)) {
      if (*p != '&') continue;
      // The byte is compared as it stands: Alt+S brings 0x53, which matches "&S" but not "&s". The
      // click is posted, so it is handled after this key message.
      if (static_cast<unsigned char>(p[1]) == key) {
        ::SetFocus(c);
        ::PostMessageA(::GetParent(c), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(c), 0),
                       reinterpret_cast<LPARAM>(c));
        return 1;
      }
      break;  // only the first "&" counts
    }
  }
  return 0;
}

BOOL CDlgBase::PreTranslateMessage(MSG* msg) {
  bool keyDown = msg->message == WM_KEYDOWN;
  UINT vk = static_cast<UINT>(msg->wParam);
  bool tab = keyDown && vk == VK_TAB, backward = false;
  if (keyDown && (vk == VK_UP || vk == VK_DOWN)) {
    HWND f = ::GetFocus();
    // An edit is judged by its parent: inside a combo box it counts as the combo box, while
    // directly on a dialog it lets the arrows move the focus.
    HWND judged = f && ClassIs(f, "Edit") ? ::GetParent(f) : f;
    bool keep = judged && (ClassIs(judged, "ListBox") || ClassIs(judged, "Static") ||
                           (ClassIs(judged, "ComboBox") && ::SendMessageA(judged, CB_GETDROPPEDSTATE, 0, 0)));
    if (!keep) {
      tab = true;
      backward = vk == VK_UP;
    }
  }
  if (tab) {
    backward = backward || KeyHeld(VK_SHIFT);
    HWND focus = ::GetFocus(), target = nullptr;
    if (backward) {
      // Shift+Tab on a page's first control goes to the window holding the page.
      if (IsChildWindow() && focus == FindNextCtl(nullptr, false, true))
        target = GetParent();
      else
        target = FindNextCtl(focus, true, true);
    } else {
      target = FindNextCtl(focus, false, true);
      HWND level = m_hWnd;
      // If the target is the level's first control, the order has wrapped and the focus should
      // leave the page. With A and B on a page in tab control T, and OK after T outside, Tab on B
      // yields A, so the target becomes OK. If that is in turn the first control of an outer page,
      // the loop climbs again.
      while (target && (GetWindowLongA(level, GWL_STYLE) & WS_CHILD)) {
        HWND firstHere = ::SendMessageA(level, kMsgIsFrameDialog, 0, 0) == kFrameDialogAnswer
                             ? reinterpret_cast<HWND>(::SendMessageA(level, kMsgNextControl, 0, 0))
                             : GetNextDlgTabItem(level, nullptr, FALSE);
        if (target != firstHere) break;  // the order did not wrap
        HWND tabCtl = ::GetParent(level), outer = tabCtl ? ::GetParent(tabCtl) : nullptr;
        if (!outer) break;
        if (::SendMessageA(outer, kMsgIsFrameDialog, 0, 0) == kFrameDialogAnswer)
          target = reinterpret_cast<HWND>(::SendMessageA(outer, kMsgNextControl, 0, reinterpret_cast<LPARAM>(tabCtl)));
        else
          target = GetNextDlgTabItem(outer, tabCtl, FALSE);
        level = outer;
      }
    }
    if (target) ::SetFocus(target);
    // The key is used up even when no target was found.
    return TRUE;
  }
  if (msg->message == WM_SYSKEYDOWN && Broadcast(kMsgMnemonic, msg->wParam, 0, nullptr)) return TRUE;
  if (IsChildWindow()) {
    bool handUp = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP ||
                  msg->message == WM_SYSCHAR || (keyDown && (vk == VK_RETURN || vk == VK_ESCAPE));
    if (handUp) {
      // Windows without a C++ object, such as a plain tab control, are passed over on the way up.
      for (HWND p = GetParent(); p; p = ::GetParent(p))
        if (CWnd* w = CWnd::FromHandlePermanent(p)) return w->PreTranslateMessage(msg);
      return FALSE;
    }
  }
  // Windows delivers no key-down message for Print Screen, so that key is taken on release.
  if ((keyDown && vk == VK_F8) || (msg->message == WM_KEYUP && vk == VK_SNAPSHOT)) {
    hardCopy_();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      if (HWND owner = GetParent())
        ::SendMessageA(owner, kMsgCurrentDialog, 0, reinterpret_cast<LPARAM>(m_hWnd));
      // The base call has to come first: it leads to OnInitDialog, which builds the list
      // FindNextCtl reads. Answering 0 below keeps the dialog manager from moving the focus again.
      if (CDialog::WindowProc(message, wParam, lParam)) {
        if (HWND first = FindNextCtl(nullptr, false, true)) ::SetFocus(first);
      }
      PostMessage(kMsgToForeground);
      return 0;
    }
    case kMsgIsFrameDialog:
      // Other windows normally answer 0 to an unknown message, so this value shows that the
      // receiver understands kMsgNextControl.
      return kFrameDialogAnswer;
    case kMsgNextControl:
      return reinterpret_cast<LRESULT>(FindNextCtl(reinterpret_cast<HWND>(lParam), wParam == 1, true));
    case kMsgCreateSubPage:
      return reinterpret_cast<LRESULT>(CreateSubPage(static_cast<UINT>(wParam), reinterpret_cast<HWND>(lParam)));
    case kMsgBroadcast: {
      const auto* v = reinterpret_cast<const LPARAM*>(lParam);
      if (!v) return 0;
      return Broadcast(static_cast<UINT>(v[0]), static_cast<WPARAM>(v[1]), v[2], reinterpret_cast<HWND>(wParam));
    }
    case kMsgToForeground:
      ::SetForegroundWindow(m_hWnd);
      return 0;
    default:
      return CDialog::WindowProc(message, wParam, lParam);
  }
}

LRESULT CDlgBase::Broadcast(UINT message, WPARAM wParam, LPARAM lParam, HWND from) {
  // The array lives on this stack, so kMsgBroadcast must be sent, never posted.
  LPARAM values[3] = {static_cast<LPARAM>(message), static_cast<LPARAM>(wParam), lParam};
  if (!from) {
    if (IsChildWindow()) return ::SendMessageA(GetParent(), kMsgBroadcast, 0, reinterpret_cast<LPARAM>(values));
    from = m_hWnd;
  }
  if (OnFrameMessage(message, wParam, lParam)) return 1;
  for (HWND c = ::GetWindow(from, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    // Passing the child's own handle makes it search below itself; a null there would send it back
    // up to its parent without end.
    if (::SendMessageA(c, kMsgBroadcast, reinterpret_cast<WPARAM>(c), reinterpret_cast<LPARAM>(values)))
      return 1;
  }
  return 0;
}

LRESULT CDlgBase::OnFrameMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message == kMsgMnemonic) return MnemonicSearch(m_hWnd, static_cast<UINT>(wParam));
  // A nonzero answer ends the broadcast and goes back to the asker, so one page can speak for all.
  if (message == kMsgQueryLeavePage) return OnQueryLeavePage();
  return 0;
}

// Only the window with WS_POPUP runs the modal loop, so a page passes the result up to it.
void CDlgBase::EndTopDialog(INT_PTR result) {
  HWND h = m_hWnd;
  while (h && !(GetWindowLongA(h, GWL_STYLE) & WS_POPUP)) h = ::GetParent(h);
  if (!h) return;  // no popup holds this window: nothing to end
  if (h == m_hWnd) {
    EndDialog(result);
  } else if (auto* top = dynamic_cast<CDlgBase*>(CWnd::FromHandlePermanent(h))) {
    top->EndTopDialog(result);
  }
}

BOOL CTabPageDlg::PreTranslateMessage(MSG* msg) {
  // Must come before the base class, which takes Tab whether or not Ctrl is held.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && KeyHeld(VK_CONTROL)) {
    ::SendMessageA(GetParent(), kMsgTabSwitch, KeyHeld(VK_SHIFT) ? 1 : 0, 0);
    return TRUE;
  }
  return CDlgBase::PreTranslateMessage(msg);
}

LRESULT CTabPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgTabChanged) {
    OnTabChanged();
    return 0;
  }
  return CDlgBase::WindowProc(message, wParam, lParam);
}

void CTabPageDlg::OnCancel() {
  // On an embedded page Esc does nothing; only a page run as a popup closes.
  if (GetStyle() & WS_POPUP) CDlgBase::OnCancel();
}
