// LANPLAN sheets and CSV text. The source is always opened and checked before the target
// is touched; a CSV file this run created and left without a line is removed again.
#include "engine/sheet/convert/lpcsv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/buffile.h"
#include "common/osfile.h"
#include "engine/datafile/csv/csvtkn.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpaccess.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/fields/dblfmt.h"
#include "platterlib/pcfile/msfile.h"

namespace lanplan {

// Expects a field bounded by n, with no terminator needed. Leading blanks are skipped, but a
// trailing one fails the test. So "-1.5" and ".5" pass, while "5." fails because the last
// character before the end or the exponent must be a digit.
bool CsvNumeric(const char* s, int n) {
  int i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0, points = 0;
  bool lastDigit = false;
  for (; i < n && (std::isdigit(uint8_t(s[i])) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      if (++points > 1) return false;
      lastDigit = false;
    } else {
      ++digits;
      lastDigit = true;
    }
  }
  if (!digits || !lastDigit) return false;
  if (i == n) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  ++i;
  // The exponent needs an explicit sign and at least one digit: "1E+5" is a number, while "12E5"
  // and "1E+" stay text.
  if (i >= n || (s[i] != '+' && s[i] != '-')) return false;
  ++i;
  if (i >= n) return false;
  for (; i < n; ++i)
    if (!std::isdigit(uint8_t(s[i]))) return false;
  return true;
}

// Returns the length without the terminator, for which one byte of size is held back. Digits that
// do not fit give an empty string and 0; an infinity or NaN is written as 0.
int NumberText(double v, char* out, int size) {
  if (!std::isfinite(v)) v = 0;
  if (v == 0) v = 0;  // no "-0"
  auto r = std::to_chars(out, out + size - 1, v, std::chars_format::fixed);
  if (r.ec != std::errc()) {
    out[0] = 0;
    return 0;
  }
  *r.ptr = 0;
  return int(r.ptr - out);
}

}  // namespace lanplan

namespace {

constexpr int kLineMax = 8192;

// State of the one conversion that can run at a time. lpcsv_init allocates it, the step functions
// carry it from line to line, and Release frees it.
struct Conv {
  lpcsvprm prm{};
  int32_t recNo = 0;
  // Lines that reached the target. Zero turns the end of a run into result 6 and allows a CSV file
  // created by this run to be removed.
  int32_t written = 0;
  int32_t first = 1, last = 0;
  int lastCol = 0;
  // Filled by LP_Open on export only; an import keeps its choice of format in line.version.
  int16_t version = 0;  // the LANPLAN side's: 1 or 2
  bool createdCsv = false;
  bool lpOpen = false;
  std::string csvPath;
  std::unique_ptr<CBufFile> csv;
  // The CSV read comes from the PC-file layer (ms_open), with a line buffer of its own, and
  // goes back to it (ms_close): a buffer the layer keeps by a file's address would hand a
  // later file at the same address this one's bytes or its failed read.
  bool csvOfLayer = false;
  ibmhdl_s h{};
  Lp3Sheet s3{};
  Lp5Sheet s5{};
  LpLine line{};
  char text[kLineMax + 1] = {};
  datafile::CsvSplitter split;
};
// Null between runs, which the step functions answer with 99.
Conv* cv = nullptr;

// Turns LP_Open codes into converter results. Open code 6 must not go through unchanged, because 6
// means "nothing converted" here; it becomes 7, and 8 becomes 13.
int16_t MapOpen(int16_t rc) {
  switch (rc) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return rc;
    case 6:
      return 7;
    case 7:
      return 10;
    case 8:
      return 13;
    default:
      return 99;
  }
}

// Ends the run from whatever stage it reached, so each resource is tested first. With failed set,
// a CSV file that this run created and wrote no line to is removed, after its handle is closed.
void Release(bool failed) {
  if (!cv) return;
  if (cv->lpOpen) LP_Close(&cv->h, &cv->line);
  lpsp_alldel(&cv->line);
  if (cv->csv) cv->csv->Close();
  // Ownership goes back to the PC-file layer, so the pointer leaves the unique_ptr first;
  // otherwise deleting cv would destroy the object as well.
  if (cv->csvOfLayer) ms_close(cv->csv.release(), 1);
  if (failed && cv->createdCsv && cv->written == 0) osfile::Remove(cv->csvPath.c_str());
  delete cv;
  cv = nullptr;
}

// Tests by opening for read, so a file that is present but cannot be read counts as absent.
bool Exists(const char* path) {
  osfile::Handle h = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  osfile::Close(h);
  return true;
}

}  // namespace

// Drops any run still open, then opens source and target. On 0 the caller steps until the result
// is no longer 100 and then calls lpcsv_term; on any other result everything is already released.
extern "C" int16_t lpcsv_init(const lpcsvprm* prm) {
  Release(false);
  cv = new (std::nothrow) Conv();
  if (!cv) return 5;
  cv->prm = *prm;
  cv->csvPath = prm->csvPath ? prm->csvPath : "";
  cv->first = prm->firstRecord > 0 ? prm->firstRecord : 1;
  cv->last = prm->lastRecord;
  int firstCol = prm->firstCol ? prm->firstCol : 1;
  cv->lastCol = prm->lastCol ? prm->lastCol : 512;
  auto fail = [](int16_t rc) {
    Release(true);
    return rc;
  };
  if (prm->direction == 1) {
    // The CSV file first: a missing or unreadable source leaves the sheet untouched.
    if (!Exists(cv->csvPath.c_str())) return fail(50);
    cv->csv.reset(ms_open(cv->csvPath.c_str(), 0));
    if (!cv->csv) return fail(50);
    cv->csvOfLayer = true;
    int16_t v = 0;
    int16_t rc = LP_Open(&cv->h, &v, 1, prm->device, prm->lpName, int16_t(prm->openMode));
    if (rc) return fail(MapOpen(rc));
    cv->lpOpen = true;
    bool v5 = prm->version != 1;
    cv->line.version = v5 ? 2 : 1;
    if (v5) {
      lp5init();
      cv->s5.volume = 1;
      // The limit counts lines from the first wanted record, because BuildLine numbers sheet rows
      // from there. With first 101 and last 0, last becomes 8292, which lands on row 8192.
      if (cv->last > cv->first + 8191 || cv->last <= 0) cv->last = cv->first + 8191;
      if (cv->lastCol > firstCol + 255) cv->lastCol = firstCol + 255;
      if (cv->lastCol > 256) cv->lastCol = 256;
    } else {
      // Same rule with 255 rows: first 11 allows records up to 265.
      if (cv->last > cv->first + 254 || cv->last <= 0) cv->last = cv->first + 254;
      if (cv->lastCol > firstCol + 63) cv->lastCol = firstCol + 63;
      if (cv->lastCol > 64) cv->lastCol = 64;
    }
  } else {
    int16_t rc = LP_Open(&cv->h, &cv->version, 0, prm->device, prm->lpName, 1);
    if (rc) return fail(MapOpen(rc));
    cv->lpOpen = true;
    if (LP_ReadS(&cv->h, cv->version, &cv->s3, &cv->s5) != 0) return fail(11);
    // Must be asked before the open below, since kCreateAlways makes the file exist. The answer
    // decides on the refusal, on appending and on createdCsv.
    bool exists = Exists(cv->csvPath.c_str());
    if (exists && prm->openMode == 1) return fail(2);
    cv->csv.reset(new (std::nothrow) CBufFile());
    // Append mode without an existing file falls back to creating one.
    bool append = exists && prm->openMode == 3;
    if (!cv->csv ||
        !cv->csv->Open(cv->csvPath.c_str(), append ? osfile::kOpenExisting : osfile::kCreateAlways,
                       osfile::kGenericRead | osfile::kGenericWrite))
      return fail(51);
    // Set only once the open has succeeded, and only for a file that was not there before, so an
    // existing file is never removed.
    cv->createdCsv = !exists;
    if (append) cv->csv->Seek(0, 2);
    if (cv->version == 2) {
      // On export the limits are absolute sheet rows, not a count from the first record as on
      // import.
      if (cv->last > 8192 || cv->last <= 0) cv->last = 8192;
      if (cv->lastCol > firstCol + 255) cv->lastCol = firstCol + 255;
      if (cv->lastCol > 512) cv->lastCol = 512;
    } else {
      if (cv->last > 255 || cv->last <= 0) cv->last = 255;
      if (cv->lastCol > 64) cv->lastCol = 64;
    }
  }
  cv->recNo = 0;
  cv->written = 0;
  return 0;
}

namespace {

// One CSV line into the sheet line of its row.
void BuildLine(int32_t length) {
  Conv& c = *cv;
  // Must come before the memset: once the cells are zeroed, lpsp_alldel could no longer see what
  // the previous line held.
  lpsp_alldel(&c.line);
  std::memset(c.line.cell, 0, sizeof c.line.cell);
  // Rows count from the first wanted record: with first 10, record 12 becomes row 3.
  c.line.row = uint16_t(c.recNo - c.first + 1);
  // An empty text line still takes up a row; the caller writes it without cells.
  if (length <= 0) return;
  char sep = c.prm.separator == 2 ? '\t' : ',';
  c.split.Split(c.text, length, c.prm.quote, sep);
  int col = 0;
  for (const datafile::CsvSpan& f : c.split.spans()) {
    if (f.kind < 0 || col >= c.lastCol) break;
    LpCell* cell = &c.line.cell[col++];
    cell->dec = -1;
    cell->pos = 1;
    // The column is already used up, so in "a,,b" the b lands in column 3.
    if (!f.text || f.length == 0) continue;
    // Only fields of kind 0 are tried as numbers; any other kind stays text even when it holds
    // nothing but digits.
    if (f.kind == 0 && lanplan::CsvNumeric(f.text, f.length)) {
      double v = atofn(f.text, f.length);
      double held = v;
      // chkdbl works on a copy, so a changed value shows that the number would not survive. The
      // field then falls through to SetText with its original characters.
      chkdbl(&held);
      // A number the sheet cannot hold stays the text it was.
      if (held == v || v == 0) {
        lanplan::SetNumber(cell, v);
        cell->dec = -1;
        continue;
      }
    }
    lanplan::SetText(cell, f.text, uint16_t(f.length));
    cell->dec = -1;
  }
}

// The sheet's own record is written after its rows. It is also written for result 90, so that the
// rows converted before the stop are completed; with no rows it is left out and the result is 6.
int16_t EndLanplan(int16_t result) {
  Conv& c = *cv;
  if (c.written == 0) return 6;
  if (LP_WriteS(&c.h, c.line.version, &c.s3, &c.s5) != 0) return 12;
  return result;
}

}  // namespace

// Converts one CSV line per call, passing over overlong ones within the same call.
extern "C" int16_t csvtolp_xfm(void) {
  if (!cv || cv->prm.direction != 1) return 99;
  Conv& c = *cv;
  for (;;) {
    int16_t rc = dos_red(0, c.csv.get(), c.text, kLineMax, c.first, c.last, &c.recNo);
    if (rc == 3) continue;  // a line too long for the buffer is passed over
    if (rc == 2) return 52;
    if (rc == 0) return EndLanplan(0);
    break;
  }
  BuildLine(int32_t(std::strlen(c.text)));
  int16_t w = LP_WriteD(&c.h, &c.line, &c.s3, &c.s5);
  // -2 ends the run with what is already written, while other negative codes are write errors.
  if (w == -2) return EndLanplan(90);
  if (w < 0) return 12;
  ++c.written;
  return 100;
}

namespace {

// The text of one sheet row; false on a read failure. `skipped` when the row lies before
// the first wanted one (LANPLAN 3 reads and drops it).
bool RowText(int row, std::string* out, bool* skipped) {
  Conv& c = *cv;
  out->clear();
  *skipped = false;
  bool comma = c.prm.separator == 1;
  // A separator value of 0 gives a tab here but a comma in BuildLine, as each direction tests for
  // a different value.
  char sep = comma ? ',' : '\t';
  std::vector<std::string> fields;
  std::vector<bool> empty;
  // Fixed notation has no exponent, so a double can need 309 digits before the point or over 320
  // places after it.
  char num[400];
  int16_t firstRow = int16_t(c.first);
  for (int col = 1; col <= c.lastCol; ++col) {
    LpCell* cell = &c.line.cell[0];
    int16_t rc =
        LP_ReadD(&c.h, c.version, &c.s3, &c.s5, int16_t(col), int16_t(row), cell, firstRow);
    if (rc == 2) {
      *skipped = true;
      return true;
    }
    if (rc < 0) return false;
    if (rc == 1) break;
    std::string f;
    bool isEmpty = false;
    const char* t = nullptr;
    int n = 0;
    double v = 0;
    bool isNumber = false;
    if (cell->kind == 1 || cell->kind == 5) {
      t = reinterpret_cast<const char*>(cell->data);
      n = cell->len;
    } else if (cell->kind == 3) {
      // This kind starts with a two-byte, low-byte-first length and a block of that size, then the
      // text's own length and the text. With a block of 5 bytes, the text length is at 7 and the
      // text at 9.
      int fl = cell->data[0] | cell->data[1] << 8;
      t = reinterpret_cast<const char*>(cell->data + 4 + fl);
      n = cell->data[2 + fl] | cell->data[3 + fl] << 8;
    } else if (cell->kind == 2 && cell->len == 8) {
      std::memcpy(&v, cell->data, 8);
      isNumber = true;
    } else if (cell->kind == 4) {
      // Here the value follows the leading block directly: with a block of 5 bytes the double
      // starts at 7. memcpy is used because that offset need not be aligned.
      int fl = cell->data[0] | cell->data[1] << 8;
      std::memcpy(&v, cell->data + 2 + fl, 8);
      isNumber = true;
    }
    if (t) {
      if (c.prm.trim == 1) n = nospclen(t, int16_t(n));
      // Room for every character doubled, two enclosing quotes and one spare byte: three quote
      // characters need 8 of the 9 bytes.
      std::vector<char> buf(size_t(2 * n + 3));
      int k = datafile::CsvPutField(buf.data(), t, n, c.prm.quote == 1, c.prm.quote, sep);
      f.assign(buf.data(), size_t(k));
      isEmpty = n == 0;
    } else if (isNumber) {
      f.assign(num, size_t(lanplan::NumberText(v, num, sizeof num)));
    } else {
      if (c.prm.quote == 1) f = "\"\"";
      isEmpty = true;
    }
    fields.push_back(f);
    // Emptiness is kept apart from the text, because with quote 1 an empty field is written as two
    // quotes and would not look empty.
    empty.push_back(isEmpty);
    // Every column is read into the same cell, so its contents are freed before the next read.
    lanplan::FreeCell(cell);
  }
  // Trailing empty fields are dropped.
  size_t keep = fields.size();
  while (keep > 0 && empty[keep - 1]) --keep;
  // Separators go between fields only: a, empty, b, empty is cut to three and gives "a,,b". A row
  // with nothing kept is just a line end.
  for (size_t i = 0; i < keep; ++i) {
    if (i) out->push_back(sep);
    *out += fields[i];
  }
  *out += "\r\n";
  return true;
}

int16_t EndCsv(int16_t result) {
  Conv& c = *cv;
  if (c.written == 0) return 6;
  // Reached only after at least one line, so a run without lines adds no bytes to the file.
  if (c.prm.endMark) {
    char eof = 0x1A;
    if (c.csv->Write(&eof, 1) != 1) return 53;
  }
  return result;
}

}  // namespace

// Writes one line per call; rows that give no line are stepped over inside the loop.
extern "C" int16_t lptocsv_xfm(void) {
  if (!cv || cv->prm.direction != 0) return 99;
  Conv& c = *cv;
  for (;;) {
    int row = ++c.recNo;
    if (row > c.last) return EndCsv(0);
    if (c.version == 1) {
      if (row > c.s3.lastRow) return EndCsv(0);
      if (row < c.s3.firstRow) continue;
    } else {
      // A LANPLAN 5 sheet can continue in further parts. mlt_red_chk is asked again until the
      // current part reaches the row, or until it reports that none follows.
      while (row > c.s5.lastRow) {
        int16_t rc = mlt_red_chk(&c.h, &c.version, &c.s5);
        if (rc == 1) return c.s5.multi && c.s5.mark != 0xFFFF ? EndCsv(90) : EndCsv(0);
        if (rc < 0) return 11;
      }
      if (row < c.s5.firstRow || row < c.first) continue;
    }
    std::string text;
    bool skipped = false;
    if (!RowText(row, &text, &skipped)) return 11;
    if (skipped || row < c.first) continue;  // an empty row before the range, too
    if (c.csv->Write(text.data(), uint32_t(text.size())) != text.size()) return 53;
    ++c.written;
    return 100;
  }
}

// The CSV file is closed before its error is looked at, so that a failure while closing counts
// too. Only a failure on the target side changes the result: 53 on export, 12 on import.
extern "C" int16_t lpcsv_term(void) {
  if (!cv) return 0;
  int16_t rc = 0;
  if (cv->csv) {
    cv->csv->Close();
    if (cv->csv->m_dwLastError != 0 && cv->prm.direction == 0) rc = 53;
    if (cv->csvOfLayer) ms_close(cv->csv.release(), 1);
    cv->csv.reset();
  }
  if (cv->lpOpen) {
    if (LP_Close(&cv->h, &cv->line) != 0 && cv->prm.direction == 1) rc = 12;
    cv->lpOpen = false;
  }
  bool empty = cv->written == 0;
  // Done here because the Release below is called without the failed flag and would leave the file
  // in place.
  if (empty && cv->createdCsv) osfile::Remove(cv->csvPath.c_str());
  Release(false);
  return rc;
}

extern "C" int32_t lpcsv_RecNo(void) { return cv ? cv->recNo : 0; }
