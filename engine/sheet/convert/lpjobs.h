// The LANPLAN jobs of the engine's job table.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/prmblock.h"
#include "engine/sheet/convert/lp123.h"
#include "engine/sheet/convert/lpcsv.h"
#include "engine/sheet/convert/lpxl.h"

extern "C" {
// A converter result as the message number of the job's direction (0 LANPLAN to the PC
// format, 1 the other way); 0 is success.
int32_t LpResult(int32_t result, int32_t direction);
// An A1 address (letters upper-cased in place): 0 with the 1-based column and row; -1 a
// letter after a digit, -2 a third letter, -3 a digit before any letter, -4 a sixth digit,
// -5 another character after the first letter, -6 no letters or no digits.
int16_t ChgXyPos(char* text, int16_t* col, int16_t* row);
}

namespace lanplan {
// 0 for codes converting LANPLAN to the PC format (0x831xxxxx), 1 for the others.
int JobDirection(uint32_t code);
// The texts a parameter block points into.
struct JobStrings {
  std::string lpName, pcPath, sheet;
};
lpcsvprm CsvParams(uint32_t code, const qbnprm_s* p, const optprm_s* o, JobStrings* keep);
uint32_t CsvJob();
lp123prm LotusParams(uint32_t code, const qbnprm_s* p, const optprm_s* o, JobStrings* keep);
uint32_t LotusJob();
lpxlprm ExcelParams(uint32_t code, const qbnprm_s* p, const optprm_s* o, JobStrings* keep);
// LANPLAN to Excel: one workbook for the list, a sheet per entry (pass 0 each entry's cells
// into its work file, pass 1 the workbook, pass 2 the clean-up after a cancel).
uint32_t ExcelOutJob(int32_t entry, int32_t count, int32_t pass);
uint32_t ExcelInJob();
// The six LANPLAN jobs into the core's job table (called by the engine's start-up).
void RegisterJobs();
}  // namespace lanplan
