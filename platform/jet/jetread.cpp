// Reader of .mdb pages: header page, table definitions, usage maps, data pages and long
// values. Every offset, count and chain taken from the file is bounded by the file itself,
// so a damaged page gives kErrCorrupt and never a read outside the image or a loop.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/jet/bytes.h"
#include "platform/jet/jetdb.h"
#include "platform/jet/jetint.h"

namespace jet {

namespace {
// Jet 4 text into out (its buffer reused): the compressed form expanded, else the UCS-2 bytes.
void ExpandTextTo(const uint8_t* p, size_t n, std::string& out) {
  if (n < 2 || p[0] != 0xFF || p[1] != 0xFE) {
    out.assign(reinterpret_cast<const char*>(p), n & ~size_t(1));
    return;
  }
  // At most two bytes out for each byte in: written in place, cut to size at the end.
  out.resize(2 * n);
  char* o = out.data();
  bool one = true;
  for (size_t i = 2; i < n;) {
    if (p[i] == 0) {
      one = !one;
      ++i;
    } else if (one) {
      *o++ = char(p[i]);
      *o++ = '\0';
      ++i;
    } else {
      if (i + 1 >= n) break;
      *o++ = char(p[i]);
      *o++ = char(p[i + 1]);
      i += 2;
    }
  }
  out.resize(size_t(o - out.data()));
}
}  // namespace

std::string ExpandText(const uint8_t* p, size_t n) {
  std::string out;
  ExpandTextTo(p, n, out);
  return out;
}

namespace {

struct Damaged {
  std::string where;
};

class PageReader {
 public:
  PageReader(const uint8_t* d, size_t n, bool jet4)
      : d_(d), L_(LayoutOf(jet4)), jet4_(jet4), pages_(uint32_t(std::min<size_t>(n / LayoutOf(jet4).page, 0x00FFFFFF))) {}

  uint32_t Pages() const { return pages_; }
  bool Jet4() const { return jet4_; }
  const Layout& L() const { return L_; }

  const uint8_t* Page(uint32_t pg, const char* what) const {
    if (pg == 0 || pg >= pages_) Fail(what, pg, "page outside the file");
    return d_ + size_t(pg) * L_.page;
  }

  [[noreturn]] static void Fail(const char* what, uint32_t pg, const char* why) {
    throw Damaged{std::string(what) + " (page " + std::to_string(pg) + "): " + why};
  }

  // One row of a data or long-value page: its bytes, following an overflow pointer once.
  // Deleted rows give false.
  bool RowOf(uint32_t pg, uint32_t row, const uint8_t** p, size_t* n, const char* what, int depth = 0) const {
    const uint8_t* page = Page(pg, what);
    if (page[0] != 0x01) Fail(what, pg, "not a data page");
    uint32_t count = Le16(page + L_.dataRowCount);
    uint32_t first = L_.dataFirstRow;
    if (first + 2 * count > L_.page) Fail(what, pg, "row count too large");
    if (row >= count) Fail(what, pg, "row number past the row count");
    uint16_t slot = Le16(page + first + 2 * row);
    uint32_t start = slot & 0x1FFF;
    uint32_t end = row == 0 ? L_.page : (Le16(page + first + 2 * (row - 1)) & 0x1FFF);
    if (start < first + 2 * count || start > end || end > L_.page)
      Fail(what, pg, "row outside its page");
    if (slot & 0x4000) {
      if (depth > 0 || end - start < 4) Fail(what, pg, "bad overflow pointer");
      uint32_t ptr = Le32(page + start);
      return RowOf(ptr >> 8, ptr & 0xFF, p, n, what, depth + 1);
    }
    if ((slot & 0x8000) && depth == 0) return false;
    *p = page + start;
    *n = end - start;
    return true;
  }

  // The pages a usage map row names, ascending.
  std::vector<uint32_t> Map(uint32_t ptr, const char* what) const {
    const uint8_t* m;
    size_t n;
    if (!RowOf(ptr >> 8, ptr & 0xFF, &m, &n, what) || n < 1) Fail(what, ptr >> 8, "usage map missing");
    std::vector<uint32_t> out;
    if (m[0] == 0) {
      if (n < 5) Fail(what, ptr >> 8, "usage map too short");
      uint32_t base = Le32(m + 1);
      for (size_t i = 0; i < (n - 5) * 8; ++i)
        if (m[5 + i / 8] & (1u << (i % 8))) {
          uint64_t pg = uint64_t(base) + i;
          if (pg < pages_) out.push_back(uint32_t(pg));
        }
    } else if (m[0] == 1) {
      uint32_t span = (L_.page - 4) * 8;
      for (size_t k = 0; 1 + 4 * k + 4 <= n && uint64_t(k) * span < pages_; ++k) {
        uint32_t mp = Le32(m + 1 + 4 * k);
        if (mp == 0) continue;
        const uint8_t* bits = Page(mp, what);
        if (bits[0] != 0x05) Fail(what, mp, "not a usage map page");
        for (uint32_t i = 0; i < span; ++i)
          if (bits[4 + i / 8] & (1u << (i % 8))) {
            uint64_t pg = uint64_t(k) * span + i;
            if (pg < pages_) out.push_back(uint32_t(pg));
          }
      }
    } else {
      Fail(what, ptr >> 8, "unknown usage map type");
    }
    return out;
  }

  // A long value (memo or long binary) from its 12-byte reference.
  std::string LongValue(const uint8_t* f, size_t n, const char* what, uint32_t pg) const {
    if (n < 12) Fail(what, pg, "long value reference too short");
    uint32_t head = Le32(f);
    size_t len = head & 0x3FFFFFFF;
    if (len > size_t(pages_) * L_.page) Fail(what, pg, "long value longer than the file");
    // Each stored byte belongs to one value: rows sharing pages cannot multiply the file.
    longBytes_ += len;
    if (longBytes_ > 2 * size_t(pages_) * L_.page) Fail(what, pg, "long values share their pages");
    if (head & 0x80000000u) {
      if (12 + len > n) Fail(what, pg, "inline long value past its field");
      return std::string(reinterpret_cast<const char*>(f + 12), len);
    }
    uint32_t ptr = Le32(f + 4);
    const uint8_t* r;
    size_t rn;
    if (head & 0x40000000u) {
      if (!RowOf(ptr >> 8, ptr & 0xFF, &r, &rn, what) || rn < len) Fail(what, ptr >> 8, "long value row too short");
      return std::string(reinterpret_cast<const char*>(r), len);
    }
    std::string out;
    out.reserve(len);
    std::set<uint32_t> seen;
    while (out.size() < len) {
      if (ptr == 0 || !seen.insert(ptr).second) Fail(what, ptr >> 8, "long value chain broken");
      if (!RowOf(ptr >> 8, ptr & 0xFF, &r, &rn, what) || rn < 4) Fail(what, ptr >> 8, "long value chain row missing");
      size_t take = std::min(rn - 4, len - out.size());
      out.append(reinterpret_cast<const char*>(r + 4), take);
      ptr = Le32(r);
    }
    return out;
  }

 private:
  const uint8_t* d_;
  const Layout& L_;
  bool jet4_;
  uint32_t pages_;
  mutable size_t longBytes_ = 0;
};

struct ColPos {
  uint16_t num, var, fixed;
};

struct TableDef {
  Table t;
  std::vector<ColPos> pos;
  uint32_t usedMap = 0;
  uint32_t varSlots = 0;
};

std::string NameFrom(const PageReader& pr, const std::vector<uint8_t>& b, size_t& at, uint32_t pg) {
  if (pr.Jet4()) {
    if (at + 2 > b.size()) PageReader::Fail("table definition", pg, "column names cut short");
    size_t n = Le16(b.data() + at);
    at += 2;
    if (at + n > b.size()) PageReader::Fail("table definition", pg, "column name past the end");
    std::string s = StoredToText(Version::Jet4, ExpandText(b.data() + at, n));
    at += n;
    return s;
  }
  if (at + 1 > b.size()) PageReader::Fail("table definition", pg, "column names cut short");
  size_t n = b[at++];
  if (at + n > b.size()) PageReader::Fail("table definition", pg, "column name past the end");
  std::string s(reinterpret_cast<const char*>(b.data() + at), n);
  at += n;
  return s;
}

TableDef ReadDef(const PageReader& pr, uint32_t pg) {
  const Layout& L = pr.L();
  // The definition may continue on further pages; join them (each after its 8-byte header).
  std::vector<uint8_t> b;
  std::set<uint32_t> seen;
  if (pg == 0) PageReader::Fail("table definition", pg, "the header page named as a table");
  for (uint32_t p = pg; p != 0;) {
    if (!seen.insert(p).second) PageReader::Fail("table definition", p, "page chain loops");
    const uint8_t* page = pr.Page(p, "table definition");
    if (page[0] != 0x02) PageReader::Fail("table definition", p, "not a table definition page");
    if (b.empty())
      b.assign(page, page + L.page);
    else
      b.insert(b.end(), page + 8, page + L.page);
    p = Le32(page + 4);
  }
  TableDef d;
  d.t.kind = b[L.tdKind];
  d.t.autonumber = Le32(b.data() + L.tdAutonum);
  uint32_t ncols = Le16(b.data() + L.tdNumCols);
  uint32_t nreal = Le32(b.data() + L.tdNumRealIdx);
  uint32_t nidx = Le32(b.data() + L.tdNumIdx);
  d.usedMap = Le32(b.data() + L.tdUsedMap);
  d.varSlots = Le16(b.data() + L.tdVarCols);
  if (ncols > 4096 || nreal > 1000 || nidx > 1000) PageReader::Fail("table definition", pg, "counts out of range");
  size_t at = L.tdColsStart + size_t(nreal) * L.realIdxSize;
  if (at + size_t(ncols) * L.colSize > b.size()) PageReader::Fail("table definition", pg, "columns past the end");
  struct Raw { Column c; ColPos p; };
  std::vector<Raw> raw(ncols);
  for (uint32_t i = 0; i < ncols; ++i) {
    const uint8_t* e = b.data() + at + size_t(i) * L.colSize;
    Raw& r = raw[i];
    r.c.type = e[0];
    r.c.flags = e[L.cFlags];
    r.c.length = Le16(e + L.cLen);
    r.p.num = Le16(e + L.cNum);
    r.p.var = Le16(e + L.cVar);
    r.p.fixed = Le16(e + L.cFixed);
    if (pr.Jet4()) {
      r.c.misc = Le16(e + 11);
      r.c.sortOrder = Le16(e + 11);
      r.c.extFlags = e[16];
    } else {
      r.c.sortOrder = Le16(e + 9);
      r.c.codePage = Le16(e + 11);
      r.c.misc = r.c.codePage;
    }
    // The row layout follows the column's storage kind, whatever its type says.
    if (r.c.type != kBool && (r.c.flags & kColFixed) && r.c.length == 0 && IsFixedType(r.c.type))
      r.c.length = FixedSize(r.c.type);
  }
  at += size_t(ncols) * L.colSize;
  for (uint32_t i = 0; i < ncols; ++i) raw[i].c.name = NameFrom(pr, b, at, pg);
  std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& c) { return a.p.num < c.p.num; });
  for (Raw& r : raw) {
    d.t.cols.push_back(r.c);
    d.pos.push_back(r.p);
  }
  return d;
}

// `off` is scratch for the variable column offsets, kept by the caller from row to row.
void CrackRow(const PageReader& pr, const TableDef& d, const uint8_t* p, size_t n, Row& out, uint32_t pg,
              std::vector<size_t>& off) {
  const char* what = "data row";
  bool j4 = pr.Jet4();
  size_t hdr = j4 ? 2 : 1;
  if (n < hdr) PageReader::Fail(what, pg, "row too short");
  size_t ncols = j4 ? Le16(p) : p[0];
  size_t mask = (ncols + 7) / 8;
  if (n < hdr + mask + (j4 ? 2 : 1)) PageReader::Fail(what, pg, "row too short for its null mask");
  const uint8_t* nulls = p + n - mask;
  size_t nvar = 0;
  if (d.varSlots > 0) {
    if (j4) {
      nvar = Le16(p + n - mask - 2);
      if (hdr + 2 + 2 * (nvar + 1) + mask > n) PageReader::Fail(what, pg, "variable column table past the row");
      off.resize(nvar + 1);
      for (size_t k = 0; k <= nvar; ++k) off[k] = Le16(p + n - mask - 4 - 2 * k);
    } else {
      nvar = p[n - mask - 1];
      size_t jumps = (n - 1) / 256;
      if (1 + 1 + jumps + nvar + 1 + mask > n) PageReader::Fail(what, pg, "variable column table past the row");
      size_t colPtr = n - mask - jumps - 2;  // the entry of the first variable column
      if ((colPtr - nvar) / 256 < jumps) --jumps;
      off.resize(nvar + 1);
      size_t used = 0;
      for (size_t k = 0; k <= nvar; ++k) {
        while (used < jumps && k == p[n - mask - 2 - used]) ++used;
        off[k] = p[colPtr - k] + used * 256;
      }
    }
    for (size_t k = 0; k <= nvar; ++k)
      if (off[k] > n || (k > 0 && off[k] < off[k - 1])) PageReader::Fail(what, pg, "variable column offsets out of order");
  }
  out.assign(d.t.cols.size(), Cell());
  for (size_t i = 0; i < d.t.cols.size(); ++i) {
    const Column& c = d.t.cols[i];
    const ColPos& cp = d.pos[i];
    bool present = cp.num < ncols && (nulls[cp.num / 8] & (1u << (cp.num % 8)));
    Cell& cell = out[i];
    if (c.type == kBool) {
      cell.null = false;
      cell.i = present ? -1 : 0;
      continue;
    }
    if (!present) continue;
    const uint8_t* f;
    size_t len;
    if ((c.flags & kColFixed) && IsFixedType(c.type)) {
      len = FixedSize(c.type);
      if (hdr + size_t(cp.fixed) + len > n - mask) PageReader::Fail(what, pg, "fixed column past the row");
      f = p + hdr + cp.fixed;
    } else {
      if (cp.var >= nvar) continue;
      f = p + off[cp.var];
      len = off[cp.var + 1] - off[cp.var];
      // A number kept among the variable columns still takes its type's size: fewer bytes
      // would be read past.
      if (c.type >= kByte && c.type <= kDate && len != FixedSize(c.type))
        PageReader::Fail(what, pg, "numeric column of the wrong size");
    }
    cell.null = false;
    switch (c.type) {
      case kByte: cell.i = f[0]; break;
      case kInt: cell.i = int16_t(Le16(f)); break;
      case kLong: cell.i = int32_t(Le32(f)); break;
      case kMoney: cell.i = int64_t(uint64_t(Le32(f)) | (uint64_t(Le32(f + 4)) << 32)); break;
      case kFloat: { uint32_t v = Le32(f); float x; std::memcpy(&x, &v, 4); cell.d = x; break; }
      case kDouble: case kDate: {
        uint64_t v = uint64_t(Le32(f)) | (uint64_t(Le32(f + 4)) << 32);
        std::memcpy(&cell.d, &v, 8);
        break;
      }
      case kText:
        if (j4)
          ExpandTextTo(f, len, cell.s);
        else
          cell.s.assign(reinterpret_cast<const char*>(f), len);
        break;
      case kMemo: {
        std::string v = pr.LongValue(f, len, "long value", pg);
        if (j4)
          ExpandTextTo(reinterpret_cast<const uint8_t*>(v.data()), v.size(), cell.s);
        else
          cell.s = std::move(v);
        break;
      }
      case kOle: cell.s = pr.LongValue(f, len, "long value", pg); break;
      default: cell.s.assign(reinterpret_cast<const char*>(f), len); break;
    }
  }
}

// Where a row lies in the image (after its overflow pointer) and the page named in errors.
struct Spot {
  uint32_t at, len, pg;
};

// The table's rows into d.t.rows, or, with keep, each one checked and its place kept.
void ReadRows(const PageReader& pr, TableDef& d, uint32_t tdefPage, const uint8_t* base = nullptr,
              std::vector<Spot>* keep = nullptr) {
  if (d.usedMap == 0) return;
  const Layout& L = pr.L();
  std::vector<size_t> off;
  std::vector<uint32_t> pages = pr.Map(d.usedMap, "usage map");
  // The rows' vector at its size at once: no moving of rows as it grows.
  size_t slots = 0;
  for (uint32_t pg : pages) {
    if (pg == 0) continue;
    const uint8_t* page = pr.Page(pg, "data page");
    if (page[0] != 0x01 || Le32(page + 4) != tdefPage) continue;
    uint32_t count = Le16(page + L.dataRowCount);
    if (L.dataFirstRow + 2 * count > L.page) continue;  // refused below
    for (uint32_t r = 0; r < count; ++r) slots += !(Le16(page + L.dataFirstRow + 2 * r) & 0x8000);
  }
  Row scratch;
  if (keep)
    keep->reserve(slots);
  else
    d.t.rows.reserve(slots);
  for (uint32_t pg : pages) {
    if (pg == 0) continue;
    const uint8_t* page = pr.Page(pg, "data page");
    if (page[0] != 0x01 || Le32(page + 4) != tdefPage) continue;
    uint32_t count = Le16(page + L.dataRowCount);
    if (L.dataFirstRow + 2 * count > L.page) PageReader::Fail("data page", pg, "row count too large");
    for (uint32_t r = 0; r < count; ++r) {
      const uint8_t* p;
      size_t n;
      if (Le16(page + L.dataFirstRow + 2 * r) & 0x8000) continue;
      if (!pr.RowOf(pg, r, &p, &n, "data row")) continue;
      if (keep) {
        CrackRow(pr, d, p, n, scratch, pg, off);
        keep->push_back(Spot{uint32_t(p - base), uint32_t(n), pg});
        continue;
      }
      d.t.rows.emplace_back();
      CrackRow(pr, d, p, n, d.t.rows.back(), pg, off);
    }
  }
}

}  // namespace

struct StoredRows {
  std::shared_ptr<const std::vector<uint8_t>> image;
  bool jet4 = true;
  TableDef def;  // the columns and their places in a row, as read
  std::vector<Spot> spots;
};

size_t RowCount(const Table& t) { return t.stored ? t.stored->spots.size() : t.rows.size(); }

const Row* RowAt(const Table& t, size_t i, Row& scratch) {
  if (!t.stored) return i < t.rows.size() ? &t.rows[i] : nullptr;
  const StoredRows& s = *t.stored;
  if (i >= s.spots.size()) return nullptr;
  thread_local std::vector<size_t> off;
  const Spot& at = s.spots[i];
  try {
    PageReader pr(s.image->data(), s.image->size(), s.jet4);
    CrackRow(pr, s.def, s.image->data() + at.at, at.len, scratch, at.pg, off);
  } catch (const Damaged&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &scratch;
}

int32_t TakeRows(Table& t) {
  if (!t.stored) return kErrNone;
  std::vector<Row> rows;
  try {
    rows.resize(t.stored->spots.size());
  } catch (const std::bad_alloc&) {
    return kErrCorrupt;
  }
  for (size_t i = 0; i < rows.size(); ++i)
    if (!RowAt(t, i, rows[i])) return kErrCorrupt;
  t.rows = std::move(rows);
  t.stored.reset();
  return kErrNone;
}

namespace {
int32_t ReadImage(const uint8_t* data, size_t size, Database& out, std::string* where,
                  const std::shared_ptr<const std::vector<uint8_t>>* keep) {
  if (size < 0x18 + 128 || data[0] != 0 || data[1] != 1 || std::memcmp(data + 4, "Standard Jet DB", 15) != 0)
    return kErrBadFormat;
  uint32_t ver = Le32(data + 0x14);
  if (ver > 1) return kErrBadFormat;
  bool j4 = ver == 1;
  const Layout& L = LayoutOf(j4);
  if (size < size_t(L.page) * 3) return kErrCorrupt;
  uint8_t head[0x18 + 128];
  std::memcpy(head, data, sizeof head);
  MaskHeader(head + 0x18, L.headerMask);
  if (Le32(head + 0x3E) != 0) {
    if (where) *where = "the database is encoded";
    return kErrBadFormat;
  }
  Database db;
  db.version = j4 ? Version::Jet4 : Version::Jet3;
  db.codePage = Le16(head + 0x3C);
  db.langId = Le16(head + (j4 ? 0x6E : 0x3A));
  try {
    PageReader pr(data, size, j4);
    TableDef cat = ReadDef(pr, kCatalogPage);
    ReadRows(pr, cat, kCatalogPage);
    db.catalog = std::move(cat.t);
    db.catalog.name = "MSysObjects";
    int idCol = CatalogColumn(db, "Id"), nameCol = CatalogColumn(db, "Name"), typeCol = CatalogColumn(db, "Type");
    if (idCol < 0 || nameCol < 0 || typeCol < 0) PageReader::Fail("catalog", kCatalogPage, "columns missing");
    std::set<uint32_t> seen;
    for (size_t r = 0; r < db.catalog.rows.size(); ++r) {
      const Row& row = db.catalog.rows[r];
      const Cell& type = row[size_t(typeCol)];
      const Cell& id = row[size_t(idCol)];
      if (type.null || type.i != 1 || id.null) continue;
      uint32_t pg = uint32_t(id.i) & 0x00FFFFFF;
      if (pg == kCatalogPage) continue;
      if (!seen.insert(pg).second) PageReader::Fail("catalog", kCatalogPage, "two tables on one definition page");
      TableDef d = ReadDef(pr, pg);
      std::shared_ptr<StoredRows> stored;
      if (keep) {
        stored = std::make_shared<StoredRows>();
        ReadRows(pr, d, pg, data, &stored->spots);
      } else {
        ReadRows(pr, d, pg);
      }
      d.t.name = row[size_t(nameCol)].null ? std::string() : StoredToText(db.version, row[size_t(nameCol)].s);
      if (stored && !stored->spots.empty()) {
        stored->image = *keep;
        stored->jet4 = j4;
        stored->def.t.cols = d.t.cols;
        stored->def.pos = d.pos;
        stored->def.varSlots = d.varSlots;
        d.t.stored = std::move(stored);
      }
      db.tables.push_back(std::make_unique<Table>(std::move(d.t)));
      db.tableRow.push_back(r);
    }
  } catch (const Damaged& e) {
    if (where) *where = e.where;
    return kErrCorrupt;
  } catch (const std::bad_alloc&) {
    if (where) *where = "out of memory";
    return kErrCorrupt;
  }
  out = std::move(db);
  return kErrNone;
}
}  // namespace

int32_t Read(const uint8_t* data, size_t size, Database& out, std::string* where) {
  return ReadImage(data, size, out, where, nullptr);
}

int32_t ReadKept(std::shared_ptr<const std::vector<uint8_t>> image, Database& out, std::string* where) {
  if (!image) return kErrBadFormat;
  // Places in the image are kept in 32 bits.
  if (image->size() > UINT32_MAX) return ReadImage(image->data(), image->size(), out, where, nullptr);
  return ReadImage(image->data(), image->size(), out, where, &image);
}

}  // namespace jet
