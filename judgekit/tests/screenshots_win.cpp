// Screenshots of the dialogs a judgement can show, as the user sees them under Wine (Xvfb,
// Japanese fonts): Faultbox's (20, 1) and (20, 2) repair questions, the box of fdWriteWarn and
// the progress meter. Each window is captured from its own device context into OUTDIR/<name>.bmp
// and then closed; the program fails when a window did not appear or came out blank (fewer
// than three colours: no text drawn).
//     judge_screenshots OUTDIR
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "judgekit/judgekit.h"
#include "outside/faultbox/faultbox.h"
#include "outside/meter/meter.h"
#include "sysroster/drives.h"
#include "sysroster/zqini.h"

namespace {

std::string g_out;
std::string g_name;  // the shot the next timer takes
int g_failures = 0;

// Saves a window as a 24-bit BMP; false when it is blank.
bool Capture(HWND w, const std::string& name) {
  RECT r;
  GetWindowRect(w, &r);
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  // What the screen shows where the window is, frame and controls included.
  UpdateWindow(w);
  HDC src = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(src);
  HBITMAP bmp = CreateCompatibleBitmap(src, cx, cy);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, cx, cy, src, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = cx;
  bi.biHeight = cy;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  bi.biCompression = BI_RGB;
  const int stride = (cx * 3 + 3) & ~3;
  std::vector<uint8_t> px(static_cast<size_t>(stride) * cy);
  GetDIBits(mem, bmp, 0, cy, px.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, src);
  std::set<uint32_t> colours;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      const uint8_t* p = &px[static_cast<size_t>(y) * stride + x * 3];
      colours.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi;
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(px.size());
  const std::string path = g_out + "\\" + name + ".bmp";
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi, sizeof bi, 1, f) == 1 &&
            std::fwrite(px.data(), 1, px.size(), f) == px.size();
  if (f && std::fclose(f) != 0) ok = false;
  std::printf("%s: %dx%d, %zu colours%s\n", name.c_str(), cx, cy, colours.size(),
              ok ? "" : ", not written");
  return ok && colours.size() >= 3;
}

BOOL CALLBACK FirstVisible(HWND w, LPARAM out) {
  if (!IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(out) = w;
  return FALSE;
}

// Fires inside the message box's own loop, once it has shown: shoot it, then dismiss it.
void CALLBACK ShootBox(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FirstVisible, reinterpret_cast<LPARAM>(&box));
  if (!box) {
    std::printf("%s: no window\n", g_name.c_str());
    ++g_failures;
    return;
  }
  if (!Capture(box, g_name)) ++g_failures;
  EndDialog(box, IDCANCEL);
}

// Runs a call that shows a modal box, shooting the box once its loop is idle.
template <typename F>
void ShootModal(const char* name, F show) {
  g_name = name;
  SetTimer(nullptr, 0, 500, ShootBox);
  show();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: judge_screenshots OUTDIR\n");
    return 2;
  }
  g_out = argv[1];
  CreateDirectoryA(g_out.c_str(), nullptr);

  ShootModal("faultbox_20_1", [] {
    setErrNo(20, 1, 0, "");
    faultBoxCreate(0, 1);
  });
  ShootModal("faultbox_20_2", [] {
    setErrNo(20, 2, 0, "");
    faultBoxCreate(0, 1);
  });

  // fdWriteWarn on Windows 98 (devices.ini, set by the caller): a 720 KB floppy whose boot
  // sector lacks the rewrite tool's mark, machine type 61. The drive gets the code Windows 9x
  // detection gives a drive of the standard controller.
  drvInf();
  iniWritePcTypeAndFddType(23);
  getPtrdrvType()[0] = {1, 1};
  int16_t warned = 0;
  ShootModal("fdwritewarn", [&] { warned = fdWriteWarn(0, 61, 'B', 0); });
  if (warned != -1) {
    std::printf("fdWriteWarn gave %d\n", warned);
    ++g_failures;
  }

  meterStart(100, "変換中", "ファイルを変換しています。");
  meterAdd(40);
  HWND m = FindWindowA("VelmoraMeter", nullptr);
  if (!m || !Capture(m, "meter")) ++g_failures;
  meterEnd();
  return g_failures == 0 ? 0 : 1;
}
