// Programs started with CreateProcess, the program given apart from its command line; the
// handles are kept behind 32-bit keys.
#include <windows.h>

#include <vector>

#include "floppyio/w2k/w2k_state.h"

namespace w2k {
namespace {

// Runs programs and hands out keys in place of process handles: a key is the handle's index plus
// one, which leaves 0 for a failed start. Start reuses the first slot that Close emptied, so an
// old key may later name another process. Ended treats an unknown key or a failed query as
// finished with code 0, so a waiting caller does not hang.
class WinProcesses : public Processes {
 public:
  uint32_t Start(const std::string& app, const std::string& commandLine) override {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA takes the command line as a non-const pointer, so it gets a writable,
    // terminated copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (!CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
      return 0;
    CloseHandle(pi.hThread);
    for (size_t i = 0; i < handles_.size(); ++i) {
      if (!handles_[i]) {
        handles_[i] = pi.hProcess;
        return static_cast<uint32_t>(i + 1);
      }
    }
    handles_.push_back(pi.hProcess);
    return static_cast<uint32_t>(handles_.size());
  }
  bool Ended(uint32_t p, uint32_t* code) override {
    *code = 0;
    if (p == 0 || p > handles_.size() || !handles_[p - 1]) return true;
    DWORD c = 0;
    if (!GetExitCodeProcess(handles_[p - 1], &c)) return true;
    *code = c;
    return c != STILL_ACTIVE;
  }
  void Close(uint32_t p) override {
    if (p == 0 || p > handles_.size() || !handles_[p - 1]) return;
    CloseHandle(handles_[p - 1]);
    handles_[p - 1] = nullptr;
  }

 private:
  std::vector<HANDLE> handles_;
};

}  // namespace

Processes& SystemProcs() {
  static WinProcesses p;
  return p;
}

}  // namespace w2k
