/*
 * Acquires the device contexts and creates the fonts, pens and brushes behind the GDI wrappers.
 * The context classes acquire in the constructor and release in the destructor.
 */
#include "platform/classlib/gdi.h"

SIZE CDC::GetTextExtent(const char* s, int n) const {
  SIZE sz{};
  ::GetTextExtentPoint32A(m_hDC, s, n, &sz);
  return sz;
}

TEXTMETRICA CDC::GetTextMetrics() const {
  TEXTMETRICA tm{};
  ::GetTextMetricsA(m_hDC, &tm);
  return tm;
}

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->m_hWnd) { m_hDC = BeginPaint(hwnd_, &m_ps); }
CPaintDC::~CPaintDC() { EndPaint(hwnd_, &m_ps); }

CClientDC::CClientDC(CWnd* wnd) : hwnd_(CWnd::SafeHwnd(wnd)) { m_hDC = GetDC(hwnd_); }
CClientDC::~CClientDC() { ReleaseDC(hwnd_, m_hDC); }

BOOL CFont::CreateFontIndirect(const LOGFONTA& lf) {
  // Frees the object held so far, so one wrapper can be reused. If creation fails, the wrapper is
  // left empty.
  DeleteObject();
  m_hObject = ::CreateFontIndirectA(&lf);
  return m_hObject != nullptr;
}

BOOL CFont::CreatePointFont(int tenths, const char* face) {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf{};
  // 720 is 72 points per inch times ten. At 96 dpi, 90 tenths give -12; the minus sign asks for
  // character height rather than cell height.
  lf.lfHeight = -MulDiv(tenths, GetDeviceCaps(dc, LOGPIXELSY), 720);
  ReleaseDC(nullptr, dc);
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirect(lf);
}

BOOL CPen::CreatePen(int style, int width, COLORREF c) {
  DeleteObject();
  m_hObject = ::CreatePen(style, width, c);
  return m_hObject != nullptr;
}

BOOL CBrush::CreateSolidBrush(COLORREF c) {
  DeleteObject();
  m_hObject = ::CreateSolidBrush(c);
  return m_hObject != nullptr;
}
