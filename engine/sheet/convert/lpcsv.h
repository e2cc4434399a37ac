// LANPLAN sheets to CSV or tab-separated text and back, one sheet line per text line.
#pragma once
#include <cstdint>

extern "C" {
struct lpcsvprm {
  uint16_t direction;  // 1 CSV to LANPLAN, 0 LANPLAN to CSV
  uint16_t device;     // LANPLAN side; 42 a PC file standing for a volume
  const char* lpName;
  const char* csvPath;
  uint16_t version;    // writing: 1 LANPLAN 3, else LANPLAN 5
  uint16_t quote;      // DQ: 1 quotes every text and empty field
  uint16_t separator;  // SV: reading 2 tab; writing 1 comma, else tab
  uint16_t trim;       // SP: 1 drops trailing blanks of texts
  int32_t firstRecord;
  int32_t lastRecord;
  uint16_t firstCol;
  uint16_t lastCol;
  uint16_t openMode;  // DM: LANPLAN to CSV 1 must not exist, 3 append, else replace
  uint16_t endMark;   // non-zero: one 0x1A after the last line
};

// 0, or the converter's result codes (2 the CSV file exists and mode 1, 5, 7, 10, 11, 13,
// 50, 51, 99 and the open codes 1-4).
int16_t lpcsv_init(const lpcsvprm* prm);
// 100 a line done; 0 finished; 6 nothing converted; 11 LANPLAN read failure; 12 LANPLAN
// write failure; 52 CSV read failure; 53 CSV write failure; 90 a further diskette
// declined; 99 not open.
int16_t csvtolp_xfm(void);
int16_t lptocsv_xfm(void);
int16_t lpcsv_term(void);
int32_t lpcsv_RecNo(void);
}

namespace lanplan {
// Whether an unquoted CSV field reads as a number: blanks, a sign, digits with at most one
// point ending in a digit, optionally e/E, a sign and digits.
bool CsvNumeric(const char* s, int n);
// The shortest fixed-point digits that read back as the same double (no exponent).
int NumberText(double v, char* out, int size);
}  // namespace lanplan
