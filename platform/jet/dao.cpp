/*
 * Provides DAO-style database, table definition and recordset classes over a jet::Database held in
 * memory. Opening a database reads the file into that model; table definitions and recordsets then
 * reach it through m_pDatabase, and Close writes the whole file back if the model is dirty.
 * Recordsets cache a pointer to their table and compare a generation number to learn when it must
 * be looked up again. Changes to a record go through a buffer that AddNew or Edit fills and Update
 * stores. Failures leave as CDaoException, raised through Throw.
 */
#include "platform/jet/dao.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "common/cp932.h"
#include "platform/jet/jetint.h"

namespace {

constexpr int32_t kErrOverflow = 3349, kErrRecordDeleted = 3167, kErrNoTableOpen = 3420;

// The noreturn mark matters to callers such as CDaoRecordset::Index, which ends in a Throw and has
// no return after it.
[[noreturn]] void Throw(int32_t code, const std::string& text = {}) { throw CDaoException(code, text); }

// Today as an OLE date (days since 30 December 1899), from the project's clock.
double OleNow() {
  sysclock::LocalTime t = sysclock::Now();
  int y = t.year, m = t.month, d = t.day;
  // Years are counted from 1 March, so January and February belong to the year before and a leap
  // day comes last in its year.
  y -= m <= 2;
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  // Day within that year, 1 March being 0. The fraction yields the days before each month: April
  // gives (153 * 1 + 2) / 5 = 31.
  int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days. 1 January 1970 checks the sum: year 1969, era 4, year 369 of it,
  // day 306, so 584388 + 135080 - 719468 = 0.
  int64_t days = int64_t(era) * 146097 + doe - 719468;  // since 1970-01-01
  // 1 January 1970 is OLE day 25569, and the time is the fraction of a day, so noon adds 0.5.
  return double(days + 25569) + (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

// Names of tables and fields: 1-64 characters, no control character, none of . ! ` [ ],
// and no leading blank.
bool ValidName(jet::Version v, const std::string& n) {
  // The length is measured as Jet 4 text whatever version the database has, so the limit is the
  // same for both.
  if (n.empty() || n[0] == ' ' || jet::TextLength(jet::Version::Jet4, n) > 64) return false;
  // Steps by whole characters: the second byte of a double-byte character can equal '[' , ']' or
  // '`' in code page 932 and must not count as one.
  for (size_t i = 0; i < n.size(); i += cp932::CharLen(n.c_str() + i)) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    if (cp932::IsLead(n[i])) continue;
    if (c < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']') return false;
  }
  (void)v;
  return true;
}

// LANGID=0x0411 and CP=932 out of a locale string.
void ParseLocale(const char* locale, uint16_t* lang, uint16_t* cp) {
  // Both outputs keep the caller's defaults unless a usable value is found.
  if (!locale) return;
  std::string s(locale);
  auto field = [&](const char* key, uint16_t* out) {
    size_t at = s.find(key);
    if (at == std::string::npos) return;
    const char* p = s.c_str() + at + std::strlen(key);
    char* end = nullptr;
    // Base 0 lets the prefix decide, so "0x0411" is read as hexadecimal and "932" as decimal.
    unsigned long v = std::strtoul(p, &end, 0);
    // A missing number, zero, or a value beyond 16 bits leaves the default in place.
    if (end != p && v > 0 && v <= 0xFFFF) *out = uint16_t(v);
  };
  field("LANGID=", lang);
  field("CP=", cp);
}

// A stored value into a variant; its text buffer is kept for the next value.
void FromCell(const jet::Database& db, const jet::Column& c, const jet::Cell& v, COleVariant& out) {
  out.cyVal = 0;
  // A Boolean column has no null, so such a cell goes on to the switch and comes out as true or
  // false.
  if (v.null && c.type != jet::kBool) {
    out.vt = COleVariant::kNull;
    out.bytes.clear();
    return;
  }
  switch (c.type) {
    // True is -1, the Automation convention; ToCell stores the same value.
    case jet::kBool: out.vt = COleVariant::kBool; out.boolVal = v.i != 0 ? -1 : 0; break;
    case jet::kByte: out.vt = COleVariant::kUI1; out.bVal = uint8_t(v.i); break;
    case jet::kInt: out.vt = COleVariant::kI2; out.iVal = int16_t(v.i); break;
    case jet::kLong: out.vt = COleVariant::kI4; out.lVal = int32_t(v.i); break;
    // Currency stays an integer of ten-thousandths, so it passes through without rounding.
    case jet::kMoney: out.vt = COleVariant::kCy; out.cyVal = v.i; break;
    case jet::kFloat: out.vt = COleVariant::kR4; out.fltVal = float(v.d); break;
    case jet::kDouble: out.vt = COleVariant::kR8; out.dblVal = v.d; break;
    case jet::kDate: out.vt = COleVariant::kDate; out.date = v.d; break;
    case jet::kText: case jet::kMemo:
      out.vt = COleVariant::kBstr;
      jet::StoredToText(db.version, v.s, out.bytes);
      // Returns here, as the binary case does, because the clear after the switch would wipe the
      // text just stored.
      return;
    default:
      out.vt = COleVariant::kBinary;
      out.bytes.assign(v.s);
      return;
  }
  out.bytes.clear();
}

// Text of a number for a text or memo column, used by ToCell.
std::string NumberText(const COleVariant& v) {
  char buf[64];
  switch (v.vt) {
    case COleVariant::kBool: return v.boolVal ? "True" : "False";
    case COleVariant::kUI1: std::snprintf(buf, sizeof buf, "%u", v.bVal); break;
    case COleVariant::kI2: std::snprintf(buf, sizeof buf, "%d", v.iVal); break;
    case COleVariant::kI4: std::snprintf(buf, sizeof buf, "%d", v.lVal); break;
    case COleVariant::kCy: {
      // The sign is printed apart, since -5000 / 10000 is 0 and would lose it; -5000 has to give
      // "-0.5".
      int64_t a = v.cyVal < 0 ? -v.cyVal : v.cyVal;
      std::snprintf(buf, sizeof buf, "%s%lld.%04lld", v.cyVal < 0 ? "-" : "", (long long)(a / 10000), (long long)(a % 10000));
      std::string s(buf);
      while (s.back() == '0') s.pop_back();
      // Zeros are stripped up to the point and then the point itself: 100000 goes from "10.0000"
      // to "10." to "10", so the zero of the whole part stays.
      if (s.back() == '.') s.pop_back();
      return s;
    }
    // Seven digits suit a float; with fifteen, 0.1 would show the error of its conversion to
    // double.
    case COleVariant::kR4: std::snprintf(buf, sizeof buf, "%.7g", double(v.fltVal)); break;
    // Dates land here as well and come out as their day number.
    default: { double d = 0; v.ToDouble(&d); std::snprintf(buf, sizeof buf, "%.15g", d); break; }
  }
  return buf;
}

// Converts a value to what the column stores, or throws if it has the wrong type or does not fit.
// SetFieldValue assigns the result afterwards, so a failed conversion leaves the edit buffer as it
// was.
jet::Cell ToCell(const jet::Database& db, const jet::Column& c, const COleVariant& v) {
  jet::Cell out;
  if (v.IsNull()) {
    // A null given to a Boolean column is stored as a value, in line with FromCell, which reads no
    // null there.
    if (c.type == jet::kBool) out.null = false;
    return out;
  }
  out.null = false;
  auto number = [&]() {
    double d;
    if (!v.ToDouble(&d)) Throw(jet::kErrTypeMismatch, "data type conversion error");
    return d;
  };
  auto whole = [&](double lo, double hi) {
    // Rounds to the nearest whole number, halves to the even one in the default rounding mode: 2.5
    // gives 2 and 3.5 gives 4. The range is tested after rounding, so a byte column takes 255.4
    // but not 255.5.
    double d = std::nearbyint(number());
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(d >= lo && d <= hi)) Throw(kErrOverflow, "numeric field overflow");
    return int64_t(d);
  };
  switch (c.type) {
    case jet::kBool: out.i = number() != 0 ? -1 : 0; break;
    case jet::kByte: out.i = whole(0, 255); break;
    case jet::kInt: out.i = whole(-32768, 32767); break;
    case jet::kLong: out.i = whole(-2147483648.0, 2147483647.0); break;
    case jet::kMoney:
      // Copied as an integer; a double holds about 15 to 16 digits and would spoil large amounts.
      if (v.vt == COleVariant::kCy) {
        out.i = v.cyVal;
      } else {
        // Scales to ten-thousandths and rounds: 1.23456 becomes 12346, that is 1.2346.
        double d = std::nearbyint(number() * 10000.0);
        // The limit lies a little below 2^63, about 9.223e18, which keeps the cast to int64_t
        // defined. The negation catches NaN.
        if (!(std::fabs(d) < 9.2e18)) Throw(kErrOverflow, "numeric field overflow");
        out.i = int64_t(d);
      }
      break;
    case jet::kFloat: {
      double d = number();
      // Tested before narrowing, because a double beyond the float range has no proper float
      // value.
      if (std::fabs(d) > 3.402823466e38) Throw(kErrOverflow, "numeric field overflow");
      out.d = float(d);
      break;
    }
    case jet::kDouble: case jet::kDate: out.d = number(); break;
    case jet::kText: case jet::kMemo: {
      std::string s = v.vt == COleVariant::kBstr || v.vt == COleVariant::kBinary ? v.bytes : NumberText(v);
      if (c.type == jet::kText) {
        // Jet 4 columns give their length in bytes, two for each character, so a length of 100
        // admits 50 characters.
        size_t chars = db.version == jet::Version::Jet4 ? c.length / 2u : c.length;
        if (jet::TextLength(db.version, s) > chars) Throw(jet::kErrFieldTooSmall, "the field is too small for the data");
      }
      out.s = jet::TextToStored(db.version, s);
      break;
    }
    default:
      if (v.vt != COleVariant::kBinary && v.vt != COleVariant::kBstr) Throw(jet::kErrTypeMismatch, "data type conversion error");
      out.s = v.bytes;
      if (c.type == jet::kBinary && out.s.size() > c.length) Throw(jet::kErrFieldTooSmall, "the field is too small for the data");
      // These types have a fixed size: shorter data is filled up with zero bytes and longer data
      // is cut.
      if (c.type == jet::kGuid || c.type == jet::kNumeric) out.s.resize(jet::FixedSize(c.type), '\0');
      break;
  }
  return out;
}

}  // namespace

bool COleVariant::IsNumber() const {
  switch (vt) {
    case kBool: case kUI1: case kI2: case kI4: case kR4: case kR8: case kCy: case kDate: return true;
    default: return false;
  }
}

// Returns false and leaves *out alone when there is no number. Text may have blanks around the
// number but nothing else, so " 12 " is 12 while "12 km" fails.
bool COleVariant::ToDouble(double* out) const {
  switch (vt) {
    case kBool: *out = boolVal; return true;
    case kUI1: *out = bVal; return true;
    case kI2: *out = iVal; return true;
    case kI4: *out = lVal; return true;
    case kR4: *out = fltVal; return true;
    case kR8: *out = dblVal; return true;
    case kDate: *out = date; return true;
    case kCy: *out = double(cyVal) / 10000.0; return true;
    case kBstr: {
      const char* p = bytes.c_str();
      while (*p == ' ') ++p;
      char* end = nullptr;
      double d = std::strtod(p, &end);
      // strtod took no character at all, so the text does not start with a number.
      if (end == p) return false;
      while (*end == ' ') ++end;
      if (*end) return false;
      *out = d;
      return true;
    }
    default: return false;
  }
}

// ---- database

CDaoDatabase::CDaoDatabase() : m_pWorkspace(&workspace_) {}

// A transaction is a copy of the whole model taken at its start. Edits go on in the live model,
// and a second BeginTrans before the first has ended is refused.
void CDaoWorkspace::BeginTrans() {
  jet::Database& db = m_pDatabase->Model();
  if (saved_) Throw(3003, "a transaction is already under way");
  saved_ = std::make_unique<jet::Database>(jet::Clone(db));
  // The flag is kept with the copy, because edits made before the transaction must still be
  // written after a rollback.
  savedDirty_ = m_pDatabase->dirty_;
}

void CDaoWorkspace::CommitTrans() {
  // Called for its check alone: it throws if the database is not open.
  m_pDatabase->Model();
  if (!saved_) Throw(3034, "commit without a transaction");
  // The live model already holds the changes, so committing just drops the copy. The file is not
  // written until Close.
  saved_.reset();
}

void CDaoWorkspace::Rollback() {
  m_pDatabase->Model();
  if (!saved_) Throw(3034, "rollback without a transaction");
  // Replaces the model object and destroys the old one, so a table pointer taken from it is no
  // longer valid. The new generation below makes recordsets look their table up again.
  m_pDatabase->db_ = std::move(saved_);
  m_pDatabase->dirty_ = savedDirty_;
  ++m_pDatabase->generation_;
}

// A destructor must not throw, so a failed write goes unreported here. Code that needs to know
// must call Close itself.
CDaoDatabase::~CDaoDatabase() {
  try {
    Close();
  } catch (const CDaoException&) {
  }
}

jet::Database& CDaoDatabase::Model() {
  if (!db_) Throw(3420, "the database is not open");
  return *db_;
}

void CDaoDatabase::Open(const char* path, bool exclusive, bool readOnly, const char* connect) {
  if (db_) Throw(3356, "the database is already open");
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  int32_t e = jet::ReadFileBytes(path, *bytes);
  if (e) Throw(e, "cannot read the database file");
  // An empty file is reported like a missing one; Create accepts such a file as a place to write
  // to.
  if (bytes->empty()) Throw(jet::kErrFileNotFound, "the file holds no database");
  auto db = std::make_unique<jet::Database>();
  std::string where;
  // The tables' rows stay in the file's bytes until they are changed.
  e = jet::ReadKept(std::move(bytes), *db, &where);
  if (e) Throw(e, where);
  // The model is handed over once reading has succeeded, so a failed Open leaves the object closed
  // and ready for another try.
  db_ = std::move(db);
  path_ = path;
  readOnly_ = readOnly;
  dirty_ = false;
  ++generation_;
}

void CDaoDatabase::Create(const char* path, const char* locale, int options) {
  if (db_) Throw(3356, "the database is already open");
  // An empty file is a place kept for the new database; anything else is not overwritten.
  std::vector<uint8_t> old;
  if (jet::FileExists(path) && (jet::ReadFileBytes(path, old) != 0 || !old.empty()))
    Throw(jet::kErrDatabaseExists, "the database already exists");
  // With both version bits set, Jet 3 wins because it is tested first; with neither, the library's
  // default applies.
  jet::Version v = (options & dbVersion30) ? jet::Version::Jet3
                   : (options & dbVersion40) ? jet::Version::Jet4 : jet::DefaultCreateVersion();
  // Used where the locale string gives no language or code page.
  uint16_t lang = 0x0409, cp = 1252;
  ParseLocale(locale, &lang, &cp);
  auto db = std::make_unique<jet::Database>();
  jet::MakeEmpty(*db, v, lang, cp, OleNow());
  std::vector<uint8_t> bytes;
  // The file is written before db_ is set, so if this fails the object stays closed. On success
  // the model matches the file and starts out not dirty.
  int32_t e = jet::Write(*db, bytes);
  if (!e) e = jet::ReplaceFile(path, bytes);
  if (e) Throw(e, "cannot create the database file");
  db_ = std::move(db);
  path_ = path;
  readOnly_ = false;
  dirty_ = false;
  ++generation_;
}

void CDaoDatabase::Close() {
  // Closing twice does no harm, which the destructor relies on after an explicit Close.
  if (!db_) return;
  // What a transaction left uncommitted is dropped, as DAO does on close.
  if (workspace_.saved_) workspace_.Rollback();
  // Taken out of the object before writing, so the database counts as closed even when the write
  // throws. The changes go with the local model in that case.
  std::unique_ptr<jet::Database> db = std::move(db_);
  ++generation_;
  // An unchanged or read-only database leaves its file untouched.
  if (!dirty_ || readOnly_) return;
  dirty_ = false;
  std::vector<uint8_t> bytes;
  std::string where;
  int32_t e = jet::Write(*db, bytes, &where);
  // The file is replaced after the whole image has been built in memory, so an error in building
  // it leaves the old file as it was.
  if (!e) e = jet::ReplaceFile(path_, bytes);
  if (e) Throw(e, "cannot write the database file " + where);
}

int16_t CDaoDatabase::GetTableDefCount() { return int16_t(Model().tables.size()); }

void CDaoDatabase::GetTableDefInfo(int index, CDaoTableDefInfo& info, uint32_t) {
  jet::Database& db = Model();
  if (index < 0 || size_t(index) >= db.tables.size()) Throw(jet::kErrItemNotFound, "item not found in this collection");
  info.m_strName = db.tables[size_t(index)]->name;
  // The list can include system tables; callers tell them apart by these flags.
  info.m_lAttributes = jet::TableFlags(db, size_t(index));
  info.m_lRecordCount = int32_t(jet::RowCount(*db.tables[size_t(index)]));
}

void CDaoDatabase::GetTableDefInfo(const char* name, CDaoTableDefInfo& info, uint32_t options) {
  // A null name is searched as an empty one, so it ends in the same error as an unknown name.
  int i = jet::FindTable(Model(), name ? name : "");
  if (i < 0) Throw(jet::kErrItemNotFound, "item not found in this collection");
  GetTableDefInfo(i, info, options);
}

void CDaoDatabase::DeleteTableDef(const char* name) {
  jet::Database& db = Model();
  int i = jet::FindTable(db, name ? name : "");
  if (i < 0) Throw(jet::kErrItemNotFound, "item not found in this collection");
  if (jet::TableFlags(db, size_t(i)) & dbSystemObject) Throw(3033, "no permission on a system table");
  jet::RemoveTable(db, size_t(i));
  // Recordsets hold pointers to tables, so a change to the set of tables has to be announced.
  Reshaped();
}

// ---- table definition

jet::Table& CDaoTableDef::Table() {
  if (!open_) Throw(kErrNoTableOpen, "the table definition is not open");
  jet::Database& db = m_pDatabase->Model();
  // Looked up by name on each call instead of keeping a pointer, so a table deleted in the
  // meantime gives an error here.
  int i = jet::FindTable(db, name_);
  if (i < 0) Throw(jet::kErrItemNotFound, "item not found in this collection");
  return *db.tables[size_t(i)];
}

// The table being defined if Create has started one, otherwise the open one. This lets the field
// methods work the same before and after Append.
jet::Table& CDaoTableDef::Defining() {
  if (pending_) return *pending_;
  return Table();
}

void CDaoTableDef::Open(const char* name) {
  if (IsOpen()) Throw(3219, "the table definition is already open");
  jet::Database& db = m_pDatabase->Model();
  int i = jet::FindTable(db, name ? name : "");
  if (i < 0) Throw(jet::kErrItemNotFound, "item not found in this collection");
  // Keeps the name as the database spells it, not as the caller did.
  name_ = db.tables[size_t(i)]->name;
  open_ = true;
}

// Starts a table that lives in this object alone. The database learns of it in Append, and Close
// before that discards it.
void CDaoTableDef::Create(const char* name, int32_t) {
  if (IsOpen()) Throw(3219, "the table definition is already open");
  jet::Database& db = m_pDatabase->Model();
  std::string n = name ? name : "";
  if (!ValidName(db.version, n)) Throw(jet::kErrInvalidName, "not a valid name");
  pending_ = std::make_unique<jet::Table>();
  pending_->name = n;
  name_ = n;
}

// Adds a column to the pending table or, if none is pending, to the open one, whose records are
// then extended to match.
void CDaoTableDef::CreateField(const char* name, int16_t type, int32_t size, int32_t) {
  jet::Database& db = m_pDatabase->Model();
  jet::Table& t = Defining();
  std::string n = name ? name : "";
  if (!ValidName(db.version, n)) Throw(jet::kErrInvalidName, "not a valid name");
  for (const jet::Column& c : t.cols)
    if (jet::SameName(c.name, n)) Throw(jet::kErrDuplicateField, "a field of that name exists");
  if (t.cols.size() >= 255) Throw(jet::kErrTooManyColumns, "too many fields");
  jet::Column c;
  c.name = n;
  switch (type) {
    case dbBoolean: case dbByte: case dbInteger: case dbLong: case dbCurrency: case dbSingle:
    case dbDouble: case dbDate: case dbGUID:
      c.type = uint8_t(type);
      c.flags = jet::kColFixed | jet::kColUpdatable;
      // The size of these types follows from the type; the size argument is ignored.
      c.length = jet::FixedSize(c.type);
      break;
    case dbText: case dbBinary:
      if (size <= 0) size = type == dbText ? 50 : 255;
      if (size > 255) Throw(jet::kErrBadSize, "the field size is not valid");
      c.type = uint8_t(type);
      // Jet 4 text takes two bytes for each character, so a size of 50 is kept as 100.
      // GetFieldInfo halves it again.
      c.length = uint16_t(db.version == jet::Version::Jet4 && type == dbText ? size * 2 : size);
      break;
    case dbMemo: case dbLongBinary:
      c.type = uint8_t(type);
      c.length = 0;
      break;
    default:
      Throw(jet::kErrInvalidFieldType, "not a valid field type");
  }
  if (c.type == jet::kText || c.type == jet::kMemo) {
    c.sortOrder = db.langId;
    if (db.version == jet::Version::Jet3) c.codePage = db.codePage;
    else c.extFlags = 0x01;  // compressed Unicode
  }
  // Rows still in the file's bytes are decoded before the column is added, while the column list
  // matches their layout. If one cannot be read, the table has not been altered yet.
  if (!pending_ && jet::TakeRows(t)) Throw(jet::kErrCorrupt, "a record cannot be read");
  t.changed = true;
  t.cols.push_back(c);
  if (!pending_) {
    for (jet::Row& r : t.rows) {
      // Older records get an empty cell for the new column; a Boolean cell must be marked not
      // null.
      r.resize(t.cols.size());
      if (c.type == jet::kBool) r.back().null = false;
    }
    m_pDatabase->Reshaped();
  }
}

void CDaoTableDef::Append() {
  if (!pending_) Throw(3219, "nothing to append");
  jet::Database& db = m_pDatabase->Model();
  if (pending_->cols.empty()) Throw(jet::kErrNoFields, "no field defined");
  if (jet::FindTable(db, pending_->name) >= 0) Throw(jet::kErrTableExists, "the table exists");
  // The checks above come first, so a refused Append keeps the pending definition and can be
  // repeated.
  jet::Table* t = jet::AddTable(db, pending_->name, OleNow());
  t->cols = std::move(pending_->cols);
  pending_.reset();
  // From here on the object refers to the new table through name_, which Create set.
  open_ = true;
  m_pDatabase->Reshaped();
}

void CDaoTableDef::Close() {
  pending_.reset();
  open_ = false;
}

int16_t CDaoTableDef::GetFieldCount() { return int16_t(Defining().cols.size()); }

void CDaoTableDef::GetFieldInfo(int index, CDaoFieldInfo& info, uint32_t) {
  jet::Table& t = Defining();
  if (index < 0 || size_t(index) >= t.cols.size()) Throw(jet::kErrItemNotFound, "item not found in this collection");
  const jet::Column& c = t.cols[size_t(index)];
  bool j4 = m_pDatabase->Model().version == jet::Version::Jet4;
  info.m_strName = c.name;
  info.m_nType = c.type;
  // Reports characters, not bytes: a Jet 4 text column of 100 bytes has size 50.
  info.m_lSize = c.type == jet::kText && j4 ? c.length / 2 : c.length;
  if (c.type == jet::kBool) info.m_lSize = 1;
  info.m_lAttributes = (c.flags & jet::kColFixed) ? dbFixedField : dbVariableField;
  info.m_nOrdinalPosition = int16_t(index);
}

void CDaoTableDef::GetFieldInfo(const char* name, CDaoFieldInfo& info, uint32_t options) {
  jet::Table& t = Defining();
  for (size_t i = 0; i < t.cols.size(); ++i)
    if (jet::SameName(t.cols[i].name, name ? name : "")) return GetFieldInfo(int(i), info, options);
  Throw(jet::kErrItemNotFound, "item not found in this collection");
}

int32_t CDaoTableDef::GetRecordCount() { return int32_t(jet::RowCount(Defining())); }

// ---- recordset

jet::Table& CDaoRecordset::T() {
  if (!open_) Throw(kErrNoTableOpen, "the recordset is not open");
  // The pointer is trusted while the generation stands still. Open, Close and Rollback raise it,
  // since each of them replaces or drops the model.
  if (!cached_ || generation_ != m_pDatabase->Generation()) {
    jet::Database& db = m_pDatabase->Model();
    int i = jet::FindTable(db, table_);
    if (i < 0) Throw(jet::kErrItemNotFound, "the table has gone");
    cached_ = db.tables[size_t(i)].get();
    generation_ = m_pDatabase->Generation();
  }
  return *cached_;
}

void CDaoRecordset::Open(CDaoTableDef* tableDef, int openType, int) {
  if (open_) Throw(3219, "the recordset is already open");
  if (!tableDef) Throw(kErrNoTableOpen, "no table definition");
  // The type is checked but not kept, so the accepted types share the same behaviour.
  if (openType != dbOpenTable && openType != dbOpenDynaset && openType != dbOpenSnapshot)
    Throw(3001, "invalid argument");
  // Needs a definition that is open in the database; one still pending is refused by Table.
  jet::Table& t = tableDef->Table();
  table_ = t.name;
  open_ = true;
  cached_ = nullptr;
  viewOf_ = nullptr;
  // The first record, or in an empty table the position where IsBOF and IsEOF both hold.
  pos_ = 0;
  deleted_ = false;
  mode_ = kNone;
}

void CDaoRecordset::Close() {
  open_ = false;
  cached_ = nullptr;
  mode_ = kNone;
}

int64_t CDaoRecordset::Count() { return int64_t(jet::RowCount(T())); }

// Positions run from -1, before the first record, to Count(), after the last.
bool CDaoRecordset::IsBOF() { return Count() == 0 || pos_ < 0; }
bool CDaoRecordset::IsEOF() { return Count() == 0 || pos_ >= Count(); }

// Expects a valid position, so callers run NeedCurrent first. For a stored table the result refers
// to view_ and lasts until the next decoding.
const jet::Row& CDaoRecordset::Current() {
  jet::Table& t = T();
  if (!t.stored) return t.rows[size_t(pos_)];
  // A stored row is decoded once for all the fields read from it.
  if (viewOf_ != t.stored.get() || viewPos_ != pos_ || viewGeneration_ != m_pDatabase->Generation()) {
    // Cleared before decoding, so a failure cannot leave a half-filled view that passes for a
    // valid one.
    viewOf_ = nullptr;
    if (!jet::RowAt(t, size_t(pos_), view_)) Throw(jet::kErrCorrupt, "the record cannot be read");
    viewOf_ = t.stored.get();
    viewPos_ = pos_;
    viewGeneration_ = m_pDatabase->Generation();
  }
  return view_;
}

// Brings the rows into memory before they are changed. The decoded view is dropped because the
// stored data it was tied to is no longer in use.
jet::Table& CDaoRecordset::Own() {
  jet::Table& t = T();
  if (t.stored) {
    if (jet::TakeRows(t)) Throw(jet::kErrCorrupt, "a record cannot be read");
    viewOf_ = nullptr;
  }
  return t;
}

// After a deletion pos_ stays in place and deleted_ marks that no record is current, although
// another row may have moved into that slot.
void CDaoRecordset::NeedCurrent() {
  if (pos_ < 0 || pos_ >= Count()) Throw(jet::kErrNoCurrentRecord, "no current record");
  if (deleted_) Throw(kErrRecordDeleted, "the record is deleted");
}

void CDaoRecordset::MoveFirst() {
  if (Count() == 0) Throw(jet::kErrNoCurrentRecord, "no current record");
  mode_ = kNone;
  deleted_ = false;
  pos_ = 0;
}

void CDaoRecordset::MoveLast() {
  if (Count() == 0) Throw(jet::kErrNoCurrentRecord, "no current record");
  mode_ = kNone;
  deleted_ = false;
  pos_ = Count() - 1;
}

void CDaoRecordset::MoveNext() {
  if (IsEOF()) Throw(jet::kErrNoCurrentRecord, "no current record");
  mode_ = kNone;
  // Deleting row 1 of rows 0 to 4 moves the old row 2 to index 1, so the next record is already at
  // pos_ and a step would skip it.
  if (!deleted_) ++pos_;
  deleted_ = false;
}

void CDaoRecordset::MovePrev() {
  if (IsBOF()) Throw(jet::kErrNoCurrentRecord, "no current record");
  mode_ = kNone;
  deleted_ = false;
  --pos_;
}

void CDaoRecordset::Move(int32_t rows) {
  int64_t n = Count();
  if (rows != 0 && (pos_ < 0 || pos_ >= n)) Throw(jet::kErrNoCurrentRecord, "no current record");
  // Move(0) stays put but needs a live record, and it drops a pending edit like the other moves.
  if (rows == 0) NeedCurrent();
  mode_ = kNone;
  // After a deletion the first forward step is already done: from a deleted row 1, Move(1) ends at
  // 1 and Move(2) at 2. Backward moves need no correction, so Move(-1) ends at 0.
  int64_t to = pos_ + rows - (deleted_ && rows > 0 ? 1 : 0);
  deleted_ = false;
  // Moves that go too far stop at -1 or at the row count, the positions that IsBOF and IsEOF
  // report.
  pos_ = to < 0 ? -1 : to > n ? n : to;
}

int32_t CDaoRecordset::GetAbsolutePosition() {
  if (pos_ < 0 || pos_ >= Count() || deleted_) return -1;
  return int32_t(pos_);
}

int32_t CDaoRecordset::GetRecordCount() { return int32_t(Count()); }

void CDaoRecordset::AddNew() {
  jet::Table& t = T();
  if (m_pDatabase->ReadOnly()) Throw(3027, "the database is read-only");
  // Starts from one fresh cell for each column. The table and the current position do not change
  // until Update.
  buffer_.assign(t.cols.size(), jet::Cell());
  for (size_t i = 0; i < t.cols.size(); ++i)
    if (t.cols[i].type == jet::kBool) buffer_[i].null = false;
  mode_ = kAdding;
}

void CDaoRecordset::Edit() {
  jet::Table& t = T();
  if (m_pDatabase->ReadOnly()) Throw(3027, "the database is read-only");
  NeedCurrent();
  // Edits a copy, so CancelUpdate or a move can drop the changes without touching the table.
  buffer_ = Current();
  // A record may hold fewer cells than the table has columns; filling it up lets SetFieldValue use
  // any valid index.
  buffer_.resize(t.cols.size());
  mode_ = kEditing;
}

void CDaoRecordset::Update() {
  // Rows are decoded into memory just when there is something to store; without an edit the call
  // fails below and the table stays as it was.
  jet::Table& t = mode_ == kNone ? T() : Own();
  if (mode_ == kNone) Throw(jet::kErrUpdateWithoutEdit, "update without AddNew or Edit");
  jet::Database& db = m_pDatabase->Model();
  // Tested before the table is changed. A record that is too large ends the edit, so the caller
  // must begin again with AddNew or Edit.
  if (jet::RowSize(db, t, buffer_) > jet::MaxRowSize(db.version)) {
    mode_ = kNone;
    Throw(jet::kErrRecordTooLarge, "the record is too large");
  }
  t.changed = true;
  if (mode_ == kAdding) {
    // A position past the end must stay there: with 3 rows and pos_ 3, the new row would otherwise
    // become current, so pos_ goes to 4. A position on a record is left alone.
    bool atEnd = pos_ >= int64_t(t.rows.size());
    t.rows.push_back(std::move(buffer_));
    if (atEnd) pos_ = int64_t(t.rows.size());
  } else {
    // Checked again because the table may have lost rows since Edit, for instance through another
    // recordset on it.
    NeedCurrent();
    t.rows[size_t(pos_)] = std::move(buffer_);
  }
  buffer_.clear();
  mode_ = kNone;
  m_pDatabase->Touch();
}

void CDaoRecordset::CancelUpdate() {
  mode_ = kNone;
  buffer_.clear();
}

void CDaoRecordset::Delete() {
  jet::Table& t = T();
  if (m_pDatabase->ReadOnly()) Throw(3027, "the database is read-only");
  NeedCurrent();
  // Comes after the checks, so a refused deletion decodes nothing. It works on the same table
  // object, which keeps t valid.
  Own();
  t.changed = true;
  t.rows.erase(t.rows.begin() + pos_);
  // pos_ now points at the record that followed, or past the end; the flag keeps it from being
  // read as the current one until a move.
  deleted_ = true;
  mode_ = kNone;
  m_pDatabase->Touch();
}

int CDaoRecordset::Index(const char* name) {
  jet::Table& t = T();
  for (size_t i = 0; i < t.cols.size(); ++i)
    if (jet::SameName(t.cols[i].name, name ? name : "")) return int(i);
  Throw(jet::kErrItemNotFound, "item not found in this collection");
}

COleVariant CDaoRecordset::GetFieldValue(int index) {
  COleVariant v;
  GetFieldValue(index, v);
  return v;
}

COleVariant CDaoRecordset::GetFieldValue(const char* name) { return GetFieldValue(Index(name)); }

void CDaoRecordset::GetFieldValue(int index, COleVariant& value) {
  jet::Table& t = T();
  if (index < 0 || size_t(index) >= t.cols.size()) Throw(jet::kErrItemNotFound, "item not found in this collection");
  const jet::Database& db = m_pDatabase->Model();
  // While a record is being added or edited, fields are read from the buffer, so values already
  // set are seen before Update.
  if (mode_ != kNone) return FromCell(db, t.cols[size_t(index)], buffer_[size_t(index)], value);
  NeedCurrent();
  const jet::Row& r = Current();
  static const jet::Cell kNull;
  // A record with fewer cells than the table has columns reads as null in the missing ones.
  FromCell(db, t.cols[size_t(index)], size_t(index) < r.size() ? r[size_t(index)] : kNull, value);
}

void CDaoRecordset::SetFieldValue(int index, const COleVariant& value) {
  jet::Table& t = T();
  if (index < 0 || size_t(index) >= t.cols.size()) Throw(jet::kErrItemNotFound, "item not found in this collection");
  if (mode_ == kNone) Throw(jet::kErrUpdateWithoutEdit, "update without AddNew or Edit");
  // Changes the buffer alone; the record itself is replaced in Update.
  buffer_[size_t(index)] = ToCell(m_pDatabase->Model(), t.cols[size_t(index)], value);
}

void CDaoRecordset::SetFieldValue(const char* name, const COleVariant& value) { SetFieldValue(Index(name), value); }

int16_t CDaoRecordset::GetFieldCount() { return int16_t(T().cols.size()); }
