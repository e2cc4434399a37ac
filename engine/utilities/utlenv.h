// The environment of one utility job: the current parameter blocks, and the volume library
// prepared for the job from the options.
#pragma once
#include <cstdint>

#include "engine/core/prmblock.h"

class CUtlEnv {
 public:
  CUtlEnv();  // the blocks of the running job
  CUtlEnv(qbnprm_s* p, optprm_s* o, lwselprm* lw, lfselprm* lf, filprm_s* f);
  ~CUtlEnv() = default;
  uint32_t MapResult(int32_t code, bool cancelled = false) const;

  qbnprm_s* prm;
  optprm_s* opt;
  lwselprm* lwsel;
  lfselprm* lfsel;
  filprm_s* fil;
};

// List jobs (registered with the other utilities).
uint32_t UtlFileList();
uint32_t UtlLfDir();
uint32_t UtlLwList();
