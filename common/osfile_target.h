// A target file a run may make: when the file was not there before the run, and the run
// does not keep it, it is removed again, so a failed or cancelled run leaves no half-made
// or empty result behind. A file that was there stays whatever happens.
#pragma once
#include <string>

#include "common/osfile.h"

namespace osfile {

class NewTarget {
 public:
  explicit NewTarget(const char* path) : path_(path ? path : ""), existed_(Exists(path_)) {}
  ~NewTarget() {
    if (!kept_ && !existed_ && !path_.empty()) Remove(path_.c_str());
  }
  NewTarget(const NewTarget&) = delete;
  NewTarget& operator=(const NewTarget&) = delete;

  // The run's result: 0 keeps the file; anything else removes a file this run made.
  uint32_t Settle(uint32_t result) {
    if (result == 0) kept_ = true;
    return result;
  }
  bool Existed() const { return existed_; }

  static bool Exists(const std::string& path) {
    if (path.empty()) return false;
    Handle h = Open(path.c_str(), kOpenExisting, kGenericRead);
    if (h) {
      Close(h);
      return true;
    }
    // A file that is there but cannot be opened is there all the same.
    uint32_t e = LastError();
    return e != kErrFileNotFound && e != kErrPathNotFound && e != kErrInvalidName;
  }

 private:
  std::string path_;
  bool existed_;
  bool kept_ = false;
};

}  // namespace osfile
