// The print frame of the tool screens over GDI: the printer dialog, one print job, a page
// at a time in a metric mapping (a logical unit is 0.01 mm) with one Mincho font, and the
// device cleaned up. The page routines themselves are app/tools/core/pages.h.
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/tools/core/pages.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolscreens.h"

namespace {

// Called by RunToolPrint in place of a direct PrintDlgA call, so SetToolPrintDlgFn can substitute
// another dialog.
ToolPrintDlgFn g_printDlg = &PrintDlgA;

// The lines of a page routine as GDI calls on a printer device context.
class GdiSink : public toolprint::LineSink {
 public:
  GdiSink(HDC dc, int glyphWidth) : dc_(dc), glyphWidth_(glyphWidth) {}

  // On failure it returns before open_ is set, so a later Close leaves the device context alone.
  bool StartPage() override {
    if (::StartPage(dc_) <= 0) return false;
    // The extents take effect only in a scalable mode, so this comes first. 2540 units span one
    // inch of device pixels: at 600 dpi, x = 254 (2.54 mm) lands on pixel 60. Both extents are
    // positive, so y grows downwards.
    oldMode_ = ::SetMapMode(dc_, MM_ANISOTROPIC);
    ::SetWindowExtEx(dc_, 2540, 2540, nullptr);
    ::SetViewportExtEx(dc_, ::GetDeviceCaps(dc_, LOGPIXELSX), ::GetDeviceCaps(dc_, LOGPIXELSY), nullptr);
    saved_ = ::SaveDC(dc_);
    LOGFONTA lf{};
    // A negative height asks for character height without internal leading, here 3.85 mm.
    lf.lfHeight = -385;
    lf.lfWidth = glyphWidth_;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    std::strcpy(lf.lfFaceName, "ＭＳ 明朝");
    font_ = ::CreateFontIndirectA(&lf);
    // If the font can't be created, the page still prints in whatever font the context holds.
    oldFont_ = font_ ? ::SelectObject(dc_, font_) : nullptr;
    open_ = true;
    return true;
  }

  void Text(int32_t x, int32_t y, const std::string& text) override {
    if (!text.empty()) ::TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
  }

  bool EndPage() override {
    const bool ok = ::EndPage(dc_) > 0;
    Close();
    return ok;
  }

  // The page's font and mapping put back (also after a page the print stopped in).
  void Close() {
    // RunToolPrint calls this again after the last EndPage, and the guard makes that second call
    // do nothing.
    if (!open_) return;
    open_ = false;
    // GDI won't delete a font that is still selected, so the old one goes back first.
    if (oldFont_) ::SelectObject(dc_, oldFont_);
    if (font_) ::DeleteObject(font_);
    font_ = nullptr;
    oldFont_ = nullptr;
    // The state was saved after the switch to the metric mapping, so restoring it doesn't bring
    // back the old mode; that needs the call after it.
    if (saved_) ::RestoreDC(dc_, saved_);
    saved_ = 0;
    ::SetMapMode(dc_, oldMode_);
  }

 private:
  HDC dc_;
  int glyphWidth_;
  int oldMode_ = MM_TEXT;
  int saved_ = 0;
  HFONT font_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  bool open_ = false;
};

}  // namespace

// Null brings back the system dialog.
void SetToolPrintDlgFn(ToolPrintDlgFn fn) { g_printDlg = fn ? fn : &PrintDlgA; }

ToolPrint ViewPrint(std::function<int(toolprint::LineSink&, int16_t)> pages) {
  return ToolPrint{"VUDUVU32-Doc", kViewPrintFlags, 192, false, std::move(pages)};
}

ToolPrint EditorPrint(std::function<int(toolprint::LineSink&, int16_t)> pages, bool driverCopies) {
  return ToolPrint{"DIRORE-Doc", driverCopies ? kEditorPrintFlags : kViewPrintFlags, 175, true, std::move(pages)};
}

// Returns 1 when the job was printed, 0 when the dialog gave no device context, and -1 after
// showing a message when printing failed.
int RunToolPrint(HWND owner, HWND grid, const ToolPrint& job) {
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = job.docName;
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = job.dialogFlags;
  // The dialog may have allocated these handles even when no job follows, and the caller owns
  // them.
  if (!g_printDlg(&pd) || !pd.hDC) {
    if (pd.hDevMode) ::GlobalFree(pd.hDevMode);
    if (pd.hDevNames) ::GlobalFree(pd.hDevNames);
    if (job.editor && grid) ::SetFocus(grid);
    return 0;
  }
  if (owner) ::UpdateWindow(owner);
  HCURSOR oldCursor = nullptr;
  if (job.editor) {
    if (grid) ::SetFocus(grid);
  } else {
    oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  }
  // Stays 0 when the dialog returns no DEVMODE, and the page routine then receives 0.
  int16_t paper = 0;
  if (pd.hDevMode) {
    if (const auto* dm = static_cast<const DEVMODEA*>(::GlobalLock(pd.hDevMode))) {
      paper = dm->dmPaperSize;
      ::GlobalUnlock(pd.hDevMode);
    }
  }
  // With PD_RETURNDC alone the dialog hands the copies to the program; with
  // PD_USEDEVMODECOPIESANDCOLLATE the driver makes them.
  int copies = 1;
  bool collate = true;
  // Tests the job's own flags because the dialog rewrites pd.Flags, which is read afterwards for
  // the user's collate choice.
  if (!(job.dialogFlags & PD_USEDEVMODECOPIESANDCOLLATE)) {
    copies = pd.nCopies > 0 ? pd.nCopies : 1;
    collate = (pd.Flags & PD_COLLATE) != 0;
  }
  HDC dc = pd.hDC;
  bool ok = ::StartDocA(dc, &doc) > 0;
  if (ok) {
    GdiSink sink(dc, job.glyphWidth);
    const int printed = toolprint::PrintCopies(
        sink, copies, collate, [&](toolprint::LineSink& s) { return job.pages(s, paper); });
    // Covers a page abandoned midway: its font must be released while the context still exists.
    sink.Close();
    if (printed < 0) {
      ok = false;
      ::AbortDoc(dc);
    } else {
      ok = ::EndDoc(dc) > 0;
    }
  }
  ::DeleteDC(dc);
  if (pd.hDevMode) ::GlobalFree(pd.hDevMode);
  if (pd.hDevNames) ::GlobalFree(pd.hDevNames);
  if (oldCursor) ::SetCursor(oldCursor);
  if (!ok) {
    ShowMessage(138);
    return -1;
  }
  return 1;
}

// Reads column 0 for rows from to to inclusive, clamped to the grid: with 5 rows, -2 to 99 yields
// rows 0 to 4. An inverted range or an empty grid yields nothing.
std::vector<std::string> GridColumnTexts(HWND dlg, int gridId, int from, int to) {
  std::vector<std::string> rows;
  const int last = static_cast<int>(GridGetSize(dlg, gridId).row) - 1;
  if (to > last) to = last;
  for (int r = from < 0 ? 0 : from; r <= to; ++r) {
    char text[1024] = {};
    GridGetText(dlg, gridId, 0, r, text);
    rows.push_back(text);
  }
  return rows;
}

void DrawGridCellLines(const DRAWITEMSTRUCT& d) {
  const auto* info = reinterpret_cast<const GridDrawInfo*>(d.itemData);
  if (!info) return;
  if (info->background) ::FillRect(d.hDC, &d.rcItem, info->background);
  ::SetBkMode(d.hDC, TRANSPARENT);
  SIZE x{};
  ::GetTextExtentPoint32A(d.hDC, "X", 1, &x);
  // Lines step down by the height of "X" in the current font: from textY 4 with height 16 they
  // start at 4, 20, 36.
  int y = info->textY;
  for (int i = 0; i < info->lines && i < kMaxLines; ++i, y += x.cy) {
    const char* t = info->text[i] ? info->text[i] : "";
    ::ExtTextOutA(d.hDC, info->textX, y, ETO_CLIPPED, &info->textRect, t, static_cast<UINT>(std::strlen(t)), nullptr);
  }
}
