// The current directory natively: a process-wide setting ("C:\\" at first), since the
// paths these helpers take are Windows paths.
#include <mutex>
#include <string>

#include "common/pathutil.h"

namespace {
std::mutex g_cwdLock;
std::string g_cwd = "C:\\";
}  // namespace

std::string CurrentDirectory() {
  std::lock_guard<std::mutex> g(g_cwdLock);
  return g_cwd.substr(0, 255);
}

void SetNativeCurrentDirectory(const std::string& dir) {
  std::lock_guard<std::mutex> g(g_cwdLock);
  g_cwd = dir;
}
