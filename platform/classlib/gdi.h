// Device contexts and the few GDI objects the screens use.
#pragma once
#include <string>

#include "platform/classlib/wnd.h"

// Forwards drawing calls to m_hDC without owning it. There is no destructor here, so releasing the
// context is left to the derived classes.
class CDC {
 public:
  HDC m_hDC = nullptr;
  // Answers the object selected before. Keep it and select it back before deleting the new one.
  HGDIOBJ SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  BOOL TextOut(int x, int y, const char* s, int n) { return ::TextOutA(m_hDC, x, y, s, n); }
  int DrawText(const char* s, int n, RECT* r, UINT format) { return ::DrawTextA(m_hDC, s, n, r, format); }
  SIZE GetTextExtent(const char* s, int n) const;
  TEXTMETRICA GetTextMetrics() const;
  void FillRect(const RECT& r, HBRUSH b) { ::FillRect(m_hDC, &r, b); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
};

// One BeginPaint and EndPaint pair, for use while handling WM_PAINT. BeginPaint validates the
// update region; without that the system would keep sending WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC();
  PAINTSTRUCT m_ps{};

 private:
  // Kept here so that the destructor passes the same handle, even if the CWnd has lost its window
  // meanwhile.
  HWND hwnd_;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC();

 private:
  HWND hwnd_;
};

// Owns one GDI object and deletes it.
template <typename H>
class CGdiObject {
 public:
  CGdiObject() = default;
  ~CGdiObject() { DeleteObject(); }
  // Two copies would delete the same handle twice.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  H m_hObject = nullptr;
  operator H() const { return m_hObject; }
  // Clearing the handle makes a second call, or the destructor after it, do nothing.
  void DeleteObject() {
    if (m_hObject) ::DeleteObject(m_hObject);
    m_hObject = nullptr;
  }
};

class CFont : public CGdiObject<HFONT> {
 public:
  BOOL CreateFontIndirect(const LOGFONTA& lf);
  // Height in tenths of a point, as dialog fonts are given.
  BOOL CreatePointFont(int tenths, const char* face);
};

class CBrush : public CGdiObject<HBRUSH> {
 public:
  BOOL CreateSolidBrush(COLORREF c);
};

class CPen : public CGdiObject<HPEN> {
 public:
  BOOL CreatePen(int style, int width, COLORREF c);
};
