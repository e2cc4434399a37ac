// The open PC-side files of a run.
#include "engine/core/pcline.h"

#include <algorithm>
#include <vector>

#include "engine/core/jobrun.h"
#include "platterlib/pcfile/msfile.h"

namespace xfm {
namespace {

// The open files of a run; a run that ends with one open closes it without its buffer.
struct Files {
  std::vector<CBufFile*> open;
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    for (CBufFile* f : open) ms_close(f, 1);
  }
};

Files& Run() { return JobRun::Current().Part<Files>(); }

}  // namespace

CBufFile* PcOpen(const char* name, int16_t mode) {
  CBufFile* f = ms_open(name, mode);
  if (!f) return nullptr;
  try {
    Run().open.push_back(f);
  } catch (...) {
    ms_close(f, 1);
    return nullptr;
  }
  return f;
}

int16_t PcGets(CBufFile* file, char* buffer, int16_t n) { return ms_fgets(file, buffer, n); }
int16_t PcRead(CBufFile* file, void* buffer, int16_t n) { return ms_read(file, buffer, n); }
int16_t PcWrite(CBufFile* file, const void* data, int16_t n) { return ms_write(file, data, n); }
int16_t PcFlush(CBufFile* file) { return ms_bufput(file); }

int16_t PcClose(CBufFile* file, int16_t flag) {
  auto& open = Run().open;
  auto it = std::find(open.begin(), open.end(), file);
  if (it != open.end()) open.erase(it);
  return ms_close(file, flag);
}

}  // namespace xfm
