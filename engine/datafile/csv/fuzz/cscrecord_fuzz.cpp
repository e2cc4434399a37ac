// Office records of arbitrary layouts written as CSV, SDF and COBOL data and read back:
// a layout of up to 24 fields (attribute, digits, decimals: three bytes each, after a count
// byte and a form byte), then the record. Numbers of up to 14 digits are held against the
// text the double readers give; an exported CSV, SDF or COBOL record must import without a
// fault. The converter's own paths give what the plain field-by-field paths give in all
// three forms: the exported record, and the record imported from it and from the input's
// bytes taken as a record. The count byte's higher part picks the kanji kind (0 to 10; the
// IBM kind with its tables).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile/csv/csc.h"
#include "engine/datafile/fldplan.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/core/jobrun.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/fields/fldxfm.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int count = 1 + data[0] % 24;
  const int kanji = data[0] / 24 % 11;
  const uint8_t form = data[1];
#ifdef VELMORA_BIN_DIR
  static const bool tables = kan_init(VELMORA_BIN_DIR) == 0;
  (void)tables;
#endif
  if (size < 2 + 3 * size_t(count)) return 0;
  xfm::JobRun::EndThreadRun();
  // The field routines' settings as a job leaves them by default, for the check of the
  // exact numbers against the doubles below.
  fldxfm_init(0, 0);
  sign_init(0, 0);
  lanf_init(0);
  if (fldinit() != 0 || fldtblinit() != 0) return 0;
  fldset_s* s = get_fldptr();
  std::memset(s, 0, sizeof(*s));
  const uint8_t* d = data + 2;
  for (int i = 0; i < count; ++i, d += 3) {
    fldrec_s& r = s->rec[i];
    std::memset(r.name, 'F', sizeof(r.name));
    getfldattr(int16_t(1 + d[0] % (FA_COUNT - 1)), r.attr);
    r.digits = d[1];
    r.decimals = uint16_t(d[2] % 24);
    r.level = 1;
    r.repeat = 1;
    fldopt_1(int16_t(i));
    if (datafile::CheckFieldRecord(r) != 0) r.repeat = 0;  // refused at load
  }
  s->count = int16_t(count);
  if (fldtblchg(0, 1) != 0) return 0;
  const fldtbl_s* t = get_tblptr();
  std::vector<uint8_t> rec(size_t(t->reclen) + 1, 0x40);
  size_t rest = size - 2 - 3 * size_t(count);
  std::memcpy(rec.data(), d, rest < rec.size() ? rest : rec.size());

  const datafile::FieldPlan* plan = datafile::CurrentPlan(0);
  Check(plan != nullptr);
  for (const datafile::PlanField& f : plan->fields) {
    if (f.form != datafile::NumberForm::kZoned && f.form != datafile::NumberForm::kPacked) continue;
    const int digits = f.form == datafile::NumberForm::kZoned ? f.digits : f.digits / 2 * 2 + 1;
    if (digits > 14) continue;
    char exact[datafile::kNumberTextMax], ref[datafile::kNumberTextMax];
    int a = datafile::NumberText(f, rec.data(), exact);
    double v;
    msrec_numset(&v, f.index, rec.data());
    int b = datafile::FormatDouble(ref, v, f.decimals);
    Check(a == b && std::memcmp(exact, ref, size_t(a)) == 0);
  }

  // The paths compared under the settings the input's last byte picks: code set, digit
  // check, the user's sign nibbles and the LANFILE zone rule (the converter reads the sign
  // rules once per run).
  const uint8_t set = data[size - 1];
  static const int16_t kPlus[] = {0, 0xC, 0xF, 0xA}, kMinus[] = {0, 0xD, 0xB, 0x7};
  fldxfm_init(int16_t(set & 1), int16_t(set >> 1 & 1));
  sign_init(kPlus[set >> 2 & 3], kMinus[set >> 4 & 3]);
  lanf_init(int16_t(set >> 6 & 1));

  csvprm_s c{};
  c.mode = int16_t(1 + form % 3);
  c.dq = int16_t(form & 4 ? 2 : 1);
  c.sv = int16_t(form & 8 ? 2 : 1);
  c.sp = int16_t(form & 16 ? 2 : 1);
  c.ch = int16_t(1 + (form >> 5) % 4);
  c.cl = 1;
  std::vector<char> line;
  std::vector<uint8_t> copy = rec;
  int16_t r = datafile::CscLineFromRecord(c, rec.data(), kanji, &line);
  Check(r == 0 || r == 1407);
  std::vector<char> plainLine;
  Check(datafile::CscLineFromRecord(c, copy.data(), kanji, &plainLine, true) == r);
  Check(r != 0 || line == plainLine);
  auto importBoth = [&](const char* text, size_t n, bool ours) {
    std::vector<uint8_t> back(rec.size() + 16, 0x40), plainBack(back);
    c.mr = int16_t(n);  // a COBOL record of the line's length
    int16_t b = datafile::CscRecordFromLine(c, text, int(n), back.data(), kanji);
    // What our export wrote reads back; other bytes may be refused in any way, the same way
    // by both paths.
    Check(!ours || b == 0 || b == 262 || b == 1407);
    Check(datafile::CscRecordFromLine(c, text, int(n), plainBack.data(), kanji, true) == b);
    Check(back == plainBack);
  };
  if (r == 0) {
    // Without its line end, as the reader hands it over.
    size_t n = line.size();
    if (c.mode == 2 && n >= 2 && line[n - 2] == '\r') n -= 2;
    importBoth(line.data(), n, true);
  }
  if (c.mode == 1 || rest <= 32000) importBoth(reinterpret_cast<const char*>(d), rest, c.mode == 1);
  return 0;
}
