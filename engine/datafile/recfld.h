// Field values between office-computer records and the PC side, entry by entry of the
// current field table. A field number is the entry index plus 1.
#pragma once
#include <cstdint>

#include "engine/datafile/fldtbl.h"
#include "platterlib/fields/fldxfm.h"

extern "C" {
int16_t ibrec_init(uint8_t* record, int16_t kanji);
int16_t ibrec_strset(uint8_t* record, int16_t index, const char* text, int16_t len, int16_t kanji,
                     int16_t kopt);
int16_t ibrec_numset(uint8_t* record, int16_t index, double value);
int16_t ibrec_strset2(uint8_t* record, int16_t index, const char* text, int16_t len, int16_t kanji,
                      int16_t kopt);
int16_t ibrec_numset2(uint8_t* record, int16_t index, double value);
int16_t msrec_strset(char* out, int16_t index, const uint8_t* record, int16_t kanji);
int16_t msrec_numset(double* out, int16_t index, uint8_t* record);
}  // extern "C"

namespace datafile {
// Shift-code bytes an N2 or N3 field shows on the PC side beside its width.
int ShiftWidth(int kanji);
// Bytes to pass over at the start of an N2 field's PC text on import: the blanks that stand
// for its shift-in code where the export shows the field (the shift-in's length; 0 for other
// fields, for kinds without shift codes, or when the text does not start with them).
int KanjiLead(const fldent_s& e, const char* text, int len, int kanji);
// The digits of a zoned or packed field exactly (what msrec_numset reads as a double, with
// the same sign rules and communication-data sign bytes); false for other attributes.
bool FieldDigitsOf(int16_t index, uint8_t* record, platter::FieldDigits* out);
// ibrec_numset from the number's text (atofn's form): zoned and packed fields take the
// decimal exactly, rounded half away from zero to their decimals; a text with an exponent
// and the other attributes go through atofn and the double. `beforeSelector` gives the
// checks of ibrec_numset2. Results as ibrec_numset / ibrec_numset2.
int16_t SetNumberText(uint8_t* record, int16_t index, const char* text, int16_t len,
                      bool beforeSelector);
}  // namespace datafile
