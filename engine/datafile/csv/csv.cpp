// CSV, SDF and COBOL data: office-computer records to and from PC text lines and records,
// field by field through the loaded field table.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/datafile/csv/csc.h"
#include "engine/datafile/csv/csvread.h"
#include "engine/datafile/csv/csvtkn.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/fldplan.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"
#include "engine/datafile/year2000.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/fields/fldxfm.h"
#include "platterlib/pcfile/msfile.h"
#include "engine/core/jobrun.h"

using namespace datafile;

namespace {

constexpr int kLineMin = 8192;
constexpr int kLineMax = 32000;   // what one PC write takes

// One thread's tools for building lines: a text converter per routine (each keeps its
// kind's tables), one field's text. Lanes, batches and their workers' tools each start a
// cache line of their own: one thread's writes do not slow another's reads.
struct alignas(64) Lane {
  std::vector<codes::FieldToSjis> toSjis;
  std::vector<char> text;
};

struct LineOp;
// One field of a CSV line: the bytes written at out, -1 when the field cannot be given.
typedef int (*PutFn)(const LineOp&, Lane&, uint8_t* rec, char* out);

// The routine chosen for one field of the layout, with what it needs fixed when chosen.
struct LineOp {
  PutFn put = nullptr;
  PlanField f;
  int16_t kind = 0;   // kanji kind of a text field
  int16_t slot = -1;  // its converter in each lane
  char sep = ',';
  int8_t mode = 0;    // quoting mode
  bool trim = false;
  bool ibmSigns = false;
  bool minus[16] = {};  // the run's minus zones or sign nibbles
  int16_t (*binary)(double*, const uint8_t*) = nullptr;
  std::vector<char> fixed;  // a blank column's bytes
  PutFn number = nullptr;   // SDF: the number's text, padded to its width
  int width = 0;            // SDF and COBOL: the field's width on the PC
  bool zeros = false;       // SDF: padded with zeros after the sign
};

// The CSV export's plan compiled for one layout and the run's options: one routine per
// field. `parallel` when every routine reads only the record and the code tables, so a
// lane may build lines on another thread.
struct LineProgram {
  const FieldPlan* plan = nullptr;
  uint32_t serial = 0;
  int lineCap = 0, kanji = -1;
  int16_t form = 0;   // 1 CSV, 2 SDF, 3 COBOL
  char sep = 0;       // CSV's separator, or SDF's (0: none)
  int8_t mode = -1;
  bool trim = false;
  bool lineEnd = false;  // SDF lines end in CR LF
  int16_t recordLen = 0;  // COBOL records filled with blanks to this length
  bool parallel = false;
  std::vector<LineOp> ops;
};

// A second thread that builds the lines of part of a batch while the caller's thread
// builds the rest.
class LaneWorker {
 public:
  LaneWorker() : thread_([this] { Loop(); }) {}
  ~LaneWorker() {
    {
      std::lock_guard<std::mutex> g(m_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Start(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> g(m_);
      job_ = std::move(job);
      busy_ = true;
    }
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [this] { return !busy_; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
      cv_.wait(g, [this] { return quit_ || (busy_ && job_); });
      if (quit_) return;
      std::function<void()> job = std::move(job_);
      job_ = nullptr;
      g.unlock();
      job();
      g.lock();
      busy_ = false;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::function<void()> job_;
  bool busy_ = false, quit_ = false;
  std::thread thread_;  // last: started once the rest is made
};

// Lanes of a pipe: the caller's (0) and up to kLanes - 1 worker threads'.
constexpr int kLanes = 4;

// Records read ahead by the CSV export and their lines, handed out one a call.
struct alignas(64) ExportBatch {
  int stride = 0;     // bytes a record slot
  int count = 0;      // records read
  int next = 0;       // the next to hand out
  int first[kLanes + 1] = {};  // lane i builds records [first[i], first[i + 1])
  int placed = 0;     // lines up to here are in the export's block already
  bool ended = false; // the read after the last record gave endResult
  int16_t endResult = 0;
  int32_t endCount = 0;
  std::vector<uint8_t> recs;
  std::vector<int32_t> counts;   // prm->reccount after each record's read
  std::vector<int16_t> results;  // each record's line: 0 or its error
  std::vector<size_t> ends;      // where each line ends in its lane's block
  std::vector<char> out[kLanes];  // each lane's lines
};

// The worker threads of a pipe, made when a batch first is large enough to share, as
// many as the machine has processors beside the caller's (at least one, at most
// kLanes - 1); none if no thread can be made.
struct LaneWorkers {
  std::unique_ptr<LaneWorker> threads[kLanes - 1];
  int count = 0;
  bool tried = false;
  bool inflight = false;  // the workers are building part of a batch
  ~LaneWorkers() { Wait(); }
  int Lanes() {
    if (!tried) {
      tried = true;
      const unsigned hw = std::thread::hardware_concurrency();
      const int want = std::clamp(int(hw) - 1, 1, kLanes - 1);
      try {
        for (; count < want; ++count) threads[count] = std::make_unique<LaneWorker>();
      } catch (const std::exception&) {
        // fewer threads: the ones made take the batches' shares
      }
    }
    return count + 1;
  }
  void Wait() {
    if (!inflight) return;
    for (int i = 0; i < count; ++i) threads[i]->Wait();
    inflight = false;
  }
};

// The lane shares of a batch of n records over `lanes` lanes: the caller's lane takes
// callerShare tenths of what each worker takes (it also reads and hands out).
void SplitBatch(int n, int lanes, int callerShare, int* first) {
  first[0] = 0;
  const int parts = callerShare + 10 * (lanes - 1);
  first[1] = lanes == 1 ? n : int(int64_t(n) * callerShare / parts);
  for (int i = 2; i <= lanes; ++i)
    first[i] = i == lanes ? n : first[1] + int(int64_t(n - first[1]) * (i - 1) / (lanes - 1));
  for (int i = lanes + 1; i <= kLanes; ++i) first[i] = n;
}


// The CSV export read ahead, in three stages: the batch whose lines are handed out, the
// next one, whose second part the worker builds meanwhile, and the one after, read. All
// the worker touches is here, and it is waited for before any of it goes.
struct ExportPipe {
  LineProgram program;  // the line program of the run, taken when the pipe starts
  Lane lanes[kLanes];
  ExportBatch slots[3];
  ExportBatch* deliver = nullptr;
  ExportBatch* building = nullptr;
  ExportBatch* read = nullptr;
  LaneWorkers workers;  // last: stopped before the rest goes
  void WaitRead() {}    // the export reads on the caller's thread
  bool Empty() const { return !deliver && !building && !read; }
};

struct CscState;

// The zones and sign nibbles u_mix / p_mix put for the run's settings.
struct WriterZones {
  uint8_t zoneDigit = 0, zonePlus = 0, zoneMinus = 0;
  uint8_t nibbleNone = 0, nibblePlus = 0, nibbleMinus = 0;
};

// One thread's tools for filling records: the line's splitter, a text converter per
// routine.
struct alignas(64) FillLane {
  CsvSplitter splitter;
  std::vector<codes::FieldFromSjis> fromSjis;
  std::vector<char> text;  // an SDF text field with its control bytes made blanks
};

struct FillOp;
// One field from its text: 0, the field error (positive), or kAsMainThread where the text
// takes a routine of the run's own (SetNumberText, u_mix, p_mix): the record is filled
// again on the caller's thread.
typedef int16_t (*FillFn)(const FillOp&, FillLane&, uint8_t* rec, const char* text, int len);
constexpr int16_t kAsMainThread = -100;

struct FillOp {
  FillFn fill = nullptr;
  PlanField f;
  int16_t kind = 0;
  int16_t slot = -1;
  WriterZones zones;  // the run's, read before any lane runs
  int16_t (*binary)(uint8_t*, double) = nullptr;
};

// The import's plan compiled for one layout: one routine per field; `parallel` when every
// field has one that reads only its text and the tables.
struct FillProgram {
  bool parallel = false;
  int16_t mode = 1;
  char sep = ',';
  // SDF (form 2): fields side by side, with a separator byte after each unless ch is 1,
  // as far as the line buffer's limit; keep the bytes of a line the fields look at.
  int16_t form = 1;
  int16_t ch = 1;
  int limit = 0;
  int32_t keep = 0;
  std::vector<FillOp> ops;
};

// Lines read ahead and the records filled from them.
struct alignas(64) ImportBatch {
  int count = 0, next = 0;
  int first[kLanes + 1] = {};  // lane i fills records [first[i], first[i + 1])
  bool ended = false;
  int16_t endResult = 0;
  int32_t endCount = 0;
  size_t reclen = 0;
  std::vector<char> lines;       // the lines, each followed by a NUL
  std::vector<size_t> starts;    // where each line starts
  std::vector<int> lengths;
  std::vector<int32_t> counts;   // prm->reccount after each read
  std::vector<int16_t> reads;    // the read's result: 1, or XR_FLDTOOBIG
  std::vector<int16_t> results;  // the fill's: 0, an error, kAsMainThread
  std::vector<uint8_t> recs;
};

// The import's three stages, as the export's.
struct ImportPipe {
  FillProgram program;
  FillLane lanes[kLanes];
  std::vector<uint8_t> blank;
  ImportBatch slots[3];
  ImportBatch* deliver = nullptr;
  ImportBatch* building = nullptr;
  ImportBatch* read = nullptr;
  int32_t readCount = 0;               // the record count of the lines read
  std::unique_ptr<LaneWorker> reader;  // reads the next batch's lines
  bool reading = false, noReader = false;
  LaneWorkers workers;  // last: stopped before the rest goes
  // The read under way done (before its batch is used, and before the file closes).
  void WaitRead() {
    if (reading) reader->Wait();
    reading = false;
  }
  bool Empty() const { return !deliver && !building && !read; }
};

struct CscState {
  int16_t readMode = 0;  // 0 text lines, 2 fixed-length records
  bool cobol = false;
  std::vector<char> line;   // one PC record being built or read
  std::vector<char> text;   // one field's text
  int lineCap = 0;          // the longest record taken
  int lineLen = 0;          // the CSV line read (before its NUL)
  int fixedLen = 0;         // fixed-length records read (SDF without line ends, COBOL)
  const FieldPlan* plan = nullptr;
  uint32_t planSerial = 0;
  // The blank office record of the plan's layout, made once.
  std::vector<uint8_t> blank;
  const FieldPlan* blankPlan = nullptr;
  uint32_t blankSerial = 0;
  // The CSV import's records, on a cache line of its own: the import pipe reads them on
  // its reading thread.
  alignas(64) CsvRecordReader reader;
  alignas(64) CsvSplitter splitter;  // one CSV line's fields
  std::vector<char> out;   // the export's block of records
  OfficeRecordRun run;     // the export's office records
  bool plain = false;      // field by field through the documented routines (checks)
  int8_t ibmSigns = -1;    // What_IBM() == 1, read at the run's first record
  // The field routines' sign rules of the run, read at its first record: which zones of a
  // zoned field's last byte and which sign nibbles of a packed field are minus; digitsDirect
  // when the readers check no digits, so digits become text straight from the nibbles.
  codes::FieldFromSjis fromSjis;  // the import's
  bool signsRead = false;
  bool digitsDirect = false;
  bool minusZone[16] = {};
  bool minusNibble[16] = {};
  // The import's zoned and packed writers: the zones and sign nibbles u_mix / p_mix put
  // for the run's settings, asked of them at its first record.
  bool writersRead = false;
  WriterZones zones;
  size_t outLen = 0;
  LineProgram program;             // the export's compiled line
  Lane lanes[2];
  std::unique_ptr<ExportPipe> pipe;  // the CSV export read ahead
  std::unique_ptr<ImportPipe> importPipe;  // the CSV import's
  const FieldPlan* fillPlan = nullptr;     // the plan whose import was found to need this thread
  uint32_t fillSerial = 0;
  // The SDF and COBOL import's routines, compiled once per layout.
  FillProgram fixedFill;
  FillLane fixedLane;
  const FieldPlan* fixedPlan = nullptr;
  uint32_t fixedSerial = 0;
  int fixedKanji = -1;
  // The SDF import's reach into its line (SdfReach), for this plan, line and form.
  int32_t sdfReach = 0;
  const FieldPlan* sdfReachPlan = nullptr;
  uint32_t sdfReachSerial = 0;
  int sdfReachCap = -1;
  int16_t sdfReachCh = -1;
  // The SDF import reads its text lines (ms_fgets') ahead on the pipe's reading thread: the
  // PC file has a line buffer of its own.
  bool sdfAhead = false;
};
// The run's converter state.
CscState& C() { return xfm::JobRun::Current().Part<CscState>(); }
// A fresh state for the run, once no read of the import's pipe goes on.
void ResetState() {
  CscState& cs = C();
  if (cs.importPipe) cs.importPipe->WaitRead();
  cs = CscState();
}

int32_t Load(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
void Store(void* p, int32_t v) { std::memcpy(p, &v, sizeof(v)); }

int FormMax(const FieldPlan& p, int mode) {
  return mode == 1 ? p.csvMax : mode == 2 ? p.sdfMax : p.cobolMax;
}

// Takes the plan of the live table and sizes the buffers for it: the line holds the widest
// record of the form (at most kLineMax; a longer one is refused record by record) and,
// past that, the widest single field, so a field is written in full before the length is
// checked. 0, or 1408 when the table cannot be compiled.
int16_t UsePlan(int mode, int kanji) {
  CscState& cs = C();
  const FieldPlan* p = CurrentPlan(kanji);
  if (!p) return XR_FLDFILE;
  if (p == cs.plan && p->serial == cs.planSerial && !cs.line.empty()) return 0;
  cs.plan = p;
  cs.planSerial = p->serial;
  int cap = FormMax(*p, mode);
  if (cap < kLineMin) cap = kLineMin;
  if (cap > kLineMax) cap = kLineMax;
  if (cap < cs.lineCap) cap = cs.lineCap;
  if (cap < cs.fixedLen) cap = cs.fixedLen;
  cs.lineCap = cap;
  size_t size = size_t(cap) + size_t(p->fieldMax) + kNumberTextMax + 16;
  if (cs.line.size() < size) cs.line.resize(size, 0);
  if (cs.text.size() < size) cs.text.resize(size, 0);
  return 0;
}

// The length to hand nospclen for the same answer with less to walk: runs of eight
// blanks at the end dropped, one blank kept after them so a double-byte lead in front
// still sees its second byte.
int BlankTail(const char* text, int w) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  int k = w;
  while (k >= 8) {
    uint64_t x;
    std::memcpy(&x, text + k - 8, sizeof(x));
    if (x != kBlanks) break;
    k -= 8;
  }
  return k < w ? k + 1 : w;
}

// DigitsAtScale's text (dec 0 to 19) for the line, which has room past every field: the
// parts are moved in fixed-size copies, so bytes after the text may be written too.
int PutDigits(char* out, uint64_t mag, bool neg, int dec) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  constexpr int kEnd = 48;
  char digits[kEnd + 32];
  std::memset(digits + kEnd, 0, 32);
  int k = kEnd;
  uint32_t low;
  while (mag > 0xFFFFFFFFu) {
    const unsigned r = unsigned(mag % 100);
    mag /= 100;
    k -= 2;
    std::memcpy(digits + k, kPairs + 2 * r, 2);
  }
  low = uint32_t(mag);
  while (low >= 100) {
    const unsigned r = low % 100;
    low /= 100;
    k -= 2;
    std::memcpy(digits + k, kPairs + 2 * r, 2);
  }
  if (low >= 10) {
    k -= 2;
    std::memcpy(digits + k, kPairs + 2 * low, 2);
  } else {
    digits[--k] = char('0' + low);
  }
  while (kEnd - k <= dec) digits[--k] = '0';
  const int whole = kEnd - k - dec;
  int len = 0;
  out[0] = '-';
  len += neg ? 1 : 0;
  std::memcpy(out + len, digits + k, 24);  // whole <= 20
  len += whole;
  if (dec > 0) {
    out[len++] = '.';
    std::memcpy(out + len, digits + k + whole, 24);  // dec <= 19
    len += dec;
  }
  return len;
}

// The sign rules of u_imx / p_imx for the run, asked of them one byte at a time.
void ReadSigns(CscState& cs) {
  cs.signsRead = true;
  cs.digitsDirect = platter::CurrentFieldSettings().check == 0;
  for (int k = 0; k < 16; ++k) {
    uint64_t mag;
    int16_t neg = 0;
    const uint8_t zoned = uint8_t(k << 4 | 1), packed = uint8_t(0x10 | k);
    u_imx(&mag, &neg, &zoned, 1);
    cs.minusZone[k] = neg != 0;
    neg = 0;
    p_imx(&mag, &neg, &packed, 1);
    cs.minusNibble[k] = neg != 0;
  }
}

// PutDigits of the d digits at dg (d of 1 to 19, most significant first, 24 bytes readable
// past any of them): the whole digits without their leading zeros (one kept), the last dec
// (0 to 19) after the point.
int DigitsText(char* out, const char* dg, int d, bool neg, int dec) {
  constexpr uint64_t kZeros = 0x3030303030303030ull;
  int len = 0;
  out[0] = '-';
  len += neg ? 1 : 0;
  if (d <= dec) {
    out[len++] = '0';
    out[len++] = '.';
    std::memset(out + len, '0', size_t(dec - d));
    len += dec - d;
    std::memcpy(out + len, dg, 24);
    return len + d;
  }
  const int whole = d - dec;
  int k = 0;
  for (uint64_t x; k + 8 < whole; k += 8) {
    std::memcpy(&x, dg + k, sizeof x);
    if (x != kZeros) break;
  }
  while (k < whole - 1 && dg[k] == '0') ++k;
  std::memcpy(out + len, dg + k, 24);  // at most 19 digits
  len += whole - k;
  if (dec > 0) {
    out[len++] = '.';
    std::memcpy(out + len, dg + whole, 24);
    len += dec;
  }
  return len;
}

// Zoned and packed digits straight to text, by the sign rules read for the run (no digit
// check): the text PutDigits gives for u_imx / p_imx's digits and sign. Nibbles above 9
// read as their value modulo 10, as the readers take them.
int DirectNumberText(const bool* minusZone, const bool* minusNibble, const PlanField& f,
                     const uint8_t* field, char* out) {
  static const char kChar[] = "0123456789012345";
  constexpr uint64_t kLow = 0x0F0F0F0F0F0F0F0Full, kSix = 0x0606060606060606ull,
                     kHigh = 0xF0F0F0F0F0F0F0F0ull, kZeros = 0x3030303030303030ull;
  char dg[24 + 24];
  const int n = f.digits;
  if (f.form == NumberForm::kZoned) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t x;
      std::memcpy(&x, field + i, sizeof x);
      x &= kLow;
      if ((x + kSix) & kHigh) break;  // a nibble above 9
      x |= kZeros;
      std::memcpy(dg + i, &x, sizeof x);
    }
    for (; i < n; ++i) dg[i] = kChar[field[i] & 0x0F];
    return DigitsText(out, dg, n, minusZone[field[n - 1] >> 4], f.decimals);
  }
  const int bytes = n / 2 + 1;
  for (int i = 0; i < bytes - 1; ++i) {
    dg[2 * i] = kChar[field[i] >> 4];
    dg[2 * i + 1] = kChar[field[i] & 0x0F];
  }
  dg[2 * bytes - 2] = kChar[field[bytes - 1] >> 4];
  return DigitsText(out, dg, 2 * bytes - 1, minusNibble[field[bytes - 1] & 0x0F], f.decimals);
}

// The overpunched sign of a signed zoned field's last byte turned into its zone.
inline void Overpunch(uint8_t& c) {
  if (c == 0x7B) c = 0x30;
  else if (c == 0x7D) c = 0x70;
  else if (c >= 0x41 && c <= 0x49) c = uint8_t(c - 0x10);
  else if (c >= 0x4A && c <= 0x52) c = uint8_t(c + 0x27);
}

// NumberText for the plan's field, zoned and packed digits read straight from the record
// with FieldDigitsOf's rules (the overpunched sign of a signed zoned field turned into its
// zone in place when ibmSigns, the digit check and sign rules of u_imx / p_imx).
int PlanNumberText(const CscState& cs, const PlanField& f, uint8_t* rec, char* out,
                   bool ibmSigns) {
  if (f.y2k || f.decimals > 19) return NumberText(f, rec, out);
  if (f.form == NumberForm::kBinary && f.decimals == 0) {
    // Whole numbers of at most 32 bits: the digits as they are.
    double v = 0;
    msrec_numset(&v, f.index, rec);
    const bool negative = v < 0;
    return PutDigits(out, uint64_t(negative ? -v : v), negative, 0);
  }
  if (f.form != NumberForm::kZoned && f.form != NumberForm::kPacked)
    return NumberText(f, rec, out);
  uint8_t* field = rec + f.offset;
  uint64_t mag;
  int16_t neg;
  if (f.form == NumberForm::kZoned) {
    if (f.sign && ibmSigns && f.ibmlen != 0) Overpunch(field[f.ibmlen - 1]);
    if (cs.digitsDirect && f.digits >= 1 && f.digits <= 18)
      return DirectNumberText(cs.minusZone, cs.minusNibble, f, field, out);
    u_imx(&mag, &neg, field, int16_t(f.digits));
  } else {
    if (cs.digitsDirect && f.digits >= 1 && f.digits <= 18)
      return DirectNumberText(cs.minusZone, cs.minusNibble, f, field, out);
    p_imx(&mag, &neg, field, int16_t(f.digits));
  }
  return PutDigits(out, mag, neg != 0, f.decimals);
}

// ---- The CSV export's routines, one per field ----

// Text of a quotable AK or NK field in quoting mode 1 no wider than the office field:
// converted in place after its opening quote; only a quote inside makes it go through the
// text buffer to be doubled.
int PutQuotedText(const LineOp& op, Lane& lane, uint8_t* rec, char* out) {
  int w = op.f.pcWidth;
  char* q = out + 1;
  lane.toSjis[size_t(op.slot)].Convert(q, rec + op.f.offset, int16_t(op.f.ibmlen), int16_t(w),
                                       op.kind);
  if (op.trim) w = nospclen(q, int16_t(BlankTail(q, w)));
  if (!std::memchr(q, 0x22, size_t(w))) {
    out[0] = 0x22;
    q[w] = 0x22;
    return w + 2;
  }
  std::memcpy(lane.text.data(), q, size_t(w));
  return CsvPutField(out, lane.text.data(), w, true, op.mode, op.sep);
}

int PutTextOf(const LineOp& op, Lane& lane, int w, char* out) {
  char* text = lane.text.data();
  if (op.f.quotable && op.trim) w = nospclen(text, int16_t(BlankTail(text, w)));
  return CsvPutField(out, text, w, op.mode == 1 && op.f.quotable, op.mode, op.sep);
}

// Other AK and NK text: converted into the text buffer.
int PutConvertedText(const LineOp& op, Lane& lane, uint8_t* rec, char* out) {
  lane.toSjis[size_t(op.slot)].Convert(lane.text.data(), rec + op.f.offset,
                                       int16_t(op.f.ibmlen), int16_t(op.f.pcWidth), op.kind);
  return PutTextOf(op, lane, op.f.pcWidth, out);
}

// Any other text: through msrec_strset (the field table of the run: this thread only).
int PutTableText(const LineOp& op, Lane& lane, uint8_t* rec, char* out) {
  if (msrec_strset(lane.text.data(), op.f.index, rec, op.kind) != 0) return -1;
  return PutTextOf(op, lane, op.f.pcWidth, out);
}

int PutZoned(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  return DirectNumberText(op.minus, op.minus, op.f, rec + op.f.offset, out);
}
int PutSignedZoned(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  uint8_t* field = rec + op.f.offset;
  if (op.ibmSigns) Overpunch(field[op.f.ibmlen - 1]);
  return DirectNumberText(op.minus, op.minus, op.f, field, out);
}
int PutPacked(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  return DirectNumberText(op.minus, op.minus, op.f, rec + op.f.offset, out);
}
// Whole binary numbers of at most 32 bits: the digits as they are.
int PutBinary(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  double v;
  op.binary(&v, rec + op.f.offset);
  const bool negative = v < 0;
  return PutDigits(out, uint64_t(negative ? -v : v), negative, 0);
}
// Other numbers (year-2000 dates, the digit check, more than 18 digits): through the field
// table of the run (this thread only).
int PutTableNumber(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  return PlanNumberText(C(), op.f, rec, out, op.ibmSigns);
}
int PutFixed(const LineOp& op, Lane&, uint8_t*, char* out) {
  if (!op.fixed.empty()) std::memcpy(out, op.fixed.data(), op.fixed.size());
  return int(op.fixed.size());
}
int PutNothing(const LineOp&, Lane&, uint8_t*, char*) { return 0; }

// ---- SDF and COBOL routines ----

// SDF text: AK and NK converted in place, any other through msrec_strset.
int PutSdfConverted(const LineOp& op, Lane& lane, uint8_t* rec, char* out) {
  lane.toSjis[size_t(op.slot)].Convert(out, rec + op.f.offset, int16_t(op.f.ibmlen),
                                       int16_t(op.width), op.kind);
  return op.width;
}
int PutSdfTable(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  return msrec_strset(out, op.f.index, rec, op.kind) != 0 ? -1 : op.width;
}
// An SDF number: its text padded in front to the field's width (blanks, or zeros after
// the sign); a text wider than the field cannot be given.
int PutSdfNumber(const LineOp& op, Lane& lane, uint8_t* rec, char* out) {
  char tmp[kNumberTextMax + 32];
  const int n = op.number(op, lane, rec, tmp);
  if (n < 0 || n > op.width) return -1;
  const int pad = op.width - n;
  if (op.zeros) {
    const int sign = tmp[0] == '-' ? 1 : 0;
    std::memcpy(out, tmp, size_t(sign));
    std::memset(out + sign, '0', size_t(pad));
    std::memcpy(out + sign + pad, tmp + sign, size_t(n - sign));
  } else {
    std::memset(out, ' ', size_t(pad));
    std::memcpy(out + pad, tmp, size_t(n));
  }
  return op.width;
}
int PutCobolNk(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  etoan(out, rec + op.f.offset, int16_t(op.width));
  return op.width;
}
int PutCobolTable(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  return msrec_strset(out, op.f.index, rec, op.kind) != 0 ? -1 : op.width;
}
int PutCobolZoned(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  return u_ic(reinterpret_cast<uint8_t*>(out), rec + op.f.offset, int16_t(op.width)) != op.width
             ? -1
             : op.width;
}
int PutCobolBytes(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  std::memcpy(out, rec + op.f.offset, size_t(op.width));
  return op.width;
}
// A year-2000 date: the converted value rebuilt as a zoned or packed field of the output's
// width (through the field table of the run).
int PutCobolDate(const LineOp& op, Lane&, uint8_t* rec, char* out) {
  const PlanField& f = op.f;
  const int a = f.attr, w = op.width;
  uint8_t field[64];
  double v;
  msrec_numset(&v, f.index, rec);
  v = Conv2000(v, f.index);
  if (w > int(sizeof(field))) return -1;
  if (a == FA_NU || a == FA_SU) {
    if (u_mi(field, v, int16_t(w), int16_t(f.decimals), int16_t(a == FA_SU)) != w) return -1;
    return u_ic(reinterpret_cast<uint8_t*>(out), field, int16_t(w)) != w ? -1 : w;
  }
  const int digits = f.digits + (f.widen ? 2 : 0);
  if (p_mi(field, v, int16_t(digits), int16_t(f.decimals), int16_t(a == FA_SP)) <= 0) return -1;
  std::memcpy(out, field, size_t(w));
  return w;
}

// Kinds whose text converter reads only its tables once they are made (kind 1 and the
// counted kind 10 keep state of their own).
bool LaneSafeKind(int kind) { return kind == KC_NO || (kind >= KC_JIPSE && kind <= KC_JIS); }

int16_t (*BinaryReader(int attr))(double*, const uint8_t*) {
  switch (attr) {
    case FA_B1: return b1_im;
    case FA_B2: return b2_im;
    case FA_BI: return bi_im;
    case FA_B4: return b4_im;
    case FA_BL: return bl_im;
    case FA_B3: return b3_im;
    case FA_I3: return i3_im;
    default: return nullptr;
  }
}

// The routine that gives a number field's text (as NumberText gives it); false when it goes
// through the field table of the run.
bool ChooseNumber(const CscState& cs, const PlanField& f, LineOp* op) {
  const bool direct = !f.y2k && f.decimals <= 19 && cs.digitsDirect && f.digits >= 1 &&
                      f.digits <= 18;
  if (!f.y2k && f.form == NumberForm::kBinary && f.decimals == 0 &&
      (op->binary = BinaryReader(f.attr))) {
    op->put = PutBinary;
  } else if (direct && f.form == NumberForm::kZoned) {
    std::memcpy(op->minus, cs.minusZone, sizeof op->minus);
    op->put = f.sign && f.ibmlen != 0 ? PutSignedZoned : PutZoned;
  } else if (direct && f.form == NumberForm::kPacked) {
    std::memcpy(op->minus, cs.minusNibble, sizeof op->minus);
    op->put = PutPacked;
  } else {
    op->put = PutTableNumber;
    return false;
  }
  return true;
}

// The SDF and COBOL forms of the program: one routine per field, as SdfLine and
// CobolRecord go field by field.
void CompileFixed(CscState& cs, LineProgram& pg, int kanji, int16_t* slots) {
  for (const PlanField& f : cs.plan->fields) {
    LineOp op;
    op.f = f;
    op.ibmSigns = cs.ibmSigns == 1;
    const int a = f.attr;
    if (pg.form == 2) {
      op.width = f.pcWidth;
      switch (f.cls) {
        case FieldClass::kText:
          if (a == FA_AK || a == FA_NK) {
            op.kind = int16_t(a == FA_NK ? 0 : kanji);
            op.slot = (*slots)++;
            op.put = PutSdfConverted;
            pg.parallel = pg.parallel && LaneSafeKind(op.kind);
          } else {
            op.kind = int16_t(f.noKanji ? 0 : kanji);
            op.put = PutSdfTable;
            pg.parallel = false;
          }
          break;
        case FieldClass::kNumber: case FieldClass::kZeroFilled:
          op.width = f.numWidth;
          op.zeros = f.cls == FieldClass::kZeroFilled;
          if (!ChooseNumber(cs, f, &op)) pg.parallel = false;
          op.number = op.put;
          op.put = PutSdfNumber;
          break;
        default:
          // Blank and skip fields, and those that carry nothing to the PC, are blanks.
          op.fixed.assign(size_t(f.pcWidth), ' ');
          op.put = PutFixed;
          break;
      }
    } else {
      const int w = f.cobolWidth;
      op.width = w;
      op.kind = int16_t(kanji);
      if (a == FA_NK) {
        op.put = PutCobolNk;
      } else if (f.cls == FieldClass::kText) {
        if (a == FA_AK && w == f.pcWidth) {
          op.slot = (*slots)++;
          op.put = PutSdfConverted;
          pg.parallel = pg.parallel && LaneSafeKind(op.kind);
        } else {
          op.put = PutCobolTable;
          pg.parallel = false;
        }
      } else if (a == FA_NU || a == FA_SU) {
        op.put = f.y2k ? PutCobolDate : PutCobolZoned;
        if (f.y2k) pg.parallel = false;
      } else if (a == FA_NP || a == FA_SP) {
        op.put = f.y2k ? PutCobolDate : PutCobolBytes;
        if (f.y2k) pg.parallel = false;
      } else if (a >= FA_B1 && a <= FA_I3) {
        op.put = PutCobolBytes;  // 3-byte binaries included
      } else {
        op.fixed.assign(size_t(w), ' ');  // blanks, skips, and what has no PC form here
        op.put = PutFixed;
      }
    }
    pg.ops.push_back(std::move(op));
  }
}

// The line program for the plan in use and these options, compiled when either changes.
const LineProgram& Program(CscState& cs, const csvprm_s* csc, int kanji) {
  LineProgram& pg = cs.program;
  static const char kSdfSep[] = {0, 0, ' ', ',', '\t'};
  const int16_t form = csc->mode == 1 || csc->mode == 2 ? csc->mode : 3;
  const char sep = form == 1 ? (csc->sv == 1 ? ',' : '\t')
                   : form == 2 ? (csc->ch >= 2 && csc->ch <= 4 ? kSdfSep[csc->ch] : 0)
                               : 0;
  const int8_t mode = form == 1 ? int8_t(csc->dq) : 0;
  const bool trim = form == 1 && csc->sp == 1;
  const bool lineEnd = form == 2 && csc->cl == 1;
  const int16_t recordLen = form == 3 ? csc->mr : 0;
  if (pg.plan == cs.plan && pg.serial == cs.planSerial && pg.lineCap == cs.lineCap &&
      pg.kanji == kanji && pg.form == form && pg.sep == sep && pg.mode == mode &&
      pg.trim == trim && pg.lineEnd == lineEnd && pg.recordLen == recordLen)
    return pg;
  if (cs.ibmSigns < 0) cs.ibmSigns = What_IBM() == 1 ? 1 : 0;
  if (!cs.signsRead) ReadSigns(cs);
  pg = LineProgram();
  pg.plan = cs.plan;
  pg.serial = cs.planSerial;
  pg.lineCap = cs.lineCap;
  pg.kanji = kanji;
  pg.form = form;
  pg.sep = sep;
  pg.mode = mode;
  pg.trim = trim;
  pg.lineEnd = lineEnd;
  pg.recordLen = recordLen;
  pg.parallel = true;
  int16_t slots = 0;
  if (form != 1) CompileFixed(cs, pg, kanji, &slots);
  else for (const PlanField& f : cs.plan->fields) {
    LineOp op;
    op.f = f;
    op.sep = sep;
    op.mode = mode;
    op.trim = trim;
    op.ibmSigns = cs.ibmSigns == 1;
    switch (f.cls) {
      case FieldClass::kText:
        if (f.attr == FA_AK || f.attr == FA_NK) {
          op.kind = int16_t(f.attr == FA_NK ? 0 : kanji);
          op.slot = slots++;
          op.put = mode == 1 && f.quotable && f.pcWidth <= f.ibmlen ? PutQuotedText
                                                                    : PutConvertedText;
          pg.parallel = pg.parallel && LaneSafeKind(op.kind);
        } else {
          op.kind = int16_t(f.noKanji ? 0 : kanji);
          op.put = PutTableText;
          pg.parallel = false;
        }
        break;
      case FieldClass::kNumber: case FieldClass::kZeroFilled:
        if (!ChooseNumber(cs, f, &op)) pg.parallel = false;
        break;
      case FieldClass::kBlank: case FieldClass::kSkip: {
        // A blank column is quotable text of blanks: trimmed, it is empty.
        const int w = f.cls == FieldClass::kBlank && trim ? 0 : f.pcWidth;
        std::vector<char> blanks(size_t(w) + 1, ' ');
        op.fixed.resize(size_t(w) + 2);
        op.fixed.resize(size_t(CsvPutField(op.fixed.data(), blanks.data(), w,
                                           mode == 1 && f.cls == FieldClass::kBlank, mode, sep)));
        op.put = PutFixed;
        break;
      }
      case FieldClass::kNone: op.put = PutNothing; break;
    }
    pg.ops.push_back(std::move(op));
  }
  for (Lane& lane : cs.lanes) {
    lane.toSjis.assign(size_t(slots), codes::FieldToSjis());
    lane.text.assign(cs.text.size(), 0);
  }
  return pg;
}

// One CSV line by the compiled routines: separators, each field, and the line cut before
// the run of empty fields that ends it (as csvedit would cut it); the line end.
int16_t RunLine(const LineProgram& pg, Lane& lane, uint8_t* rec, char* line, int* outLen) {
  int p = 0;
  // The separator in front of the run of empty fields that ends the line so far (nothing,
  // or two quotes in quoting mode 1).
  int emptyRun = -1;
  for (const LineOp& op : pg.ops) {
    const int sepAt = p;
    const bool later = op.f.index > 0;
    if (later) line[p++] = pg.sep;
    const int n = op.put(op, lane, rec, line + p);
    if (n < 0) return XR_FLDTOOBIG;
    const int start = p;
    p += n;
    if (p > pg.lineCap - 2) return XR_FLDTOOBIG;
    if (later) {
      const bool empty =
          n == 0 || (pg.mode == 1 && n == 2 && line[start] == 0x22 && line[start + 1] == 0x22);
      if (!empty) emptyRun = -1;
      else if (emptyRun < 0) emptyRun = sepAt;
    }
  }
  if (emptyRun >= 0) p = emptyRun;
  line[p++] = '\r';
  line[p++] = '\n';
  *outLen = p;
  return 0;
}

// One SDF line or COBOL record by the compiled routines: the fields one after another
// (an SDF line with its separators and line end, a COBOL record filled with blanks to the
// record length).
int16_t RunFixed(const LineProgram& pg, Lane& lane, uint8_t* rec, char* line, int* outLen) {
  int p = 0;
  const int cap = pg.form == 2 ? pg.lineCap - 2 : pg.lineCap;
  for (const LineOp& op : pg.ops) {
    if (pg.sep && op.f.index > 0) line[p++] = pg.sep;
    const int n = op.put(op, lane, rec, line + p);
    if (n < 0) return XR_FLDTOOBIG;
    p += n;
    if (p > cap) return XR_FLDTOOBIG;
  }
  if (pg.lineEnd) {
    line[p++] = '\r';
    line[p++] = '\n';
  }
  if (pg.form == 3 && p < pg.recordLen && pg.recordLen <= pg.lineCap) {
    std::memset(line + p, ' ', size_t(pg.recordLen - p));
    p = pg.recordLen;
  }
  *outLen = p;
  return 0;
}

// The plain line: text through msrec_strset, numbers through NumberText.
int16_t CsvLine(CscState& cs, csvprm_s* csc, uint8_t* rec, int kanji, char* line, int* outLen) {
  if (!cs.plain) return RunLine(Program(cs, csc, kanji), cs.lanes[0], rec, line, outLen);
  const FieldPlan& plan = *cs.plan;
  char* text = cs.text.data();
  const char sep = csc->sv == 1 ? ',' : '\t';
  const int mode = csc->dq;
  const bool trim = csc->sp == 1;
  int p = 0;
  // The separator in front of the run of empty fields that ends the line so far (nothing,
  // or two quotes in quoting mode 1): the line is cut there, as csvedit would cut it.
  int emptyRun = -1;
  for (const PlanField& f : plan.fields) {
    const int sepAt = p;
    if (f.index > 0) line[p++] = sep;
    const int start = p;
    switch (f.cls) {
      case FieldClass::kText: {
        int w = f.pcWidth;
        if (msrec_strset(text, f.index, rec, int16_t(f.noKanji ? 0 : kanji)) != 0)
          return XR_FLDTOOBIG;
        if (f.quotable && trim) w = nospclen(text, int16_t(BlankTail(text, w)));
        p += CsvPutField(line + p, text, w, mode == 1 && f.quotable, mode, sep);
        break;
      }
      case FieldClass::kNumber: case FieldClass::kZeroFilled: {
        int n = NumberText(f, rec, line + p);
        if (n < 0) return XR_FLDTOOBIG;
        p += n;
        break;
      }
      case FieldClass::kBlank: case FieldClass::kSkip: {
        // A blank column is quotable text of blanks: trimmed, it is empty.
        int w = f.cls == FieldClass::kBlank && trim ? 0 : f.pcWidth;
        std::memset(text, ' ', size_t(w));
        p += CsvPutField(line + p, text, w, mode == 1 && f.cls == FieldClass::kBlank, mode, sep);
        break;
      }
      case FieldClass::kNone: break;
    }
    if (p > cs.lineCap - 2) return XR_FLDTOOBIG;
    if (f.index > 0) {
      const int n = p - start;
      const bool empty = n == 0 || (mode == 1 && n == 2 && line[start] == 0x22 && line[start + 1] == 0x22);
      if (!empty) emptyRun = -1;
      else if (emptyRun < 0) emptyRun = sepAt;
    }
  }
  if (emptyRun >= 0) p = emptyRun;
  line[p++] = '\r';
  line[p++] = '\n';
  *outLen = p;
  return 0;
}

int16_t SdfLine(csvprm_s* csc, uint8_t* rec, int kanji, char* line, int* outLen) {
  CscState& cs = C();
  if (!cs.plain) return RunFixed(Program(cs, csc, kanji), cs.lanes[0], rec, line, outLen);
  static const char kSep[] = {0, 0, ' ', ',', '\t'};
  const FieldPlan& plan = *cs.plan;
  const char sep = csc->ch >= 2 && csc->ch <= 4 ? kSep[csc->ch] : 0;
  int p = 0;
  for (const PlanField& f : plan.fields) {
    if (f.index > 0 && sep) line[p++] = sep;
    int w = f.pcWidth;
    switch (f.cls) {
      case FieldClass::kText:
        if (msrec_strset(line + p, f.index, rec, int16_t(f.noKanji ? 0 : kanji)) != 0)
          return XR_FLDTOOBIG;
        break;
      case FieldClass::kNumber: case FieldClass::kZeroFilled:
        w = f.numWidth;
        if (NumberTextPadded(f, rec, line + p, w, f.cls == FieldClass::kZeroFilled) != w)
          return XR_FLDTOOBIG;
        break;
      default:
        // Blank and skip fields, and those that carry nothing to the PC, are blanks.
        std::memset(line + p, ' ', size_t(w));
        break;
    }
    p += w;
    if (p > cs.lineCap - 2) return XR_FLDTOOBIG;
  }
  if (csc->cl == 1) {
    line[p++] = '\r';
    line[p++] = '\n';
  }
  *outLen = p;
  return 0;
}

int16_t CobolRecord(csvprm_s* csc, uint8_t* rec, int kanji, char* line, int* outLen) {
  CscState& cs = C();
  if (!cs.plain) return RunFixed(Program(cs, csc, kanji), cs.lanes[0], rec, line, outLen);
  const FieldPlan& plan = *cs.plan;
  int p = 0;
  uint8_t field[64];
  for (const PlanField& f : plan.fields) {
    const int a = f.attr;
    const int w = f.cobolWidth;
    uint8_t* src = rec + f.offset;
    char* o = line + p;
    if (a == FA_NK) {
      etoan(o, src, int16_t(w));
    } else if (f.cls == FieldClass::kText) {
      if (msrec_strset(o, f.index, rec, int16_t(kanji)) != 0) return XR_FLDTOOBIG;
    } else if (a == FA_NU || a == FA_SU) {
      if (f.y2k) {
        // The converted date rebuilt as a zoned field of the output's width.
        double v;
        msrec_numset(&v, f.index, rec);
        v = Conv2000(v, f.index);
        if (w > int(sizeof(field)) ||
            u_mi(field, v, int16_t(w), int16_t(f.decimals), int16_t(a == FA_SU)) != w)
          return XR_FLDTOOBIG;
        src = field;
      }
      if (u_ic(reinterpret_cast<uint8_t*>(o), src, int16_t(w)) != w) return XR_FLDTOOBIG;
    } else if (a == FA_NP || a == FA_SP) {
      if (f.y2k) {
        double v;
        msrec_numset(&v, f.index, rec);
        v = Conv2000(v, f.index);
        int digits = f.digits + (f.widen ? 2 : 0);
        if (w > int(sizeof(field)) ||
            p_mi(field, v, int16_t(digits), int16_t(f.decimals), int16_t(a == FA_SP)) <= 0)
          return XR_FLDTOOBIG;
        src = field;
      }
      std::memcpy(o, src, size_t(w));
    } else if (a >= FA_B1 && a <= FA_I3) {
      std::memcpy(o, src, size_t(w));  // 3-byte binaries included
    } else {
      std::memset(o, ' ', size_t(w));  // blanks, skips, and what has no PC form here
    }
    p += w;
    if (p > cs.lineCap) return XR_FLDTOOBIG;
  }
  if (p < csc->mr && csc->mr <= cs.lineCap) {
    std::memset(line + p, ' ', size_t(csc->mr - p));
    p = csc->mr;
  }
  *outLen = p;
  return 0;
}

// One record's PC form into `line`, which holds the line buffer's size.
int16_t BuildRecord(csvprm_s* csc, uint8_t* rec, int kanji, char* line, int* len,
                    CscState& cs = C()) {
  switch (csc->mode) {
    case 1: return CsvLine(cs, csc, rec, kanji, line, len);
    case 2: return SdfLine(csc, rec, kanji, line, len);
    default: return CobolRecord(csc, rec, kanji, line, len);
  }
}

// The export's records are built in place in one large block, written out when the next
// record might not fit and at the end.
constexpr size_t kOutBlock = size_t(1) << 20;

int16_t FlushOut(CBufFile* file) {
  CscState& cs = C();
  // The block in one call: its whole line-buffer blocks go to the file together.
  const int32_t n = int32_t(cs.outLen);
  const bool written = n == 0 || ms_write_run(file, cs.out.data(), n) == n;
  cs.outLen = 0;
  return written ? 0 : XR_PCWRITE;
}

// Room for one record (the line buffer's size) at the end of the block.
char* OutRoom(CscState& cs, CBufFile* file, int16_t* err) {
  const size_t need = cs.line.size();
  if (cs.out.size() < need + kOutBlock) cs.out.resize(need + kOutBlock);
  *err = 0;
  if (cs.out.size() - cs.outLen < need) *err = FlushOut(file);
  return cs.out.data() + cs.outLen;
}

// ---- the CSV export read ahead ----

// Records read ahead at a time, and at most this many bytes of them; fewer records than
// kLaneMin are built on one thread.
constexpr int kBatchMax = 4096;
constexpr size_t kBatchBytes = size_t(1) << 20;
constexpr int kLaneMin = 256;
// The caller's share of a batch, in tenths of a worker's: the export's caller also reads
// the records, places the lines and writes them; the import's reads the lines and writes
// the records, which is most of a worker's time (set from measured waits).
constexpr int kExportCallerShare = 8;
constexpr int kImportCallerShare = 1;

// The lines of records [a, b) of the batch into out, each with room of the line buffer's
// size behind it.
void BuildLines(const LineProgram& pg, Lane& lane, ExportBatch& bt, int a, int b,
                std::vector<char>& out, size_t room) {
  size_t len = 0;
  for (int k = a; k < b; ++k) {
    if (out.size() < len + room) out.resize(std::max(out.size() * 2, len + room));
    int n = 0;
    uint8_t* rec = bt.recs.data() + size_t(k) * size_t(bt.stride);
    const int16_t r = pg.form == 1 ? RunLine(pg, lane, rec, out.data() + len, &n)
                                   : RunFixed(pg, lane, rec, out.data() + len, &n);
    bt.results[size_t(k)] = r;
    if (r == 0) len += size_t(n);
    bt.ends[size_t(k)] = len;
  }
}

// The lane's converters take their tables here, on the caller's thread, so the other
// thread only reads tables already made.
void PrimeLane(const LineProgram& pg, Lane& lane) {
  for (const LineOp& op : pg.ops) {
    if (op.slot < 0) continue;
    char out[4];
    const uint8_t blank[1] = {0x40};
    lane.toSjis[size_t(op.slot)].Convert(out, blank, 1, 1, op.kind);
  }
}

// Reads the next records into bt, up to the first read that gives no record (kept as the
// batch's end).
void ReadBatch(ibxfmprm_s* prm, CscState& cs, ibxfmctx_s* c, const LineProgram& pg,
               ExportBatch& bt) {
  const int32_t reclen = c->hdl.ireclen ? c->hdl.ireclen : c->hdl.reclen;  // OfficeRecLen()
  int stride = reclen;
  for (const PlanField& f : pg.plan->fields) stride = std::max(stride, f.offset + f.ibmlen);
  stride = (stride + 7) & ~7;
  const int cap = int(std::clamp<size_t>(kBatchBytes / size_t(std::max(stride, 1)), 1, kBatchMax));
  if (bt.stride != stride || bt.counts.size() != size_t(cap)) {
    bt.stride = stride;
    bt.recs.assign(size_t(cap) * size_t(stride), 0);
    bt.counts.assign(size_t(cap), 0);
    bt.results.assign(size_t(cap), 0);
    bt.ends.assign(size_t(cap), 0);
  }
  bt.count = bt.next = bt.placed = 0;
  bt.ended = false;
  const int16_t r = ReadOfficeRecords(prm, bt.recs.data(), size_t(stride), cap,
                                      uint8_t(filchr_get()), &cs.run, bt.counts.data(), &bt.count);
  if (r != 1) {
    bt.ended = true;
    bt.endResult = r;
    bt.endCount = Load(&prm->reccount);
  }
}

// Builds the lines of a batch read: most of them on the worker, which goes on while this
// thread builds the rest and hands out the batch before.
void StartBuild(ExportPipe& pp, ExportBatch& bt, size_t room) {
  const int lanes = bt.count >= kLaneMin ? pp.workers.Lanes() : 1;
  // This thread also reads the records and hands the lines out: the workers take more.
  SplitBatch(bt.count, lanes, kExportCallerShare, bt.first);
  for (int i = 1; i < lanes; ++i) {
    if (bt.first[i] == bt.first[i + 1]) continue;
    PrimeLane(pp.program, pp.lanes[i]);
    pp.workers.inflight = true;
    pp.workers.threads[i - 1]->Start([&pp, &bt, room, i] {
      BuildLines(pp.program, pp.lanes[i], bt, bt.first[i], bt.first[i + 1], bt.out[i], room);
    });
  }
  BuildLines(pp.program, pp.lanes[0], bt, 0, bt.first[1], bt.out[0], room);
}

// One turn of a pipe of three batches, once the batch being handed out is done: the built
// batch (its worker waited for) is handed out next, the read one starts building, and unless
// a batch ahead ended with its read, the free slot is read.
template <class Pipe, class Build, class Read>
void TurnPipe(Pipe& pp, Build build, Read read) {
  pp.WaitRead();
  if (pp.building) {
    pp.workers.Wait();
    pp.deliver = pp.building;
    pp.building = nullptr;
  }
  if (pp.read) {
    pp.building = pp.read;
    pp.read = nullptr;
    build(*pp.building);
  }
  const bool endAhead = (pp.deliver && pp.deliver->ended) || (pp.building && pp.building->ended);
  if (endAhead) return;
  decltype(pp.read) free = nullptr;
  for (auto& b : pp.slots)
    if (&b != pp.deliver && &b != pp.building) free = &b;
  read(*free);
  pp.read = free;
}

// The lines of the batch from record k (its room in the block made) to the end of its
// lane copied into the block in one piece, up to the first that would not find the room
// OutRoom asks for where it would be written: each goes where one record a call puts it,
// and only those handed out count in the block.
void PlaceLines(CscState& cs, ExportBatch& bt, int k, int lane, size_t begin) {
  const size_t need = cs.line.size(), size = cs.out.size();
  size_t at = cs.outLen + (bt.ends[size_t(k)] - begin);
  int j = k + 1;
  for (const int last = bt.first[lane + 1]; j < last; ++j) {
    if (bt.results[size_t(j)] != 0) continue;  // an error gives no bytes and asks no room
    if (size - at < need) break;
    at += bt.ends[size_t(j)] - bt.ends[size_t(j - 1)];
  }
  const size_t end = bt.ends[size_t(j - 1)];
  std::memcpy(cs.out.data() + cs.outLen, bt.out[lane].data() + begin, end - begin);
  bt.placed = j;
}

// ibtocsc_xfm over records read ahead: each call hands out one record's line (or its
// error), with the record count it was read at; after the last record of a batch whose
// read ended, that read's result. Nothing is read past such a batch.
int16_t NextBatchedLine(ibxfmprm_s* prm, CscState& cs, ibxfmctx_s* c) {
  ExportPipe& pp = *cs.pipe;
  const size_t room = cs.line.size();
  for (;;) {
    if (ExportBatch* d = pp.deliver) {
      if (d->next < d->count) {
        const int k = d->next++;
        Store(&prm->reccount, d->counts[size_t(k)]);
        if (int16_t r = d->results[size_t(k)]) return r;
        int lane = 0;
        while (k >= d->first[lane + 1]) ++lane;
        const size_t begin = k == d->first[lane] ? 0 : d->ends[size_t(k - 1)];
        const size_t len = d->ends[size_t(k)] - begin;
        if (k >= d->placed) {
          int16_t w;
          OutRoom(cs, c->pcfile, &w);
          if (w != 0) return w;
          PlaceLines(cs, *d, k, lane, begin);
        }
        cs.outLen += len;
        Store(&prm->convcount, Load(&prm->convcount) + 1);
        return 1;
      }
      pp.deliver = nullptr;
      if (d->ended) {
        // Only an ended batch's own lines were ahead of it: the pipe is empty now.
        Store(&prm->reccount, d->endCount);
        return d->endResult;
      }
    }
    TurnPipe(pp, [&](ExportBatch& b) { StartBuild(pp, b, room); },
             [&](ExportBatch& b) { ReadBatch(prm, cs, c, pp.program, b); });
  }
}

// ---- import ----

// The readers' block of the PC file. A read that fails part-way gives the bytes before the
// failure; the next one, from there, reports the failure (or its bytes, when the device gives
// them on the second try).
uint32_t ReadPcFile(void* ctx, char* buf, uint32_t size) {
  CBufFile* f = static_cast<CBufFile*>(ctx);
  const uint32_t got = f->Read(buf, size);
  if (got == 0 && f->m_dwLastError == BF_ERR_PAGELOAD) return CsvRecordReader::kReadFailed;
  return got;
}

// The next CSV record of the range into line (lineCap bytes and a NUL), its length in
// *len: 1, 0 at the end, XR_FLDTOOBIG for a record longer than the line (stepped over).
// The same with the record count in *count (the import pipe's reader keeps its own).
int16_t ReadCsvRecordAt(CscState& cst, const ibxfmprm_s* prm, const csvprm_s* csc, int32_t* count,
                        char* line, int* len) {
  const char sep = csc->sv == 2 ? '\t' : ',';
  const int32_t start = prm->startrec, end = prm->endrec;
  for (;;) {
    if (*count > end) return 0;
    int n;
    int r = cst.reader.Next(csc->dq, sep, line, size_t(cst.lineCap), &n);
    if (r == 0) return 0;
    if (r == 3) return XR_PCREAD;
    *len = r == 1 ? n : 0;
    ++*count;
    if (*count < start) continue;
    if (*count > end) {
      *count = end;
      return 0;
    }
    return r == 2 ? XR_FLDTOOBIG : 1;
  }
}

int16_t ReadCsvRecord(CscState& cst, ibxfmprm_s* prm, csvprm_s* csc, char* line, int* len) {
  int32_t count = Load(&prm->reccount);
  const int16_t r = ReadCsvRecordAt(cst, prm, csc, &count, line, len);
  Store(&prm->reccount, count);
  return r;
}

// The bytes of an SDF line SdfFields looks at, and the NUL after them: the end of its last
// field within the line buffer.
int32_t SdfReach(CscState& cs, int16_t ch) {
  if (cs.sdfReachPlan != cs.plan || cs.sdfReachSerial != cs.plan->serial ||
      cs.sdfReachCap != cs.lineCap || cs.sdfReachCh != ch) {
    int p = 0, reach = 0;
    for (const PlanField& f : cs.plan->fields) {
      const int w = f.pcWidth;
      if (p + w > cs.lineCap) break;
      reach = p + w;
      p += w;
      if (f.attr == FA_SK) p += f.digits;
      if (ch != 1) p += 1;
    }
    cs.sdfReach = reach + 1;
    cs.sdfReachPlan = cs.plan;
    cs.sdfReachSerial = cs.plan->serial;
    cs.sdfReachCap = cs.lineCap;
    cs.sdfReachCh = ch;
  }
  return cs.sdfReach;
}

int16_t ReadRecord(CscState& cst, ibxfmprm_s* prm, csvprm_s* csc) {
  if (csc->mode == 1) return ReadCsvRecord(cst, prm, csc, cst.line.data(), &cst.lineLen);
  ibxfmctx_s* c = ibxfm_getxfm();
  // A text line keeps room for its CR, which the line reader counts.
  int16_t size = cst.readMode == 2 ? csc->mr : int16_t(cst.lineCap + 1);
  int32_t counter = Load(&prm->reccount);
  // SDF of one layout looks at no byte past its fields: only those are cleared for each
  // line (with several, the layout the line chooses may reach further).
  const int32_t keep =
      csc->mode == 2 && !MultiLayout() ? SdfReach(cst, csc->ch) : int32_t(size) + 1;
  int16_t r = ReadPcLine(cst.readMode, c->pcfile, cst.line.data(), size, prm->startrec,
                         prm->endrec, &counter, keep);
  Store(&prm->reccount, counter);
  if (r == 0) return 0;
  return r == 1 ? 1 : r == 3 ? XR_FLDTOOBIG : XR_PCREAD;
}

// A number's text of the plain form the export writes, [-]digits[.digits] over all n bytes
// with a digit before any point: the whole digits past their leading zeros and the
// decimals, as ParseDecimal finds them. False for any other text (blanks, a plus sign, an
// exponent, a NUL, nothing), which SetNumberText reads.
struct PlainNumber {
  bool neg;
  const char* whole;
  int wholeLen;
  const char* frac;
  int fracLen;
};
inline bool IsDigit(char c) { return unsigned(c - '0') < 10u; }
// Past the digits from i, eight at a time while eight bytes of the text remain.
inline int SkipDigits(const char* t, int i, int n) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kZeros = 0x3030303030303030ull,
                     kSix = 0x0606060606060606ull;
  for (uint64_t x; i + 8 <= n; i += 8) {
    std::memcpy(&x, t + i, sizeof x);
    // Every byte 0x30-0x39: high nibble 3, and adding 6 keeps it (no carry between bytes).
    if ((x & kHigh) != kZeros || ((x + kSix) & kHigh) != kZeros) break;
  }
  while (i < n && IsDigit(t[i])) ++i;
  return i;
}
bool ReadPlainNumber(const char* t, int n, PlainNumber* v) {
  int i = 0;
  v->neg = n > 0 && t[0] == '-';
  i += v->neg ? 1 : 0;
  const int w0 = i;
  i = SkipDigits(t, i, n);
  if (i == w0) return false;
  const int w1 = i;
  int f0 = i;
  if (i < n && t[i] == '.') {
    f0 = ++i;
    i = SkipDigits(t, i, n);
  }
  if (i != n) return false;
  int w = w0;
  while (w < w1 && t[w] == '0') ++w;
  v->whole = t + w;
  v->wholeLen = w1 - w;
  v->frac = t + f0;
  v->fracLen = n - f0;
  return true;
}

void ReadWriters(CscState& cs) {
  uint8_t b = 0;
  u_mix(&b, 0, "1", 1, "", 0, 1, 0, 0);
  cs.zones.zoneDigit = b & 0xF0;
  u_mix(&b, 0, "1", 1, "", 0, 1, 0, 1);
  cs.zones.zonePlus = b & 0xF0;
  u_mix(&b, 1, "1", 1, "", 0, 1, 0, 1);
  cs.zones.zoneMinus = b & 0xF0;
  p_mix(&b, 0, "1", 1, "", 0, 1, 0, 0);
  cs.zones.nibbleNone = b & 0x0F;
  p_mix(&b, 0, "1", 1, "", 0, 1, 0, 1);
  cs.zones.nibblePlus = b & 0x0F;
  p_mix(&b, 1, "1", 1, "", 0, 1, 0, 1);
  cs.zones.nibbleMinus = b & 0x0F;
  cs.writersRead = true;
}

// The value scaled to `decimals` places, rounded half up at the next digit, as u_mix and
// p_mix scale it in 64 bits; false past 19 digits (theirs to do).
bool ScaledUnits(const PlainNumber& v, int decimals, uint64_t* q) {
  if (v.wholeLen + decimals > 19) return false;
  uint64_t x = 0;
  for (int i = 0; i < v.wholeLen; ++i) x = x * 10 + unsigned(v.whole[i] - '0');
  const int given = std::min(decimals, v.fracLen);
  for (int i = 0; i < given; ++i) x = x * 10 + unsigned(v.frac[i] - '0');
  for (int i = given; i < decimals; ++i) x *= 10;
  if (decimals < v.fracLen && v.frac[decimals] >= '5') ++x;
  *q = x;
  return true;
}

// u_mix / p_mix's field and result for the plan's field, by the zones read for the run;
// -1 where they must decide (more than 18 digits, more than 19 scaled, a value past the
// field: their result 0 and its fill).
int WriteDecimal(const WriterZones& z, const PlanField& f, uint8_t* o, const PlainNumber& v) {
  static const uint64_t kPow10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull,
      1000000ull, 10000000ull, 100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
      1000000000000ull, 10000000000000ull, 100000000000000ull, 1000000000000000ull,
      10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
      10000000000000000000ull};
  const int n = f.digits;
  if (n < 1 || n > 18) return -1;
  const bool zoned = f.attr == FA_NU || f.attr == FA_SU;
  const int digits = zoned ? n : (n | 1);
  if (v.fracLen <= f.decimals && v.wholeLen + f.decimals <= digits) {
    // Nothing to round and room for every digit: the text's digits are the field's, zeros
    // in front and after the given decimals.
    uint8_t d[24];
    std::memset(d, 0, sizeof d);
    const int point = digits - f.decimals;
    bool nonzero = false;
    for (int i = 0; i < v.wholeLen; ++i) {
      d[point - v.wholeLen + i] = uint8_t(v.whole[i] - '0');
      nonzero |= v.whole[i] != '0';
    }
    for (int i = 0; i < v.fracLen; ++i) {
      d[point + i] = uint8_t(v.frac[i] - '0');
      nonzero |= v.frac[i] != '0';
    }
    const bool minus = v.neg && nonzero;
    if (zoned) {
      for (int i = 0; i < n; ++i) o[i] = uint8_t(z.zoneDigit | d[i]);
      if (f.attr == FA_SU)
        o[n - 1] = uint8_t((o[n - 1] & 0x0F) | (minus ? z.zoneMinus : z.zonePlus));
      return n;
    }
    const int bytes = digits / 2 + 1;
    for (int j = 0; j < bytes - 1; ++j) o[j] = uint8_t(d[2 * j] << 4 | d[2 * j + 1]);
    const uint8_t nib = f.attr == FA_NP ? z.nibbleNone : minus ? z.nibbleMinus : z.nibblePlus;
    o[bytes - 1] = uint8_t(d[digits - 1] << 4 | nib);
    return bytes;
  }
  uint64_t q;
  if (!ScaledUnits(v, f.decimals, &q)) return -1;
  if (q >= kPow10[digits]) return -1;
  const bool minus = v.neg && q != 0;
  if (zoned) {
    // Two digits a step, in 32 bits once the rest fits.
    int i = n - 1;
    for (; i > 0 && q > 0xFFFFFFFFu; i -= 2) {
      const unsigned r = unsigned(q % 100);
      q /= 100;
      o[i] = uint8_t(z.zoneDigit | (r % 10));
      o[i - 1] = uint8_t(z.zoneDigit | (r / 10));
    }
    uint32_t low = uint32_t(q);
    for (; i > 0; i -= 2) {
      const unsigned r = low % 100;
      low /= 100;
      o[i] = uint8_t(z.zoneDigit | (r % 10));
      o[i - 1] = uint8_t(z.zoneDigit | (r / 10));
    }
    if (i == 0) o[0] = uint8_t(z.zoneDigit | (low % 10));
    if (f.attr == FA_SU)
      o[n - 1] = uint8_t((o[n - 1] & 0x0F) | (minus ? z.zoneMinus : z.zonePlus));
    return n;
  }
  const int bytes = digits / 2 + 1;
  const uint8_t nib = f.attr == FA_NP ? z.nibbleNone : minus ? z.nibbleMinus : z.nibblePlus;
  o[bytes - 1] = uint8_t(unsigned(q % 10) << 4 | nib);
  q /= 10;
  int j = bytes - 2;
  for (; j >= 0 && q > 0xFFFFFFFFu; --j) {
    const unsigned r = unsigned(q % 100);
    q /= 100;
    o[j] = uint8_t((r / 10) << 4 | (r % 10));
  }
  uint32_t low = uint32_t(q);
  for (; j >= 0; --j) {
    const unsigned r = low % 100;
    low /= 100;
    o[j] = uint8_t((r / 10) << 4 | (r % 10));
  }
  return bytes;
}

// SetNumberText for a zoned, packed or binary field of the plan (no selector pass) where
// the text is plain: the same field bytes and result, without the table lookups and the
// general parse. -1 where SetNumberText has to read it.
int16_t PlanNumberFromText(CscState& cs, const PlanField& f, uint8_t* rec, const char* text,
                           int len) {
  PlainNumber v;
  if (!ReadPlainNumber(text, len, &v)) return -1;
  int written;
  switch (f.attr) {
    case FA_NU: case FA_SU:
    case FA_NP: case FA_SP: {
      if (!cs.writersRead) ReadWriters(cs);
      written = WriteDecimal(cs.zones, f, rec + f.offset, v);
      if (written >= 0) break;
      const bool zoned = f.attr == FA_NU || f.attr == FA_SU;
      const int16_t sign = int16_t(f.attr == FA_SU || f.attr == FA_SP);
      written = zoned ? u_mix(rec + f.offset, int16_t(v.neg), v.whole, int16_t(v.wholeLen),
                              v.frac, int16_t(v.fracLen), int16_t(f.digits),
                              int16_t(f.decimals), sign)
                      : p_mix(rec + f.offset, int16_t(v.neg), v.whole, int16_t(v.wholeLen),
                              v.frac, int16_t(v.fracLen), int16_t(f.digits),
                              int16_t(f.decimals), sign);
      break;
    }
    default: {
      if (f.attr < FA_B1 || f.attr > FA_I3 || v.wholeLen > 15) return -1;
      for (int i = 0; i < v.fracLen; ++i)
        if (v.frac[i] != '0') return -1;
      int64_t w = 0;
      for (int i = 0; i < v.wholeLen; ++i) w = w * 10 + (v.whole[i] - '0');
      return ibrec_numset(rec, f.index, double(v.neg ? -w : w));
    }
  }
  return written == f.ibmlen ? 0 : int16_t(f.index + 1);
}

typedef int16_t (*StrSetFn)(uint8_t*, int16_t, const char*, int16_t, int16_t, int16_t);

// The same through tkn_get and the field setters, field by field.
int16_t CsvFieldsPlain(ibxfmprm_s* prm, uint8_t* rec, int kanji, StrSetFn ss, bool select,
                       bool* noField) {
  CscState& cs = C();
  const FieldPlan& plan = *cs.plan;
  const fldtbl_s* t = get_tblptr();
  const char* tok;
  int16_t len;
  int16_t r = tkn_get(cs.line.data(), &tok, &len);
  if (r < 0) {
    *noField = true;
    return 0;
  }
  char* text = cs.text.data();
  for (const PlanField& f : plan.fields) {
    if (r < 0) break;
    int16_t s = 0;
    if (f.cls == FieldClass::kText) {
      const char* v = tok ? tok : "";
      int skip = KanjiLead(t->ent[f.index], v, len, kanji);
      s = ss(rec, f.index, v + skip, int16_t(len - skip), int16_t(f.noKanji ? 0 : kanji),
             int16_t(prm->lanfile));
    } else if (f.cls == FieldClass::kNumber) {
      int n = len;
      std::memcpy(text, tok ? tok : "", size_t(n));
      for (int k = 0; k < n; ++k) {
        if (SjisLead(uint8_t(text[k])) && k + 1 < n) ++k;
        else if (text[k] == 0x22) text[k] = ' ';
      }
      s = SetNumberText(rec, f.index, text, int16_t(n), select);
    }
    if (s < 0) return s;
    if (s > 0) return XR_FLDTOOBIG;
    r = tkn_get(nullptr, &tok, &len);
  }
  return 0;
}

// 0 done, negative: the pass ended early, positive: a field error. The line is split once;
// numbers are copied only when a quote byte is to be blanked, and plain text fields of the
// final pass go straight to their code routine.
int16_t CsvFields(CscState& cs, ibxfmprm_s* prm, csvprm_s* csc, uint8_t* rec, int kanji,
                  StrSetFn ss, bool select, bool* noField) {
  const FieldPlan& plan = *cs.plan;
  if (cs.plain) return CsvFieldsPlain(prm, rec, kanji, ss, select, noField);
  cs.splitter.Split(cs.line.data(), cs.lineLen, csc->dq, csc->sv == 2 ? '\t' : ',');
  const CsvSpan* sp = cs.splitter.spans().data();
  if (sp->kind < 0) {
    *noField = true;
    return 0;
  }
  char* text = cs.text.data();
  for (const PlanField& f : plan.fields) {
    if (sp->kind < 0) break;
    const char* v = sp->text ? sp->text : "";
    const int16_t len = sp->length;
    int16_t s = 0;
    if (f.cls == FieldClass::kText) {
      if (!select && (f.attr == FA_AK || f.attr == FA_NK)) {
        cs.fromSjis.Convert(rec + f.offset, v, len, int16_t(f.ibmlen),
                            int16_t(f.attr == FA_NK ? 0 : kanji));
      } else {
        int skip = KanjiLead(get_tblptr()->ent[f.index], v, len, kanji);
        s = ss(rec, f.index, v + skip, int16_t(len - skip), int16_t(f.noKanji ? 0 : kanji),
               int16_t(prm->lanfile));
      }
    } else if (f.cls == FieldClass::kNumber) {
      // A plain text (no quote in it) goes straight to the field's routine.
      if (select || (s = PlanNumberFromText(cs, f, rec, v, len)) < 0) {
        if (std::memchr(v, 0x22, size_t(len))) {
          std::memcpy(text, v, size_t(len));
          for (int k = 0; k < len; ++k) {
            if (SjisLead(uint8_t(text[k])) && k + 1 < len) ++k;
            else if (text[k] == 0x22) text[k] = ' ';
          }
          v = text;
        }
        s = SetNumberText(rec, f.index, v, len, select);
      }
    }
    if (s < 0) return s;
    if (s > 0) return XR_FLDTOOBIG;
    ++sp;
  }
  return 0;
}

void CompileFill(CscState& cs, const csvprm_s* csc, int kanji, FillProgram* pg);
int16_t FillText(const FillOp& op, FillLane& lane, uint8_t* rec, const char* v, int len);
int16_t FillNothing(const FillOp&, FillLane&, uint8_t*, const char*, int);

// The SDF and COBOL import's routines for the plan in use (the final pass only: the
// selection pass goes through the run's own routines).
const FillProgram* FixedFill(CscState& cs, const csvprm_s* csc, int kanji, bool select) {
  if (select || cs.plain) return nullptr;
  if (cs.fixedPlan != cs.plan || cs.fixedSerial != cs.planSerial || cs.fixedKanji != kanji) {
    CompileFill(cs, csc, kanji, &cs.fixedFill);
    size_t slots = 0;
    for (const FillOp& op : cs.fixedFill.ops) slots += op.slot >= 0 ? 1 : 0;
    cs.fixedLane.fromSjis.assign(slots, codes::FieldFromSjis());
    cs.fixedPlan = cs.plan;
    cs.fixedSerial = cs.planSerial;
    cs.fixedKanji = kanji;
  }
  return &cs.fixedFill;
}

int16_t SdfFields(csvprm_s* csc, uint8_t* rec, int kanji, StrSetFn ss, bool select) {
  CscState& cs = C();
  const FieldPlan& plan = *cs.plan;
  const fldtbl_s* t = get_tblptr();
  char* line = cs.line.data();
  char* text = cs.text.data();
  const int limit = cs.lineCap;
  const FillProgram* pg = FixedFill(cs, csc, kanji, select);
  int p = 0;
  for (size_t i = 0; i < plan.fields.size(); ++i) {
    const PlanField& f = plan.fields[i];
    const int w = f.pcWidth;
    if (p + w > limit) break;
    int16_t s = 0;
    const FillOp* op = pg ? &pg->ops[i] : nullptr;
    if (f.cls == FieldClass::kText) {
      if (f.attr >= FA_AK && f.attr <= FA_N4) {
        // Control bytes as blanks, every byte stored, so the loop goes many bytes a step.
        for (int k = 0; k < w; ++k) {
          const uint8_t c = uint8_t(line[p + k]);
          text[k] = char(c < 0x20 ? uint8_t(' ') : c);
        }
      } else {
        std::memcpy(text, line + p, size_t(w));
      }
      if (op && op->fill == FillText) {
        s = FillText(*op, cs.fixedLane, rec, text, w);
      } else {
        int skip = KanjiLead(t->ent[f.index], text, w, kanji);
        s = ss(rec, f.index, text + skip, int16_t(w - skip), int16_t(f.noKanji ? 0 : kanji), 0);
      }
    } else if (f.cls == FieldClass::kNumber) {
      s = kAsMainThread;
      if (op && op->fill != FillNothing) {
        // The digits after the blanks that pad them in front, when they are plain.
        int k = 0;
        while (k < w && line[p + k] == ' ') ++k;
        if (k < w) s = op->fill(*op, cs.fixedLane, rec, line + p + k, w - k);
      }
      if (s == kAsMainThread) s = SetNumberText(rec, f.index, line + p, int16_t(w), select);
    }
    if (s < 0) return s;
    if (s > 0) return XR_FLDTOOBIG;
    p += w;
    if (f.attr == FA_SK) p += f.digits;
    if (csc->ch != 1) p += 1;
  }
  return 0;
}

int16_t CobolFields(csvprm_s* csc, uint8_t* rec, int kanji, StrSetFn ss, bool select) {
  CscState& cs = C();
  const FieldPlan& plan = *cs.plan;
  const fldtbl_s* t = get_tblptr();
  const uint8_t* line = reinterpret_cast<const uint8_t*>(cs.line.data());
  const FillProgram* pg = FixedFill(cs, csc, kanji, select);
  int p = 0;
  for (size_t i = 0; i < plan.fields.size(); ++i) {
    const PlanField& f = plan.fields[i];
    const int a = f.attr;
    // The import's table is widened already where year-2000 dates grow.
    const int w = (a >= FA_NU && a <= FA_I3) ? f.ibmlen : a == FA_SK ? f.digits : f.pcWidth;
    if (p + w > csc->mr) break;
    uint8_t* o = rec + f.offset;
    int16_t s = 0;
    if (a == FA_NK) {
      atoen(o, line + p, int16_t(w));
    } else if (f.cls == FieldClass::kText) {
      const char* v = reinterpret_cast<const char*>(line + p);
      if (pg && pg->ops[i].fill == FillText && pg->ops[i].kind == kanji) {
        s = FillText(pg->ops[i], cs.fixedLane, rec, v, w);
      } else {
        int skip = KanjiLead(t->ent[f.index], v, w, kanji);
        s = ss(rec, f.index, v + skip, int16_t(w - skip), int16_t(kanji), 0);
      }
    } else if (a == FA_NU || a == FA_SU) {
      if (u_ci(o, line + p, int16_t(w), int16_t(a == FA_SU)) != f.ibmlen) s = XR_FLDTOOBIG;
    } else if (a >= FA_NP && a <= FA_I3) {
      std::memcpy(o, line + p, size_t(w));
    }
    if (s < 0) return s;
    if (s > 0) return XR_FLDTOOBIG;
    p += w;
  }
  return 0;
}

int16_t FillRecord(ibxfmprm_s* prm, csvprm_s* csc, uint8_t* rec, int kanji, int pass,
                   bool* noField, CscState& cs = C()) {
  StrSetFn ss = pass == 0 ? ibrec_strset2 : ibrec_strset;
  switch (csc->mode) {
    case 1: return CsvFields(cs, prm, csc, rec, kanji, ss, pass == 0, noField);
    case 2: return SdfFields(csc, rec, kanji, ss, pass == 0);
    default: return CobolFields(csc, rec, kanji, ss, pass == 0);
  }
}

// The office record blank-filled and reset, copied from the one made for the layout.
void BlankRecord(CscState& cs, uint8_t* rec, int kanji) {
  const size_t n = size_t(OfficeRecLen());
  if (cs.blankPlan != cs.plan || cs.blankSerial != cs.plan->serial || cs.blank.size() != n) {
    cs.blank.assign(n, uint8_t(filchr_get()));
    ibrec_init(cs.blank.data(), int16_t(kanji));
    cs.blankPlan = cs.plan;
    cs.blankSerial = cs.plan->serial;
  }
  std::memcpy(rec, cs.blank.data(), n);
}

// ---- the CSV import read ahead ----

int16_t FillText(const FillOp& op, FillLane& lane, uint8_t* rec, const char* v, int len) {
  lane.fromSjis[size_t(op.slot)].Convert(rec + op.f.offset, v, int16_t(len),
                                         int16_t(op.f.ibmlen), op.kind);
  return 0;
}
int16_t FillDecimal(const FillOp& op, FillLane&, uint8_t* rec, const char* v, int len) {
  PlainNumber n;
  if (!ReadPlainNumber(v, len, &n)) return kAsMainThread;
  const int written = WriteDecimal(op.zones, op.f, rec + op.f.offset, n);
  if (written < 0) return kAsMainThread;
  return written == op.f.ibmlen ? 0 : int16_t(op.f.index + 1);
}
int16_t FillBinary(const FillOp& op, FillLane&, uint8_t* rec, const char* v, int len) {
  PlainNumber n;
  if (!ReadPlainNumber(v, len, &n) || n.wholeLen > 15) return kAsMainThread;
  for (int i = 0; i < n.fracLen; ++i)
    if (n.frac[i] != '0') return kAsMainThread;
  int64_t w = 0;
  for (int i = 0; i < n.wholeLen; ++i) w = w * 10 + (n.whole[i] - '0');
  // ibrec_numset's writer and result.
  const int written = op.binary(rec + op.f.offset, double(n.neg ? -w : w));
  return written == op.f.ibmlen ? int16_t(0) : int16_t(op.f.index + 1);
}
int16_t FillNothing(const FillOp&, FillLane&, uint8_t*, const char*, int) { return 0; }

int16_t (*BinaryWriter(int attr))(uint8_t*, double) {
  switch (attr) {
    case FA_B1: return b1_mi;
    case FA_B2: return b2_mi;
    case FA_BI: return bi_mi;
    case FA_B4: return b4_mi;
    case FA_BL: return bl_mi;
    case FA_B3: return b3_mi;
    case FA_I3: return i3_mi;
    default: return nullptr;
  }
}

void CompileFill(CscState& cs, const csvprm_s* csc, int kanji, FillProgram* pg) {
  *pg = FillProgram();
  pg->parallel = true;
  pg->mode = csc->dq;
  pg->sep = csc->sv == 2 ? '\t' : ',';
  if (csc->mode == 2) {
    pg->form = 2;
    pg->ch = csc->ch;
    pg->limit = cs.lineCap;
    pg->keep = SdfReach(cs, csc->ch);
  }
  if (!cs.writersRead) ReadWriters(cs);
  int16_t slots = 0;
  for (const PlanField& f : cs.plan->fields) {
    FillOp op;
    op.f = f;
    op.zones = cs.zones;
    op.fill = FillNothing;
    if (f.cls == FieldClass::kText) {
      if (f.attr == FA_AK || f.attr == FA_NK) {
        op.kind = int16_t(f.attr == FA_NK ? 0 : kanji);
        op.slot = slots++;
        op.fill = FillText;
        pg->parallel = pg->parallel && LaneSafeKind(op.kind);
      } else {
        pg->parallel = false;
      }
    } else if (f.cls == FieldClass::kNumber) {
      if (f.attr == FA_NU || f.attr == FA_SU || f.attr == FA_NP || f.attr == FA_SP) {
        op.fill = FillDecimal;
      } else if ((op.binary = BinaryWriter(f.attr))) {
        op.fill = FillBinary;
      } else {
        pg->parallel = false;
      }
    }
    pg->ops.push_back(op);
  }
}

constexpr int kLinesMax = 4096;

// The next lines of the range into bt, up to the first read that gives no line, with the
// record count in *count. It touches only bt, the CSV reader and the PC file pc (an SDF
// file through its own line buffer), so it may run on the pipe's reading thread.
void ReadLines(const ibxfmprm_s* prm, const csvprm_s* csc, CscState& cs, CBufFile* pc,
               ImportBatch& bt, int most, int32_t* total) {
  int32_t counted = *total;  // counted here, away from what the other threads touch
  int32_t* count = &counted;
  const size_t cap = size_t(cs.lineCap) + 1;
  if (bt.counts.size() != size_t(kLinesMax)) {
    bt.starts.assign(kLinesMax, 0);
    bt.lengths.assign(kLinesMax, 0);
    bt.counts.assign(kLinesMax, 0);
    bt.reads.assign(kLinesMax, 0);
    bt.results.assign(kLinesMax, 0);
  }
  if (bt.lines.size() < kBatchBytes + cap + 64) bt.lines.assign(kBatchBytes + cap + 64, 0);
  // (an SDF line takes at most cap + 1 bytes: a line too long fills the buffer and its NUL)
  bt.count = bt.next = 0;
  bt.ended = false;
  size_t used = 0;
  while (bt.count < most && used < kBatchBytes) {
    int len = 0;
    int16_t r;
    size_t took;  // the bytes the line takes in the batch
    if (csc->mode == 2) {
      // An SDF line, its bytes to keep cleared first as ReadRecord clears them.
      const int32_t keep = SdfReach(cs, csc->ch);
      int32_t got = 0;
      const int16_t g = ReadPcLine(0, pc, bt.lines.data() + used,
                                   int16_t(cs.lineCap + 1), prm->startrec, prm->endrec, count,
                                   keep, &got);
      r = g == 0 ? 0 : g == 1 ? 1 : g == 3 ? XR_FLDTOOBIG : XR_PCREAD;
      len = got;
      took = std::max(size_t(len) + 1, size_t(keep));
    } else {
      r = ReadCsvRecordAt(cs, prm, csc, count, bt.lines.data() + used, &len);
      took = size_t(len) + 1;
    }
    if (r == 0 || r == XR_PCREAD) {
      // The end of the file, or a failed read: the lines before it go as read, then the
      // batch's last result is that read's.
      bt.ended = true;
      bt.endResult = r;
      bt.endCount = *count;
      break;
    }
    const size_t k = size_t(bt.count++);
    bt.starts[k] = used;
    bt.lengths[k] = len;
    bt.reads[k] = r;
    bt.counts[k] = *count;
    used += took;
  }
  *total = counted;
}

// Records [a, b) of the batch filled from their lines by the program (the record length's
// blank copied first).
// One record's fields from its line (NUL after it) by the program: 0, 262 (no field),
// XR_FLDTOOBIG, or kAsMainThread.
int16_t FillOne(const FillProgram& pg, FillLane& lane, uint8_t* rec, const char* line, int len) {
  lane.splitter.Split(line, len, pg.mode, pg.sep);
  const CsvSpan* sp = lane.splitter.spans().data();
  if (sp->kind < 0) return 262;
  for (size_t i = 0; i < pg.ops.size() && sp->kind >= 0; ++i, ++sp) {
    const FillOp& op = pg.ops[i];
    const int16_t s = op.fill(op, lane, rec, sp->text ? sp->text : "", sp->length);
    if (s == kAsMainThread) return s;
    if (s != 0) return XR_FLDTOOBIG;
  }
  return 0;
}

// One record's fields from its SDF line (its bytes to the program's keep, zeros past its
// end) as SdfFields fills them: 0, XR_FLDTOOBIG, or kAsMainThread.
int16_t FillSdfOne(const FillProgram& pg, FillLane& lane, uint8_t* rec, const char* line) {
  char* text = lane.text.data();
  int p = 0;
  for (const FillOp& op : pg.ops) {
    const PlanField& f = op.f;
    const int w = f.pcWidth;
    if (p + w > pg.limit) break;
    int16_t s = 0;
    if (f.cls == FieldClass::kText) {
      if (op.fill != FillText) return kAsMainThread;
      if (f.attr >= FA_AK && f.attr <= FA_N4) {
        for (int k = 0; k < w; ++k) {
          const uint8_t c = uint8_t(line[p + k]);
          text[k] = char(c < 0x20 ? uint8_t(' ') : c);
        }
      } else {
        std::memcpy(text, line + p, size_t(w));
      }
      s = FillText(op, lane, rec, text, w);
    } else if (f.cls == FieldClass::kNumber) {
      if (op.fill == FillNothing) return kAsMainThread;
      int k = 0;
      while (k < w && line[p + k] == ' ') ++k;
      if (k == w) return kAsMainThread;
      s = op.fill(op, lane, rec, line + p + k, w - k);
      if (s == kAsMainThread) return s;
    }
    if (s != 0) return XR_FLDTOOBIG;
    p += w;
    if (f.attr == FA_SK) p += f.digits;
    if (pg.ch != 1) p += 1;
  }
  return 0;
}

// Records [a, b) of the batch filled from their lines (the layout's blank copied first).
void FillRecords(const ImportPipe& pp, FillLane& lane, ImportBatch& bt, int a, int b) {
  for (int k = a; k < b; ++k) {
    if (bt.reads[size_t(k)] != 1) continue;
    uint8_t* rec = bt.recs.data() + size_t(k) * bt.reclen;
    std::memcpy(rec, pp.blank.data(), bt.reclen);
    const char* line = bt.lines.data() + bt.starts[size_t(k)];
    bt.results[size_t(k)] = pp.program.form == 2
                                ? FillSdfOne(pp.program, lane, rec, line)
                                : FillOne(pp.program, lane, rec, line, bt.lengths[size_t(k)]);
  }
}

void PrimeFillLane(const FillProgram& pg, FillLane& lane) {
  for (const FillOp& op : pg.ops) {
    if (op.slot < 0) continue;
    uint8_t field[1];
    lane.fromSjis[size_t(op.slot)].Convert(field, " ", 1, 1, op.kind);
  }
}

void StartFill(ImportPipe& pp, ImportBatch& bt) {
  bt.reclen = pp.blank.size();
  if (bt.recs.size() < size_t(bt.count) * bt.reclen) bt.recs.resize(size_t(bt.count) * bt.reclen);
  const int lanes = bt.count >= kLaneMin ? pp.workers.Lanes() : 1;
  // This thread also reads the lines and writes the records: the workers take more.
  SplitBatch(bt.count, lanes, kImportCallerShare, bt.first);
  for (int i = 1; i < lanes; ++i) {
    if (bt.first[i] == bt.first[i + 1]) continue;
    PrimeFillLane(pp.program, pp.lanes[i]);
    pp.workers.inflight = true;
    pp.workers.threads[i - 1]->Start(
        [&pp, &bt, i] { FillRecords(pp, pp.lanes[i], bt, bt.first[i], bt.first[i + 1]); });
  }
  FillRecords(pp, pp.lanes[0], bt, 0, bt.first[1]);
}

// csctoib_xfm's next record from the pipe into rec: 1, or the result to give.
int16_t NextFilledRecord(ibxfmprm_s* prm, csvprm_s* csc, CscState& cs, uint8_t* rec, int kanji) {
  ImportPipe& pp = *cs.importPipe;
  if (pp.Empty()) pp.readCount = Load(&prm->reccount);
  for (;;) {
    if (ImportBatch* d = pp.deliver) {
      if (d->next < d->count) {
        const size_t k = size_t(d->next++);
        Store(&prm->reccount, d->counts[k]);
        if (d->reads[k] != 1) return d->reads[k];
        const int16_t r = d->results[k];
        if (r == kAsMainThread) {
          // Filled again here, field by field as without the pipe.
          const size_t took = pp.program.form == 2
                                  ? std::max(size_t(d->lengths[k]) + 1, size_t(pp.program.keep))
                                  : size_t(d->lengths[k]) + 1;
          std::memcpy(cs.line.data(), d->lines.data() + d->starts[k], took);
          cs.lineLen = d->lengths[k];
          BlankRecord(cs, rec, kanji);
          bool noField = false;
          const int16_t f = FillRecord(prm, csc, rec, kanji, 1, &noField, cs);
          if (noField) return 262;
          if (f != 0) return f > 0 ? f : int16_t(XR_FLDTOOBIG);
          return 1;
        }
        if (r != 0) return r;
        std::memcpy(rec, d->recs.data() + k * d->reclen, d->reclen);
        return 1;
      }
      pp.deliver = nullptr;
      if (d->ended) {
        Store(&prm->reccount, d->endCount);
        return d->endResult;
      }
    }
    TurnPipe(pp, [&](ImportBatch& b) { StartFill(pp, b); }, [&](ImportBatch& b) {
      const int most =
          int(std::clamp<size_t>(kBatchBytes / std::max<size_t>(pp.blank.size(), 1), 1, kLinesMax));
      // Read on the reading thread while this one hands out the batch before; the next
      // turn waits for it before the batch goes on, so the reads and where they stop are
      // those of reading here.
      if (!pp.reader && !pp.noReader) {
        try {
          pp.reader = std::make_unique<LaneWorker>();
        } catch (const std::exception&) {
          pp.noReader = true;
        }
      }
      CBufFile* pc = ibxfm_getxfm()->pcfile;
      if (!pp.reader) return ReadLines(prm, csc, cs, pc, b, most, &pp.readCount);
      pp.reading = true;
      pp.reader->Start([prm, csc, &cs, pc, &pp, &b, most] {
        ReadLines(prm, csc, cs, pc, b, most, &pp.readCount);
      });
    });
  }
}

}  // namespace

int16_t datafile::CscRecordFromLine(const csvprm_s& csc, const char* data, int n, uint8_t* rec,
                                    int kanji, bool plain) {
  csvprm_s c = csc;
  ibxfmprm_s prm{};
  ResetState();
  C().plain = plain;
  C().fixedLen = c.mr > 0 ? c.mr : 0;
  C().lineCap = n;
  if (int16_t r = UsePlan(c.mode, kanji)) {
    ResetState();
    return r;
  }
  if (n > 0) std::memcpy(C().line.data(), data, size_t(n));
  C().line[size_t(n)] = 0;
  C().lineLen = n;
  if (c.mode == 1) {
    tkn_spa_set(int16_t(c.sv - 1));
    csv_mod_set(c.dq);
  }
  ibrec_init(rec, int16_t(kanji));
  bool noField = false;
  int16_t r = -1;
  if (!plain && (c.mode == 1 || c.mode == 2)) {
    // The import pipe's routines where the layout has them; what they leave to the run's
    // own routines is filled again by the converter's loop.
    FillProgram pg;
    CompileFill(C(), &c, kanji, &pg);
    if (pg.parallel) {
      std::vector<uint8_t> keep(rec, rec + get_tblptr()->reclen);
      FillLane lane;
      size_t slots = 0;
      for (const FillOp& op : pg.ops) slots += op.slot >= 0 ? 1 : 0;
      lane.fromSjis.resize(slots);
      lane.text.resize(size_t(C().plan->fieldMax) + 16);
      r = c.mode == 2 ? FillSdfOne(pg, lane, rec, C().line.data())
                      : FillOne(pg, lane, rec, C().line.data(), n);
      if (r == 262) noField = true;
      if (r == kAsMainThread) {
        if (!keep.empty()) std::memcpy(rec, keep.data(), keep.size());
        r = -1;
      }
    }
  }
  if (r == -1) r = FillRecord(&prm, &c, rec, kanji, 1, &noField);
  ResetState();
  if (noField) return 262;
  return r > 0 ? r : 0;
}

int16_t datafile::CscLineFromRecord(const csvprm_s& csc, uint8_t* rec, int kanji,
                                    std::vector<char>* out, bool plain) {
  csvprm_s c = csc;
  ResetState();
  C().plain = plain;
  int16_t r = UsePlan(c.mode, kanji);
  int len = 0;
  if (r == 0) r = BuildRecord(&c, rec, kanji, C().line.data(), &len);
  if (r == 0) out->assign(C().line.data(), C().line.data() + len);
  ResetState();
  return r;
}

extern "C" {

int16_t ibcsc_init(int16_t mode, ibxfmprm_s* prm, csvprm_s* csc) {
  CscState& cst = C();
  if (csc->mode < 1 || csc->mode > 3) return XR_BADKIND;
  prm->recbufsize = mode == 1 ? 16384 : 8192;
  prm->pcbufsize = 8192;
  prm->fldflag = 1;
  int16_t r = ibxfm_init(mode, prm);
  if (r != 0) return r;
  if (prm->endrec == 999999) prm->endrec = 2147483647;
  ibxfmctx_s* c = ibxfm_getxfm();
  const fldtbl_s* t = get_tblptr();
  ResetState();
  const FieldPlan* plan = CurrentPlan(c->kanji);
  if (!plan) return ibxfm_term(XR_FLDFILE, 0), int16_t(XR_FLDFILE);
  if (mode == 1) {
    if (!t || OfficeRecLen() < t->reclen) return ibxfm_term(250, 0), int16_t(250);
    if (csc->mode == 1) {
      tkn_spa_set(int16_t(csc->sv - 1));
      csv_mod_set(csc->dq);
    }
    if (csc->mode == 2 && csc->cl == 2) {
      int32_t sdfLen = 0;
      for (const PlanField& f : plan->fields) {
        sdfLen += f.attr == FA_SK ? f.digits : f.pcWidth;
        if (f.index > 0 && csc->ch != 1) sdfLen += 1;
      }
      // A record longer than one PC read takes is refused, not read into a short buffer.
      if (sdfLen > kLineMax) return ibxfm_term(XR_FLDTOOBIG, 0), int16_t(XR_FLDTOOBIG);
      csc->mr = int16_t(sdfLen);
    }
    cst.readMode = int16_t((csc->mode == 2 && csc->cl == 2) || csc->mode == 3 ? 2 : 0);
    if (cst.readMode == 2) cst.fixedLen = csc->mr > 0 ? csc->mr : 0;
  } else {
    cst.readMode = 0;
  }
  cst.cobol = csc->mode == 3;
  if (csc->mode == 3 && csc->mr > 0) cst.lineCap = csc->mr < kLineMax ? csc->mr : kLineMax;
  if (int16_t u = UsePlan(csc->mode, c->kanji)) return ibxfm_term(u, 0), u;
  if (mode == 1 && csc->mode == 1)
    cst.reader.Start(size_t(1) << 20, ReadPcFile, c->pcfile);  // large reads
  cst.sdfAhead = mode == 1 && csc->mode == 2 && cst.readMode == 0 &&
                 platter::PcFileHasOwnBuffer(c->pcfile);
  return 0;
}

int16_t ibtocsc_xfm(ibxfmprm_s* prm, csvprm_s* csc) {
  CscState& cst = C();
  if (cst.pipe) {
    // A line of the read-ahead batch already placed in the block (after the first of its
    // lane, so its start is the line before's end): handed out at once.
    ExportBatch* d = cst.pipe->deliver;
    if (d && d->next < d->placed && d->results[size_t(d->next)] == 0) {
      const size_t k = size_t(d->next++);
      Store(&prm->reccount, d->counts[k]);
      cst.outLen += d->ends[k] - d->ends[k - 1];
      Store(&prm->convcount, Load(&prm->convcount) + 1);
      return 1;
    }
  }
  ibxfmctx_s* c = ibxfm_getxfm();
  // A CSV or SDF export of one layout whose routines all read only the record goes by
  // batches.
  if ((csc->mode == 1 || csc->mode == 2) && !cst.plain) {
    if (cst.pipe && !cst.pipe->Empty()) return NextBatchedLine(prm, cst, c);
    if (!MultiLayout()) {
      if (!cst.plan)
        if (int16_t u = UsePlan(csc->mode, c->kanji)) return u;
      const LineProgram& pg = Program(cst, csc, c->kanji);
      if (pg.parallel) {
        if (!cst.pipe) cst.pipe = std::make_unique<ExportPipe>();
        ExportPipe& pp = *cst.pipe;
        // The pipe starts (the run's first record, or the first after an end) with the
        // program in force.
        pp.program = pg;
        for (Lane& lane : pp.lanes) {
          lane.toSjis.resize(cst.lanes[0].toSjis.size());
          lane.text.resize(cst.text.size());
        }
        return NextBatchedLine(prm, cst, c);
      }
    }
  }
  uint8_t* rec = c->recbuf;
  // The record's bytes, the rest of the record length fill; the buffer beyond it is never
  // looked at.
  const int32_t reclen = c->hdl.ireclen ? c->hdl.ireclen : c->hdl.reclen;  // OfficeRecLen()
  // Read one by one, the reader fills the record length from ibm_sread's bytes.
  if (cst.run.single || cst.run.reclen == 0) std::memset(rec, filchr_get(), size_t(reclen));
  int32_t got = 0;
  int16_t r = ReadOfficeRecord(prm, rec, cst.cobol ? 1 : 0, &cst.run, &got);
  if (r != 1) return r;
  if (got < reclen) std::memset(rec + got, filchr_get(), size_t(reclen - got));
  int16_t m = MultiFieldChange(rec, c->kanji, 1);
  if (m == 2) return 1;
  if (m == -1) return XR_FLDFILE;
  if (m < 0) return XR_FLDINFO;
  if (m == 1 || !cst.plan)
    if (int16_t u = UsePlan(csc->mode, c->kanji)) return u;
  const bool deleted = cst.cobol && rec[0] == 0xFF;
  if (deleted) rec[0] = rec[1];
  int len = 0;
  int16_t w;
  char* line = OutRoom(cst, c->pcfile, &w);
  if (w != 0) return w;
  r = BuildRecord(csc, rec, c->kanji, line, &len, cst);
  if (r != 0) return r;
  if (deleted) line[0] = char(0xFF);
  cst.outLen += size_t(len);
  Store(&prm->convcount, Load(&prm->convcount) + 1);
  return 1;
}

int16_t csctoib_xfm(ibxfmprm_s* prm, csvprm_s* csc) {
  CscState& cst = C();
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c->waiting && (csc->mode == 1 || (csc->mode == 2 && cst.sdfAhead)) && !cst.plain) {
    // A CSV or SDF import (text lines) of one layout whose fields all have routines of
    // their own goes by batches.
    if (!cst.importPipe || cst.importPipe->Empty()) {
      if (!cst.plan)
        if (int16_t u = UsePlan(csc->mode, c->kanji)) return u;
      if (!MultiLayout() && (cst.fillPlan != cst.plan || cst.fillSerial != cst.plan->serial)) {
        if (!cst.importPipe) cst.importPipe = std::make_unique<ImportPipe>();
        ImportPipe& pp = *cst.importPipe;
        CompileFill(cst, csc, c->kanji, &pp.program);
        if (!pp.program.parallel) {
          cst.importPipe.reset();
          cst.fillPlan = cst.plan;
          cst.fillSerial = cst.plan->serial;
        } else {
          // The blank record of the layout, made here once.
          pp.blank.resize(size_t(OfficeRecLen()));
          BlankRecord(cst, pp.blank.data(), c->kanji);
          size_t slots = 0;
          for (const FillOp& op : pp.program.ops) slots += op.slot >= 0 ? 1 : 0;
          for (FillLane& lane : pp.lanes) {
            lane.fromSjis.resize(slots);
            lane.text.resize(size_t(cst.plan->fieldMax) + 16);
          }
        }
      }
    }
    if (cst.importPipe) {
      const int16_t r = NextFilledRecord(prm, csc, cst, c->recbuf, c->kanji);
      if (r != 1) return r;
      return WriteOfficeRecord(prm);
    }
  }
  if (!c->waiting) {
    if (!cst.plan)
      if (int16_t u = UsePlan(csc->mode, c->kanji)) return u;
    int16_t r = ReadRecord(cst, prm, csc);
    if (r != 1) return r;
    uint8_t* rec = c->recbuf;
    bool deleted = false;
    if (cst.cobol && uint8_t(cst.line[0]) == 0xFF) {
      cst.line[0] = cst.line[1];
      deleted = true;
    }
    bool noField = false;
    // With several layouts a first pass fills the record far enough to choose its layout.
    if (MultiLayout()) {
      BlankRecord(cst, rec, c->kanji);
      MultiFieldChange(nullptr, c->kanji, 2);
      if (int16_t u = UsePlan(csc->mode, c->kanji)) return u;
      r = FillRecord(prm, csc, rec, c->kanji, 0, &noField, cst);
      if (noField) return 262;
      if (r > 0) return r;
      int16_t m = MultiFieldChange(rec, c->kanji, 2);
      if (m == 2) return 1;
      if (m == -1) return XR_FLDFILE;
      if (m < 0) return XR_FLDINFO;
      if (int16_t u = UsePlan(csc->mode, c->kanji)) return u;
    }
    BlankRecord(cst, rec, c->kanji);
    r = FillRecord(prm, csc, rec, c->kanji, 1, &noField, cst);
    if (noField) return 262;
    if (r != 0) return r > 0 ? r : int16_t(XR_FLDTOOBIG);
    if (deleted) rec[0] = 0xFF;
  }
  return WriteOfficeRecord(prm);
}

int16_t ibcsc_term(int16_t result, int32_t written) {
  ibxfmctx_s* c = ibxfm_getxfm();
  // No read of the import's pipe goes on once the files close, and no lane of either pipe
  // still converts when the run lets its code tables go (ibxfm_term starts a new generation
  // of them, which a lane would otherwise make again beside the others).
  if (C().importPipe) {
    C().importPipe->WaitRead();
    C().importPipe->workers.Wait();
  }
  if (C().pipe) C().pipe->workers.Wait();
  // What the export built is written before the end mark and the close.
  if (C().outLen > 0 && c && c->pcfile && FlushOut(c->pcfile) != 0 &&
      (result == 0 || result == 1401))
    result = XR_PCWRITE;
  int16_t r = ibxfm_term(result, written);
  ResetState();
  return r;
}

void ibcsc_ad2000(void) {
  fldtbl_s* t = get_tblptr();
  if (!t || Ad2000Option() != 0) return;
  TableChanged();
  int s = 0;
  for (int i = 0; i < t->count; ++i) {
    fldent_s& e = t->ent[i];
    e.offset = int16_t(e.offset + s);
    if (!e.y2k) continue;
    int grow = (e.attr == FA_NP || e.attr == FA_SP) ? 1 : 2;
    e.ibmlen = uint16_t(e.ibmlen + grow);
    s += grow;
    e.pclen = uint16_t(e.pclen + 2);
    e.digits = uint16_t(e.digits + 2);
  }
  C().plan = nullptr;  // the converter compiles the widened table at its next record
}

}  // extern "C"
