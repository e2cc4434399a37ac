/*
 * Builds dialog templates in memory, copies and restyles resource templates, and runs dialogs from
 * either source, modally or modelessly. Window creation here is bracketed by HookCreation and
 * UnhookCreation, so the object is attached while the system creates the window and receives
 * WM_INITDIALOG in its own WindowProc. DoModal then pumps messages until EndDialog clears
 * inModalLoop_, and the result travels back in modalResult_. A template given to InitModalIndirect
 * is held as a bare pointer and must outlive DoModal.
 */
#include "platform/classlib/dialog.h"

#include <cstring>

#include "platform/classlib/app.h"

namespace {

// Dialog messages go to the object through the subclassed window procedure; the dialog
// procedure proper leaves everything to the system's default handling.
INT_PTR CALLBACK ClasslibDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The extended form begins with version 1 and signature 0xFFFF, in memory 01 00 FF FF, where the
// classic form has its style. Four bytes are read, so callers check the size first.
bool IsExTemplate(const uint8_t* p) { return p[0] == 1 && p[1] == 0 && p[2] == 0xFF && p[3] == 0xFF; }

}  // namespace

DialogTemplate::DialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                               const char* title, WORD pointSize, const char* faceName) {
  // The system looks for a point size and face name after the title when this bit is set, so it
  // has to be in the style before the style is written.
  if (faceName) style |= DS_SETFONT;
  Dword(style);
  Dword(exStyle);
  // Index 4, after the two DWORDs. AddControl raises this word for each control it appends, so the
  // header agrees with the items.
  countAt_ = data_.size();
  Word(0);
  Word(static_cast<WORD>(x));
  Word(static_cast<WORD>(y));
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(0);  // no menu
  Word(0);  // the standard dialog class
  Text(title ? title : "");
  if (style & DS_SETFONT) {
    Word(pointSize);
    Text(faceName);
  }
}

// Converts from the ANSI code page to UTF-16, one WORD per code unit, terminator included. The
// first call measures: "OK" gives 3. If the conversion fails, a lone NUL is written, so the fields
// after the string keep their places.
void DialogTemplate::Text(const char* ansi) {
  int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi, -1, w.data(), n);
  for (wchar_t c : w) Word(static_cast<WORD>(c));
  if (w.empty() || w.back() != L'\0') Word(0);
}

// The size is counted in WORDs, so an odd one, say 21, ends in the middle of a DWORD and one
// padding word makes it 22.
void DialogTemplate::Align() {
  if (data_.size() % 2) Word(0);  // DLGITEMTEMPLATE starts on a DWORD
}

void DialogTemplate::AddControl(const char* className, WORD atom, const char* text, WORD id,
                                DWORD style, short x, short y, short cx, short cy, DWORD exStyle) {
  Align();
  Dword(style);
  Dword(exStyle);
  Word(static_cast<WORD>(x));
  Word(static_cast<WORD>(y));
  Word(static_cast<WORD>(cx));
  Word(static_cast<WORD>(cy));
  Word(id);
  // The format stores a class either as a string or as 0xFFFF followed by a predefined atom.
  if (className) {
    Text(className);
  } else {
    Word(0xFFFF);
    Word(atom);
  }
  Text(text ? text : "");
  Word(0);  // no creation data
  data_[countAt_]++;
}

std::vector<uint8_t> CopyDialogResource(HINSTANCE instance, UINT id) {
  HRSRC res = FindResourceA(instance, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
  if (!res) return {};
  HGLOBAL g = LoadResource(instance, res);
  const auto* p = static_cast<const uint8_t*>(LockResource(g));
  DWORD n = SizeofResource(instance, res);
  // 18 bytes are the fixed part of a classic template: two DWORDs and five WORDs. Anything shorter
  // is treated like a resource that was not found, with an empty vector.
  if (!p || n < 18) return {};
  return std::vector<uint8_t>(p, p + n);
}

// In the extended form version, signature, help id and extended style take 12 bytes ahead of the
// style; in the classic form the style comes first. The 16-byte check covers both places, and a
// shorter template answers 0. memcpy avoids any need for DWORD alignment.
DWORD TemplateStyle(const std::vector<uint8_t>& t) {
  if (t.size() < 16) return 0;
  DWORD s;
  std::memcpy(&s, t.data() + (IsExTemplate(t.data()) ? 12 : 0), 4);
  return s;
}

void SetTemplateStyle(std::vector<uint8_t>& t, DWORD style) {
  if (t.size() < 16) return;
  std::memcpy(t.data() + (IsExTemplate(t.data()) ? 12 : 0), &style, 4);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

void CDialog::InitModalIndirect(const DLGTEMPLATE* tmpl, CWnd* parent) {
  modalTemplate_ = tmpl;
  m_pParentWnd = parent;
}

BOOL CDialog::CreateIndirect(const void* tmpl, CWnd* parent) {
  if (!tmpl) return FALSE;
  HookCreation(this);
  HWND h = CreateDialogIndirectParamA(ClasslibResourceHandle(), static_cast<const DLGTEMPLATE*>(tmpl),
                                      SafeHwnd(parent), ClasslibDlgProc, 0);
  UnhookCreation();
  // Creation can fail after the hook has attached the object. Detaching it here leaves it free for
  // another attempt.
  if (!h && m_hWnd) UnsubclassWindow();
  return h != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
  std::vector<uint8_t> t = CopyDialogResource(ClasslibResourceHandle(), templateId);
  return !t.empty() && CreateIndirect(t.data(), parent);
}

INT_PTR CDialog::DoModal() {
  std::vector<uint8_t> copy;
  const void* tmpl = modalTemplate_;
  if (!tmpl) {
    copy = CopyDialogResource(ClasslibResourceHandle(), m_nIDHelp);
    if (copy.empty()) return -1;
    tmpl = copy.data();
  }
  // The owner is the top-level window of the parent; it is disabled while we run.
  HWND owner = SafeHwnd(m_pParentWnd);
  while (owner && (GetWindowLongPtrA(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
  // An owner that is already disabled is left as it is. With nested dialogs, the inner one then
  // does not enable a window that the outer one still needs disabled.
  bool reenable = owner && IsWindowEnabled(owner);
  modalResult_ = -1;
  // Set before creation because OnInitDialog runs inside the create call and may already call
  // EndDialog. In that case the window is not shown and the loop below is not entered.
  inModalLoop_ = true;
  HookCreation(this);
  HWND h = CreateDialogIndirectParamA(ClasslibResourceHandle(), static_cast<const DLGTEMPLATE*>(tmpl),
                                      owner, ClasslibDlgProc, 0);
  UnhookCreation();
  if (!h) {
    if (m_hWnd) UnsubclassWindow();
    inModalLoop_ = false;
    return -1;
  }
  if (reenable) ::EnableWindow(owner, FALSE);
  if (inModalLoop_) ::ShowWindow(h, SW_SHOWNORMAL);
  while (inModalLoop_ && IsWindow(h)) {
    if (!ClasslibPumpMessage(h)) break;
  }
  inModalLoop_ = false;
  // The owner is enabled before the dialog is destroyed. Otherwise the system, looking for a
  // window to activate, would pass over the disabled owner and could bring another application
  // forward.
  if (reenable) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  if (IsWindow(h)) ::DestroyWindow(h);
  return modalResult_;
}

// Inside the modal loop the window is just hidden. DoModal destroys it after the current handler
// has returned, so a handler may still use its controls after this call.
void CDialog::EndDialog(INT_PTR result) {
  modalResult_ = result;
  if (inModalLoop_) {
    inModalLoop_ = false;
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wake the loop
  } else if (m_hWnd) {
    ::EndDialog(m_hWnd, result);
  }
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The answer of OnInitDialog becomes the result of the message: nonzero lets the system set the
  // default focus, zero keeps a focus the override has set.
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

// IsDialogMessage dispatches what it takes, so TRUE means that the caller must not dispatch the
// message again.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // Keyboard messages of the dialog's controls get the dialog keys (Tab, Enter, Esc, ...).
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
    return IsDialogMessageA(m_hWnd, msg);
  return FALSE;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  // Button clicks carry code 0, and accelerators carry lParam 0, so both reach the switch. So do
  // Enter and Esc, which the dialog keys turn into IDOK and IDCANCEL commands.
  if (HIWORD(wParam) != 0 && lParam) return FALSE;  // a notification, not a click
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}
