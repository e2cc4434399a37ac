// The RERARID conversion job.
#pragma once
#include <cstdint>

#include "engine/core/prmblock.h"
#include "engine/document/lwdoc.h"

class CLanwJob {
 public:
  CLanwJob();
  ~CLanwJob();
  CLanwJob(const CLanwJob&) = delete;
  CLanwJob& operator=(const CLanwJob&) = delete;
  // The kind the last constructed job chose (0: none, which the dispatcher refuses).
  static int16_t Kind();
  int16_t AskOverwrite(int16_t r, int32_t message);
  static uint32_t ResultMessage(int16_t r);

  qbnprm_s* prm;
  optprm_s* opt;
  lwdprm_s* lwd;
};

uint32_t LanwJobConvert();
uint32_t LanwJobFormat();
