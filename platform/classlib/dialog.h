// Dialogs: modal (a loop of our own, so pre-translation works), modeless and embedded, from
// resource templates or from templates built or changed in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/classlib/wnd.h"

// A dialog template in memory (the classic DLGTEMPLATE form with DS_SETFONT).
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                 const char* title, WORD pointSize, const char* faceName);
  // Class by name ("Button", "Edit", ...) or by the predefined atom when className is null.
  void AddControl(const char* className, WORD atom, const char* text, WORD id, DWORD style,
                  short x, short y, short cx, short cy, DWORD exStyle = 0);
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }
  size_t Size() const { return data_.size() * sizeof(WORD); }

 private:
  void Word(WORD w) { data_.push_back(w); }
  void Dword(DWORD d) { Word(LOWORD(d)); Word(HIWORD(d)); }
  void Text(const char* ansi);
  void Align();
  std::vector<WORD> data_;
  size_t countAt_ = 0;
};

// A copy of a dialog resource that may be changed before use.
std::vector<uint8_t> CopyDialogResource(HINSTANCE instance, UINT id);
// Style of a template copy, classic or extended form.
DWORD TemplateStyle(const std::vector<uint8_t>& tmpl);
void SetTemplateStyle(std::vector<uint8_t>& tmpl, DWORD style);

class CDialog : public CWnd {
 public:
  CDialog() = default;
  CDialog(UINT templateId, CWnd* parent);

  // Runs the dialog modally from its resource (or the template set by InitModalIndirect)
  // and answers the result given to EndDialog, -1 when it could not be created.
  virtual INT_PTR DoModal();
  void InitModalIndirect(const DLGTEMPLATE* tmpl, CWnd* parent);
  BOOL Create(UINT templateId, CWnd* parent);
  BOOL CreateIndirect(const void* tmpl, CWnd* parent);
  void EndDialog(INT_PTR result);
  bool InModalLoop() const { return inModalLoop_; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;  // the template's id
  CWnd* m_pParentWnd = nullptr;

 protected:
  const DLGTEMPLATE* modalTemplate_ = nullptr;
  bool inModalLoop_ = false;
  INT_PTR modalResult_ = -1;
};
