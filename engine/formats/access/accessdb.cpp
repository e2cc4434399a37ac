/*
 * Keeps a DAO database, a table definition and a recordset as one stack: a caller opens the
 * database, opens or creates a table, then opens a recordset on that table. Closing runs the other
 * way, since Close calls CloseTable, which calls CloseRecordset. Failures meet in two helpers:
 * Fail stores a code, and Caught also stores the engine's own number. Listings of tables and
 * fields resume from cursors kept in the object, while values read from a record are handed out
 * through two variants that all objects share.
 */
#include "engine/formats/access/accessdb.h"

#include <algorithm>
#include <cstring>

#include "common/cp932.h"
#include "common/pathutil.h"
#include "common/osfile.h"

namespace {
// Names compare as Jet compares them: single-byte letters without regard to case.
bool SameName(const char* a, const char* b) { return StrCmpNoCase(a, b) == 0; }

// GetFieldValue returns pointers to these, so a value lasts only until the next read through the
// same overload, on whichever CAccessDB object. Reading by index leaves a value read by name
// intact, and the reverse.
COleVariant g_valueByIndex;
COleVariant g_valueByName;
}  // namespace

int CJetCheck::IsJet4() { return 1; }

CAccessDB::CAccessDB() {
  CJetCheck* check = new CJetCheck;
  // DAO 3.6 (MFC's version 0x601): new databases are Jet 4.
  if (check->IsJet4()) jet::SetEngineVersion(0x601);
  delete check;
  NewObjects();
}

void CAccessDB::NewObjects() {
  m_pDatabase = new CDaoDatabase;
  // The table definition and the recordset are built on the database object, so that one must
  // exist first; the destructor deletes them in the opposite order.
  m_pTableDef = new CDaoTableDef(m_pDatabase);
  m_pRecordset = new CDaoRecordset(m_pDatabase);
}

CAccessDB::~CAccessDB() {
  if (m_pDatabase->IsOpen()) Close();
  delete m_pRecordset;
  delete m_pTableDef;
  delete m_pDatabase;
}

// The constant 0 lets a failing path set its code and leave in one statement.
int CAccessDB::Fail(int32_t code) {
  m_nLastError = code;
  return 0;
}

int CAccessDB::Caught(const CDaoException& e, int32_t code) {
  // No call resets this number, so it belongs to the latest failure only if that failure came from
  // the engine; a failed precondition leaves the older number standing.
  m_nLastDaoError = e.m_lErrorCode;
  return Fail(code);
}

int CAccessDB::Open(const char* path, int create) {
  m_nLastError = 0;
  // Probing with a plain read separates a missing or unreadable path from a file the engine
  // refuses. It also means that a path which does not exist is not created, even with create set.
  osfile::Handle h = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return Fail(kAcsCannotRead);
  osfile::Close(h);
  if (m_pDatabase->IsOpen()) return Fail(kAcsOpenFailed);
  try {
    m_pDatabase->Open(path, false, false, "");
    return 1;
  } catch (const CDaoException& e) {
    Caught(e, kAcsOpenFailed);
    // The probe has already found the file, so this code stands for something else here: the tests
    // reach it with a file of zero bytes. Junk content gives another code and the file is left
    // alone.
    if (e.m_lErrorCode == jet::kErrFileNotFound && create) {
      // Drops the code of the failed open, so that a successful create ends without an error;
      // m_nLastDaoError keeps the number from the open.
      m_nLastError = 0;
      try {
        // Japanese locale: Shift-JIS text in Jet 3 files stays as it is.
        m_pDatabase->Create(path, ";LANGID=0x0411;CP=932;COUNTRY=0", 0);
      } catch (const CDaoException& e2) {
        Caught(e2, kAcsCreateFailed);
      }
    }
  }
  return m_pDatabase->IsOpen() ? 1 : 0;
}

int CAccessDB::Close() {
  m_nLastError = 0;
  // If the table or its recordset will not close, the database stays open and the code set by
  // CloseTable is kept.
  if (m_pTableDef->IsOpen() && !CloseTable()) return 0;
  // Closing a database that is not open counts as success, whereas CloseTable and CloseRecordset
  // report an error in that case.
  if (!m_pDatabase->IsOpen()) return 1;
  try {
    m_pDatabase->Close();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsCloseFailed);
  }
  return 1;
}

// Leaves m_nLastError alone when the name is not found. Callers clear it first and can then tell
// "no such table" (0 and kAcsOk) from a failed lookup (0 and a code). System and hidden tables are
// searched too.
int CAccessDB::FindTable(const char* name) {
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  try {
    int n = m_pDatabase->GetTableDefCount();
    for (int i = 0; i < n; ++i) {
      m_pDatabase->GetTableDefInfo(i, m_tableInfo, 1);
      if (SameName(m_tableInfo.m_strName.c_str(), name ? name : "")) return 1;
    }
  } catch (const CDaoException& e) {
    return Caught(e, kAcsTableInfoFailed);
  }
  return 0;
}

// Mode 0 looks up the given name and ignores size. Mode 1 starts a listing and other modes
// continue it, with name as an output buffer of size bytes.
int CAccessDB::GetTable(char* name, int size, int mode) {
  m_nLastError = 0;
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  if (mode == 0) return FindTable(name);
  if (mode == 1) m_nTableCursor = 0;
  try {
    int n = m_pDatabase->GetTableDefCount();
    for (; m_nTableCursor < n; ++m_nTableCursor) {
      m_pDatabase->GetTableDefInfo(m_nTableCursor, m_tableInfo, 1);
      if (m_tableInfo.m_lAttributes & (dbSystemObject | dbHiddenObject)) continue;
      if (name && size > 0) {
        // One byte is kept for the NUL: a size of 65 takes at most 64 bytes of the name, and the
        // rest is cut off.
        size_t len = std::min<size_t>(m_tableInfo.m_strName.size(), size_t(size) - 1);
        std::memcpy(name, m_tableInfo.m_strName.data(), len);
        name[len] = '\0';
      }
      // The return below bypasses the loop's increment, so the cursor must step past this table
      // here, or the next call would give the same one again.
      ++m_nTableCursor;
      return 1;
    }
  } catch (const CDaoException& e) {
    return Caught(e, kAcsTableInfoFailed);
  }
  // The end of the list is 0 with an empty name and no error code.
  if (name && size > 0) name[0] = '\0';
  return 0;
}

int CAccessDB::OpenTable(const char* name) {
  m_nLastError = 0;
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  if (m_pTableDef->IsOpen()) return Fail(kAcsTableOpen);
  if (!FindTable(name)) return 0;
  try {
    m_pTableDef->Open(name);
  } catch (const CDaoException& e) {
    return Caught(e, kAcsOpenTableFailed);
  }
  return 1;
}

int CAccessDB::CreateTable(const char* name, const AcsFieldDef* fields, int count) {
  m_nLastError = 0;
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  if (m_pTableDef->IsOpen()) return Fail(kAcsTableOpen);
  if (FindTable(name)) return Fail(kAcsTableExists);
  // FindTable also returns 0 when the lookup itself failed; only the code shows that the name is
  // not known to be free.
  if (m_nLastError) return 0;
  try {
    m_pTableDef->Create(name);
  } catch (const CDaoException& e) {
    return Caught(e, kAcsCreateTableFailed);
  }
  // Marks a definition that is not yet appended to the database. AddFields appends it with its
  // first field, so with fields null the mark stays up until the caller adds some.
  m_nNewTable = 1;
  if (fields) return AddFields(fields, count);
  return 1;
}

int CAccessDB::CloseTable() {
  m_nLastError = 0;
  if (m_pRecordset->IsOpen() && !CloseRecordset()) return 0;
  if (!m_pTableDef->IsOpen()) return Fail(kAcsNoTable);
  m_nNewTable = 0;
  try {
    m_pTableDef->Close();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsCloseTableFailed);
  }
  return 1;
}

int CAccessDB::DeleteTable(const char* name) {
  m_nLastError = 0;
  // An open table blocks every deletion, not just its own.
  if (m_pTableDef->IsOpen()) return Fail(kAcsTableOpen);
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  try {
    m_pDatabase->DeleteTableDef(name);
  } catch (const CDaoException& e) {
    return Caught(e, kAcsDeleteTableFailed);
  }
  return 1;
}

int CAccessDB::AddFields(const AcsFieldDef* fields, int count) {
  m_nLastError = 0;
  if (!m_pTableDef->IsOpen() && !m_nNewTable) return Fail(kAcsNoTable);
  try {
    for (int i = 0; i < count; ++i) {
      // One byte more than the array in AcsFieldDef, so the copy ends in a NUL even if all 65
      // bytes are in use.
      char name[sizeof fields[i].name + 1];
      std::memcpy(name, fields[i].name, sizeof fields[i].name);
      name[sizeof fields[i].name] = '\0';
      m_pTableDef->CreateField(name, int16_t(fields[i].type), int32_t(fields[i].size), dbFixedField);
      // A new table is appended once, right after its first field. With eleven fields, Append
      // follows the first CreateField and the other ten are added to a table already in the
      // database.
      if (m_nNewTable) {
        m_pTableDef->Append();
        m_nNewTable = 0;
      }
    }
  } catch (const CDaoException& e) {
    return Caught(e, kAcsFieldFailed);
  }
  return 1;
}

// Mode 0 looks up the field named in def, mode 1 reads the first field, and other modes read the
// next one.
int CAccessDB::GetField(AcsFieldDef* def, int mode) {
  m_nLastError = 0;
  if (!m_pTableDef->IsOpen()) return Fail(kAcsNoTable);
  try {
    if (mode == 0) {
      char name[sizeof def->name + 1];
      std::memcpy(name, def->name, sizeof def->name);
      name[sizeof def->name] = '\0';
      m_pTableDef->GetFieldInfo(name, m_fieldInfo, 1);
    } else {
      // The cursor stays on the field last returned and moves before the read, unlike the table
      // cursor. Past the last field the result is 0 without an error code, and def is untouched.
      if (mode == 1) m_nFieldCursor = 0; else ++m_nFieldCursor;
      if (m_nFieldCursor >= m_pTableDef->GetFieldCount()) return 0;
      m_pTableDef->GetFieldInfo(m_nFieldCursor, m_fieldInfo, 1);
      size_t len = std::min<size_t>(m_fieldInfo.m_strName.size(), sizeof def->name - 1);
      // Callers reuse one def for a whole listing, so the remains of a longer earlier name are
      // wiped.
      std::memset(def->name, 0, sizeof def->name);
      std::memcpy(def->name, m_fieldInfo.m_strName.data(), len);
    }
  } catch (const CDaoException& e) {
    return Caught(e, kAcsFieldInfoFailed);
  }
  def->type = uint16_t(m_fieldInfo.m_nType);
  def->size = uint32_t(m_fieldInfo.m_lSize);
  return 1;
}

int CAccessDB::OpenRecordset(int type) {
  m_nLastError = 0;
  if (!m_pTableDef->IsOpen()) return Fail(kAcsTableOpen);
  if (m_pRecordset->IsOpen()) return Fail(kAcsRecordsetOpen);
  try {
    m_pRecordset->Open(m_pTableDef, type, 0);
  } catch (const CDaoException& e) {
    return Caught(e, kAcsOpenRecordsetFailed);
  }
  return 1;
}

int CAccessDB::CloseRecordset() {
  m_nLastError = 0;
  if (!m_pRecordset->IsOpen()) return Fail(kAcsNoRecordset);
  try {
    m_pRecordset->Close();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsCloseRecordsetFailed);
  }
  return 1;
}

// Returns the record number counted from 1, which leaves 0 for failure. Mode 0 counts from the
// first record, mode 1 from the current one, others backwards from the last. With three records,
// Move(2, 0) reaches position 2 and returns 3, while Move(2, 2) returns 1.
int CAccessDB::Move(int count, int mode) {
  m_nLastError = 0;
  if (!m_pRecordset->IsOpen()) return Fail(kAcsNoRecordset);
  try {
    if (mode == 0) {
      m_pRecordset->MoveFirst();
      if (count) m_pRecordset->Move(count);
    } else if (mode == 1) {
      m_pRecordset->Move(count);
    } else {
      m_pRecordset->MoveLast();
      if (count) m_pRecordset->Move(-count);
    }
    // Running off either end, or having no current record, becomes a failure here. The earlier
    // position is not restored.
    if (m_pRecordset->IsEOF() || m_pRecordset->IsBOF() || m_pRecordset->GetAbsolutePosition() < 0)
      return Fail(kAcsMoveFailed);
    return m_pRecordset->GetAbsolutePosition() + 1;
  } catch (const CDaoException& e) {
    return Caught(e, kAcsMoveFailed);
  }
}

// With check false a closed recordset is left to the engine, whose exception then yields the
// operation's own code: Delete gives kAcsDeleteFailed where the others give kAcsNoRecordset.
#define ACS_RECORD_OP(fn, code, check)                 \
  int CAccessDB::fn() {                                \
    m_nLastError = 0;                                  \
    if (check && !m_pRecordset->IsOpen()) return Fail(kAcsNoRecordset); \
    try {                                              \
      m_pRecordset->fn();                              \
    } catch (const CDaoException& e) {                 \
      return Caught(e, code);                          \
    }                                                  \
    return 1;                                          \
  }
ACS_RECORD_OP(AddNew, kAcsAddNewFailed, true)
ACS_RECORD_OP(Edit, kAcsEditFailed, true)
ACS_RECORD_OP(Update, kAcsUpdateFailed, true)
ACS_RECORD_OP(Delete, kAcsDeleteFailed, false)
#undef ACS_RECORD_OP

COleVariant* CAccessDB::GetFieldValue(int index) {
  m_nLastError = 0;
  if (!m_pRecordset->IsOpen()) {
    Fail(kAcsNoRecordset);
    return nullptr;
  }
  try {
    m_pRecordset->GetFieldValue(index, g_valueByIndex);
  } catch (const CDaoException& e) {
    Caught(e, kAcsGetValueFailed);
    return nullptr;
  }
  // A null pointer means the read failed; an empty field comes back as a variant for which IsNull
  // is true.
  return &g_valueByIndex;
}

COleVariant* CAccessDB::GetFieldValue(const char* name) {
  m_nLastError = 0;
  if (!m_pRecordset->IsOpen()) {
    Fail(kAcsNoRecordset);
    return nullptr;
  }
  try {
    g_valueByName = m_pRecordset->GetFieldValue(name);
  } catch (const CDaoException& e) {
    Caught(e, kAcsGetValueFailed);
    return nullptr;
  }
  return &g_valueByName;
}

int CAccessDB::SetFieldValue(int index, const COleVariant& value) {
  m_nLastError = 0;
  if (!m_pRecordset->IsOpen()) return Fail(kAcsNoRecordset);
  try {
    m_pRecordset->SetFieldValue(index, value);
  } catch (const CDaoException& e) {
    return Caught(e, kAcsSetValueFailed);
  }
  return 1;
}

int CAccessDB::SetFieldValue(const char* name, const COleVariant& value) {
  m_nLastError = 0;
  if (!m_pRecordset->IsOpen()) return Fail(kAcsNoRecordset);
  try {
    m_pRecordset->SetFieldValue(name, value);
  } catch (const CDaoException& e) {
    return Caught(e, kAcsSetValueFailed);
  }
  return 1;
}

// A result of 0 may be a real count or a failure, and GetLastError tells which. The same holds for
// GetRecordCount.
int CAccessDB::GetFieldCount() {
  m_nLastError = 0;
  if (!m_pTableDef->IsOpen()) return Fail(kAcsNoTable);
  try {
    return m_pTableDef->GetFieldCount();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsSetValueFailed);
  }
}

int CAccessDB::GetRecordCount() {
  m_nLastError = 0;
  if (!m_pTableDef->IsOpen()) return Fail(kAcsNoTable);
  try {
    return m_pTableDef->GetRecordCount();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsNoTable);
  }
}

int CAccessDB::BeginTrans() {
  m_nLastError = 0;
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  try {
    m_pDatabase->m_pWorkspace->BeginTrans();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsBeginTransFailed);
  }
  return 1;
}

int CAccessDB::CommitTrans() {
  m_nLastError = 0;
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  try {
    m_pDatabase->m_pWorkspace->CommitTrans();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsEndTransFailed);
  }
  return 1;
}

// With nothing pending the engine raises an error, so a Rollback after a successful CommitTrans
// returns 0 with kAcsEndTransFailed.
int CAccessDB::Rollback() {
  m_nLastError = 0;
  if (!m_pDatabase->IsOpen()) return Fail(kAcsNoDatabase);
  try {
    m_pDatabase->m_pWorkspace->Rollback();
  } catch (const CDaoException& e) {
    return Caught(e, kAcsEndTransFailed);
  }
  return 1;
}
