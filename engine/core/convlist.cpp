// The conversion list: one entry per single conversion of a run, built from the blocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"
#include "engine/xfm_wiring.h"

using namespace xfm;

namespace {
// Works out which single conversions a run consists of and hands out a parameter block for each.
// The constructor reads the job code, the selections and the wildcards, and passes each pair of
// names, office side and PC side, to Add, which shortens and stores them. SetPrm then turns one
// entry back into a full block by copying the main block and replacing its names. The main and
// selection blocks are only borrowed, while the entries, their strings and the one derived block
// belong to the list, so a second SetPrm overwrites the result of the first.
char* Dup(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Both the character '0' and a zero byte mean not selected, so a slot that was merely zeroed is
// skipped.
bool FSel(const filprm_s* f, int i) { return f->sel[i] != '0' && f->sel[i] != 0; }
// Counts come from the caller's blocks; limiting them to 0..max keeps the loops inside the fixed
// arrays.
int Clamp(int32_t n, int max) { return n < 0 ? 0 : n > max ? max : n; }
// A name made of the single byte 1 asks for all sheets or all tables.
bool IsAllMark(const char* f) { return f[0] == 0x01 && f[1] == 0; }

// RERARID document names of an import: the prefix and number of BN, counting up.
struct DocNames {
  std::string prefix;
  int counter = 0;
  explicit DocNames(const std::string& bn) {
    // The split is by position: "ABCD000012" gives the prefix "ABCD" and the number 12. A name of
    // four characters or fewer starts at 0, as does one with no digits after the prefix.
    prefix = bn.substr(0, std::min<size_t>(4, bn.size()));
    counter = bn.size() > 4 ? std::atoi(bn.c_str() + 4) : 0;
  }
  std::string Next() {
    char buf[64];
    // The counter moves on after printing, so the first name carries the starting number itself:
    // ABCD000012, then ABCD000013. Six digits is a minimum width.
    std::snprintf(buf, sizeof buf, "%s%06d", prefix.c_str(), counter++);
    return buf;
  }
};

// A sheet or table list of a workbook or database on a diskette asks for the diskette.
bool DiskettePromptPasses(const std::string& mf) {
  // Network paths have no drive root to test, so they pass without a question.
  if (mf.size() >= 2 && mf[0] == '\\' && mf[1] == '\\') return true;
  if (!Sys().IsRemovableRoot(DriveRoot(mf.c_str()))) return true;
  return Sys().MessageBox("ＤＯＳのフロッピーを入れて下さい", "確認", kBoxYesNo | kBoxExclamation) == kIdYes;
}
}  // namespace

CConvList::CConvList(qbnprm_s* mainPrm, optprm_s* o, filprm_s* f, lfselprm* lf, lwselprm* lw)
    : count(0), unused(0), entries(nullptr), prm(new qbnprm_s()), main(mainPrm), opt(o), fil(f),
      lfsel(lf), lwsel(lw) {
  StartEngine();
  qbnprm_s* P = main;
  const uint32_t code = P->PG;
  const uint32_t fam = JobFamily(code), low = JobLow(code);
  const bool exp = JobIsExport(code);
  const bool comm = o->IBMFLG == '1';
  const std::string MF = Field(P->MF), MIF = Field(P->MIF);

  bool multi = false;
  if (!exp) {
    // An import covers several items through a wildcard or the all mark, not through the selection
    // blocks.
    multi = IsWild(MF) || (low == 2 && IsAllMark(P->SN)) || (low == 3 && IsAllMark(P->TBL));
  } else if (!comm) {
    int32_t n = fam == 2 ? lf->selCount : (fam == 1 || fam == 3 || fam == 5 || fam == 7) ? f->selCount
              : fam == 4 ? lw->selCount : 0;
    multi = n > 1;
    // This writes to the caller's block, and SetPrm later copies the flag into each derived block.
    if (fam == 7) P->multiFile = multi ? 1 : 0;
  } else {
    int32_t n = fam == 4 ? lw->selCount : fam == 5 ? f->selCount : 0;
    // With no more than one selected entry, a wildcard in MIF can still stand for several files.
    multi = n > 1 ? true : IsWild(MIF);
  }

  // These entries have an office name only; the PC name stays empty.
  if (low == 0x26) {
    if (f->selCount < 2) {
      Add(TrimRight(Field(P->IF)).c_str(), "", 0, nullptr);
    } else {
      for (int i = 0; i < Clamp(f->count, kFilNames); ++i)
        if (f->sel[i] != '0') Add(TrimRight(Field(f->name[i], 17)).c_str(), "", 0, nullptr);
    }
    return;
  }

  std::string B = low == 0x0f ? Field(P->MF2) : MF;
  // The split comes before B is replaced by a table or sheet name below, so Bd and Bi keep the
  // folder of the file.
  PathParts M = Split(MIF), Bp = Split(B);
  std::string Md = M.drive, Mi = M.dir, Me = M.ext, Bd = Bp.drive, Bi = Bp.dir, Be = Bp.ext;
  if (low == 3) {
    Be.clear();
    B = Field(P->TBL);
  } else if (low == 2) {
    Be.clear();
    B = Field(P->SN);
  }
  // A wildcard extension cannot be put on a finished name. Once cleared, it lets the multi-file
  // branches fall back on the extension of the file found.
  if (IsWild(Me) || Me.find_first_of("*?") != std::string::npos) Me.clear();
  if (Be.find_first_of("*?") != std::string::npos) Be.clear();

  auto singleName = [&]() -> std::string {
    if (fam == 2) return Field(P->DN);
    if (fam == 1 || fam == 3 || fam == 7) return Field(P->IF);
    if (fam == 4) return Field(P->BN);
    if (low == 13) return Field(P->SM);
    if (fam == 5) return Field(P->BF);
    return "";
  };

  if (exp && comm && multi) {
    int n = fam == 4 ? Clamp(lw->count, kLwEntries) : fam == 5 ? Clamp(f->count, kFilNames) : 0;
    for (int i = 0; i < n; ++i) {
      bool sel = fam == 5 ? f->sel[i] != '0' : lw->ent[i].selected != 0;
      if (!sel) continue;
      std::string A = TrimRight(fam == 5 ? Field(f->name[i], 17) : Field(lw->ent[i].name, 10));
      Add(A.c_str(), (Bd + Bi + A + Be).c_str(), 0, nullptr);
    }
    // Without a selection list the names come from the files matching MIF. These arrive without
    // their folder, so Md and Mi are put back in front.
    if (n == 0) {
      for (const std::string& found : Sys().MatchFiles(MIF)) {
        std::string A = Md + Mi + found;
        // With Be ".csv" the file "data.txt" becomes "data.csv"; with Be empty it stays
        // "data.txt".
        std::string pc = Bd + Bi + (Be.empty() ? found : Split(found).name + Be);
        Add(A.c_str(), pc.c_str(), 0, nullptr);
      }
    }
  } else if (exp && comm) {
    std::string A = TrimRight(fam == 1 || fam == 3 || fam == 7 ? MIF : singleName());
    std::string pc = B;
    // A wildcard target keeps its folder and extension and takes its base name from the source.
    if (IsWild(B)) pc = Bd + Bi + Split(A).name + Be;
    else if (B.empty()) pc = A;
    Add(A.c_str(), pc.c_str(), 0, nullptr);
  } else if (exp && multi) {
    int n = fam == 2 ? Clamp(lf->count, kLfEntries) : fam == 4 ? Clamp(lw->count, kLwEntries)
          : Clamp(f->count, kFilNames);
    for (int i = 0; i < n; ++i) {
      bool sel = fam == 2 ? lf->ent[i].selected != 0 : fam == 4 ? lw->ent[i].selected != 0 : FSel(f, i);
      if (!sel) continue;
      std::string A = TrimRight(fam == 2 ? Field(lf->ent[i].name, 8)
                                : fam == 4 ? Field(lw->ent[i].name, 10) : Field(f->name[i], 17));
      int32_t kind = fam == 2 ? lf->ent[i].kind : 0;
      std::string C = A;
      // The second name replaces the first on the PC side only, and a blank one leaves the first
      // in use. The office name must stay as it is, since it identifies the source.
      if (fam == 2 && P->lfAllXfmName) {
        std::string second = TrimRight(Field(lf->ent[i].name2, 8));
        if (!second.empty()) C = second;
      }
      // Sheets and tables are named without folder or extension, because their workbook or
      // database path stays in MF.
      std::string pc = (low == 2 || low == 3) ? C : low == 0x0f ? Bd + Bi + A : Bd + Bi + C + Be;
      Add(A.c_str(), pc.c_str(), kind, nullptr);
    }
  } else if (exp) {
    int32_t kind = fam == 2 ? P->entryKind : 0;
    std::string A = TrimRight(singleName());
    std::string C = A;
    // A single export carries only the kind of its entry, so the list is searched for that kind to
    // find the second name.
    if (fam == 2 && P->lfAllXfmName && kind != 0) {
      for (int i = 0; i < Clamp(lf->count, kLfEntries); ++i)
        if (lf->ent[i].kind == kind) {
          C = TrimRight(Field(lf->ent[i].name2, 8));
          break;
        }
    }
    // The order matters: a wildcard is filled in first, low 0x0f then overrides the result with
    // the name from CF, and the office name serves only if nothing else gave one.
    std::string pc = B;
    if (IsWild(B)) pc = Bd + Bi + C + Be;
    if (low == 0x0f) pc = Bd + Bi + Field(P->CF);
    if (pc.empty()) pc = C;
    Add(A.c_str(), pc.c_str(), kind, nullptr);
  } else if (multi) {
    DocNames docs(Field(P->BN));
    std::vector<std::string> names;
    bool listed = false;
    if (low == 2 || low == 3) {
      // Either function may be unset, which gives an empty list, as does declining the diskette
      // prompt.
      auto src = low == 2 ? Lists().sheets : Lists().tables;
      listed = true;
      if (DiskettePromptPasses(MF) && src) src(MF.c_str(), &names);
    }
    if (listed) {
      for (const std::string& n : names) {
        // The flagged job gets a path built from MIF, the other an upper-case name cut to 18.
        std::string A = comm ? Md + Mi + (low == 2 ? Split(n).name : n) + Me : Upper(Cut(n, 18));
        Add(A.c_str(), n.c_str(), 0, nullptr);
      }
    } else {
      for (const std::string& found : Sys().MatchFiles(MF)) {
        std::string pc = Bd + Bi + found;
        std::string A;
        if (comm)
          A = fam == 4 ? docs.Next() : Md + Mi + (Me.empty() ? found : Split(found).name + Me);
        else
          A = fam == 4 ? Upper(docs.Next()) : Upper(Cut(Split(found).name, 18));
        Add(A.c_str(), pc.c_str(), 0, nullptr);
      }
    }
  } else {
    int32_t kind = fam == 2 ? P->entryKind : 0;
    std::string A;
    if (comm)
      A = fam == 4 ? DocNames(Field(P->BN)).Next() : fam == 2 ? TrimRight(Field(P->DN)) : MIF;
    else
      A = TrimRight(singleName());
    // Without an office name, one is made from the sheet, the table or the base name of the file.
    if (!comm && A.empty()) {
      std::string from = low == 2 ? Field(P->SN) : low == 3 ? Field(P->TBL) : Split(MF).name;
      A = Upper(Cut(from, 18));
    }
    Add(A.c_str(), B.c_str(), kind, nullptr);
  }
}

// Frees only what the list allocated; main, opt, fil, lfsel and lwsel stay with the caller.
CConvList::~CConvList() {
  for (int32_t i = 0; i < count; ++i) {
    delete[] entries[i].office;
    delete[] entries[i].pc;
    delete[] entries[i].comment;
  }
  delete[] entries;
  delete prm;
}

// The pointer is good until the next Add, which moves the entries to a new array.
tagCONVLIST* CConvList::operator[](int32_t i) const {
  return i < 0 || i >= count ? nullptr : &entries[i];
}

// Stores private copies of the strings, with null taken as empty, so the caller's temporaries may
// go away after the call.
void CConvList::Add(const char* office, const char* pc, int32_t kind, const char* comment) {
  const uint32_t code = main->PG, low = JobLow(code), fam = JobFamily(code);
  std::string p = pc ? pc : "";
  if (low == 2 || low == 3) {
    // An exported sheet or table keeps only the base name, so any folder and extension are dropped
    // before the length is cut.
    if (JobIsExport(code) && !p.empty()) p = Split(p).name;
    p = Cut(p, low == 2 ? 31 : 64);
  }
  std::string o = office ? office : "";
  if (low == 13 || low == 14 || fam == 3) o = Cut(o, 8);
  auto* grown = new tagCONVLIST[count + 1];
  // The copy moves the string pointers into the new array, so the old array is freed without
  // freeing the strings. For the first entry there is nothing to copy from.
  if (count) std::memcpy(grown, entries, sizeof(tagCONVLIST) * count);
  delete[] entries;
  entries = grown;
  entries[count] = {Dup(o), Dup(p), Dup(comment ? comment : ""), kind};
  ++count;
}

// Null text is stored as an empty string, so the comment remains a valid string the destructor can
// free.
void CConvList::SetComment(int32_t i, const char* text) {
  if (i < 0 || i >= count) return;
  delete[] entries[i].comment;
  entries[i].comment = Dup(text ? text : "");
}

qbnprm_s* CConvList::SetPrm(int32_t i) {
  // Starting from the main block keeps the options; the names are cleared so that none of the
  // run's patterns or lists remains in a block for one conversion.
  std::memcpy(prm, main, sizeof *prm);
  std::memset(prm->TBL, 0, sizeof prm->TBL);
  std::memset(prm->SN, 0, sizeof prm->SN);
  std::memset(prm->MF, 0, sizeof prm->MF);
  std::memset(prm->IF, 0, sizeof prm->IF);
  std::memset(prm->BN, 0, sizeof prm->BN);
  std::memset(prm->SM, 0, sizeof prm->SM);
  std::memset(prm->BF, 0, sizeof prm->BF);
  std::memset(prm->MIF, 0, sizeof prm->MIF);
  const tagCONVLIST* e = (*this)[i];
  // An index outside the list still returns a block, with these names empty.
  if (!e) return prm;
  prm->entryKind = e->kind;
  const uint32_t code = main->PG, low = JobLow(code), fam = JobFamily(code);
  // Names longer than their field are cut, never run into the next field.
  if (low == 2) {
    PutName(prm->SN, e->pc);
    // The entry names only the sheet, so the workbook path has to come back from the main block.
    std::memcpy(prm->MF, main->MF, sizeof prm->MF);
  } else if (low == 3) {
    PutName(prm->TBL, e->pc);
    std::memcpy(prm->MF, main->MF, sizeof prm->MF);
  } else {
    PutField(prm->MF, e->pc);
  }
  if (low == 0x26) {
    PutName(prm->IF, e->office);
    return prm;
  }
  if (opt->IBMFLG != '1') {
    // DN is cleared only here; in the other branch it keeps the main block's value unless the
    // family is 2.
    std::memset(prm->DN, 0, sizeof prm->DN);
    if (fam == 2) PutName(prm->DN, e->office);
    else if (fam == 1 || fam == 3 || fam == 7) PutName(prm->IF, e->office);
    else if (fam == 4) PutName(prm->BN, e->office);
    else if (fam == 5) {
      PutName(prm->SM, e->office);
      PutName(prm->BF, e->office);
    }
  } else {
    // The main MIF is the starting value; families 1, 3 and 7 replace it below with the entry's
    // own path.
    std::memcpy(prm->MIF, main->MIF, sizeof prm->MIF);
    if (fam == 2) PutName(prm->DN, e->office);
    else if (fam == 4) PutName(prm->BN, e->office);
    else if (fam == 5) {
      PutName(prm->SM, e->office);
      PutName(prm->BF, e->office);
    } else if (fam == 1 || fam == 3 || fam == 7) PutField(prm->MIF, e->office);
  }
  return prm;
}
