// The compiled form of one layout's field table: each field's class, office offset and
// length, PC width per format, year-2000 widening and number form, worked out once per
// layout so the record loops of the converters read no options and derive nothing.
//
// Every converter of a field table uses this (CSV/SDF/COBOL, dBASE III, Lotus 1-2-3); the
// Excel and Access converters can take their classes and widths from here as well:
// CompilePlan / CurrentPlan for the plan, PlanField::pcWidth and numWidth for the column
// widths, NumberText for exact numbers of zoned and packed fields.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/datafile/fldtbl.h"

namespace datafile {

enum class FieldClass : uint8_t {
  kText,        // AK, N1-N4, MV, BD, BP, NK
  kNumber,      // NU to I3: a value both ways
  kZeroFilled,  // NZ, SZ, N0, S0: a value out, nothing in
  kBlank,       // BK
  kSkip,        // SK
  kNone,        // NX, SX (a value in through the number setters only) and unknown codes
};

enum class NumberForm : uint8_t { kNone, kZoned, kPacked, kBinary };

// Classes of attribute numbers, for code that walks fldent_s itself.
bool IsTextAttr(int a);
// Enclosed in quotes by the CSV writer in quoting mode 1: text of kinds 1-5, BK, MV, BD.
bool IsQuotableAttr(int a);
// Every numeric attribute (NU to I3, NZ to S0).
bool IsNumberAttr(int a);
// Zoned, packed and binary numbers with a value on both sides (NU to I3).
bool IsRecordNumberAttr(int a);
NumberForm NumberFormOf(int a);
// The PC width of an entry: N2 and N3 show their kanji shift codes beside it.
int PcWidth(const fldent_s& e, int kanji);
// The year-2000 option AD2000 of the host (0: years widened to four digits).
uint8_t Ad2000Option();

struct PlanField {
  int16_t index = 0;  // entry index in the field table
  int8_t attr = -1;
  FieldClass cls = FieldClass::kNone;
  NumberForm form = NumberForm::kNone;
  bool quotable = false;
  bool noKanji = false;  // NK: converted with kanji kind 0
  bool sign = false;     // signed forms of zoned and packed
  bool y2k = false;      // flagged date field of a year-2000 job: through Conv2000
  bool widen = false;    // y2k with AD2000 0: the years grow by two digits
  uint16_t digits = 0, decimals = 0;
  uint16_t offset = 0, ibmlen = 0;
  uint16_t pcWidth = 0;     // text and fixed-width numbers on the PC side
  uint16_t numWidth = 0;    // a number's fixed width: pcWidth, + 2 when widened
  uint16_t cobolWidth = 0;  // COBOL data: numbers 6-16 keep the office length, SK its digits
};

struct FieldPlan {
  std::vector<PlanField> fields;
  uint32_t serial = 0;  // TableSerial of the table compiled
  int16_t count = 0, reclen = 0;
  int kanji = 0;
  uint8_t ad2000 = 0;
  // The widest record of each form: a CSV line with every text byte quoted and each number
  // at its widest text, an SDF line, a COBOL record (separators and line ends included).
  int32_t csvMax = 0, sdfMax = 0, cobolMax = 0;
  int32_t fieldMax = 0;  // the widest single field in any form
};

// The longest text of one number (sign, 20 digits, point, 19 decimals, and room over).
constexpr int kNumberTextMax = 64;

// Compiles the live table for a kanji kind: 0, or -1 when an entry is beyond what its
// attribute can hold (CheckFieldEntry) or the table is missing.
int16_t CompilePlan(const fldtbl_s* t, int kanji, FieldPlan* out);
// The plan of the live table, compiled once per table contents and kanji kind (layouts of
// a multi-layout file keep theirs while the file is loaded); null as CompilePlan fails.
const FieldPlan* CurrentPlan(int kanji);
// Plans compiled so far are dropped (tests; the session does it at each start).
void ForgetPlans();

// "%.*f" of a double with `decimals` places, as printf gives it.
int FormatDouble(char* out, double v, int decimals);
// A number field's text with its decimals: exact for zoned and packed fields (every one of
// 18 digits), through Conv2000 for year-2000 date fields. At most kNumberTextMax bytes.
int NumberText(const PlanField& f, uint8_t* rec, char* out);
// The same right-aligned in `width` with blanks or (after the sign) zeros; the length of the
// text when it is wider than `width` (an overflow), else width. `out` holds
// max(width, kNumberTextMax) bytes.
int NumberTextPadded(const PlanField& f, uint8_t* rec, char* out, int width, bool zeros);

}  // namespace datafile
