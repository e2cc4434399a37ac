// The CSV, SDF and COBOL data converter (entry points in engine/datafile/recjob.h).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/datafile/xfmprm.h"

namespace datafile {
// One PC record (`n` bytes) into the office record `rec` (at least the table's record
// length, blank-filled by the caller) through the current field table, as an import does
// after reading it: 0, 262 (no field), 1407 (a field error).
int16_t CscRecordFromLine(const csvprm_s& csc, const char* data, int n, uint8_t* rec,
                          int kanji);
// One office record into its PC record through the current field table, as an export
// writes it (no deleted-record handling): 0, 1407 (a field error), 1408 (a bad table).
int16_t CscLineFromRecord(const csvprm_s& csc, uint8_t* rec, int kanji, std::vector<char>* out);
}  // namespace datafile
