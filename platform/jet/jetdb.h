// Our own Jet database engine: the in-memory form of one .mdb file, and the reader and
// writer of its pages (Jet 3: 2 KB pages, code-page text; Jet 4: 4 KB pages, UCS-2 text).
// A database is read whole when it is opened and written whole, beside the file and
// renamed over it, when it is closed after a change, so a file is never half-written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jet {

enum class Version : uint8_t { Jet3 = 0, Jet4 = 1 };

// Column types as the table definitions store them (the DAO field type numbers).
enum ColType : uint8_t {
  kBool = 1, kByte = 2, kInt = 3, kLong = 4, kMoney = 5, kFloat = 6, kDouble = 7,
  kDate = 8, kBinary = 9, kText = 10, kOle = 11, kMemo = 12, kGuid = 15, kNumeric = 16,
};

// Column flags of a table definition.
constexpr uint8_t kColFixed = 0x01, kColUpdatable = 0x02, kColAutoLong = 0x04;

// Engine error numbers (the DAO numbers callers know).
enum Err : int32_t {
  kErrNone = 0,
  kErrNoCurrentRecord = 3021,
  kErrUpdateWithoutEdit = 3020,
  kErrFileNotFound = 3024,
  kErrDiskFull = 3026,
  kErrRecordTooLarge = 3047,
  kErrCorrupt = 3049,
  kErrFileInUse = 3051,
  kErrTableExists = 3010,
  kErrIndexNotKept = 3015,
  kErrDuplicateKey = 3022,
  kErrObjectNotFound = 3011,
  kErrNotPath = 3044,
  kErrTooManyColumns = 3190,
  kErrDuplicateField = 3191,
  kErrDatabaseExists = 3204,
  kErrInvalidFieldType = 3259,
  kErrNoFields = 3264,
  kErrItemNotFound = 3265,
  kErrBadSize = 3372,
  kErrTypeMismatch = 3421,
  kErrFieldTooSmall = 3163,
  kErrInvalidName = 3125,
  kErrBadFormat = 3343,
  kErrNotOpen = 3420,
};

// One stored value. Numbers sit in i (Boolean, Byte, Integer, Long, Currency scaled by
// 10,000) or d (Single, Double, Date); text, memo, binary, GUID and decimal values keep
// their stored bytes in s (Jet 4 text as UCS-2 little-endian, Jet 3 text in the code page).
struct Cell {
  bool null = true;
  int64_t i = 0;
  double d = 0;
  std::string s;
};
using Row = std::vector<Cell>;

struct Column {
  std::string name;    // Shift-JIS
  uint8_t type = kText;
  uint16_t length = 0; // declared bytes in the row (Jet 4 text: two a character; long values 0)
  uint8_t flags = kColUpdatable;
  uint8_t extFlags = 0;     // Jet 4 only: 0x01 compressed text
  uint16_t sortOrder = 0;   // text columns
  uint16_t codePage = 0;    // Jet 3 text columns
  uint16_t misc = 0;        // precision and scale of decimal columns
};

// Rows left in the file image they were read from (ReadKept), taken out one at a time.
struct StoredRows;

struct Table {
  std::string name;        // Shift-JIS
  uint8_t kind = 0x4E;     // 0x4E user table, 0x53 system table
  uint32_t autonumber = 0;
  std::vector<Column> cols;
  std::vector<Row> rows;
  // When set, the table's rows are these (and `rows` is empty) until TakeRows.
  std::shared_ptr<const StoredRows> stored;
  // The first page of its definition in the file it was read from (0: a new table), and
  // whether its rows or columns changed since; only changed tables are written again.
  uint32_t defPage = 0;
  bool changed = false;
};

// Rows of a table, stored or not.
size_t RowCount(const Table& t);
// Row i: the table's own, or taken out of the image into `scratch` (whose buffers are
// reused). Null when a stored row cannot be read.
const Row* RowAt(const Table& t, size_t i, Row& scratch);
// The stored rows made into the table's own (before it is changed). kErrCorrupt when one
// cannot be read.
int32_t TakeRows(Table& t);

struct Database {
  Version version = Version::Jet4;
  uint16_t langId = 0x0411;
  uint16_t codePage = 932;
  // The catalog (MSysObjects) with every row as read, and the tables it names.
  Table catalog;
  std::vector<std::unique_ptr<Table>> tables;  // every object of type 1, in catalog order
  std::vector<size_t> tableRow;                // its row in catalog.rows
  // The file as read (ReadKept) and the definition pages of the tables it held: a write
  // keeps the pages of every table not changed and writes only the others again.
  std::shared_ptr<const std::vector<uint8_t>> image;
  std::vector<uint32_t> readDefs;
};

// A deep copy (the tables are owned through pointers).
Database Clone(const Database& db);

// Sizes of the two formats.
inline uint32_t PageSize(Version v) { return v == Version::Jet3 ? 2048u : 4096u; }

// A new, empty database: the catalog with its containers and no user table.
// oleDate is the creation time stamp written into the catalog rows.
void MakeEmpty(Database& db, Version v, uint16_t langId, uint16_t codePage, double oleDate);

// Reads a whole file image. 0, kErrBadFormat (not a Jet 3 or Jet 4 database), or
// kErrCorrupt (a damaged page); `where` tells what was damaged.
int32_t Read(const uint8_t* data, size_t size, Database& out, std::string* where = nullptr);
// The same, every row checked as Read checks it, but the tables' rows left in the image
// (which the tables keep) and decoded when they are used: no copy of every value up front.
int32_t ReadKept(std::shared_ptr<const std::vector<uint8_t>> image, Database& out, std::string* where = nullptr);
// Writes the database: over the image it was read from when it has one (the pages of
// tables not changed kept byte for byte, the changed tables' rows, usage maps, index pages
// and definitions written again), else whole. 0, kErrRecordTooLarge (where names the
// table), kErrDuplicateKey (a unique index would hold one key twice), kErrIndexNotKept (a
// relationship names an index of the table that cannot be built again) or kErrCorrupt.
int32_t Write(const Database& db, std::vector<uint8_t>& out, std::string* where = nullptr);

// Adds a table's catalog row (Type 1, parent Tables) and the table; returns it.
Table* AddTable(Database& db, const std::string& name, double oleDate);
void RemoveTable(Database& db, size_t index);
// The index of the table of that name (case-insensitive, as Jet compares names), or -1.
int FindTable(const Database& db, const std::string& name);
// Catalog flags of a table (system bits 0x80000002, hidden 0x00000001).
uint32_t TableFlags(const Database& db, size_t index);

// Bytes a row takes on a data page (header slot not counted); long values over the
// inline limit count by their 12-byte reference.
size_t RowSize(const Database& db, const Table& t, const Row& r);
size_t MaxRowSize(Version v);

// Text between the layer (Shift-JIS) and the stored form of the database's version.
std::string TextToStored(Version v, const std::string& sjis);
std::string StoredToText(Version v, const std::string& stored);
// The same into `out`, whose buffer is reused (no allocation once it is large enough).
void StoredToText(Version v, const std::string& stored, std::string& out);
// Characters of a Shift-JIS text as a text column counts them (Jet 3: bytes).
size_t TextLength(Version v, const std::string& sjis);

// The default format of databases created without a version option; DAO 3.6 (MFC's
// version 0x601) makes Jet 4 databases, the older engines Jet 3 ones.
void SetEngineVersion(int mfcVersion);
Version DefaultCreateVersion();

// Whole-file helpers: read, and replace by writing beside and renaming over.
int32_t ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
int32_t ReplaceFile(const std::string& path, const std::vector<uint8_t>& data);
bool FileExists(const std::string& path);

}  // namespace jet
