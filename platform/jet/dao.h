// DAO-style classes over our own Jet engine: database, table definition, recordset and
// the variant that carries field values. They offer what the MS-Access layer uses, with
// DAO's error numbers; a failure throws CDaoException. Text is Shift-JIS throughout.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/jet/jetdb.h"

constexpr int dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4;
constexpr int dbVersion30 = 32, dbVersion40 = 64;
constexpr int32_t dbFixedField = 1, dbVariableField = 2;
constexpr uint32_t dbSystemObject = 0x80000002u, dbHiddenObject = 0x00000001u;
constexpr int16_t dbBoolean = 1, dbByte = 2, dbInteger = 3, dbLong = 4, dbCurrency = 5,
                  dbSingle = 6, dbDouble = 7, dbDate = 8, dbBinary = 9, dbText = 10,
                  dbLongBinary = 11, dbMemo = 12, dbGUID = 15, dbDecimal = 16;

class CDaoException {
 public:
  explicit CDaoException(int32_t code, std::string text = {}) : m_lErrorCode(code), m_strDescription(std::move(text)) {}
  int32_t m_lErrorCode;
  std::string m_strDescription;
};

class COleVariant {
 public:
  enum : uint16_t {
    kEmpty = 0, kNull = 1, kI2 = 2, kI4 = 3, kR4 = 4, kR8 = 5, kCy = 6, kDate = 7, kBstr = 8,
    kBool = 11, kUI1 = 17, kBinary = 0x2011,
  };
  COleVariant() : cyVal(0) {}
  COleVariant(const char* text) : vt(kBstr), cyVal(0), bytes(text ? text : "") {}
  COleVariant(const std::string& text) : vt(kBstr), cyVal(0), bytes(text) {}
  static COleVariant Null() { COleVariant v; v.vt = kNull; return v; }
  static COleVariant Bool(bool b) { COleVariant v; v.vt = kBool; v.boolVal = b ? -1 : 0; return v; }
  static COleVariant Byte(uint8_t b) { COleVariant v; v.vt = kUI1; v.bVal = b; return v; }
  static COleVariant Short(int16_t i) { COleVariant v; v.vt = kI2; v.iVal = i; return v; }
  static COleVariant Long(int32_t i) { COleVariant v; v.vt = kI4; v.lVal = i; return v; }
  static COleVariant Single(float f) { COleVariant v; v.vt = kR4; v.fltVal = f; return v; }
  static COleVariant Double(double d) { COleVariant v; v.vt = kR8; v.dblVal = d; return v; }
  static COleVariant Date(double d) { COleVariant v; v.vt = kDate; v.date = d; return v; }
  // Currency: the amount times 10,000.
  static COleVariant Currency(int64_t scaled) { COleVariant v; v.vt = kCy; v.cyVal = scaled; return v; }
  static COleVariant Binary(std::string b) { COleVariant v; v.vt = kBinary; v.bytes = std::move(b); return v; }

  bool IsNull() const { return vt == kNull || vt == kEmpty; }
  bool IsNumber() const;
  // The value as a number (Currency in whole units with its decimals); false for text
  // that is not a number, binary and null.
  bool ToDouble(double* out) const;

  uint16_t vt = kEmpty;
  union {
    int16_t boolVal;
    uint8_t bVal;
    int16_t iVal;
    int32_t lVal;
    float fltVal;
    double dblVal;
    double date;
    int64_t cyVal;
  };
  std::string bytes;  // text or binary
};

struct CDaoTableDefInfo {
  std::string m_strName;
  uint32_t m_lAttributes = 0;
  int32_t m_lRecordCount = 0;
};

struct CDaoFieldInfo {
  std::string m_strName;
  int16_t m_nType = 0;
  int32_t m_lSize = 0;
  int32_t m_lAttributes = 0;
  int16_t m_nOrdinalPosition = 0;
};

class CDaoDatabase;

// The workspace of one database: its transaction. Changes made after BeginTrans reach the
// database only with CommitTrans; Rollback, or closing the database first, drops them.
class CDaoWorkspace {
 public:
  explicit CDaoWorkspace(CDaoDatabase* db) : m_pDatabase(db) {}
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  bool InTransaction() const { return saved_ != nullptr; }

 private:
  friend class CDaoDatabase;
  CDaoDatabase* m_pDatabase;
  std::unique_ptr<jet::Database> saved_;
  bool savedDirty_ = false;
};

class CDaoDatabase {
 public:
  CDaoDatabase();
  ~CDaoDatabase();
  CDaoDatabase(const CDaoDatabase&) = delete;
  CDaoDatabase& operator=(const CDaoDatabase&) = delete;

  // An existing database. An empty file counts as not found (3024): it holds no database yet.
  void Open(const char* path, bool exclusive = false, bool readOnly = false, const char* connect = "");
  // A new database file; locale ";LANGID=0x0411;CP=932;COUNTRY=0", options dbVersion30 or
  // dbVersion40 (none: the engine's default format).
  void Create(const char* path, const char* locale, int options = 0);
  // Writes the database back when it changed, beside the file and renamed over it.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  int16_t GetTableDefCount();
  void GetTableDefInfo(int index, CDaoTableDefInfo& info, uint32_t options = 1);
  void GetTableDefInfo(const char* name, CDaoTableDefInfo& info, uint32_t options = 1);
  void DeleteTableDef(const char* name);

  // Our engine: the open database's model and change marking (for the classes below).
  jet::Database& Model();
  void Touch() { dirty_ = true; }
  void Reshaped() { dirty_ = true; ++generation_; }
  uint64_t Generation() const { return generation_; }
  bool ReadOnly() const { return readOnly_; }

  CDaoWorkspace* m_pWorkspace;

 private:
  friend class CDaoWorkspace;
  CDaoWorkspace workspace_{this};
  std::unique_ptr<jet::Database> db_;
  std::string path_;
  bool dirty_ = false, readOnly_ = false;
  uint64_t generation_ = 0;
};

class CDaoTableDef {
 public:
  explicit CDaoTableDef(CDaoDatabase* db) : m_pDatabase(db) {}
  void Open(const char* name);
  void Create(const char* name, int32_t attributes = 0);
  // On a new definition the field waits for Append; on an open table it is added at once.
  void CreateField(const char* name, int16_t type, int32_t size, int32_t attributes = dbFixedField);
  void Append();
  void Close();
  bool IsOpen() const { return open_ || pending_ != nullptr; }
  int16_t GetFieldCount();
  void GetFieldInfo(int index, CDaoFieldInfo& info, uint32_t options = 1);
  void GetFieldInfo(const char* name, CDaoFieldInfo& info, uint32_t options = 1);
  int32_t GetRecordCount();
  const std::string& GetName() const { return name_; }

  // The open table of the engine (throws 3265 when it has gone).
  jet::Table& Table();

  CDaoDatabase* m_pDatabase;

 private:
  jet::Table& Defining();
  std::string name_;
  bool open_ = false;
  std::unique_ptr<jet::Table> pending_;
};

class CDaoRecordset {
 public:
  explicit CDaoRecordset(CDaoDatabase* db) : m_pDatabase(db) {}
  void Open(CDaoTableDef* tableDef, int openType = dbOpenDynaset, int options = 0);
  void Close();
  bool IsOpen() const { return open_; }
  bool IsBOF();
  bool IsEOF();
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrev();
  void Move(int32_t rows);
  int32_t GetAbsolutePosition();
  int32_t GetRecordCount();
  void AddNew();
  void Edit();
  void Update();
  void CancelUpdate();
  void Delete();
  COleVariant GetFieldValue(int index);
  COleVariant GetFieldValue(const char* name);
  // The same into `value`, whose text buffer is reused from call to call.
  void GetFieldValue(int index, COleVariant& value);
  void SetFieldValue(int index, const COleVariant& value);
  void SetFieldValue(const char* name, const COleVariant& value);
  int16_t GetFieldCount();

  CDaoDatabase* m_pDatabase;

 private:
  jet::Table& T();
  int64_t Count();
  // The current row, decoded from the file when the table's rows are still stored there.
  const jet::Row& Current();
  // The table with its rows its own, for a change.
  jet::Table& Own();
  void NeedCurrent();
  int Index(const char* name);
  std::string table_;
  jet::Table* cached_ = nullptr;
  uint64_t generation_ = 0;
  bool open_ = false, deleted_ = false;
  int64_t pos_ = 0;
  enum { kNone, kAdding, kEditing } mode_ = kNone;
  jet::Row buffer_;
  jet::Row view_;
  const void* viewOf_ = nullptr;
  int64_t viewPos_ = -1;
  uint64_t viewGeneration_ = 0;
};
