// A HOME of its own for a test's hfsutils commands. hfsutils (hformat, hmount, hcopy, hls,
// humount, ...) keep their current volume in $HOME/.hcwd, one file for every program the user
// runs: tests run side by side overwrite it under each other, and hformat aborts on a damaged
// one. Every command line a test hands to Shell() runs with HOME an empty folder of this
// object's, removed with it; the commands of one HfsHome see one another's mounted volume and
// nobody else's.
#pragma once
#include <string>

#include "testsupport/testsupport.h"

namespace fdtest {

class HfsHome {
 public:
  // CMD, a POSIX shell command line (chains with && included), run with this HOME.
  std::string Shell(const std::string& cmd) const {
    std::string q = "'";
    for (char c : dir_.path()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "HOME=" + q + "'; export HOME; " + cmd;
  }
  const std::string& path() const { return dir_.path(); }

 private:
  testsupport::TempDir dir_;
};

}  // namespace fdtest
