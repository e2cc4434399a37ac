// Work files: PC files on a removable drive are converted through copies in the temporary
// folder of the run, with the diskette swaps that one shared drive needs.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/buffile.h"
#include "engine/core/engine_state.h"
#include "engine/core/hostcb.h"
#include "engine/core/jobrun.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"

using namespace xfm;

namespace {
constexpr uint32_t kBlock = 8192;
constexpr size_t kBuf = 256;

char* NewBuffer(const std::string& text) {
  char* p = new char[kBuf]();
  PutField(p, kBuf, text);
  return p;
}

int Letter(const char* path) { return std::toupper(static_cast<unsigned char>(path[0])); }

// Formats whose files are plain runs of bytes, so that appending a file's bytes appends its
// records: CSV, SDF, COBOL data, standard text and MS-DOS files.
bool IsStreamFormat(uint32_t low) { return low >= 5 && low <= 9; }

enum CopyResult { kCopied, kShortWrite, kReadFailed };

CopyResult CopyBlocks(CBufFile& from, CBufFile& to, bool progress) {
  std::vector<uint8_t> buf(kBlock);
  uint32_t size = from.GetSize();
  uint32_t fullBlocks = size / kBlock;
  if (progress) CbSetPos2(0);
  for (uint32_t k = 1;; ++k) {
    uint32_t got = from.Read(buf.data(), kBlock);
    if (got < kBlock && from.m_dwLastError != 0 && from.m_dwLastError != BF_ERR_EOF) return kReadFailed;
    if (got > 0 && to.Write(buf.data(), got) < got) return kShortWrite;
    if (got < kBlock) break;
    if (progress && fullBlocks > 0) CbSetPos2(static_cast<int32_t>(uint64_t(k) * 100 / fullBlocks));
  }
  if (progress) CbSetPos2(100);
  return kCopied;
}

// Copies a file; the target is created anew. 0, or the number given for each failure.
uint32_t CopyFile(const std::string& src, const std::string& dst, bool progress,
                  uint32_t noSource, uint32_t noTarget) {
  CBufFile from;
  if (!from.Open(src.c_str(), osfile::kOpenExisting, osfile::kGenericRead)) return noSource;
  CBufFile to;
  if (!to.Open(dst.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite))
    return noTarget;
  CopyResult r = CopyBlocks(from, to, progress);
  to.Close();
  if (r == kReadFailed) return 27;
  if (r == kShortWrite || to.m_dwLastError != 0) return 130;
  return 0;
}
}  // namespace

CConvWork::CConvWork(qbnprm_s* p, optprm_s* o)
    : ext(nullptr), workName(nullptr), fieldName(nullptr), maxIndex(-1), wholeFile(0),
      fromDiskette(0), toDiskette(0), fieldCopy(0), sharedDrive(0) {
  const std::string mf = Field(p->MF);
  ext = NewBuffer(Split(mf).ext);
  workName = NewBuffer("");
  fieldName = NewBuffer(Field(p->FF));
  const uint32_t code = p->PG, fam = JobFamily(code), low = JobLow(code);
  if (o->IBMFLG == '1' || low == 0x0f) return;
  uint16_t d;
  if (fam == 2) d = p->PD;
  else if (fam == 4) d = p->BD;
  else if (fam == 1 || fam == 3 || fam == 5 || fam == 7) d = p->ID;
  else return;
  if ((d & 0xF0) == 0) return;  // a PTOS hard-disk partition
  if (mf.size() >= 2 && mf[0] == '\\' && mf[1] == '\\') return;
  if (!Sys().IsRemovableRoot(Upper(DriveRoot(mf.c_str())))) return;
  int letter = std::toupper(Sys().DriveLetter(d));
  sharedDrive = letter == Letter(mf.c_str()) ? 1 : 0;
  const bool exp = JobIsExport(code);
  if (low == 2) wholeFile = 1;
  if (low == 3) {
    wholeFile = 1;
    fromDiskette = 1;
    if (exp) toDiskette = 1;
  }
  if (!exp) fromDiskette = 1;
  else toDiskette = 1;
  // Appending to or converting into a file of a structured format is the converter's work:
  // it gets the existing file as its work file, and the result replaces the diskette file.
  if (exp && !IsStreamFormat(low) && (p->DM == 3 || p->DM == 4)) fromDiskette = 1;
  if (sharedDrive && fam == 1 && low != 8 && low != 9) {
    const std::string ff = Field(p->FF);
    if (!ff.empty() && Letter(ff.c_str()) == letter) {
      PutField(fieldName, kBuf, JobRun::Current().TempFile("~ZelkTEMP" + Split(ff).ext));
      fieldCopy = 1;
    }
  }
}

CConvWork::~CConvWork() {
  for (int32_t i = 0; i <= maxIndex; ++i) Sys().RemoveFile(GetWorkName(i));
  if (fieldCopy) Sys().RemoveFile(fieldName);
  delete[] ext;
  delete[] workName;
  delete[] fieldName;
}

const char* CConvWork::GetWorkName(int32_t i) {
  int32_t idx = wholeFile ? 0 : i;
  char name[32];
  std::snprintf(name, sizeof name, "~Zelk%03d", static_cast<int>(idx));
  PutField(workName, kBuf, JobRun::Current().TempFile(name + std::string(ext)));
  if (idx > maxIndex) maxIndex = idx;
  return workName;
}

uint32_t CConvWork::FLDtoWORK(qbnprm_s* p) {
  return CopyFile(Field(p->FF), fieldName, false, 27, 76);
}

uint32_t CConvWork::FDtoWORK(qbnprm_s* p, int32_t i) {
  if (wholeFile && i != 0) return 0;
  std::string work = GetWorkName(i);
  // An export's file may not exist yet: then there is nothing to start from.
  uint32_t r = CopyFile(Field(p->MF), work, true, JobIsExport(p->PG) ? 1 : 27, 76);
  return r == 1 ? 0 : r;
}

uint32_t CConvWork::WORKtoFD(qbnprm_s* p, int32_t i) {
  if (wholeFile && i != 0) return 0;
  const uint32_t low = JobLow(p->PG);
  const std::string mf = Field(p->MF);
  int h = low == 3 ? 2 : p->DM;
  if (h < 2 && Sys().FileExists(mf)) {
    if (h == 0) {
      int32_t a = CbMessage(510);
      h = a == 906 ? 2 : a == 907 ? 3 : 1;
    }
    if (h == 1) return 28;
  }
  // Bytes are appended only where that appends records; everything else replaces the file.
  const bool append = h == 3 && IsStreamFormat(low);
  std::string work = GetWorkName(i);
  CBufFile from;
  if (!from.Open(work.c_str(), osfile::kOpenExisting, osfile::kGenericRead)) return 27;
  for (;;) {
    uint32_t r = OutputFolderCheck(p, CurOpt());
    if (r) return r;
    CBufFile to;
    bool opened = to.Open(mf.c_str(), append ? osfile::kOpenAlways : osfile::kCreateAlways,
                          osfile::kGenericRead | osfile::kGenericWrite);
    if (!opened) {
      if (CbMessage(553) == kIdYes) continue;
      return 26;
    }
    if (append) to.Seek(0, 2);
    from.Seek(0, 0);
    CopyResult c = CopyBlocks(from, to, true);
    to.Close();
    if (c == kReadFailed) return 27;
    if (c == kCopied && to.m_dwLastError == 0) {
      CbSetPos2(100);
      return 0;
    }
    if (CbMessage(554) != kIdYes) return 130;
    CbSetPos2(0);
  }
}
