// Line-head alignment: "\cnt" and "\rit" at the head of a line become leading blanks.
#include "docbridge/rtfj.h"

namespace docbridge {
namespace {

// Turns centring and right alignment at a line head into leading blanks. lineAlignConv copies the
// other line-head controls to the output, holds back the alignment, and lets lineWidthMeasure read
// ahead to find how wide the line's text is. After a look-ahead, Return puts the input back, so
// the caller reads the same text again.
bool IsLineHead(int16_t code) {
  switch (code) {
    case kLpc: case kLtp: case kYhkl: case kLpcnm: case kLtpk: case kLprb: case kCnt: case kRit:
      return true;
    default:
      return false;
  }
}

// A look-ahead that met the end of the input has not reached it once the input returns.
void Return(RtfjFile* in, long pos, int16_t pendingBefore) {
  rtfjSeek(in, pos);
  if (in->pending == -1 && pendingBefore == 0) in->pending = 0;
}

}  // namespace

// Gives the columns used up to the paragraph or page end. Whatever prevents a measurement, such as
// a read failure or an unmatched close, returns maxWidth, which leaves no room for padding.
int32_t lineWidthMeasure(int32_t maxWidth, RtfjFile* in) {
  int32_t column = rtfjColumnTwips(in);
  MojiContext ctx{};
  int32_t count = 0;
  bool fixed = false;
  while (count < maxWidth) {
    MojiCell cell{};
    bool haveCell = false;
    int16_t keyword = 0;
    for (;;) {
      RtfjToken t;
      if (rtfjTokenRead(&t, in) != 0) return maxWidth;
      if (t.code == kChar || t.code == kTb || t.code == kSp) {
        cell = ctx.tmpl;
        cell.code = t.code == kTb ? 21 : t.code == kSp ? 22 : t.value;
        if (t.code == kChar && t.kind == 1) cell.flags |= kFJis;
        haveCell = true;
      } else if (t.code == kKnt) {
        ctx.kntOpen = true;
        cell.code = 3;
        // Converts the width to columns: a param of 1200 with a column of 120 gives 10. A column
        // of 0 would divide by zero, so it gives 0.
        SetMarkParam(&cell, column > 0 ? t.param / column : 0);
        haveCell = true;
      } else if (t.code == kKntp) {
        ctx.kntOpen = true;
        cell.code = 4;
        SetMarkParam(&cell, t.param);
        haveCell = true;
      } else if (t.code == kMck) {
        ctx.mckOpen = true;
        cell.code = 6;
        haveCell = true;
      } else if (t.code == kFrmindexm || (t.code >= kHpls && t.code <= kYkoe)) {
        cell.code = static_cast<uint16_t>(t.code == kFrmindexm ? 10 : 13 + t.code - kHpls);
        haveCell = true;
      } else if (t.code == kOpen) {
        // Opens are not counted. A close is matched to what is pending instead: attributes first,
        // then the knt mark, then the mck mark.
        continue;
      } else if (t.code == kClose) {
        if (ctx.attrOpen) {
          ctx.attrOpen = false;
          ctx.tmpl = MojiCell{};
          continue;
        }
        if (ctx.kntOpen) {
          ctx.kntOpen = false;
          cell.code = 5;
        } else if (ctx.mckOpen) {
          ctx.mckOpen = false;
          cell.code = 7;
        } else {
          return maxWidth;
        }
        haveCell = true;
      } else if (mojiAttrApply(t, &ctx)) {
        continue;
      } else {
        keyword = t.code;
      }
      break;
    }
    if (!haveCell) {
      if (keyword == kPar || keyword == kPage) return count + 1;
      if (keyword == kLmd || keyword == kLed || keyword == kYhkr) return maxWidth;
      continue;
    }
    if (cell.code == 3) {
      // The mark states the width of its whole content, so characters add nothing until mark 5
      // ends it.
      fixed = true;
      count += static_cast<uint16_t>(MarkParam(cell));
    } else if (cell.code == 4) {
      fixed = true;
      // Only the last three decimal digits are the width: 12034 counts as 34.
      count += MarkParam(cell) % 1000;
    } else if (cell.code == 5) {
      fixed = false;
    } else if (!fixed && cell.code >= 21) {
      // A cell without a size of its own is measured with the default in->dfpt.
      count += CharWidth(cell.size ? cell.size : in->dfpt, cell.hScale, cell.code < 0x100);
    }
  }
  return count;
}

int16_t lineAlignConv(const RtfjToken& first, RtfjFile* in, RtfjFile* out) {
  int16_t result = 0;
  int16_t align = 0;
  int32_t indent = 0;
  RtfjToken t = first;
  for (int n = 0;;) {
    if (t.code == kCnt || t.code == kRit) {
      // The alignment is not written out; if several occur, the last one wins.
      align = t.code;
    } else {
      if (rtfjKeyWrite(t.code, t.param, out) != 0) result = 1;
      // The indent is already in the output as a keyword, so its columns, 4 for a param of 4000,
      // are later taken off the blanks.
      if (t.code == kYhkl) indent = t.param / 1000;
    }
    // At most five tokens are handled, first included. Leaving before the next read means no token
    // is taken and lost.
    if (++n == 5) break;
    long pos = rtfjTell(in);
    int16_t before = in->pending;
    if (rtfjTokenRead(&t, in) != 0 || !IsLineHead(t.code)) {
      Return(in, pos, before);
      break;
    }
    // Tracks only tokens that are consumed; one that was returned will be read again.
    rtfjPageTrack(in, t);
  }
  if (align == 0) return result;
  // Without a characters-per-line value a line has no width to align in: no blanks.
  if (in->mjs <= 0) return result;
  long pos = rtfjTell(in);
  int16_t before = in->pending;
  int32_t width = 2 * in->mjs;
  int32_t m = lineWidthMeasure(width, in);
  Return(in, pos, before);
  // With mjs 40 the width is 80. If m is 21, centring gives 29 blanks and right alignment 59, less
  // the indent. A line wider than the width gives a negative pad and no blanks.
  int32_t pad = align == kCnt ? (width - m) / 2 : width - m;
  for (int32_t i = 0; i < pad - indent; ++i)
    if (rtfjCharWrite(0x20, out) != 0) return 1;
  return result;
}

}  // namespace docbridge
