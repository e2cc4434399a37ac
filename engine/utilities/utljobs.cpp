// The diskette utility jobs: each builds the job's environment, hands its worker a block
// taken from the current parameters, and turns the worker's code into a message number.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "common/codetbl.h"
#include "engine/datafile/access/acsfld.h"
#include "engine/datafile/session.h"
#include "engine/core/hostcb.h"
#include "engine/core/jobrun.h"
#include "engine/utilities/utilities.h"
#include "engine/utilities/utlenv.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"

namespace utl {

namespace {
using Table = std::map<int32_t, uint32_t>;
// Translation of one job's worker codes into message numbers. A code found in rows wins; for the
// rest passOn decides between the code itself and other.
struct JobMap {
  uint32_t job;
  Table rows;
  uint32_t other;
  bool passOn;  // codes not listed are returned as they are
};
// MapResult takes the first entry whose job matches, so a job code may stand here once only.
// Example: for 0x06000024, code 103 becomes 55, while the unlisted 110 becomes 54.
const JobMap kMaps[] = {
    {0x06000024, {{0, 84}, {101, 82}, {109, 82}, {112, 82}, {102, 62}, {103, 55}, {104, 157},
                  {105, 179}, {106, 44}, {107, 87}, {108, 45}, {111, 36}}, 54, false},
    {0x06000025, {{0, 84}, {-1, 82}, {-2, 36}, {-3, 42}, {-4, 52}, {-5, 35}}, 54, false},
    {0x06000026, {{0, 84}, {503, 42}, {504, 35}, {505, 36}, {507, 36}}, 54, false},
    {0x06000027, {{0, 84}, {301, 82}, {308, 82}, {302, 62}, {303, 52}, {305, 35}, {306, 79},
                  {307, 36}, {309, 36}}, 54, false},
    // 981 is "not a diskette drive"; a drive that is not ready before formatting is 984.
    {0x06000028, {{0, 84}, {980, 59}, {982, 59}, {983, 59}, {981, 82}, {984, 60}}, 54, false},
    {0x06000029, {{0, 84}, {-1, 82}, {-2, 86}, {-3, 88}, {-4, 7}, {-5, 62}, {-6, 35}, {-7, 40},
                  {-8, 40}}, 54, false},
    {0x0600002A, {{0, 84}, {-1, 82}, {-2, 172}, {-3, 62}, {-4, 6}, {-5, 36}}, 54, false},
    {0x06000043, {{0, 84}, {851, 82}, {852, 36}, {853, 35}, {854, 62}, {855, 235}, {856, 69},
                  {857, 65}, {858, 68}}, 54, false},
    {0x06000044, {{0, 84}, {801, 62}, {802, 35}, {803, 79}, {804, 66}, {805, 235}, {806, 83},
                  {807, 46}, {808, 82}, {809, 60}}, 54, false},
    {0x06000045, {{0, 84}, {801, 82}, {806, 82}, {802, 62}, {803, 35}, {804, 79}, {805, 66},
                  {808, 70}, {809, 53}, {810, 60}}, 91, false},
    {0x06000063, {{0, 84}, {1701, 62}, {1702, 60}, {1703, 35}, {1704, 78}, {1705, 48}, {1706, 1},
                  {1707, 56}, {1708, 82}, {1709, 82}}, 54, false},
    {0x06000064, {{0, 84}, {1601, 62}, {1602, 60}, {1603, 3}, {1604, 35}, {1605, 79}, {1606, 48},
                  {1607, 78}, {1608, 82}}, 54, false},
    {0x06000065, {{0, 84}, {1501, 62}, {1502, 60}, {1503, 3}, {1504, 35}, {1505, 79}, {1506, 82},
                  {1507, 53}}, 54, false},
    {0x13000000, {{-1, 36}, {1, 54}, {2, 37}, {3, 36}, {4, 62}}, 0, true},
    {0x1F000000, {{-1, 62}, {-2, 35}, {-3, 82}, {-4, 65}, {-5, 65}}, 0, true},
    {0x20000000, {{1751, 62}, {1756, 62}, {1752, 2}, {1753, 187}, {1754, 1}, {1755, 36},
                  {1757, 3}}, 0, true},
    {0x11000000, {{0, 0}, {2, 0}, {-1, 62}, {-4, 62}, {-19, 62}, {-20, 62}, {-2, 18}, {-3, 24},
                  {-5, 28}, {-6, 19}, {-8, 19}, {-7, 26}, {-9, 21}, {-10, 29}, {-21, 29},
                  {-26, 29}, {-27, 29}, {-11, 77}, {-12, 20}, {-13, 22}, {-14, 51}, {-15, 25},
                  {-16, 23}, {-17, 23}, {-31, 23}, {-18, 17}, {-34, 17}, {-22, 27}, {-23, 27},
                  {-24, 27}, {-25, 27}, {-28, 27}, {-30, 27}, {-32, 49}, {-35, 170}, {-36, 81}},
     54, false},
};
}  // namespace

uint32_t MapResult(uint32_t job, int32_t code, bool cancelled) {
  // A cancelled job is no normal end: the callers show 85 for it.
  if (cancelled && (job == 0x06000024 || job == 0x06000028 || job == 0x06000029 ||
                    job == 0x0600002A))
    return 85;
  for (const JobMap& m : kMaps) {
    if (m.job != job) continue;
    auto it = m.rows.find(code);
    if (it != m.rows.end()) return it->second;
    // The list job 0x13000000 has no row for 0, so its normal end reaches the caller as 0 through
    // passOn.
    return m.passOn ? uint32_t(code) : m.other;
  }
  // A job without an entry gets 54 whatever its code, so even a worker's 0 would not show as a
  // normal end.
  return 54;
}

namespace {
// A type of its own for the note, because JobRun::Part is asked for its data by type.
struct NoteRun {
  std::string note;
};
}  // namespace
std::string& SafetyNote() { return xfm::JobRun::Current().Part<NoteRun>().note; }
// The pointer leads into the note's own string, so it holds only until the note is next changed or
// cleared.
const char* LastSafetyNote() { return SafetyNote().c_str(); }

void ResetUpper();
// The term functions are called here whether or not their init has run, so each must bear a call
// without one. IBAln_term gets null because no job block exists at this point, and must not rely
// on its argument.
void ResetState() {
  SafetyNote().clear();
  ResetUpper();
  IBCopy_term();
  IBDCpy_term();
  IBAln_term(nullptr);
  IBDumpTerm();
}

bool SetOfficeName(ibmhdl_s& h, uint16_t kind, const char* name, uint16_t drive) {
  if (kind != 1 && kind != 3) return false;
  // Clearing first leaves zeros behind the name; for kind 3 only 8 bytes follow, and the rest of
  // an earlier, longer name would otherwise remain.
  std::memset(h.fname, 0, sizeof(h.fname));
  // A fixed width is copied without looking for a NUL, so name must have 17 readable bytes for
  // kind 1 and 8 for kind 3.
  std::memcpy(h.fname, name, kind == 1 ? 17 : 8);
  if (kind == 3) h.ptdrv = drive;
  return true;
}

// The loop does not stop at the first NUL: bytes behind it are kept, so A, NUL, B becomes A,
// blank, B.
void BlankFill(char* field, int n) {
  for (int i = 0; i < n; ++i)
    if (field[i] == 0) field[i] = ' ';
}

}  // namespace utl

// The environment only borrows the blocks; it frees none of them, and they must outlive it.
CUtlEnv::CUtlEnv(qbnprm_s* p, optprm_s* o, lwselprm* lw, lfselprm* lf, filprm_s* f)
    : prm(p), opt(o), lwsel(lw), lfsel(lf), fil(f) {
  // Without options the blocks are still stored, but the volume and code libraries keep whatever
  // settings they had.
  if (!o) return;
  // The options hold digit characters, so subtracting '0' gives the number: '1' becomes 1.
  ibm_init(int16_t(o->FATJIS - '0'), int16_t(o->FAT256 - '0'));
  // DCOD '2' hands over the FATJIS digit with 0 as second argument; other values hand over their
  // own digit with 1, so '1' calls code_init2(1, 1).
  if (o->DCOD == '2')
    code_init2(int16_t(o->FATJIS - '0'), 0);
  else
    code_init2(int16_t(o->DCOD - '0'), 1);
  ibm_SingleSecterRead_init();
}

CUtlEnv::CUtlEnv() : CUtlEnv(CurPrm(), CurOpt(), CurLwSel(), CurLfSel(), CurFilSel()) {}

// A missing parameter block counts as job 0, which has no entry in kMaps, so the result is 54.
uint32_t CUtlEnv::MapResult(int32_t code, bool cancelled) const {
  return utl::MapResult(prm ? prm->PG : 0, code, cancelled);
}

namespace {

// Zeroed parameter block for a worker, freed when the job returns. T must be a plain struct, since
// memset writes over the whole object.
template <typename T>
std::unique_ptr<T> Block() {
  auto b = std::make_unique<T>();
  std::memset(b.get(), 0, sizeof(T));
  return b;
}

// Copies all n bytes, so src must be that long, and turns NULs into blanks. The result has no
// terminator; workers get blank-padded fields of fixed width.
void Name(char* dst, const char* src, int n) {
  std::memcpy(dst, src, size_t(n));
  utl::BlankFill(dst, n);
}

uint32_t UtlCopy() {
  CUtlEnv env;
  auto b = Block<ibcopyprm_s>();
  b->srcdrv = env.prm->ID;
  Name(b->srcname, env.prm->IF, 18);
  b->dstdrv = env.prm->CD;
  Name(b->dstname, env.prm->CF, 18);
  b->mode = 1;
  int16_t r = IBCopy_Init(b.get());
  // Code 106 leads to a question, and only the answer 909 repeats the init with mode 2, which
  // allows an existing target to be replaced. After another answer r stays 106 and is shown as 44.
  while (r == 106 && !CbIsCancel() && CbMessage(513) == 909) {
    b->mode = 2;
    r = IBCopy_Init(b.get());
  }
  bool cancelled = false;
  if (r == 0) {
    for (;;) {
      if (CbIsCancel()) {
        cancelled = true;
        break;
      }
      r = IBCopy_act();
      // 110 means that more is left to copy; other codes, 0 included, end the loop.
      if (r != 110) break;
      CbStep();
    }
    // Runs after each successful init, also when the copy was cancelled or failed. Its result is
    // not used, so the code of the last step stands.
    IBCopy_term();
  }
  // The cancel is asked once more, so one that came during the question or the last step also
  // gives 85, even if r is 0.
  return env.MapResult(r, cancelled || CbIsCancel());
}

uint32_t UtlRename() {
  CUtlEnv env;
  auto b = Block<ibrenprm_s>();
  b->drive = env.prm->ID;
  Name(b->oldname, env.prm->IF, 18);
  Name(b->newname, env.prm->NF, 18);
  return env.MapResult(IBRenMain(b.get()));
}

uint32_t UtlDelete() {
  CUtlEnv env;
  CbSetComment("削除中です");
  auto b = Block<ibdelprm_s>();
  b->drive = env.prm->ID;
  Name(b->name, env.prm->IF, 18);
  return env.MapResult(IBDel_Main(b.get()));
}

uint32_t UtlAlloc() {
  CUtlEnv env;
  auto b = Block<ibalcprm_s>();
  b->drive = env.prm->ID;
  Name(b->name, env.prm->IF, 18);
  b->reclen = uint16_t(env.prm->IR);
  b->blklen = uint16_t(env.prm->IB);
  b->count = env.prm->RC;
  return env.MapResult(IBAlc_Main(b.get()));
}

// Stops at the first NUL and leaves the rest of dst alone, so the caller must have blanked it:
// "AB" in a blank field of 6 gives AB and four blanks.
void CopyId(char* dst, const char* src, int n) {
  for (int i = 0; i < n && src[i]; ++i) dst[i] = src[i];
}

uint32_t UtlFormat() {
  CUtlEnv env;
  auto vol = Block<ibfmtvol_s>();
  vol->drive = env.prm->ID;
  auto fmt = Block<ibfmtprm_s>();
  // Blanks replace the zeros so that short ids end in blanks. This also overwrites kind, which
  // must therefore be set afterwards.
  std::memset(fmt.get(), ' ', sizeof(ibfmtprm_s));
  fmt->kind = env.prm->SL;
  CopyId(fmt->volid, env.prm->VI, 6);
  CopyId(fmt->owner, env.prm->OI, 14);
  int16_t r;
  bool cancelled = false;
  if (vol->drive < 0x90 || vol->drive > 0x93) {
    r = 981;
  } else if (fd_rdychk(int16_t(vol->drive), 1) != 0) {
    r = 984;  // the diskette is not ready
  } else if (CbIsCancel()) {
    cancelled = true;
    // Nothing has been written yet, so neither init nor term runs; the cancelled flag alone turns
    // this into 85.
    r = 0;
  } else {
    int16_t fill = filchr_get();
    r = IBFmtInit(vol.get(), fmt.get(), int16_t(env.opt->FAT256 - '0'), fill);
    if (r == 0) {
      // Kinds 8 (ids only) and 9 (quick format) go straight from IBFmtInit to IBFmtTerm without
      // touching the cylinders in between.
      if (fmt->kind != 8 && fmt->kind != 9) {
        for (int16_t c = 1; c <= 76; ++c) {
          if (CbIsCancel()) {
            cancelled = true;
            break;
          }
          if (IBFmtMain(vol->drive, c, fmt.get(), fill) != 0) {
            r = 980;
            break;
          }
          // Cylinder 38 of 76 shows 50 percent.
          CbSetPos2(c * 100 / 76);
        }
      }
      // The index is written also after a cancel, so that the diskette stays usable.
      int16_t t = IBFmtTerm(vol->drive, fmt.get());
      // An error from the cylinder loop is kept; the result of IBFmtTerm counts only if all went
      // well before.
      if (r == 0) r = t;
    }
  }
  if (!cancelled && r == 0) CbSetPos2(100);
  return env.MapResult(r, cancelled);
}

uint32_t UtlDiskCopy() {
  CUtlEnv env;
  auto b = Block<ibjob3_s>();
  b->a = int16_t(env.prm->ID);
  b->b = int16_t(env.prm->CD);
  int16_t r = IBDCpy_init(b.get());
  bool cancelled = false;
  // -9 also enters the loop, so that IBDCpy_term runs for it: the act call is skipped, the loop
  // ends at once, and the unlisted code becomes 54.
  if (r == 0 || r == -9) {
    for (;;) {
      if (CbIsCancel()) {
        cancelled = true;
        break;
      }
      // From 0 to 100, r is the progress in percent; negative values are codes.
      CbSetPos2(r);
      if (r >= 0) r = IBDCpy_act(b.get());
      // At -500 a copy within one drive asks the user, and only the answer 6 goes on; with two
      // drives it goes on unasked. Progress resumes at 50.
      if (r == -500) {
        if (b->a == b->b && CbMessage(542) != 6) {
          cancelled = true;
          break;
        }
        r = 50;
        continue;
      }
      if (r < 0 || r == 100) break;
    }
    if (!cancelled && r == 100) {
      CbSetPos2(100);
      // The finished copy leaves r at 100, but the table knows a normal end only as 0.
      r = 0;
    }
    IBDCpy_term();
  }
  if ((cancelled || r < 0) && utl::LastSafetyNote()[0]) CbSetComment(utl::LastSafetyNote());
  return env.MapResult(r, cancelled);
}

uint32_t UtlReorg() {
  CUtlEnv env;
  auto b = Block<ibjob3_s>();
  b->a = int16_t(env.prm->ID);
  int16_t r = IBAln_init(b.get());
  bool cancelled = false;
  // 0 means that steps remain, 99 that the work is done, and other values are errors. IBAln_term
  // is called once on each way out, also after a failed init.
  for (;;) {
    if (r == 0) {
      r = IBAln_act(b.get());
      // The test on c avoids a division by zero; step 3 of 12 shows 25 percent.
      if (b->c > 0) CbSetPos2(b->b * 100 / b->c);
      // A cancel counts only while steps remain: if the step just returned 99 or an error, that
      // outcome stands.
      if (CbIsCancel() && r == 0) {
        IBAln_term(b.get());
        cancelled = true;
        break;
      }
    }
    if (r != 0 && r != 99) {
      IBAln_term(b.get());
      break;
    }
    if (r == 99) {
      // After a complete run the result of IBAln_term is the job's result, so a failure there is
      // still reported.
      r = IBAln_term(b.get());
      break;
    }
  }
  if (!cancelled && r == 0) CbSetPos2(100);
  if ((cancelled || r != 0) && utl::LastSafetyNote()[0]) CbSetComment(utl::LastSafetyNote());
  return env.MapResult(r, cancelled);
}

// The field information of an MS-Access table: no volume is touched, so no environment.
uint32_t UtlAcsField() {
  qbnprm_s* p = CurPrm();
  if (!p) return 261;
  // The paths and the table name as C strings, whatever the block's fields end with.
  std::string fld(p->FF, strnlen(p->FF, sizeof p->FF));
  std::string db(p->MF, strnlen(p->MF, sizeof p->MF));
  std::string table(p->TBL, strnlen(p->TBL, sizeof p->TBL));
  // The remainder keeps a single digit, so KC 12 is passed as the character '2'.
  datafile::SetAccessKanji(uint16_t(datafile::KanjiKind(char('0' + p->KC % 10))));
  // AccessToField reports success with a nonzero value, the reverse of the other workers here.
  return AccessToField(fld.c_str(), db.c_str(), table.c_str()) != 0 ? 0 : 261;
}

}  // namespace

// A job that ends in CUtlEnv::MapResult needs an entry in kMaps under its code, or its normal end
// comes out as 54. 0x12000000 and 0x93 need none, as they return message numbers themselves.
void utl::RegisterJobs() {
  CodeTblAdd(0x13000000u, &UtlFileList);
  CodeTblAdd(0x12000000u, &UtlLfDir);
  CodeTblAdd(0x11000000u, &UtlLwList);
  CodeTblAdd(0x06000024u, &UtlCopy);
  CodeTblAdd(0x06000025u, &UtlRename);
  CodeTblAdd(0x06000026u, &UtlDelete);
  CodeTblAdd(0x06000027u, &UtlAlloc);
  CodeTblAdd(0x06000028u, &UtlFormat);
  CodeTblAdd(0x06000029u, &UtlDiskCopy);
  CodeTblAdd(0x0600002Au, &UtlReorg);
  CodeTblAdd(0x00000093u, &UtlAcsField);
}
