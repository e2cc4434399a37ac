// The options screen's commit check without its window: the controls' values, the range
// check, the question whether to take the changes, and the PTOS hard disk.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/prmblock.h"

namespace options {

// What the controls hold: the radio groups and check boxes as the option characters, the
// edits and combo boxes as typed.
struct Controls {
  char IBMFLG = '0', PTOS_HDD = '0', EOFWRT = '0', FAT256 = '0', FATJIS = '0', DCOD = '2',
       DKCHG = '0', ITYPE = '0', TRKFLG = '0', CLDFLG = '0';
  uint8_t AD2000 = 0;
  std::string recSize, blkSize, skip, adyy1900, adyy;
};

// The controls as the screen shows the options at opening.
Controls Show(const optprm_s& o);

enum class Answer { kYes, kNo, kCancel };  // message 535

struct Check {
  bool close = false;       // the screen may close
  std::string message;      // shown, when not empty
  int focus = 0;            // the control to go back to
};

// The commit check: the range check first (a fault is shown, the screen stays on the
// field, nothing is taken); then the controls into `opt`; a change asks 535. `devices`:
// platterlib's device list after the volume kinds were set; HDD_NO stays while the list
// holds it, else becomes the first hard disk of the list.
Check Commit(const Controls& c, optprm_s* opt, const std::vector<uint16_t>& devices,
             const std::function<Answer()>& ask535);

}  // namespace options
