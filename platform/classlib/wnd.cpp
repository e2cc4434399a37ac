/*
 * Ties CWnd objects to window handles and routes window messages to them. HookCreation puts the
 * object in t_creating, the CBT hook attaches it during creation, and from then on ClasslibWndProc
 * finds it in the map and calls its WindowProc. That offers the message to the child control's
 * object, then to OnCommand or OnNotify, and leaves the rest to Default, which works from
 * t_current. WM_NCDESTROY undoes the binding. The map is shared between threads under g_mapLock,
 * while creation state and current message are per thread.
 */
#include "platform/classlib/wnd.h"

#include <mutex>
#include <unordered_map>

namespace {

// The permanent map. The hint poller thread reads it, so it is locked.
std::mutex g_mapLock;
std::unordered_map<HWND, CWnd*>& Map() {
  // The map is not deleted, so CWnd objects with static lifetime can still use it while the
  // program exits.
  static auto* m = new std::unordered_map<HWND, CWnd*>;
  return *m;
}

struct CurrentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
thread_local CurrentMessage t_current{};
thread_local CWnd* t_creating = nullptr;
thread_local HHOOK t_hook = nullptr;

HINSTANCE g_resource = nullptr;

}  // namespace

const char* ClasslibPlainClass() {
  // A static initialiser runs once even when several threads call at the same time, so the class
  // is registered a single time.
  static const char* name = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VelmoraPlainWnd";
    RegisterClassA(&wc);
    return "VelmoraPlainWnd";
  }();
  return name;
}

HINSTANCE ClasslibResourceHandle() { return g_resource ? g_resource : GetModuleHandleA(nullptr); }
void ClasslibSetResourceHandle(HINSTANCE instance) { g_resource = instance; }

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_hWnd) {
    HWND h = m_hWnd;
    // Detached first, because the derived part of the object is already gone and messages sent
    // during destruction must not reach it. PostNcDestroy is therefore not called on this path.
    UnsubclassWindow();
    ::DestroyWindow(h);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mapLock);
  auto it = Map().find(hwnd);
  return it == Map().end() ? nullptr : it->second;
}

LRESULT CALLBACK ClasslibWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
  // A handler that sends a message to another attached window re-enters this procedure. Restoring
  // the saved value lets the outer handler's later Default() call see its own message again.
  CurrentMessage saved = t_current;
  t_current = {hwnd, message, wParam, lParam};
  LRESULT r = 0;
  try {
    r = wnd->WindowProc(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's dispatch.
    OutputDebugStringA("classlib: exception in a window procedure\n");
    r = 0;
  }
  t_current = saved;
  // The last message of a window. The object must still exist here; after PostNcDestroy it is not
  // touched again, so an override may delete it.
  if (message == WM_NCDESTROY) {
    wnd->UnsubclassWindow();
    wnd->PostNcDestroy();
  }
  return r;
}

LRESULT CALLBACK ClasslibCbtHook(int code, WPARAM wParam, LPARAM lParam) {
  // This hook code comes before WM_NCCREATE, so the object sees that message too. t_creating is
  // cleared at once, because the controls of a dialog are created within the same call and must
  // not be attached to the dialog's object.
  if (code == HCBT_CREATEWND && t_creating) {
    CWnd* wnd = t_creating;
    t_creating = nullptr;
    wnd->AttachAndSubclass(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(t_hook, code, wParam, lParam);
}

void CWnd::HookCreation(CWnd* wnd) {
  t_creating = wnd;
  if (!t_hook) t_hook = SetWindowsHookExA(WH_CBT, ClasslibCbtHook, nullptr, GetCurrentThreadId());
}

void CWnd::UnhookCreation() {
  // If creation failed before the hook ran, the pointer is still set and would catch the next
  // window created on this thread.
  t_creating = nullptr;
  // A nested creation, such as a control made in OnInitDialog, has already removed the hook, and
  // the outer call then finds null.
  if (t_hook) UnhookWindowsHookEx(t_hook);
  t_hook = nullptr;
}

void CWnd::AttachAndSubclass(HWND hwnd) {
  {
    // The map entry is made before the procedure is swapped, so the first message through
    // ClasslibWndProc finds its object. The block releases the lock before the system call.
    std::lock_guard<std::mutex> lock(g_mapLock);
    Map()[hwnd] = this;
  }
  m_hWnd = hwnd;
  m_oldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClasslibWndProc)));
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId) {
  HookCreation(this);
  HWND h = CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent,
                           menuOrId, GetModuleHandleA(nullptr), nullptr);
  UnhookCreation();
  return h != nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Refuses a null handle, an object that has a window and a window that has an object, which
  // keeps the pairing one to one.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  AttachAndSubclass(hwnd);
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  if (!h) return nullptr;
  // The old procedure is put back if ours is still the current one. If another subclass was
  // installed later, restoring would cut it out; ClasslibWndProc then stays in the chain and uses
  // DefWindowProc for want of an object.
  if (m_oldProc &&
      GetWindowLongPtrA(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ClasslibWndProc))
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
  {
    std::lock_guard<std::mutex> lock(g_mapLock);
    Map().erase(h);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// Passes on the message as it arrived. Changed arguments that an override hands to
// CWnd::WindowProc do not reach the old procedure.
LRESULT CWnd::Default() {
  const CurrentMessage& m = t_current;
  if (m_oldProc) return CallWindowProcA(m_oldProc, m.hwnd, m.message, m.wParam, m.lParam);
  return DefWindowProcA(m.hwnd, m.message, m.wParam, m.lParam);
}

// Finds the control that a message sent to its parent is about, or null. WM_MEASUREITEM carries an
// id instead of a handle, so the control is looked up; menu items have no control window.
static HWND ReflectTarget(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      return d && d->CtlType != ODT_MENU ? d->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      return m && m->CtlType != ODT_MENU ? ::GetDlgItem(self, static_cast<int>(m->CtlID)) : nullptr;
    }
    case WM_COMPAREITEM:
      return lParam ? reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
      return lParam ? reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_CTLCOLORBTN: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<HWND>(lParam);
    default:
      return nullptr;
  }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND child = ReflectTarget(m_hWnd, message, wParam, lParam)) {
    if (CWnd* c = FromHandlePermanent(child)) {
      LRESULT r = 0;
      // TRUE from the control's object ends the handling with its result; otherwise the parent
      // carries on as usual.
      if (c->OnChildNotify(message, wParam, lParam, &r)) return r;
    }
  }
  switch (message) {
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT r = 0;
      if (OnNotify(wParam, lParam, &r)) return r;
      break;
    }
    default:
      break;
  }
  return Default();
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
void CWnd::PostNcDestroy() {}

// Asks each attached window from the message's target upwards, stop included, until one takes the
// message. For a popup GetParent answers the owner, so without stop the walk could pass beyond the
// dialog.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return TRUE;
    if (h == stop) break;
  }
  return FALSE;
}

std::string CWnd::GetWindowText() const {
  int n = GetWindowTextLengthA(m_hWnd);
  // One byte more for the terminator. The reported length may exceed the real one, so the string
  // is cut to the count actually copied.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = ::GetWindowTextA(m_hWnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}
