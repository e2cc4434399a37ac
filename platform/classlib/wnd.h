// Window objects over plain Win32: one C++ object per window, found again through a
// permanent handle map; messages reach the object's virtual WindowProc.
#pragma once
#include <windows.h>

#include <string>

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  static HWND SafeHwnd(const CWnd* w) { return w ? w->m_hWnd : nullptr; }

  // The object that owns a window, or null for a window no object was attached to.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Creates a window whose messages go to this object from its very first one.
  BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                int y, int width, int height, HWND parent, HMENU menuOrId);
  // Takes over an existing window: its messages go to this object until it is destroyed.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  virtual BOOL DestroyWindow();

  // Dispatch. WindowProc's default reflects owner-draw and colour messages to the control
  // objects they concern, routes WM_COMMAND and WM_NOTIFY, and hands the rest to Default().
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A message the parent reflected to this control (WM_DRAWITEM, WM_MEASUREITEM, ...).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Called after the window is gone (WM_NCDESTROY); objects that own themselves delete here.
  virtual void PostNcDestroy();
  // The window's previous procedure with the message being handled.
  LRESULT Default();

  // From msg->hwnd up through its parents to `stop` (included): the first object whose
  // PreTranslateMessage answers TRUE consumes the message.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

  // Thin helpers.
  LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageA(m_hWnd, m, w, l); }
  BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageA(m_hWnd, m, w, l); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  std::string GetWindowText() const;
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
  void SetFont(HFONT font, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  // Named apart from the Win32 calls, so unqualified calls in derived classes still reach those.
  void InvalidateArea(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void Update() { ::UpdateWindow(m_hWnd); }
  RECT ClientRect() const { RECT r{}; ::GetClientRect(m_hWnd, &r); return r; }
  RECT WindowRect() const { RECT r{}; ::GetWindowRect(m_hWnd, &r); return r; }
  UINT_PTR StartTimer(UINT_PTR id, UINT ms) { return ::SetTimer(m_hWnd, id, ms, nullptr); }
  BOOL StopTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

 protected:
  friend LRESULT CALLBACK ClasslibWndProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK ClasslibCbtHook(int, WPARAM, LPARAM);
  void AttachAndSubclass(HWND hwnd);
  // Makes the next window created on this thread belong to `wnd`.
  static void HookCreation(CWnd* wnd);
  static void UnhookCreation();

  WNDPROC m_oldProc = nullptr;
};

// A plain window class of the library's own: double clicks, the arrow cursor, no
// background brush; registered on first use. Controls drawn by their objects use it.
const char* ClasslibPlainClass();

// Which module templates, strings and icons are loaded from (the program by default).
HINSTANCE ClasslibResourceHandle();
void ClasslibSetResourceHandle(HINSTANCE instance);
