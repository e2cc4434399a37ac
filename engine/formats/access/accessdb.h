// The MS-Access database layer: one database, one table and one recordset at a time over
// the DAO-style classes of our Jet engine, with 0/1 results and an error code instead of
// exceptions.
#pragma once
#include <cstdint>

#include "platform/jet/dao.h"

#pragma pack(push, 1)
struct AcsFieldDef {
  char name[65];   // NUL-ended
  uint16_t type;   // DAO field type: 1 Boolean ... 12 Memo
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(AcsFieldDef) == 71, "AcsFieldDef is 71 bytes");

enum AcsErr : int32_t {
  kAcsOk = 0,
  kAcsCannotRead = 1,
  kAcsCreateFailed = 2,
  kAcsNoDatabase = 3,
  kAcsOpenFailed = 4,
  kAcsBeginTransFailed = 5,  // the transaction operations below
  kAcsEndTransFailed = 6,
  kAcsCloseFailed = 7,
  kAcsTableOpen = 10,
  kAcsNoTable = 11,
  kAcsOpenTableFailed = 12,
  kAcsTableExists = 13,  // CreateTable of a name that is taken
  kAcsTableInfoFailed = 14,
  kAcsCreateTableFailed = 15,
  kAcsDeleteTableFailed = 16,
  kAcsCloseTableFailed = 17,
  kAcsFieldFailed = 20,
  kAcsFieldInfoFailed = 21,
  kAcsRecordsetOpen = 30,
  kAcsNoRecordset = 31,
  kAcsOpenRecordsetFailed = 32,
  kAcsCloseRecordsetFailed = 33,
  kAcsMoveFailed = 34,
  kAcsAddNewFailed = 35,
  kAcsEditFailed = 36,
  kAcsUpdateFailed = 37,
  kAcsDeleteFailed = 38,
  kAcsGetValueFailed = 39,
  kAcsSetValueFailed = 40,
};

// Whether the Jet 4 engine is there: ours always is.
class CJetCheck {
 public:
  int IsJet4();
#ifdef _WIN32
  // info: 52 bytes of fixed file information; text: "%d.%d.%d.%d".
  int GetFileVer(const char* file, char* text, void* info);
  int GetSysFileVer(const char* name, char* text, void* info);
#endif
};

class CAccessDB {
 public:
  CAccessDB();
  ~CAccessDB();
  CAccessDB(const CAccessDB&) = delete;
  CAccessDB& operator=(const CAccessDB&) = delete;

  int Open(const char* path, int create);
  int Close();
  int GetTable(char* name, int size, int mode);
  int OpenTable(const char* name);
  int CreateTable(const char* name, const AcsFieldDef* fields, int count);
  int CloseTable();
  int DeleteTable(const char* name);
  int AddFields(const AcsFieldDef* fields, int count);
  int GetField(AcsFieldDef* def, int mode);
  int OpenRecordset(int type);
  int CloseRecordset();
  int Move(int count, int mode);
  int AddNew();
  int Edit();
  int Update();
  int Delete();
  COleVariant* GetFieldValue(int index);
  COleVariant* GetFieldValue(const char* name);
  int SetFieldValue(int index, const COleVariant& value);
  int SetFieldValue(const char* name, const COleVariant& value);
  int GetFieldCount();
  int GetRecordCount();
  // A run that must leave the database as it was when it fails: changes after BeginTrans
  // reach the file only after CommitTrans; Rollback or Close without it drops them.
  int BeginTrans();
  int CommitTrans();
  int Rollback();

  int32_t GetLastError() const { return m_nLastError; }
  int32_t GetLastDaoError() const { return m_nLastDaoError; }

 private:
  void NewObjects();
  int Fail(int32_t code);
  int Caught(const CDaoException& e, int32_t code);
  int FindTable(const char* name);

  CDaoDatabase* m_pDatabase = nullptr;
  CDaoRecordset* m_pRecordset = nullptr;
  CDaoTableDef* m_pTableDef = nullptr;
  CDaoTableDefInfo m_tableInfo;
  CDaoFieldInfo m_fieldInfo;
  int32_t m_nNewTable = 0;
  int16_t m_nTableCursor = 0;
  int16_t m_nFieldCursor = 0;
  int32_t m_nLastError = 0;
  int32_t m_nLastDaoError = 0;
};
