// Field definitions and MS-Access tables: a field-information file from a table's fields,
// and a table from a field-information file. Failures go to the thread's last error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/formats/access/accessdb.h"

extern "C" {
int AccessToField(const char* fldpath, const char* dbpath, const char* table);
int FieldToAccess(const char* dbpath, char* table, const char* fldpath);
}  // extern "C"

namespace datafile {

// Last-error codes of the two operations.
enum : uint32_t {
  kAfOk = 0, kAfNoMemory = 1, kAfOpenDb = 2, kAfOpenTable = 3, kAfFieldTable = 4,
  kAfNoField = 5, kAfSaveFld = 6, kAfLoadFld = 7, kAfTooMany = 8, kAfDeleteTable = 9,
  kAfAttribute = 10, kAfCreateTable = 11, kAfTextSize = 12, kAfNoName = 13
};

// DAO field types the converters handle.
bool AccessTypeSupported(uint16_t type);

// Cleans a table or column name in place: control bytes and . ! ' [ ] become blanks
// (double-byte characters stay whole), then the outer blanks go.
void CleanAccessName(char* name);

// Columns for the field-information file, and the table name cleaned in place when one is
// given: what FieldToAccess and the converter share (the converter creates its table inside
// its own transaction). 0 or a last-error code. The live field set and table are left as
// they were.
uint32_t AccessColumns(const char* fldpath, std::vector<AcsFieldDef>& cols, char* table);

// Makes `table` (already cleaned) in the open database, replacing a table of that name.
uint32_t CreateAccessTable(CAccessDB& db, const char* table, const std::vector<AcsFieldDef>& cols);

// Where the list of unsupported fields of AccessToField goes. The default shows a message
// box on Windows and writes nothing elsewhere.
using AccessNotice = void (*)(const char* text, const char* caption);
void SetAccessNotice(AccessNotice fn);

// Kanji kind the field tables are built with outside a session (the current job's KC).
void SetAccessKanji(uint16_t kanji);

}  // namespace datafile
