/*
 * Turns the engine's option block into control values and takes them back. Show normalises each
 * option to a value a control can hold; Commit checks the typed numbers, copies the controls into
 * the block, lets the caller's question undo that, and last settles the hard disk number. The
 * caller acts on the returned Check.
 */
#include "app/shell/screens/options_core.h"

#include <cstdio>
#include <cstring>

namespace options {
namespace {

// The usual leading-digits reading of at most four characters.
int16_t Number4(const std::string& t) {
  // The padding Show adds is skipped, so " 128" gives 128; blank text gives 0. Four digits at most
  // keep the result within int16_t.
  const std::string s = t.substr(0, 4);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return static_cast<int16_t>(neg ? -v : v);
}

std::string Fmt(const char* f, int v) {
  char b[16];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Only the low byte decides: 0x0190 counts as a diskette, 0x0180 does not.
bool IsDiskette(uint16_t d) { return (d & 0xFF) >= 0x90 && (d & 0xFF) <= 0x9F; }

}  // namespace

Controls Show(const optprm_s& o) {
  Controls c;
  auto pick = [](char v) { return v == '1' ? '1' : '0'; };
  c.IBMFLG = pick(o.IBMFLG);
  c.PTOS_HDD = o.PTOS_HDD == '0' ? '0' : '1';  // its first button is "使用する"
  c.EOFWRT = pick(o.EOFWRT);
  c.FAT256 = pick(o.FAT256);
  c.FATJIS = pick(o.FATJIS);
  // Any character but '0' or '1' falls to the third choice, '2'.
  c.DCOD = o.DCOD == '0' || o.DCOD == '1' ? o.DCOD : '2';
  c.DKCHG = pick(o.DKCHG);
  c.ITYPE = pick(o.ITYPE);
  c.TRKFLG = pick(o.TRKFLG);
  c.CLDFLG = pick(o.CLDFLG);
  c.AD2000 = o.AD2000 ? 1 : 0;
  c.recSize = Fmt("%4d", o.IBM_RECSIZ);
  c.blkSize = Fmt("%4d", o.IBM_BLKSIZ);
  c.skip = Fmt("%4d", o.SKIP_SCT);
  c.adyy1900 = Fmt("%2d", o.ADYY1900);
  c.adyy = Fmt("%2d", o.ADYY);
  return c;
}

Check Commit(const Controls& c, optprm_s* opt, const std::vector<uint16_t>& devices,
             const std::function<Answer()>& ask535) {
  Check r;
  const optprm_s before = *opt;
  const int16_t rec = Number4(c.recSize), blk = Number4(c.blkSize), skip = Number4(c.skip);
  if (c.DKCHG == '1') {
    if (rec < 1 || rec > 8192) {
      r.message = "ＰＴＯＳデータレコード長の範囲が違います";
      r.focus = 10320;
    } else if (blk < 1 || blk > 8192) {
      r.message = "ＰＴＯＳデータブロック長の範囲が違います";
      r.focus = 10321;
    } else if (skip < 0 || skip > 3848) {
      r.message = "セクタ数の範囲が違います";
      r.focus = 10322;
    }
    // Nothing has been written to `opt` yet, so returning here needs no undo.
    if (r.focus) return r;  // stays on the field, the edits kept
  }
  opt->IBMFLG = c.IBMFLG;
  opt->PTOS_HDD = c.PTOS_HDD;
  opt->EOFWRT = c.EOFWRT;
  opt->FAT256 = c.FAT256;
  opt->FATJIS = c.FATJIS;
  opt->DCOD = c.DCOD;
  opt->DKCHG = c.DKCHG;
  opt->ITYPE = c.ITYPE;
  opt->TRKFLG = c.TRKFLG;
  opt->CLDFLG = c.CLDFLG;
  opt->AD2000 = c.AD2000;
  // With DKCHG off the three numbers were not range-checked, so the block keeps its old ones.
  if (c.DKCHG == '1') {
    opt->IBM_RECSIZ = rec;
    opt->IBM_BLKSIZ = blk;
    opt->SKIP_SCT = skip;
  }
  opt->ADYY1900 = Number4(c.adyy1900);
  opt->ADYY = Number4(c.adyy);
  // Values normalised by Show count as changes too, even if the user touched nothing.
  if (std::memcmp(opt, &before, sizeof before) != 0) {
    const Answer a = ask535 ? ask535() : Answer::kYes;
    if (a != Answer::kYes) *opt = before;
    // kNo also restores the block but goes on to close; kCancel leaves `close` false.
    if (a == Answer::kCancel) return r;
  }
  // The PTOS hard disk: the one chosen stays while the list holds it.
  bool held = false;
  uint16_t first = 0;
  bool any = false;
  for (uint16_t d : devices) {
    if (IsDiskette(d)) continue;
    if (!any) first = d, any = true;
    if (d == opt->HDD_NO) held = true;
  }
  // Runs after the question, so this change is neither asked about nor undone by kNo. Without a
  // hard disk in the list HDD_NO stays.
  if (any && !held) opt->HDD_NO = first;
  r.close = true;
  return r;
}

}  // namespace options
