// The hard copy of the screen with the focus: the picture in black and white in a frame on
// an A4 page, and the text block of hardcopy_core under it.
#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "app/shell/catalogue/msgcat.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/hardcopy/hardcopy.h"
#include "app/shell/hardcopy/hardcopy_core.h"
#include "app/shell/store/prmstore.h"
#include "common/registry.h"
#include "common/settings.h"
#include "engine/core/xfm.h"
#include "platterlib/driver/rawfddio.h"

namespace {

// RegKeyGetStr hands over a string to be freed with delete[], so it is copied first. A missing key
// and a missing value both come back as nullopt, which TextLines replaces with its own default.
std::optional<std::string> ConfigValue(regkey_s* config, const char* name) {
  if (!config) return std::nullopt;
  char* v = RegKeyGetStr(config, name);
  if (!v) return std::nullopt;
  std::string s = v;
  delete[] v;
  return s;
}

}  // namespace

hardcopy::Facts hardcopy::GatherFacts() {
  hardcopy::Facts f;
  regkey_s* product = RegKeyTryOpenProduct();
  regkey_s* config = product ? RegKeyOpenSub(product, "Config", 0) : nullptr;
  f.version = ConfigValue(config, "Version");
  f.machine = ConfigValue(config, "Machine");
  f.driverName = ConfigValue(config, "DriverName");
  RegKeyClose(config);
  RegKeyClose(product);
  const DWORD v = GetVersion();
  f.ntFamily = (v & 0x80000000u) == 0;
  // The low byte holds the major number and the next one the minor: 0x0105 reads as 5.1.
  f.verMajor = LOBYTE(LOWORD(v));
  f.verMinor = HIBYTE(LOWORD(v));
  f.pc98Keyboard = isPC98() != 0;
  f.machineType = GetMachineType();
  f.bufferSize = GetBufferSize();
  MEMORYSTATUSEX mem{};
  // The call fails unless dwLength is set first; on failure totalMemory stays 0.
  mem.dwLength = sizeof mem;
  if (GlobalMemoryStatusEx(&mem)) f.totalMemory = mem.ullTotalPhys;
  const std::string tmp = settings::Current().TempFolder();
  ULARGE_INTEGER avail{}, total{}, free{};
  if (tmp.size() >= 3 && GetDiskFreeSpaceExA(tmp.substr(0, 3).c_str(), &avail, &total, &free))
    f.tmpFree = free.QuadPart;
  if (char* name = GetProgramName(PrmMain(0)->PG)) {
    f.programName = name;
    delete[] name;
  }
  f.lastMessage = GetLastMessageNo();
  if (f.lastMessage) {
    char buf[kMsgTextBuffer];
    f.lastMessageText = GetMessageText(f.lastMessage, buf);
  }
  return f;
}

namespace {

// The foreground window and its visible parents, outermost first, on one white bitmap.
HBITMAP Capture(HWND fg, int* width, int* height) {
  HWND chain[16];
  int n = 0;
  RECT box{3000, 3000, 0, 0};
  // GetParent also returns a dialog's owner, which is how the walk gets from a dialog to the
  // window behind it. The step is in the loop header, so a hidden window is left out while its
  // parents are still visited.
  for (HWND w = fg; w && n < 16; w = GetParent(w)) {
    if (!IsWindowVisible(w)) continue;
    chain[n++] = w;
    RECT r;
    GetWindowRect(w, &r);
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  if (n == 0 || box.right <= box.left || box.bottom <= box.top) return nullptr;
  *width = box.right - box.left;
  *height = box.bottom - box.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the screen DC, since a new memory DC holds a monochrome bitmap and would give a
  // monochrome copy.
  HBITMAP bmp = CreateCompatibleBitmap(screen, *width, *height);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, *width, *height};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Positions are relative to the common box: with the main window at 100,50, a dialog at 300,200
  // lands at 200,150. Parts of the box that no window covers keep the white fill.
  for (int i = n - 1; i >= 0; --i) {
    RECT r;
    GetWindowRect(chain[i], &r);
    BitBlt(mem, r.left - box.left, r.top - box.top, r.right - r.left, r.bottom - r.top, screen,
           r.left, r.top, SRCCOPY);
  }
  // The bitmap must leave the DC before HardCopy can read it with GetDIBits; HardCopy also deletes
  // it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return bmp;
}

// Laid out as a BITMAPINFO with room for 16 colours, so that its address can be cast to one.
struct Dib16 {
  BITMAPINFOHEADER h;
  RGBQUAD colours[16];
};

}  // namespace

int HardCopy() {
  // Taken before the question, because the message box becomes the foreground window itself.
  // Capture likewise runs before the print dialog opens, so that the dialog is not in the picture.
  HWND fg = GetForegroundWindow();
  if (MessageBoxA(fg, "ハードコピーを取りますか？\n  (Ａ４縦で印刷します)", "ハードコピー",
                  MB_YESNO | MB_SYSTEMMODAL) != IDYES)
    return 0;
  int w = 0, h = 0;
  HBITMAP bmp = Capture(fg, &w, &h);
  if (!bmp) return 1;

  // 4 bits a pixel over the first 16 system palette entries, then black and white.
  Dib16 info{};
  info.h.biSize = sizeof info.h;
  info.h.biWidth = w;
  info.h.biHeight = h;
  info.h.biPlanes = 1;
  info.h.biBitCount = 4;
  info.h.biCompression = BI_RGB;
  info.h.biClrUsed = 16;
  HDC screen = GetDC(nullptr);
  PALETTEENTRY sys[16] = {};
  if (GetSystemPaletteEntries(screen, 0, 16, sys) != 16) {
    static const uint8_t vga[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
                                       {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
                                       {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) sys[i] = {vga[i][0], vga[i][1], vga[i][2], 0};
  }
  uint8_t pal[16][3];
  for (int i = 0; i < 16; ++i) {
    info.colours[i] = {sys[i].peBlue, sys[i].peGreen, sys[i].peRed, 0};
    pal[i][0] = sys[i].peRed, pal[i][1] = sys[i].peGreen, pal[i][2] = sys[i].peBlue;
  }
  // Has to be the row length ReducePixels works out: 1035 pixels need 4140 bits, padded to 130
  // units of 4 bytes, 520 in all.
  const size_t stride = ((static_cast<size_t>(w) * 4 + 31) / 32) * 4;
  std::vector<uint8_t> bits(stride * static_cast<size_t>(h));
  GetDIBits(screen, bmp, 0, h, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bmp);
  hardcopy::ReducePixels(bits, w, h, hardcopy::MonoMap(pal, 16));

  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = fg;
  pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  if (!PrintDlgA(&pd) || !pd.hDC) {
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    return 1;
  }
  HDC dc = pd.hDC;
  // Repaints what the closed print dialog had covered, before the printing holds up the thread.
  if (fg) RedrawWindow(fg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "Zelk32 HardCopy";
  if (StartDocA(dc, &doc) > 0 && StartPage(dc) > 0) {
    const hardcopy::Scale mm{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, HORZSIZE)};
    HFONT font = CreateFontA(static_cast<int>(mm(hardcopy::kFontHeight)), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             PROOF_QUALITY, FIXED_PITCH, "ＭＳ ゴシック");
    HGDIOBJ oldFont = SelectObject(dc, font);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    auto at = [&mm](int v) { return static_cast<int>(mm(v)); };
    Rectangle(dc, at(hardcopy::kFrame.left), at(hardcopy::kFrame.top), at(hardcopy::kFrame.right),
              at(hardcopy::kFrame.bottom));
    const hardcopy::ImageSize size = hardcopy::PrintedImage(w, h, mm);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, at(hardcopy::kImageX), at(hardcopy::kImageY), static_cast<int>(size.width),
                  static_cast<int>(size.height), 0, 0, w, h, bits.data(),
                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    const auto lines = hardcopy::TextLines(hardcopy::GatherFacts(), *PrmMain(0), *PrmOpt(0));
    int y = hardcopy::kTextY;
    for (const std::string& line : lines) {
      if (!line.empty())
        TextOutA(dc, at(hardcopy::kTextX), at(y), line.data(), static_cast<int>(line.size()));
      // An empty line draws nothing but still moves down. The longest text has 17 lines, the last
      // at 140 + 16 * 6 = 236 mm.
      y += hardcopy::kLineStep;
    }
    // A font must not be deleted while selected into a DC, so the old objects go back first.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    EndPage(dc);
    EndDoc(dc);
  }
  SetCursor(oldCursor);
  DeleteDC(dc);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  return 1;
}
