// One conversion run and everything it owns: the host block it works for, its entry count
// and abort flag, its own temporary folder and the state of every part that takes part in
// it (record session, field tables, converters). Two runs share nothing, so two conversions
// in one process (the main program and a macro, two threads, two steps of two runs taken in
// turn) cannot see each other's state or work files.
//
// The entry points make a run and make it current for the calling thread (Scope) while they
// work; a part finds its own state with JobRun::Current().Part<T>(). A thread that calls a
// converter's entry points without a run works in a run of its own, made on first use and
// ended when the thread ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct tagSCRIPTAPIPRM;

namespace xfm {

class JobRun;
namespace runs {
// The calling thread's innermost Scope's run, and its own run once made (asked for on every
// state access, so read inline).
extern thread_local constinit JobRun* current;
extern thread_local constinit JobRun* own;
JobRun& MakeThreadRun();
}  // namespace runs

class JobRun {
 public:
  JobRun();
  ~JobRun();  // every part's state ended (newest first), then the temporary folder removed
  JobRun(const JobRun&) = delete;
  JobRun& operator=(const JobRun&) = delete;

  // A folder of this run's own under the settings' temporary folder, made on first use and
  // removed with its files when the run ends. When it cannot be made the path is still
  // given, so that the files placed there fail to be made.
  const std::string& TempFolder();
  std::string TempFile(const std::string& name);

  // This run's state of type T, made on first use.
  template <typename T>
  T& Part() {
    const size_t k = Key<T>();
    if (void* p = parts_[k].p) return *static_cast<T*>(p);
    return Make<T>(k);
  }
  // Kinds of state a run can hold (every part's types together).
  static constexpr size_t kMaxParts = 64;

  // The run of the calling thread: the innermost Scope's, else the thread's own.
  static JobRun& Current() {
    if (JobRun* r = runs::current) return *r;
    if (JobRun* r = runs::own) return *r;
    return runs::MakeThreadRun();
  }
  // Ends the calling thread's own run (every state of it and its folder); the next use
  // without a Scope starts a new one.
  static void EndThreadRun();

  // Makes a run current for the calling thread while it lives.
  class Scope {
   public:
    explicit Scope(JobRun& run);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    JobRun* prev_;
  };

  tagSCRIPTAPIPRM* host = nullptr;  // the host block during a list or utility run
  int32_t entryCount = 0;
  int32_t abortAll = 0;

 private:
  struct Slot {
    void* p = nullptr;
    void (*del)(void*) = nullptr;
  };
  static size_t NextKey();
  template <typename T>
  static size_t Key() {
    static const size_t k = NextKey();
    return k;
  }
  void* Add(size_t key, void* p, void (*del)(void*));
  // Out of line, so that finding a state that is there stays a few instructions.
  template <typename T>
  [[gnu::noinline]] T& Make(size_t k) {
    return *static_cast<T*>(Add(k, new T(), [](void* p) { delete static_cast<T*>(p); }));
  }

  Slot parts_[kMaxParts];
  std::vector<size_t> order_;  // keys in the order their states were made
  std::string temp_;
  bool tempMade_ = false;
};

// The run's own folder ops (jobrun_posix.cpp, jobrun_win.cpp): a folder made only if it did
// not exist; a folder emptied of its plain files and removed.
bool MakeNewFolder(const std::string& path);
bool FolderPresent(const std::string& path);
void RemoveFolderAndFiles(const std::string& path);

}  // namespace xfm
