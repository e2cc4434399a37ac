/*
 * Turns a job code and the parameter fields into plain values, with no window and no state kept
 * between calls. ProgressDialogFor picks a dialog id from the code, and RunKindOf then tells from
 * that id which engine call the dialog makes.
 */
#include "app/shell/run/runplan.h"

#include <cstdio>
#include <cstring>

#include "common/pathutil.h"

const uint32_t kRunUtilityCodes[14] = {0x06000025, 0x06000026, 0x06000027, 0x06000024, 0x06000028,
                                       0x06000029, 0x0600002A, 0x0600002B, 0x06000045, 0x06000043,
                                       0x06000044, 0x06000065, 0x06000063, 0x06000064};

// The mask keeps the top byte and bit 20; the low byte picks the utility. So 0x06000029 gives
// kProgressBar, while 0x06000025 gives 0. 0x26 has to be tested before the general utility return,
// or 0x06000026 would get no dialog.
int32_t ProgressDialogFor(uint32_t job) {
  bool utility = (job & 0xFF100000u) == 0x06000000u;
  uint32_t low = job & 0xFF;
  if (utility && low == 0x24) return kProgressCopy;
  if (utility && low >= 0x28 && low <= 0x2B) return kProgressBar;
  if (low == 0x26) return kProgressDelete;
  if (utility) return 0;
  switch (job) {
    case 0x13000000: case 0x12000000: case 0x11000000: case 0x1F000000: case 0x20000000: case 0x93:
      return 0;
    default:
      return kProgressConvert;
  }
}

RunKind RunKindOf(int32_t dialogId) {
  switch (dialogId) {
    case kProgressConvert: case kProgressDelete: case kProgressConvertBar: return RunKind::Convert;
    case kProgressCopy: case kProgressBar: return RunKind::Utility;
    default: return RunKind::None;
  }
}

int32_t SeveralEntryQuestion(int32_t number, int32_t entries) {
  if (entries <= 1) return number;
  switch (number) {
    case 510: return 532;
    case 511: return 533;
    case 512: return 534;
    default: return number;
  }
}

namespace {

// A text field to its NUL or its end, whichever comes first.
std::string Field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

// SplitPath hands back new[] buffers that are released here; if it fails, the result is empty.
std::string DriveAndFolder(const std::string& path) {
  char *drive = nullptr, *dir = nullptr;
  std::string r;
  if (SplitPath(path.c_str(), &drive, &dir, nullptr, nullptr)) r = std::string(drive) + dir;
  delete[] drive;
  delete[] dir;
  return r;
}

}  // namespace

std::string ProgressPathLine(const qbnprm_s& p, const optprm_s& o) {
  uint32_t j = p.PG;
  std::string mf = Field(p.MF, sizeof p.MF);
  uint32_t low = j & 0xFF;
  std::string pc = low == 2 || low == 3 ? mf : DriveAndFolder(mf);
  std::string office;
  if (o.IBMFLG == '1') {
    office = DriveAndFolder(Field(p.MIF, sizeof p.MIF));
  } else {
    int code = -1;
    switch (j & 0x0F000000u) {
      case 0x02000000: code = p.PD; break;
      case 0x04000000: code = p.BD; break;
      case 0x01000000: case 0x03000000: case 0x05000000: case 0x07000000: code = p.ID; break;
      default: break;
    }
    char t[16];
    if (code < 0)
      std::snprintf(t, sizeof t, "????");
    else
      std::snprintf(t, sizeof t, (code & 0xF0) == 0x90 ? "FDD%d" : "HDD%d", code & 0x0F);
    office = t;
  }
  // Bit 20 of the job code reverses the direction, so the office side becomes the source.
  if (j & 0x00100000u) return " " + office + " ＝> " + pc;
  return " " + pc + " ＝> " + office;
}
