// Screen tests share one parameter store over a temporary Windows folder, and the helpers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "testsupport/testsupport.h"

namespace {

class TempWindowsHost : public PrmStoreHost {
 public:
  explicit TempWindowsHost(std::string dir) : dir_(std::move(dir)) {}
  std::string WindowsDir() override { return dir_; }
  bool MoveOver(const std::string& from, const std::string& to) override {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }

 private:
  std::string dir_;
};

class StoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<testsupport::TempDir>();
    host_ = std::make_unique<TempWindowsHost>(dir_->path());
    store_ = std::make_unique<CPrmStore>(host_.get());
    store_->NoSaveAtExit();
    PrmStoreInstall(store_.get());
  }
  void TearDown() override {
    PrmStoreInstall(nullptr);
    store_.reset();
    host_.reset();
    dir_.reset();
  }

 private:
  std::unique_ptr<testsupport::TempDir> dir_;
  std::unique_ptr<TempWindowsHost> host_;
  std::unique_ptr<CPrmStore> store_;
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new StoreEnvironment);

struct Pending {
  std::string title;
  std::function<void(HWND)> action;
  UINT_PTR timer = 0;
} g_pending;

// The expected dialog given up: its timer killed and its action dropped. Arming a new one
// gives the earlier up (its timer would otherwise go on firing and run the moved-from
// action once a window of its title showed), and so does the end of every test (the
// action may hold references into the test that armed it).
void Disarm() {
  if (g_pending.timer) KillTimer(nullptr, g_pending.timer);
  g_pending.timer = 0;
  g_pending.title.clear();
  g_pending.action = nullptr;
}

class DisarmAtTestEnd : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { Disarm(); }
};

const auto* g_disarm = [] {
  auto* l = new DisarmAtTestEnd;
  ::testing::UnitTest::GetInstance()->listeners().Append(l);
  return l;
}();

BOOL CALLBACK FindTitled(HWND h, LPARAM found) {
  char t[256] = {};
  GetWindowTextA(h, t, sizeof t);
  if (IsWindowVisible(h) && std::string(t).rfind(g_pending.title, 0) == 0) {
    *reinterpret_cast<HWND*>(found) = h;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (id != g_pending.timer || !g_pending.action) {
    KillTimer(nullptr, id);  // a timer given up
    return;
  }
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindTitled, reinterpret_cast<LPARAM>(&found));
  if (!found) return;
  auto action = std::move(g_pending.action);
  Disarm();
  action(found);
}

}  // namespace

namespace uitest {

void Pump(unsigned quietMs, unsigned maxMs) {
  DWORD start = GetTickCount(), last = start;
  for (;;) {
    MSG m;
    bool any = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (!CWnd::WalkPreTranslateTree(nullptr, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
    DWORD now = GetTickCount();
    if (any) last = now;
    if (now - last >= quietMs || now - start >= maxMs) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void OnDialog(const std::string& title, std::function<void(HWND)> action) {
  Disarm();
  g_pending.title = title;
  g_pending.action = std::move(action);
  g_pending.timer = SetTimer(nullptr, 0, 30, OnTimer);
}

std::string ScreenshotPath(const std::string& name) {
  std::string dir = testsupport::BinaryDir() + "/screenshots";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "/" + name;
}

}  // namespace uitest
