/*
 * Drives windows from a test, both its own and those of another process. For its own, input is
 * posted and PumpMessages then runs the loop that delivers it. For another process, the waiting
 * functions poll until a fitting window or control appears, and the text and list helpers question
 * it by messages. BoxAnswerer works beside all this: its thread polls for this process's message
 * boxes and presses their buttons, sharing the answers and the record of boxes with the test's
 * thread under one mutex.
 */
#include "testsupport/gui/guidrive.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

#include "testsupport/testsupport.h"

namespace testsupport {

void PumpMessages(HWND dialog, DWORD quietMs, DWORD maxMs) {
  DWORD start = GetTickCount(), lastMsg = start;
  for (;;) {
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      // IsDialogMessage has already dispatched what it accepts, so dispatching again would deliver
      // the message twice. It is also what turns Tab into a focus change.
      if (dialog && IsDialogMessageA(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    DWORD now = GetTickCount();
    // Taken after the dispatching, so time spent in handlers does not count as quiet. With quietMs
    // 50, a last message at tick 120 ends the wait at 170 or soon after.
    if (any) lastMsg = now;
    if (now - lastMsg >= quietMs || now - start >= maxMs) break;
    // Wakes for new input, or after 10 ms so that the time limits are checked again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void PostKey(UINT vk, HWND target) {
  // GetFocus knows only the calling thread's queue; a window of another process has to be passed
  // as `target`.
  HWND h = target ? target : GetFocus();
  UINT scan = MapVirtualKeyA(vk, 0);
  // The low word is the repeat count, the scan code starts at bit 16, and a release also sets bits
  // 30 and 31. Tab, scan code 0x0F, gives 0x000F0001 and then 0xC00F0001.
  PostMessageA(h, WM_KEYDOWN, vk, 1 | (scan << 16));
  PostMessageA(h, WM_KEYUP, vk, 1 | (scan << 16) | (3u << 30));
}

bool CaptureWindowPng(HWND hwnd, const std::string& path) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  // Copies from the screen, so a window lying over this one appears in the picture too.
  BOOL ok = BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  // GDI may batch its drawing; the bits must be complete before they are read directly.
  GdiFlush();
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  const uint8_t* px = static_cast<const uint8_t*>(bits);
  // The DIB holds blue, green, red and an unused byte per pixel, the PNG wants red first. Rows of
  // 32-bit pixels have no padding, so one running index covers the image.
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    rgb[i * 3] = px[i * 4 + 2];
    rgb[i * 3 + 1] = px[i * 4 + 1];
    rgb[i * 3 + 2] = px[i * 4];
  }
  // A bitmap cannot be deleted while it is selected into a DC.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok && WritePng(path, w, h, rgb);
}

bool ClickButton(HWND dialog, int id) {
  HWND b = GetDlgItem(dialog, id);
  if (!b || !IsWindowEnabled(b)) return false;
  // Returns only after the handler, so a button that opens a modal dialog holds the caller until
  // that dialog closes.
  SendMessageA(b, BM_CLICK, 0, 0);
  return true;
}

HWND WaitForDialog(HANDLE process, const std::string& caption, int id, DWORD timeoutMs) {
  const DWORD pid = process ? GetProcessId(process) : 0;
  for (DWORD waited = 0; waited <= timeoutMs; waited += 50) {
    HWND w = nullptr;
    // Passing the last match back in continues the search behind it, so several dialogs with one
    // caption are all examined.
    while ((w = FindWindowExA(nullptr, w, "#32770", caption.c_str())) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if ((!process || owner == pid) && GetDlgItem(w, id) && IsWindowVisible(w)) return w;
    }
    if (!process) {
      Sleep(50);
    } else if (WaitForSingleObject(process, 50) != WAIT_TIMEOUT) {
      return nullptr;
    }
  }
  return nullptr;
}

HWND WaitForWindow(HANDLE process, const std::string& title, int id, DWORD timeoutMs) {
  struct Search {
    const std::string* title;
    int id;
    DWORD pid;
    HWND found;
  };
  for (DWORD waited = 0;; waited += 50) {
    // The callback captures nothing, so the criteria and the result travel through the LPARAM. At
    // least one search is made, even with a timeout of 0.
    Search s{&title, id, GetProcessId(process), nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
          auto* s = reinterpret_cast<Search*>(lp);
          DWORD pid = 0;
          GetWindowThreadProcessId(h, &pid);
          char t[256] = {};
          GetWindowTextA(h, t, sizeof t);
          if (pid == s->pid && IsWindowVisible(h) && std::strncmp(t, s->title->c_str(), s->title->size()) == 0 &&
              (!s->id || GetDlgItem(h, s->id))) {
            s->found = h;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    if (waited >= timeoutMs || WaitForSingleObject(process, 50) != WAIT_TIMEOUT) return nullptr;
  }
}

HWND WaitForControl(HWND top, int id, DWORD timeoutMs) {
  struct Search {
    int id;
    HWND found;
  };
  for (DWORD waited = 0;; waited += 20) {
    Search s{id, nullptr};
    // Enumerates descendants at all depths, which GetDlgItem, limited to direct children, would
    // not.
    EnumChildWindows(
        top,
        [](HWND c, LPARAM lp) -> BOOL {
          auto* s = reinterpret_cast<Search*>(lp);
          if (GetDlgCtrlID(c) == s->id && IsWindowVisible(c)) s->found = c;
          return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (s.found || waited >= timeoutMs) return s.found;
    Sleep(20);
  }
}

std::string ControlText(HWND dialog, int id) {
  char b[4096] = {};
  GetDlgItemTextA(dialog, id, b, sizeof b);
  return b;
}

int ListRowCount(HWND dialog, int id) {
  // Neither this message nor the one below carries a pointer, so both also work on a list in
  // another process.
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, id), LVM_GETITEMCOUNT, 0, 0));
}

int SelectedListRow(HWND dialog, int id) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, id), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

bool SelectListRow(HWND dialog, int id, int row) {
  HWND list = GetDlgItem(dialog, id);
  if (!list) return false;
  // Home gives a known start: row 3 is Home and three times Down.
  PostKey(VK_HOME, list);
  for (int i = 0; i < row; ++i) PostKey(VK_DOWN, list);
  // The keys reach the other process's queue; its answer to a sent message comes after them.
  for (int i = 0; i < 100 && SelectedListRow(dialog, id) != row; ++i) Sleep(20);
  return SelectedListRow(dialog, id) == row;
}

namespace {

constexpr int kBoxTextId = 0xFFFF;  // the message box's text control

struct FindBoxes {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectBox(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<FindBoxes*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof(cls));
  // The text control tells message boxes from other dialogs of the same window class.
  if (pid == f->pid && IsWindowVisible(h) && std::string(cls) == "#32770" && GetDlgItem(h, kBoxTextId)) {
    f->found.push_back(h);
  }
  return TRUE;
}

std::string WindowText(HWND h) {
  char buf[2048];
  int n = GetWindowTextA(h, buf, sizeof(buf));
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

BoxAnswerer::BoxAnswerer() : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), thread_([this] { Run(); }) {}

BoxAnswerer::~BoxAnswerer() {
  // The handle is closed only after the join, because the thread waits on it until then.
  SetEvent(stop_);
  thread_.join();
  CloseHandle(stop_);
}

void BoxAnswerer::Answer(const std::string& caption, int button) { Answer(caption, std::vector<int>{button}); }

void BoxAnswerer::Answer(const std::string& caption, const std::vector<int>& buttons) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replaces answers still left for this caption instead of adding to them.
  answers_[caption] = buttons;
}

std::vector<BoxAnswerer::Box> BoxAnswerer::Seen() {
  std::lock_guard<std::mutex> lock(mu_);
  return seen_;
}

void BoxAnswerer::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  // Forgets the record only; the prepared answers stay in force.
  seen_.clear();
}

void BoxAnswerer::Run() {
  // Looks for new boxes every few milliseconds until told to stop.
  while (WaitForSingleObject(stop_, 15) == WAIT_TIMEOUT) {
    FindBoxes f{GetCurrentProcessId(), {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&f));
    for (HWND box : f.found) {
      std::lock_guard<std::mutex> lock(mu_);
      bool done = false;
      // A box stays visible until its own thread handles the posted command, so a later pass could
      // otherwise record it twice.
      for (HWND p : pressed_) done = done || p == box;
      if (done) continue;
      Box b{WindowText(box), WindowText(GetDlgItem(box, kBoxTextId)), 0};
      auto it = answers_.find(b.caption);
      if (it != answers_.end() && !it->second.empty()) {
        b.button = it->second.front();
        // With {IDNO, IDYES} the first box gets IDNO and every later one IDYES.
        if (it->second.size() > 1) it->second.erase(it->second.begin());
      } else {
        b.button = GetDlgItem(box, IDYES) ? IDYES : IDOK;
      }
      HWND button = GetDlgItem(box, b.button);
      if (!button) continue;
      pressed_.push_back(box);
      seen_.push_back(b);
      // Posted, not sent: this thread holds the mutex and must not wait for the thread that owns
      // the box.
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(b.button, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    // Handles of boxes gone may come back for new boxes: forget them.
    {
      std::lock_guard<std::mutex> lock(mu_);
      std::vector<HWND> alive;
      for (HWND p : pressed_) {
        if (IsWindow(p)) alive.push_back(p);
      }
      pressed_.swap(alive);
    }
  }
}

}  // namespace testsupport
