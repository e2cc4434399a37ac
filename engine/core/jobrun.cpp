// Runs: their parts' state and their own temporary folder.
#include "engine/core/jobrun.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/clock.h"
#include "common/settings.h"
#include "engine/core/strutil.h"
#include "engine/xfm_wiring.h"

namespace xfm {

namespace runs {
thread_local constinit JobRun* current = nullptr;
thread_local constinit JobRun* own = nullptr;
}  // namespace runs

namespace {
// The thread's own run, ended when the thread ends.
struct OwnRun {
  std::unique_ptr<JobRun> run;
  void End() {
    std::unique_ptr<JobRun> r = std::move(run);
    runs::own = nullptr;
    r.reset();
  }
  ~OwnRun() { End(); }
};
thread_local OwnRun t_own;

std::atomic<uint32_t> g_folderSeq{0};
}  // namespace

// Every run finds the engine started: its handlers and hooks in place.
JobRun::JobRun() { StartEngine(); }

JobRun::~JobRun() {
  // Newest first: a converter's state may hold what an older part made for it. The run is
  // current meanwhile, so that what a state ends (a session, a file) is this run's.
  Scope self(*this);
  while (!order_.empty()) {
    const size_t k = order_.back();
    order_.pop_back();
    parts_[k].del(parts_[k].p);
    parts_[k].p = nullptr;
  }
  if (tempMade_) RemoveFolderAndFiles(temp_);
}

size_t JobRun::NextKey() {
  static std::atomic<size_t> next{0};
  const size_t k = next++;
  if (k >= kMaxParts) std::abort();  // raise kMaxParts: a new kind of state was added
  return k;
}

void* JobRun::Add(size_t key, void* p, void (*del)(void*)) {
  parts_[key].p = p;
  parts_[key].del = del;
  order_.push_back(key);
  return p;
}

const std::string& JobRun::TempFolder() {
  if (!temp_.empty()) return temp_;
  const std::string base = settings::Current().TempFolder();
  const uint32_t tick = uint32_t(sysclock::TickMs());
  for (int tries = 0; tries < 1000; ++tries) {
    // Distinct between runs of this process; between processes and users the folder that
    // already exists is passed over.
    const uint32_t seq = ++g_folderSeq;
    char name[32];
    std::snprintf(name, sizeof name, "~XfmRun%08X", unsigned(tick * 2654435761u + seq * 40503u));
    std::string path = InFolder(base, name);
    if (FolderPresent(path)) continue;
    temp_ = path;
    tempMade_ = MakeNewFolder(path);
    if (tempMade_ || !FolderPresent(path)) break;
    temp_.clear();  // another run took the name meanwhile
  }
  return temp_;
}

std::string JobRun::TempFile(const std::string& name) {
  return InFolder(TempFolder(), name);
}

JobRun& runs::MakeThreadRun() {
  if (!t_own.run) t_own.run.reset(new JobRun());
  own = t_own.run.get();
  return *own;
}

void JobRun::EndThreadRun() { t_own.End(); }

JobRun::Scope::Scope(JobRun& run) : prev_(runs::current) { runs::current = &run; }
JobRun::Scope::~Scope() { runs::current = prev_; }

}  // namespace xfm
