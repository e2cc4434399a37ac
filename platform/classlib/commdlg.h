// The open, save and print dialogs.
#pragma once
#include <string>

#include "platform/classlib/wnd.h"

#include <commdlg.h>

class CFileDialog {
 public:
  // filter in the form "Text (*.txt)|*.txt|All (*.*)|*.*||".
  CFileDialog(BOOL open, const char* defExt = nullptr, const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);
  virtual ~CFileDialog() = default;
  virtual INT_PTR DoModal();
  std::string GetPathName() const { return file_; }

  OPENFILENAMEA m_ofn{};
  // The filter as the system takes it: NUL-separated pairs, two NULs at the end.
  static std::string SystemFilter(const char* filter);

 private:
  BOOL open_;
  std::string filter_, defExt_, file_;
  char buffer_[MAX_PATH] = {};
};

class CPrintDialog {
 public:
  explicit CPrintDialog(BOOL printSetupOnly, DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES |
                                                           PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                                           PD_NOSELECTION,
                        CWnd* parent = nullptr);
  virtual ~CPrintDialog();
  virtual INT_PTR DoModal();
  // With PD_RETURNDC in the flags, the printer's device context (the caller deletes it).
  HDC GetPrinterDC() const { return m_pd.hDC; }

  PRINTDLGA m_pd{};
};
