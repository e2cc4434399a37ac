// The probe dialog: Win32 controls under the portable logic.
#include <memory>
#include <string>

#include "probemach/win.h"

namespace probemach {
namespace {

// Carries out the probe logic's View calls as Win32 calls on the dialog's controls, finding the
// control by id at each call. The window handle is borrowed: this class does not destroy the
// window, and Close just raises a flag for CloseIfAsked.
class WinView : public View {
 public:
  explicit WinView(HWND dlg) : dlg_(dlg) {}
  void SetText(int id, const std::string& t) override { ::SetDlgItemTextA(dlg_, id, t.c_str()); }
  std::string Text(int id) override {
    char buf[1024];
    // The count excludes the terminator; text beyond 1023 characters is cut, and a failed call
    // returns 0, giving an empty string.
    UINT n = ::GetDlgItemTextA(dlg_, id, buf, sizeof(buf));
    return std::string(buf, n);
  }
  void Show(int id, bool shown) override { ::ShowWindow(Item(id), shown ? SW_SHOW : SW_HIDE); }
  void Enable(int id, bool enabled) override { ::EnableWindow(Item(id), enabled); }
  bool Checked(int id) override { return ::IsDlgButtonChecked(dlg_, id) == BST_CHECKED; }
  void SetChecked(int id, bool on) override { ::CheckDlgButton(dlg_, id, on ? BST_CHECKED : BST_UNCHECKED); }
  void ListClear(int id) override { ::SendMessageA(Item(id), IsCombo(id) ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0); }
  void ListAdd(int id, const std::string& t) override {
    ::SendMessageA(Item(id), IsCombo(id) ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  void ListSetRow(int id, int row, const std::string& t) override {
    // List boxes have no message to replace a row's text, so the row is deleted and put back at
    // the same index, which loses its selection. UpdateWindow paints at once because a blocking
    // disk check may follow.
    HWND h = Item(id);
    ::SendMessageA(h, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    ::SendMessageA(h, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(t.c_str()));
    ::UpdateWindow(h);
  }
  void ListSelect(int id, int row) override {
    ::SendMessageA(Item(id), IsCombo(id) ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
  // Gives -1 when no row is selected (LB_ERR and CB_ERR).
  int ListSelection(int id) override {
    return static_cast<int>(::SendMessageA(Item(id), IsCombo(id) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  }
  // The window ends at the chosen separator line.
  void SetExpanded(bool expanded) override {
    RECT sep, win;
    // Both rectangles are in screen coordinates: with the window's top at 100 and the separator's
    // bottom at 400, the new height is 400 - 100 + 4 = 304. Width and position stay.
    if (!::GetWindowRect(Item(expanded ? IDC_SEP_LOWER : IDC_SEP_UPPER), &sep) || !::GetWindowRect(dlg_, &win)) return;
    ::SetWindowPos(dlg_, nullptr, 0, 0, win.right - win.left, sep.bottom - win.top + 4,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Centre() override {
    RECT r;
    if (!::GetWindowRect(dlg_, &r)) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    // A 400-pixel window on a 1024-pixel screen gets x = (1024 - 400) / 2 = 312; one larger than
    // the screen would go negative and is held at 0.
    int x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    ::SetWindowPos(dlg_, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Close() override { closed = true; }

  bool closed = false;

 private:
  HWND Item(int id) const { return ::GetDlgItem(dlg_, id); }
  static bool IsCombo(int id) { return id == IDC_DRIVELIST; }
  HWND dlg_;
};

// A modal dialog's state lives on RunProbeDialog's stack, a modeless one's on the heap until
// WM_NCDESTROY. The probe keeps a reference to the view, so it is declared after it and destroyed
// first.
struct DialogState {
  WinHost* host;
  bool modal;
  bool* attached;  // set once the window holds the state (modeless)
  std::unique_ptr<WinView> view;
  std::unique_ptr<Probe> probe;
};

// Runs after the probe's handler has returned, so the window is not torn down beneath it. For a
// modeless dialog DestroyWindow frees s, so callers must not touch s afterwards.
void CloseIfAsked(HWND dlg, DialogState* s) {
  if (!s->view || !s->view->closed) return;
  s->view->closed = false;
  if (s->modal) ::EndDialog(dlg, 0);
  else ::DestroyWindow(dlg);
}

INT_PTR Dispatch(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<DialogState*>(::GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<DialogState*>(lp);
      ::SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
      // From here the window owns a modeless state, so CreateProbeDialog must not delete it even
      // if the dialog closes during its own creation.
      if (s->attached) *s->attached = true;
      s->host->SetDialog(dlg);
      s->view = std::make_unique<WinView>(dlg);
      s->probe = std::make_unique<Probe>(*s->host, *s->view);
      s->probe->OnInit();
      CloseIfAsked(dlg, s);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!s || !s->probe) return FALSE;
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDC_DRIVELIST && code != CBN_SELCHANGE) return FALSE;
      if (id == IDC_TYPELIST) return FALSE;
      if (id == IDCANCEL) s->view->Close();
      else s->probe->OnCommand(id);
      CloseIfAsked(dlg, s);
      return TRUE;
    }
    case WM_CLOSE:
      if (s && s->view) {
        s->view->Close();
        CloseIfAsked(dlg, s);
      }
      return TRUE;
    case WM_DESTROY:
      if (s && s->probe) s->probe->OnDestroy();
      if (s) s->host->SetDialog(nullptr);
      return FALSE;
    case WM_NCDESTROY:
      // The last message a window receives, so nothing uses the state after this.
      if (s && !s->modal) delete s;
      return FALSE;
    default:
      return FALSE;
  }
}

// No exception leaves the dialog procedure.
INT_PTR CALLBACK ProbeProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  try {
    return Dispatch(dlg, msg, wp, lp);
  } catch (...) {
    return FALSE;
  }
}

}  // namespace

INT_PTR RunProbeDialog(HINSTANCE instance, WinHost& host) {
  DialogState s{&host, true, nullptr, nullptr, nullptr};
  return ::DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_PROBE), nullptr, ProbeProc,
                           reinterpret_cast<LPARAM>(&s));
}

HWND CreateProbeDialog(HINSTANCE instance, WinHost& host) {
  bool attached = false;
  auto* s = new DialogState{&host, false, &attached, nullptr, nullptr};
  HWND dlg = ::CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROBE), nullptr, ProbeProc,
                                  reinterpret_cast<LPARAM>(s));
  if (!attached) {
    delete s;  // no window ever held it
    return nullptr;
  }
  // Closed at once (No to the warning): the window already freed its state.
  return dlg && ::IsWindow(dlg) ? dlg : nullptr;
}

}  // namespace probemach
