/*
 * Wraps the system's file and print dialogs: the constructors fill the API structures, and DoModal
 * shows the dialog and answers IDOK or IDCANCEL.
 */
#include "platform/classlib/commdlg.h"

#include <cstring>

std::string CFileDialog::SystemFilter(const char* filter) {
  // "A|*.a||" loses its closing bars and ends up as A, NUL, *.a, NUL, NUL.
  std::string f = filter ? filter : "";
  while (!f.empty() && f.back() == '|') f.pop_back();
  for (char& c : f) {
    if (c == '|') c = '\0';
  }
  f.push_back('\0');
  f.push_back('\0');
  return f;
}

CFileDialog::CFileDialog(BOOL open, const char* defExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : open_(open), filter_(SystemFilter(filter)), defExt_(defExt ? defExt : "") {
  if (fileName) lstrcpynA(buffer_, fileName, sizeof buffer_);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = CWnd::SafeHwnd(parent);
  // The structure points into this object's own strings and buffer, so they must stay in place
  // until DoModal returns.
  m_ofn.lpstrFilter = filter && *filter ? filter_.c_str() : nullptr;
  m_ofn.lpstrFile = buffer_;
  m_ofn.nMaxFile = sizeof buffer_;
  m_ofn.lpstrDefExt = defExt_.empty() ? nullptr : defExt_.c_str();
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_NOCHANGEDIR;
}

INT_PTR CFileDialog::DoModal() {
  BOOL ok = open_ ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  if (!ok) return IDCANCEL;
  // Copied only after OK, so a cancelled dialog leaves GetPathName with its earlier value, at
  // first empty.
  file_ = m_ofn.lpstrFile;
  return IDOK;
}

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) {
  m_pd.lStructSize = sizeof m_pd;
  m_pd.hwndOwner = CWnd::SafeHwnd(parent);
  m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
}

CPrintDialog::~CPrintDialog() {
  // PrintDlg may allocate these global blocks and leaves freeing them to its caller.
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
}

INT_PTR CPrintDialog::DoModal() { return PrintDlgA(&m_pd) ? IDOK : IDCANCEL; }
