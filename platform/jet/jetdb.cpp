/*
 * Builds and edits the in-memory model of a Jet database and converts its text between Shift-JIS
 * and the stored form. The catalog is itself a table, so each user table lives in two places: a
 * Table in db.tables and a catalog row, joined by the row index at the same position in
 * db.tableRow. AddTable and RemoveTable keep these in step. Names in Table are Shift-JIS, those in
 * catalog rows are in stored form. RowSize and MaxRowSize work out lengths in the page format
 * without writing anything.
 */
#include "platform/jet/jetdb.h"

#include <cstdint>

#include "common/cp932.h"
#include "platform/jet/bytes.h"
#include "platform/jet/jetint.h"

namespace jet {
namespace {
Version g_createVersion = Version::Jet4;

// Catalog ids of the three containers; tables hang under kTablesId.
constexpr int32_t kRootId = 0x0F000000, kTablesId = 0x0F000001, kDatabasesId = 0x0F000002,
                  kRelationshipsId = 0x0F000003;

// textChars counts characters, while the column length is in bytes: 128 gives 256 in Jet 4 and 128
// in Jet 3. It matters only for kText.
Column Col(Version v, const char* name, uint8_t type, uint16_t textChars = 0) {
  Column c;
  c.name = name;
  c.type = type;
  c.length = FixedSize(type);
  if (IsFixedType(type)) c.flags = kColFixed | kColUpdatable;
  if (type == kText) c.length = static_cast<uint16_t>(v == Version::Jet4 ? textChars * 2 : textChars);
  if (type == kBinary) c.length = 255;
  return c;
}

// Integers go in i, doubles and dates in d, and text in s in its stored form. A cell left
// untouched stays null.
Cell Num(int64_t v) { Cell c; c.null = false; c.i = v; return c; }
Cell Dbl(double v) { Cell c; c.null = false; c.d = v; return c; }
Cell Str(Version v, const char* s) { Cell c; c.null = false; c.s = TextToStored(v, s); return c; }

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
}  // namespace

bool IsFixedType(uint8_t t) {
  switch (t) {
    case kBool: case kByte: case kInt: case kLong: case kMoney: case kFloat: case kDouble:
    case kDate: case kGuid: case kNumeric: return true;
    default: return false;
  }
}

// Zero marks a type of variable length. The 1 for kBool serves the column definition; RowSize
// counts no data byte for it.
uint16_t FixedSize(uint8_t t) {
  switch (t) {
    case kBool: return 1;
    case kByte: return 1;
    case kInt: return 2;
    case kLong: case kFloat: return 4;
    case kMoney: case kDouble: case kDate: return 8;
    case kGuid: return 16;
    case kNumeric: return 17;
    default: return 0;
  }
}

bool IsLongValueType(uint8_t t) { return t == kMemo || t == kOle; }

int CatalogColumn(const Database& db, const char* name) {
  for (size_t i = 0; i < db.catalog.cols.size(); ++i)
    if (db.catalog.cols[i].name == name) return static_cast<int>(i);
  return -1;
}

void SetEngineVersion(int mfcVersion) {
  g_createVersion = mfcVersion >= 0x601 ? Version::Jet4 : Version::Jet3;
}
Version DefaultCreateVersion() { return g_createVersion; }

std::string TextToStored(Version v, const std::string& sjis) {
  if (v == Version::Jet3) return sjis;
  std::u16string u = cp932::ToUtf16(sjis);
  std::string out(u.size() * 2, '\0');
  for (size_t i = 0; i < u.size(); ++i) {
    out[2 * i] = char(u[i] & 0xFF);
    out[2 * i + 1] = char(u[i] >> 8);
  }
  return out;
}

// An odd last byte is dropped, since the halved size counts whole UTF-16 units only.
std::string StoredToText(Version v, const std::string& stored) {
  if (v == Version::Jet3) return stored;
  std::u16string u(stored.size() / 2, u'\0');
  for (size_t i = 0; i < u.size(); ++i)
    u[i] = char16_t(uint8_t(stored[2 * i]) | (uint8_t(stored[2 * i + 1]) << 8));
  return cp932::FromUtf16(u);
}

void StoredToText(Version v, const std::string& stored, std::string& out) {
  if (v == Version::Jet3) {
    out.assign(stored);
    return;
  }
  // As cp932::FromUtf16 with its '?' for characters the code page lacks, without the
  // UTF-16 copy in between.
  size_t n = stored.size() / 2;
  // Each UTF-16 unit gives at most two bytes, so this room is enough; the end is cut to what was
  // written.
  out.resize(n * 2);
  char* o = out.data();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(stored.data());
  for (size_t i = 0; i < n; ++i) {
    uint16_t c = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
    uint16_t code = cp932::FromUnicode(c);
    // Code 0 is also the proper result for U+0000, so only a nonzero character with code 0 counts
    // as unmapped.
    if (code == 0 && c != 0) {
      *o++ = '?';
    } else if (code > 0xFF) {
      *o++ = char(code >> 8);
      *o++ = char(code & 0xFF);
    } else {
      *o++ = char(code);
    }
  }
  out.resize(size_t(o - out.data()));
}

// Jet 3 measures text in bytes, Jet 4 in characters: one double-byte character counts 2 in the
// first and 1 in the second.
size_t TextLength(Version v, const std::string& sjis) {
  if (v == Version::Jet3) return sjis.size();
  size_t n = 0;
  for (size_t i = 0; i < sjis.size(); i += cp932::CharLen(sjis.c_str() + i)) ++n;
  return n;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // A trail byte can fall in the range of ASCII letters, so double-byte characters must match
    // exactly. Folding them would make 83 61 equal to 83 41, two different characters.
    if (cp932::IsLead(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

void MakeEmpty(Database& db, Version v, uint16_t langId, uint16_t codePage, double oleDate) {
  db = Database();
  db.version = v;
  db.langId = langId;
  db.codePage = codePage;
  Table& c = db.catalog;
  c.name = "MSysObjects";
  c.kind = 0x53;
  c.cols = {Col(v, "Id", kLong),          Col(v, "ParentId", kLong),
            Col(v, "Name", kText, 128),   Col(v, "Type", kInt),
            Col(v, "DateCreate", kDate),  Col(v, "DateUpdate", kDate),
            Col(v, "Owner", kBinary),     Col(v, "Flags", kLong),
            Col(v, "Database", kMemo),    Col(v, "Connect", kMemo),
            Col(v, "ForeignName", kText, 128), Col(v, "RmtInfoShort", kBinary),
            Col(v, "RmtInfoLong", kOle),  Col(v, "Lv", kOle),
            Col(v, "LvProp", kOle),       Col(v, "LvModule", kOle),
            Col(v, "LvExtra", kOle)};
  // Jet 3 text is in a code page, which the column must name; Jet 4 text is UTF-16, so the field
  // stays 0.
  for (Column& col : c.cols)
    if (col.type == kText || col.type == kMemo) {
      col.sortOrder = langId;
      col.codePage = v == Version::Jet3 ? codePage : 0;
    }
  // The fixed indexes follow the order of c.cols above, so the two must change together. Flags
  // pass through int32_t, making 0x80000000 negative in the cell; TableFlags casts back to the
  // same bits.
  auto row = [&](int32_t id, int32_t parent, const char* name, int type, uint32_t flags) {
    Row r(c.cols.size());
    r[0] = Num(id);
    r[1] = Num(parent);
    r[2] = Str(v, name);
    r[3] = Num(type);
    r[4] = Dbl(oleDate);
    r[5] = Dbl(oleDate);
    r[7] = Num(static_cast<int32_t>(flags));
    c.rows.push_back(std::move(r));
  };
  row(kTablesId, kRootId, "Tables", 3, 0x80000000u);
  row(kDatabasesId, kRootId, "Databases", 3, 0x80000000u);
  row(kRelationshipsId, kRootId, "Relationships", 3, 0x80000000u);
  row(kCatalogPage, kTablesId, "MSysObjects", 1, 0x80000002u);
}

// The tables are held by unique_ptr, so each gets a new Table, and pointers into db do not lead
// into the clone. The entries of tableRow are indexes and hold for the copy as they are.
Database Clone(const Database& db) {
  Database out;
  out.version = db.version;
  out.langId = db.langId;
  out.codePage = db.codePage;
  out.catalog = db.catalog;
  for (const auto& t : db.tables) out.tables.push_back(std::make_unique<Table>(*t));
  out.tableRow = db.tableRow;
  out.image = db.image;
  out.readDefs = db.readDefs;
  return out;
}

// The new table has no columns yet. The returned pointer survives later additions, because the
// vector moves only the owning pointers; RemoveTable on this table ends it.
Table* AddTable(Database& db, const std::string& name, double oleDate) {
  Table& c = db.catalog;
  Row r(c.cols.size());
  auto set = [&](const char* col, Cell cell) {
    int i = CatalogColumn(db, col);
    if (i >= 0) r[size_t(i)] = std::move(cell);
  };
  set("Id", Num(0));  // the page of the table definition, given when the file is written
  set("ParentId", Num(kTablesId));
  Cell n;
  n.null = false;
  n.s = TextToStored(db.version, name);
  set("Name", n);
  set("Type", Num(1));
  set("DateCreate", Dbl(oleDate));
  set("DateUpdate", Dbl(oleDate));
  set("Flags", Num(0));
  c.rows.push_back(std::move(r));
  c.changed = true;
  auto t = std::make_unique<Table>();
  t->name = name;
  db.tables.push_back(std::move(t));
  db.tableRow.push_back(c.rows.size() - 1);
  return db.tables.back().get();
}

void RemoveTable(Database& db, size_t index) {
  size_t row = db.tableRow[index];
  db.catalog.rows.erase(db.catalog.rows.begin() + static_cast<ptrdiff_t>(row));
  db.catalog.changed = true;
  db.tables.erase(db.tables.begin() + static_cast<ptrdiff_t>(index));
  db.tableRow.erase(db.tableRow.begin() + static_cast<ptrdiff_t>(index));
  // Erasing a catalog row moves the later ones up. With tableRow {4, 5, 6}, removing index 1
  // erases row 5 and leaves {4, 6}, which becomes {4, 5}.
  for (size_t& r : db.tableRow)
    if (r > row) --r;
}

int FindTable(const Database& db, const std::string& name) {
  for (size_t i = 0; i < db.tables.size(); ++i)
    if (SameName(db.tables[i]->name, name)) return static_cast<int>(i);
  return -1;
}

uint32_t TableFlags(const Database& db, size_t index) {
  int col = CatalogColumn(db, "Flags");
  if (col < 0) return 0;
  const Cell& c = db.catalog.rows[db.tableRow[index]][size_t(col)];
  return c.null ? 0 : static_cast<uint32_t>(c.i);
}

size_t MaxRowSize(Version v) {
  const Layout& L = LayoutOf(v == Version::Jet4);
  return L.page - L.dataFirstRow - 2;
}

// Null fixed columns still take their full width, while null variable ones add only their offset
// entry. The mask has one bit per column, booleans included. In Jet 4, a Long and a text stored in
// 4 bytes give 2 + 4 + 4, then 2 + 2 + 2 + 1: 17 bytes.
size_t RowSize(const Database& db, const Table& t, const Row& r) {
  bool j4 = db.version == Version::Jet4;
  size_t fixed = 0, var = 0, nvar = 0;
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const Column& c = t.cols[i];
    if (c.type == kBool) continue;
    if (IsFixedType(c.type)) {
      fixed += FixedSize(c.type);
      continue;
    }
    ++nvar;
    if (i >= r.size() || r[i].null) continue;
    size_t n = c.type == kOle ? r[i].s.size() : StoredForm(db.version, c, r[i].s).size();
    // A long value takes 12 bytes in the row, plus its data only up to kInlineLimit; a longer one
    // adds nothing more here.
    if (IsLongValueType(c.type))
      var += 12 + (n <= kInlineLimit ? n : 0);
    else
      var += n;
  }
  size_t mask = (t.cols.size() + 7) / 8;
  size_t n = (j4 ? 2 : 1) + fixed + var;
  if (nvar == 0) return n + mask;
  if (j4) return n + 2 + 2 * nvar + 2 + mask;
  // Jet 3: one-byte offsets with a jump table once the row passes 256 bytes.
  size_t tail = nvar + 1 + 1 + mask;
  // The jump table lengthens the row, which may call for another jump, so the count is repeated
  // until it settles. With n = 253 and tail = 4 the first pass gives 256 / 256 = 1, the second 257
  // / 256 = 1, and the row is 258 bytes.
  size_t jumps = 0;
  for (int k = 0; k < 16; ++k) {
    size_t j = (n + tail + jumps - 1) / 256;
    if (j == jumps) break;
    jumps = j;
  }
  // SIZE_MAX exceeds any page limit, so a row whose jumps do not fit compares as too large.
  if (!Jet3JumpsFit(n, jumps)) return SIZE_MAX;
  return n + tail + jumps;
}

}  // namespace jet
