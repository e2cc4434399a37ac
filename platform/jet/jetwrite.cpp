// Writer of .mdb files. A new database is written whole: page 0 the header, page 1 the
// usage maps, page 2 the catalog's definition, then the other tables' definitions, then the
// data and long-value pages of each table in turn, then further usage map pages when page 1
// is full. A database read from a file is written over that file's pages: the tables not
// changed keep theirs, a changed table gets its rows, usage maps and index pages again on
// its own former pages and new ones at the end, and its definition keeps its indexes.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/jet/bytes.h"
#include "platform/jet/jetdb.h"
#include "platform/jet/jetint.h"

namespace jet {

std::string CompressText(const std::string& u) {
  size_t n = u.size() / 2;
  for (size_t i = 0; i < n; ++i)
    if (u[2 * i] == 0) return u;  // a character ending in 00 cannot be compressed
  std::string out("\xFF\xFE", 2);
  out.reserve(u.size() + 2);
  bool one = true;
  for (size_t i = 0; i < n; ++i) {
    bool fits = u[2 * i + 1] == 0;
    if (fits != one) {
      out.push_back('\0');
      one = fits;
    }
    out.push_back(u[2 * i]);
    if (!fits) out.push_back(u[2 * i + 1]);
    if (out.size() >= u.size()) return u;
  }
  return out.size() < u.size() ? out : u;
}

size_t CompressedSize(const std::string& u) { return CompressText(u).size(); }

namespace {

struct PageSlot {
  uint32_t pg = 0;
  uint32_t rows = 0;
  uint32_t top = 0;
};

// The index part of a table definition, as it is written again.
struct IndexPart {
  std::vector<std::vector<uint8_t>> realHead;  // one for each physical index (row count)
  std::vector<std::vector<uint8_t>> real;      // columns, root page, flags
  std::vector<std::vector<uint8_t>> logical;   // name, number, kind, relationship
  std::vector<std::vector<uint8_t>> names;     // the logical indexes' names as stored
};

class Writer {
 public:
  Writer(const Database& db) : db_(db), j4_(db.version == Version::Jet4), L_(LayoutOf(j4_)) {}

  int32_t Run(std::vector<uint8_t>& out, std::string* where) {
    NewPage();  // 0 header
    NewPage();  // 1 usage maps
    std::vector<const Table*> all{&db_.catalog};
    for (const auto& t : db_.tables) all.push_back(t.get());
    // Definitions first: the catalog needs their page numbers.
    std::vector<std::vector<uint32_t>> defPages(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      size_t size = DefSize(*all[i]);
      size_t n = 1 + (size > L_.page ? (size - L_.page + (L_.page - 9)) / (L_.page - 8) : 0);
      for (size_t k = 0; k < n; ++k) defPages[i].push_back(NewPage());
    }
    Table catalog = db_.catalog;
    int idCol = CatalogColumn(db_, "Id");
    for (size_t i = 0; i < db_.tables.size(); ++i) {
      Cell& id = catalog.rows[db_.tableRow[i]][size_t(idCol)];
      id.null = false;
      id.i = defPages[i + 1][0];
    }
    all[0] = &catalog;
    std::vector<std::vector<uint32_t>> dataPages(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      cur_ = PageSlot();
      lval_ = PageSlot();
      tdef_ = defPages[i][0];
      Row scratch;
      std::vector<uint8_t> row;
      for (size_t k = 0, n = RowCount(*all[i]); k < n; ++k) {
        const Row* r = RowAt(*all[i], k, scratch);
        if (!r) {
          if (where) *where = all[i]->name;
          return kErrCorrupt;
        }
        row.clear();
        if (!EncodeRow(*all[i], *r, row)) {
          if (where) *where = all[i]->name;
          return kErrRecordTooLarge;
        }
        if (cur_.pg == 0 || !Fits(cur_, row.size())) {
          StartPage(cur_, false);
          dataPages[i].push_back(cur_.pg);
        }
        Place(cur_, row.data(), row.size());
      }
    }
    // Usage maps: owned pages and pages with free space of each table.
    mapSlot_ = PageSlot();
    mapSlot_.pg = 1;
    InitData(pages_[1], 0);
    mapSlot_.top = L_.page;
    std::vector<uint32_t> usedPtr(all.size()), freePtr(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      usedPtr[i] = PutMap(dataPages[i]);
      std::vector<uint32_t> withRoom;
      if (!dataPages[i].empty()) withRoom.push_back(dataPages[i].back());
      freePtr[i] = PutMap(withRoom);
      if (usedPtr[i] == 0 || freePtr[i] == 0) {
        if (where) *where = "the file is too large for its usage maps";
        return kErrDiskFull;
      }
    }
    for (size_t i = 0; i < all.size(); ++i) WriteDef(*all[i], defPages[i], usedPtr[i], freePtr[i]);
    WriteHeader();
    out.clear();
    out.reserve(pages_.size() * L_.page);
    for (const auto& p : pages_) out.insert(out.end(), p.begin(), p.end());
    return kErrNone;
  }

  // The database written over the pages of the image it was read from.
  int32_t Patch(std::vector<uint8_t>& out, std::string* where) {
    const std::vector<uint8_t>& img = *db_.image;
    size_t count = img.size() / L_.page;
    pages_.assign(count, std::vector<uint8_t>());
    for (size_t k = 0; k < count; ++k) pages_[k].assign(img.begin() + k * L_.page, img.begin() + (k + 1) * L_.page);
    // Pages that hold what a table keeps (definitions, usage map rows) are never taken for
    // others, however a damaged file names them.
    keep_ = {0, kCatalogPage};
    for (const auto& t : db_.tables) keep_.insert(t->defPage);
    std::set<uint32_t> inDefs;
    for (uint32_t pg : db_.readDefs) {
      Old o;
      if (!ReadOld(pg, o)) continue;
      for (uint32_t p : o.defPages)
        if (!inDefs.insert(p).second) keep_.insert(p);  // in two definitions
      for (uint32_t ptr : {o.usedMap, o.freeMap})
        if (ptr) keep_.insert(ptr >> 8);
      for (uint32_t ptr : o.indexMaps) keep_.insert(ptr >> 8);
    }
    std::set<uint32_t> now;
    now.insert(kCatalogPage);
    for (const auto& t : db_.tables)
      if (t->defPage) now.insert(t->defPage);
    // Tables gone: their pages are free, their usage maps emptied.
    for (uint32_t pg : db_.readDefs)
      if (!now.count(pg)) {
        Old o;
        if (!ReadOld(pg, o)) return Damaged(where, "a removed table's definition");
        Release(o, true);
      }
    std::vector<const Table*> jobs;
    std::vector<Old> olds;
    for (const auto& t : db_.tables)
      if (!t->defPage || t->changed) jobs.push_back(t.get());
    bool catalogToo = db_.catalog.changed;
    for (const Table* t : jobs) catalogToo = catalogToo || !t->defPage;
    olds.resize(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i]->defPage) {
        if (!ReadOld(jobs[i]->defPage, olds[i])) return Damaged(where, jobs[i]->name.c_str());
        Release(olds[i], false);
      }
    Old oldCatalog;
    if (catalogToo) {
      if (!ReadOld(kCatalogPage, oldCatalog)) return Damaged(where, "the catalog");
      Release(oldCatalog, false);
    }
    // New tables get their definition page first: the catalog names it.
    Table catalog = db_.catalog;
    int idCol = CatalogColumn(db_, "Id");
    for (size_t i = 0; i < jobs.size(); ++i) {
      if (jobs[i]->defPage) continue;
      olds[i].defPages.push_back(NewPage());
      if (idCol >= 0)
        for (size_t k = 0; k < db_.tables.size(); ++k)
          if (db_.tables[k].get() == jobs[i]) {
            Cell& id = catalog.rows[db_.tableRow[k]][size_t(idCol)];
            id.null = false;
            id.i = olds[i].defPages[0];
          }
    }
    mapSlot_ = PageSlot();
    for (size_t i = 0; i < jobs.size(); ++i) {
      int32_t e = WriteTable(*jobs[i], olds[i], where);
      if (e) return e;
    }
    if (catalogToo) {
      int32_t e = WriteTable(catalog, oldCatalog, where);
      if (e) return e;
    }
    int32_t e = Relink(where);
    if (e) return e;
    // Former pages not used again are left empty.
    for (uint32_t pg : pool_) std::fill(pages_[pg].begin(), pages_[pg].end(), 0);
    pool_.clear();
    out.clear();
    out.reserve(pages_.size() * L_.page + img.size() % L_.page);
    for (const auto& p : pages_) out.insert(out.end(), p.begin(), p.end());
    // Bytes past the last whole page stay (a file of whole pages has none).
    if (pages_.size() == count) out.insert(out.end(), img.begin() + count * L_.page, img.end());
    return kErrNone;
  }

 private:
  // What a table's definition in the image says and which pages it owns.
  struct Old {
    std::vector<uint32_t> defPages;   // its definition, first page first
    std::vector<uint8_t> def;         // the definition joined
    uint32_t usedMap = 0, freeMap = 0;
    std::vector<uint32_t> data;       // its data pages
    std::vector<uint32_t> index;      // its index pages
    std::vector<uint32_t> maps;       // 0x05 pages of its usage maps
    std::vector<uint32_t> indexMaps;  // usage map rows of its indexes
    std::vector<std::string> colNames;  // by column number
    size_t nreal = 0, nidx = 0, realAt = 0, logAt = 0, namesAt = 0;
  };

  static int32_t Damaged(std::string* where, const char* what) {
    if (where) *where = what;
    return kErrCorrupt;
  }

  bool PageOk(uint32_t pg) const { return pg > 0 && pg < pages_.size() && pg != kCatalogPage; }

  // The place of a row on a page of the image (no overflow pointer followed).
  bool RowSpan(uint32_t ptr, size_t* at, size_t* n) const {
    uint32_t pg = ptr >> 8, row = ptr & 0xFF;
    if (pg == 0 || pg >= pages_.size()) return false;
    const uint8_t* p = pages_[pg].data();
    if (p[0] != 0x01) return false;
    uint32_t rows = Le16(p + L_.dataRowCount);
    if (row >= rows || L_.dataFirstRow + 2 * rows > L_.page) return false;
    uint16_t slot = Le16(p + L_.dataFirstRow + 2 * row);
    if (slot & 0xC000) return false;
    uint32_t start = slot & 0x1FFF;
    uint32_t end = row == 0 ? L_.page : (Le16(p + L_.dataFirstRow + 2 * (row - 1)) & 0x1FFF);
    if (start < L_.dataFirstRow + 2 * rows || start > end || end > L_.page) return false;
    *at = start;
    *n = end - start;
    return true;
  }

  // The pages a usage map row names (and its 0x05 pages), from the image.
  bool MapPages(uint32_t ptr, std::vector<uint32_t>& out, std::vector<uint32_t>* mapPages) const {
    size_t at, n;
    if (!RowSpan(ptr, &at, &n) || n < 1) return false;
    const uint8_t* m = pages_[ptr >> 8].data() + at;
    if (m[0] == 0) {
      if (n < 5) return false;
      uint32_t base = Le32(m + 1);
      for (size_t i = 0; i < (n - 5) * 8; ++i)
        if ((m[5 + i / 8] & (1u << (i % 8))) && uint64_t(base) + i < pages_.size()) out.push_back(uint32_t(base + i));
      return true;
    }
    if (m[0] != 1) return false;
    uint32_t span = (L_.page - 4) * 8;
    for (size_t k = 0; 1 + 4 * k + 4 <= n; ++k) {
      uint32_t mp = Le32(m + 1 + 4 * k);
      if (mp == 0) continue;
      if (mp >= pages_.size() || pages_[mp][0] != 0x05) return false;
      if (mapPages) mapPages->push_back(mp);
      for (uint32_t i = 0; i < span; ++i)
        if ((pages_[mp][4 + i / 8] & (1u << (i % 8))) && uint64_t(k) * span + i < pages_.size())
          out.push_back(uint32_t(k * span + i));
    }
    return true;
  }

  bool ReadOld(uint32_t pg, Old& o) const {
    std::set<uint32_t> seen;
    for (uint32_t p = pg; p != 0;) {
      if (p >= pages_.size() || !seen.insert(p).second || pages_[p][0] != 0x02) return false;
      const std::vector<uint8_t>& page = pages_[p];
      if (o.def.empty())
        o.def = page;
      else
        o.def.insert(o.def.end(), page.begin() + 8, page.end());
      o.defPages.push_back(p);
      p = Le32(page.data() + 4);
    }
    const uint8_t* b = o.def.data();
    o.usedMap = Le32(b + L_.tdUsedMap);
    o.freeMap = Le32(b + L_.tdFreeMap);
    o.nreal = Le32(b + L_.tdNumRealIdx);
    o.nidx = Le32(b + L_.tdNumIdx);
    size_t ncols = Le16(b + L_.tdNumCols);
    if (o.nreal > 1000 || o.nidx > 1000) return false;
    size_t at = L_.tdColsStart + o.nreal * L_.realIdxSize;
    if (at + ncols * L_.colSize > o.def.size()) return false;
    std::vector<uint16_t> nums(ncols);
    for (size_t i = 0; i < ncols; ++i) nums[i] = Le16(b + at + i * L_.colSize + L_.cNum);
    at += ncols * L_.colSize;
    for (size_t i = 0; i < ncols; ++i) {
      std::string name;
      if (!NameAt(o.def, at, &name)) return false;
      if (nums[i] >= o.colNames.size()) o.colNames.resize(nums[i] + 1u);
      o.colNames[nums[i]] = name;
    }
    o.realAt = at;
    at += o.nreal * L_.realIdxColBlock;
    o.logAt = at;
    at += o.nidx * L_.logIdxSize;
    o.namesAt = at;
    for (size_t i = 0; i < o.nidx; ++i)
      if (!NameAt(o.def, at, nullptr)) return false;
    if (at > o.def.size()) return false;
    if (o.usedMap) {
      std::vector<uint32_t> pgs;
      if (!MapPages(o.usedMap, pgs, &o.maps)) return false;
      for (uint32_t d : pgs)
        if (PageOk(d) && pages_[d][0] == 0x01 && Le32(pages_[d].data() + 4) == pg) o.data.push_back(d);
    }
    if (o.freeMap) {
      std::vector<uint32_t> ignored;
      MapPages(o.freeMap, ignored, &o.maps);
    }
    // Index pages: each tree from its root, and what its usage map names; only pages that
    // say they belong to this table.
    std::set<uint32_t> idx;
    size_t ctlOff = j4_ ? 4 : 0;
    for (size_t k = 0; k < o.nreal; ++k) {
      const uint8_t* r = b + o.realAt + k * L_.realIdxColBlock + ctlOff + 30;
      std::vector<uint32_t> todo{Le32(r + 4)};
      std::vector<uint32_t> listed;
      if (Le32(r)) {
        o.indexMaps.push_back(Le32(r));
        MapPages(Le32(r), listed, nullptr);
      }
      todo.insert(todo.end(), listed.begin(), listed.end());
      while (!todo.empty() && idx.size() < pages_.size()) {
        uint32_t p = todo.back();
        todo.pop_back();
        if (!PageOk(p) || idx.count(p)) continue;
        const uint8_t* q = pages_[p].data();
        if ((q[0] != 0x03 && q[0] != 0x04) || Le32(q + 4) != pg) continue;
        idx.insert(p);
        size_t links = j4_ ? 12 : 8;
        for (int l = 0; l < 3; ++l) todo.push_back(Le32(q + links + 4 * l));
        if (q[0] == 0x03) ForEachEntry(q, [&](size_t s, size_t e) {
          if (e - s >= 4) todo.push_back(uint32_t(q[e - 4]) << 24 | uint32_t(q[e - 3]) << 16 | uint32_t(q[e - 2]) << 8 | q[e - 1]);
        });
      }
    }
    o.index.assign(idx.begin(), idx.end());
    return true;
  }

  // The entries of an index page: [start, end) of each, from the page's bit mask.
  template <class F>
  void ForEachEntry(const uint8_t* q, F f) const {
    size_t maskAt = j4_ ? 0x1B : 0x16, first = j4_ ? 0x1E0 : 0xF8;
    size_t start = first;
    for (size_t bit = 1; bit < (first - maskAt) * 8 && first + bit <= L_.page; ++bit)
      if (q[maskAt + bit / 8] & (1u << (bit % 8))) {
        f(start, first + bit);
        start = first + bit;
      }
  }

  bool NameAt(const std::vector<uint8_t>& b, size_t& at, std::string* name) const {
    size_t n;
    if (j4_) {
      if (at + 2 > b.size()) return false;
      n = Le16(b.data() + at);
      at += 2;
    } else {
      if (at + 1 > b.size()) return false;
      n = b[at++];
    }
    if (at + n > b.size()) return false;
    if (name) {
      std::string stored(reinterpret_cast<const char*>(b.data() + at), n);
      *name = j4_ ? StoredToText(Version::Jet4, ExpandText(b.data() + at, n)) : stored;
    }
    at += n;
    return true;
  }

  // A changed or removed table's pages become free (its definition's first page stays
  // its own unless the table is gone); a removed table's usage map rows are emptied.
  void Release(const Old& o, bool gone) {
    auto free = [&](uint32_t p) {
      if (PageOk(p) && !keep_.count(p)) pool_.insert(p);
    };
    for (uint32_t p : o.data) free(p);
    for (uint32_t p : o.index) free(p);
    for (uint32_t p : o.maps) free(p);
    for (size_t k = gone ? 0 : 1; k < o.defPages.size(); ++k) free(o.defPages[k]);
    if (gone)
      for (uint32_t ptr : {o.usedMap, o.freeMap}) {
        size_t at, n;
        if (ptr && RowSpan(ptr, &at, &n)) std::fill(pages_[ptr >> 8].begin() + at, pages_[ptr >> 8].begin() + at + n, 0);
      }
  }

  // Relationships (logical indexes of any table) naming a logical index of a table written
  // again take its new number; one naming an index that could not be kept stops the write.
  int32_t Relink(std::string* where) {
    if (renum_.empty()) return kErrNone;
    std::vector<const Table*> all{&db_.catalog};
    for (const auto& t : db_.tables) all.push_back(t.get());
    size_t ctlOff = j4_ ? 4 : 0;
    for (const Table* t : all) {
      Old o;
      if (!t->defPage || !ReadOld(t->defPage, o)) continue;
      for (size_t k = 0; k < o.nidx; ++k) {
        size_t off = o.logAt + k * L_.logIdxSize + ctlOff;
        auto table = renum_.find(Le32(o.def.data() + off + 13));
        if (table == renum_.end()) continue;
        auto to = table->second.find(int32_t(Le32(o.def.data() + off + 9)));
        if (to == table->second.end()) continue;
        if (to->second < 0) {
          if (where) *where = t->name;
          return kErrIndexNotKept;
        }
        for (uint32_t i = 0; i < 4; ++i) {
          size_t at = off + 9 + i;
          uint32_t pg = o.defPages[0];
          if (at >= L_.page) {
            size_t k2 = 1 + (at - L_.page) / (L_.page - 8);
            if (k2 >= o.defPages.size()) return Damaged(where, t->name.c_str());
            pg = o.defPages[k2];
            at = 8 + (at - L_.page) % (L_.page - 8);
          }
          pages_[pg][at] = uint8_t(uint32_t(to->second) >> (8 * i));
        }
      }
    }
    return kErrNone;
  }

  // A usage map row: over the former one when it is there (same size), else a new one.
  uint32_t PutMapAt(uint32_t old, const std::vector<uint32_t>& pgs) {
    size_t at, n;
    if (!old || !RowSpan(old, &at, &n) || n < 5) {
      if (mapSlot_.pg == 0) {
        uint32_t keep = tdef_;
        tdef_ = 0;
        StartPage(mapSlot_, false);
        tdef_ = keep;
      }
      return PutMap(pgs);
    }
    std::vector<uint8_t> row(n, 0);
    uint32_t lo = pgs.empty() ? 0 : pgs.front(), hi = pgs.empty() ? 0 : pgs.back();
    if (hi - lo < (n - 5) * 8) {
      Put32(row.data() + 1, lo);
      for (uint32_t p : pgs) row[5 + (p - lo) / 8] |= uint8_t(1u << ((p - lo) % 8));
    } else {
      row[0] = 1;
      uint32_t span = (L_.page - 4) * 8;
      std::vector<uint32_t> mapPage((n - 1) / 4, 0);
      for (uint32_t p : pgs) {
        size_t k = p / span;
        if (k >= mapPage.size()) return 0;
        if (mapPage[k] == 0) {
          mapPage[k] = NewPage();
          pages_[mapPage[k]][0] = 0x05;
          pages_[mapPage[k]][1] = 0x01;
        }
        uint32_t b = p % span;
        pages_[mapPage[k]][4 + b / 8] |= uint8_t(1u << (b % 8));
      }
      for (size_t k = 0; k < mapPage.size(); ++k) Put32(row.data() + 1 + 4 * k, mapPage[k]);
    }
    std::memcpy(pages_[old >> 8].data() + at, row.data(), n);
    return old;
  }

  // One index key column, in the order of the index's bytes; false for a type whose key
  // form is not known to us (text keys follow the column's sort order).
  static bool KeyColumn(uint8_t type) { return type == kInt || type == kLong || type == kMoney; }

  static void AppendKey(std::vector<uint8_t>& k, const Column& c, const Cell& v, bool asc) {
    if (v.null) {
      k.push_back(asc ? 0x00 : 0xFF);
      return;
    }
    size_t at = k.size();
    k.push_back(0x7F);
    size_t n = FixedSize(c.type);
    uint64_t u = uint64_t(v.i);
    for (size_t b = n; b-- > 0;) k.push_back(uint8_t(u >> (8 * b)));
    k[at + 1] ^= 0x80;  // signed numbers: the sign bit turned so that bytes sort as numbers
    if (!asc)
      for (size_t b = at; b < k.size(); ++b) k[b] = uint8_t(~k[b]);
  }

  // Builds the index pages of one physical index; its root page, or 0 when refused.
  uint32_t BuildIndex(const Table& t, const std::vector<std::pair<size_t, bool>>& cols,
                      const std::vector<uint32_t>& ptrs, bool unique, uint32_t defPage,
                      std::vector<uint32_t>& owned, bool* dup) {
    struct Entry {
      std::vector<uint8_t> key, ptr;
      bool null = false;  // unique indexes take any number of keys with an empty column
    };
    std::vector<Entry> es;
    es.reserve(ptrs.size());
    Row scratch;
    for (size_t r = 0; r < ptrs.size(); ++r) {
      const Row* row = RowAt(t, r, scratch);
      if (!row) return 0;
      Entry e;
      for (const auto& c : cols) {
        AppendKey(e.key, t.cols[c.first], (*row)[c.first], c.second);
        e.null = e.null || (*row)[c.first].null;
      }
      e.ptr = {uint8_t(ptrs[r] >> 24), uint8_t(ptrs[r] >> 16), uint8_t(ptrs[r] >> 8), uint8_t(ptrs[r])};
      es.push_back(std::move(e));
    }
    std::sort(es.begin(), es.end(), [](const Entry& a, const Entry& b) {
      return a.key != b.key ? a.key < b.key : a.ptr < b.ptr;
    });
    if (unique)
      for (size_t k = 1; k < es.size(); ++k)
        if (!es[k].null && es[k].key == es[k - 1].key) {
          *dup = true;
          return 0;
        }
    std::vector<std::vector<uint8_t>> level;
    for (const Entry& e : es) {
      level.push_back(e.key);
      level.back().insert(level.back().end(), e.ptr.begin(), e.ptr.end());
    }
    // Leaves, then each level above naming the last entry of each page below, to one root.
    bool leaf = true;
    for (;;) {
      std::vector<uint32_t> pgs;
      std::vector<std::vector<uint8_t>> up;
      size_t k = 0;
      do {
        uint32_t pg = IndexPage(leaf, defPage, level, k);
        owned.push_back(pg);
        if (!pgs.empty()) {
          size_t links = j4_ ? 12 : 8;
          Put32(pages_[pgs.back()].data() + links + 4, pg);
          Put32(pages_[pg].data() + links, pgs.back());
        }
        pgs.push_back(pg);
        if (k > 0) {
          std::vector<uint8_t> last = level[k - 1];
          if (!leaf) last.resize(last.size() - 4);
          last.push_back(uint8_t(pg >> 24));
          last.push_back(uint8_t(pg >> 16));
          last.push_back(uint8_t(pg >> 8));
          last.push_back(uint8_t(pg));
          up.push_back(std::move(last));
        }
      } while (k < level.size());
      if (pgs.size() == 1) return pgs[0];
      level = std::move(up);
      leaf = false;
    }
  }

  // One index page holding entries from level[k] on, as many as fit; k moves past them.
  uint32_t IndexPage(bool leaf, uint32_t defPage, const std::vector<std::vector<uint8_t>>& level, size_t& k) {
    uint32_t pg = NewPage();
    uint8_t* q = pages_[pg].data();
    q[0] = leaf ? 0x04 : 0x03;
    q[1] = 0x01;
    Put32(q + 4, defPage);
    size_t maskAt = j4_ ? 0x1B : 0x16, first = j4_ ? 0x1E0 : 0xF8;
    size_t used = 0;
    while (k < level.size() && first + used + level[k].size() <= L_.page) {
      used += level[k].size();
      std::memcpy(q + first + used - level[k].size(), level[k].data(), level[k].size());
      q[maskAt + used / 8] |= uint8_t(1u << (used % 8));
      ++k;
    }
    Put16(q + 2, uint32_t(L_.page - first - used));
    return pg;
  }

  // One changed table: rows, long values, usage maps, index pages and definition.
  int32_t WriteTable(const Table& t, Old& o, std::string* where) {
    cur_ = PageSlot();
    lval_ = PageSlot();
    tdef_ = o.defPages[0];
    std::vector<uint32_t> dataPages, ptrs;
    Row scratch;
    std::vector<uint8_t> row;
    for (size_t k = 0, n = RowCount(t); k < n; ++k) {
      const Row* r = RowAt(t, k, scratch);
      if (!r) return Damaged(where, t.name.c_str());
      row.clear();
      if (!EncodeRow(t, *r, row)) {
        if (where) *where = t.name;
        return kErrRecordTooLarge;
      }
      if (cur_.pg == 0 || !Fits(cur_, row.size())) {
        StartPage(cur_, false);
        dataPages.push_back(cur_.pg);
      }
      ptrs.push_back(Place(cur_, row.data(), row.size()));
    }
    // Index definitions kept, each physical index built again over the new rows; one whose
    // key cannot be built goes with the logical indexes over it (never left stale).
    IndexPart part;
    std::vector<int> newNum(o.nreal, -1);
    const uint8_t* b = o.def.data();
    size_t ctlOff = j4_ ? 4 : 0, headSize = L_.realIdxSize;
    for (size_t k = 0; k < o.nreal; ++k) {
      std::vector<uint8_t> blk(b + o.realAt + k * L_.realIdxColBlock, b + o.realAt + (k + 1) * L_.realIdxColBlock);
      std::vector<std::pair<size_t, bool>> cols;
      bool ok = true;
      for (int c = 0; c < 10; ++c) {
        uint8_t* e = blk.data() + ctlOff + 3 * c;
        uint16_t num = Le16(e);
        if (num == 0xFFFF) continue;
        int at = -1;
        if (num < o.colNames.size())
          for (size_t i = 0; i < t.cols.size(); ++i)
            if (SameName(t.cols[i].name, o.colNames[num])) at = int(i);
        if (at < 0 || !KeyColumn(t.cols[size_t(at)].type)) {
          ok = false;
          break;
        }
        Put16(e, uint32_t(at));  // columns are numbered in order when written again
        cols.emplace_back(size_t(at), e[2] == 0x01);
      }
      if (!ok || cols.empty()) continue;
      uint8_t* tail = blk.data() + ctlOff + 30;
      bool unique = tail[8] & 0x01, dup = false;
      std::vector<uint32_t> owned;
      uint32_t root = BuildIndex(t, cols, ptrs, unique, o.defPages[0], owned, &dup);
      if (dup) {
        if (where) *where = t.name;
        return kErrDuplicateKey;
      }
      if (!root) return Damaged(where, t.name.c_str());
      std::sort(owned.begin(), owned.end());
      uint32_t usedPtr = Le32(tail);
      size_t at, n;
      Put32(tail, usedPtr && RowSpan(usedPtr, &at, &n) ? PutMapAt(usedPtr, owned) : 0);
      Put32(tail + 4, root);
      newNum[k] = int(part.real.size());
      std::vector<uint8_t> head(b + L_.tdColsStart + k * headSize, b + L_.tdColsStart + (k + 1) * headSize);
      Put32(head.data() + 4, uint32_t(ptrs.size()));
      part.realHead.push_back(std::move(head));
      part.real.push_back(std::move(blk));
    }
    // Logical indexes are numbered from 0 without gaps (readers take the number for the
    // place), so those after one that goes move down; relationships naming them follow.
    size_t nameAt = o.namesAt;
    std::vector<std::pair<uint32_t, size_t>> kept;
    std::map<int32_t, int32_t> renum;
    for (size_t k = 0; k < o.nidx; ++k) {
      size_t from = nameAt;
      NameAt(o.def, nameAt, nullptr);
      std::vector<uint8_t> blk(b + o.logAt + k * L_.logIdxSize, b + o.logAt + (k + 1) * L_.logIdxSize);
      uint32_t real = Le32(blk.data() + ctlOff + 4);
      if (real >= o.nreal || newNum[real] < 0) {
        renum[int32_t(Le32(blk.data() + ctlOff))] = -1;
        continue;
      }
      Put32(blk.data() + ctlOff + 4, uint32_t(newNum[real]));
      kept.emplace_back(Le32(blk.data() + ctlOff), part.logical.size());
      part.logical.push_back(std::move(blk));
      part.names.emplace_back(o.def.begin() + from, o.def.begin() + nameAt);
    }
    if (!renum.empty()) {
      std::sort(kept.begin(), kept.end());
      for (size_t n = 0; n < kept.size(); ++n) {
        renum[int32_t(kept[n].first)] = int32_t(n);
        Put32(part.logical[kept[n].second].data() + ctlOff, uint32_t(n));
      }
      renum_[o.defPages[0]] = std::move(renum);
    }
    std::vector<uint32_t> withRoom;
    if (!dataPages.empty()) withRoom.push_back(dataPages.back());
    uint32_t used = PutMapAt(o.usedMap, dataPages), free = PutMapAt(o.freeMap, withRoom);
    if (used == 0 || free == 0) {
      if (where) *where = "the file is too large for its usage maps";
      return kErrDiskFull;
    }
    // The definition's former continuation pages come back first.
    std::vector<uint32_t> defPages{o.defPages[0]};
    std::fill(pages_[defPages[0]].begin(), pages_[defPages[0]].end(), 0);
    WriteDef(t, defPages, used, free, &part);
    return kErrNone;
  }

 public:

 private:
  uint32_t NewPage() {
    if (!pool_.empty()) {
      // Former pages of the tables written again, lowest first.
      uint32_t pg = *pool_.begin();
      pool_.erase(pool_.begin());
      std::fill(pages_[pg].begin(), pages_[pg].end(), 0);
      return pg;
    }
    pages_.emplace_back(L_.page, 0);
    return uint32_t(pages_.size() - 1);
  }

  void InitData(std::vector<uint8_t>& p, uint32_t tdef, bool lval = false) {
    p[0] = 0x01;
    p[1] = 0x01;
    if (lval)
      std::memcpy(p.data() + 4, "LVAL", 4);
    else
      Put32(p.data() + 4, tdef);
  }

  void StartPage(PageSlot& s, bool lval) {
    s.pg = NewPage();
    s.rows = 0;
    s.top = L_.page;
    InitData(pages_[s.pg], tdef_, lval);
    UpdateFree(s);
  }

  bool Fits(const PageSlot& s, size_t n) const {
    size_t low = L_.dataFirstRow + 2 * (s.rows + 1);
    return s.top >= low && s.top - low >= n;
  }

  // The data pointer of the row placed.
  uint32_t Place(PageSlot& s, const uint8_t* row, size_t n) {
    std::vector<uint8_t>& p = pages_[s.pg];
    s.top -= uint32_t(n);
    if (n) std::memcpy(p.data() + s.top, row, n);
    Put16(p.data() + L_.dataFirstRow + 2 * s.rows, s.top);
    ++s.rows;
    Put16(p.data() + L_.dataRowCount, s.rows);
    UpdateFree(s);
    return (s.pg << 8) | (s.rows - 1);
  }

  void UpdateFree(const PageSlot& s) {
    Put16(pages_[s.pg].data() + 2, s.top - (L_.dataFirstRow + 2 * s.rows));
  }

  size_t MaxRow() const { return L_.page - L_.dataFirstRow - 2; }

  // A long value: inline when short, else one row of a long-value page, else a chain.
  void LongValue(const std::string& v, std::vector<uint8_t>& f) {
    uint32_t len = uint32_t(std::min<size_t>(v.size(), 0x3FFFFFFF));
    f.assign(12, 0);
    if (len <= kInlineLimit) {
      Put32(f.data(), len | 0x80000000u);
      f.insert(f.end(), v.begin(), v.begin() + len);
      return;
    }
    const uint8_t* d = reinterpret_cast<const uint8_t*>(v.data());
    if (len <= MaxRow()) {
      if (lval_.pg == 0 || !Fits(lval_, len)) StartPage(lval_, true);
      Put32(f.data(), len | 0x40000000u);
      Put32(f.data() + 4, Place(lval_, d, len));
      return;
    }
    // Chain: each row holds the pointer of the next piece, then the piece; placed last first.
    size_t piece = MaxRow() - 4;
    size_t count = (len + piece - 1) / piece;
    uint32_t next = 0;
    std::vector<uint8_t> row;
    for (size_t k = count; k-- > 0;) {
      size_t at = k * piece, n = std::min<size_t>(piece, len - at);
      row.assign(4 + n, 0);
      Put32(row.data(), next);
      std::memcpy(row.data() + 4, d + at, n);
      if (lval_.pg == 0 || !Fits(lval_, row.size())) StartPage(lval_, true);
      next = Place(lval_, row.data(), row.size());
    }
    Put32(f.data(), len);
    Put32(f.data() + 4, next);
  }

  std::string StoredText(const Column& c, const std::string& s) const { return StoredForm(db_.version, c, s); }

  bool EncodeRow(const Table& t, const Row& r, std::vector<uint8_t>& out) {
    size_t ncols = t.cols.size();
    size_t hdr = j4_ ? 2 : 1;
    size_t fixedSize = 0;
    for (const Column& c : t.cols)
      if (c.type != kBool && IsFixedType(c.type)) fixedSize += FixedSize(c.type);
    out.assign(hdr + fixedSize, 0);
    if (j4_) Put16(out.data(), uint32_t(ncols)); else out[0] = uint8_t(ncols);
    std::vector<uint8_t> mask((ncols + 7) / 8, 0);
    std::vector<size_t> off;
    size_t fixedAt = hdr;
    std::vector<uint8_t> lv;
    for (size_t i = 0; i < ncols; ++i) {
      const Column& c = t.cols[i];
      static const Cell kNull;
      const Cell& v = i < r.size() ? r[i] : kNull;
      if (c.type == kBool) {
        if (!v.null && v.i != 0) mask[i / 8] |= uint8_t(1u << (i % 8));
        continue;
      }
      if (IsFixedType(c.type)) {
        uint8_t* f = out.data() + fixedAt;
        fixedAt += FixedSize(c.type);
        if (v.null) continue;
        mask[i / 8] |= uint8_t(1u << (i % 8));
        switch (c.type) {
          case kByte: f[0] = uint8_t(v.i); break;
          case kInt: Put16(f, uint32_t(v.i)); break;
          case kLong: Put32(f, uint32_t(v.i)); break;
          case kMoney: Put32(f, uint32_t(uint64_t(v.i))); Put32(f + 4, uint32_t(uint64_t(v.i) >> 32)); break;
          case kFloat: { float x = float(v.d); uint32_t b; std::memcpy(&b, &x, 4); Put32(f, b); break; }
          case kDouble: case kDate: {
            uint64_t b; std::memcpy(&b, &v.d, 8);
            Put32(f, uint32_t(b)); Put32(f + 4, uint32_t(b >> 32));
            break;
          }
          default: std::memcpy(f, v.s.data(), std::min<size_t>(v.s.size(), FixedSize(c.type))); break;
        }
        continue;
      }
      off.push_back(out.size());
      if (v.null) continue;
      mask[i / 8] |= uint8_t(1u << (i % 8));
      if (IsLongValueType(c.type)) {
        LongValue(c.type == kMemo ? StoredText(c, v.s) : v.s, lv);
        out.insert(out.end(), lv.begin(), lv.end());
      } else if (c.type == kText) {
        std::string s = StoredText(c, v.s);
        out.insert(out.end(), s.begin(), s.end());
      } else {
        out.insert(out.end(), v.s.begin(), v.s.end());
      }
    }
    size_t nvar = off.size();
    if (nvar > 0) {
      size_t eod = out.size();
      if (j4_) {
        out.resize(eod + 2 + 2 * nvar + 2);
        Put16(out.data() + eod, uint32_t(eod));
        for (size_t k = 0; k < nvar; ++k) Put16(out.data() + eod + 2 + 2 * (nvar - 1 - k), uint32_t(off[k]));
        Put16(out.data() + eod + 2 + 2 * nvar, uint32_t(nvar));
      } else {
        // One-byte offsets; the jump table names the first entry past each 256 bytes.
        size_t tail = nvar + 1 + 1 + mask.size();
        size_t jumps = 0;
        for (int k = 0; k < 16; ++k) {
          size_t j = (eod + tail + jumps - 1) / 256;
          if (j == jumps) break;
          jumps = j;
        }
        if (!Jet3JumpsFit(eod, jumps)) return false;
        off.push_back(eod);
        std::vector<uint8_t> t3;
        for (size_t k = nvar + 1; k-- > 0;) t3.push_back(uint8_t(off[k] & 0xFF));
        for (size_t j = jumps; j-- > 0;) {
          uint8_t first = 0xFF;
          for (size_t k = 0; k <= nvar; ++k)
            if (off[k] >= (j + 1) * 256) { first = uint8_t(k); break; }
          t3.push_back(first);
        }
        t3.push_back(uint8_t(nvar));
        out.insert(out.end(), t3.begin(), t3.end());
      }
    }
    out.insert(out.end(), mask.begin(), mask.end());
    return out.size() <= MaxRow() && (j4_ || out.size() < 256 * 255);
  }

  // A usage map row in a map page; 0 when the pages lie beyond what a map can name.
  uint32_t PutMap(const std::vector<uint32_t>& pgs) {
    size_t size = L_.mapRowSize;
    std::vector<uint8_t> row(size, 0);
    uint32_t lo = pgs.empty() ? 0 : pgs.front(), hi = pgs.empty() ? 0 : pgs.back();
    if (hi - lo < (size - 5) * 8) {
      Put32(row.data() + 1, lo);
      for (uint32_t p : pgs) row[5 + (p - lo) / 8] |= uint8_t(1u << ((p - lo) % 8));
    } else {
      row[0] = 1;
      uint32_t span = (L_.page - 4) * 8;
      std::vector<uint32_t> mapPage((size - 1) / 4, 0);
      for (uint32_t p : pgs) {
        size_t k = p / span;
        if (k >= mapPage.size()) return 0;
        if (mapPage[k] == 0) {
          mapPage[k] = NewPage();
          pages_[mapPage[k]][0] = 0x05;
          pages_[mapPage[k]][1] = 0x01;
        }
        uint32_t b = p % span;
        pages_[mapPage[k]][4 + b / 8] |= uint8_t(1u << (b % 8));
      }
      for (size_t k = 0; k < mapPage.size(); ++k) Put32(row.data() + 1 + 4 * k, mapPage[k]);
    }
    if (!Fits(mapSlot_, size)) {
      uint32_t keep = tdef_;
      tdef_ = 0;
      StartPage(mapSlot_, false);
      tdef_ = keep;
    }
    return Place(mapSlot_, row.data(), size);
  }

  std::string NameBytes(const std::string& name) const {
    std::string s = TextToStored(db_.version, name);
    std::string out;
    if (j4_) {
      out.resize(2);
      Put16(reinterpret_cast<uint8_t*>(out.data()), uint32_t(s.size()));
    } else {
      if (s.size() > 255) s.resize(255);
      out.push_back(char(s.size()));
    }
    return out + s;
  }

  size_t DefSize(const Table& t) const {
    size_t n = L_.tdColsStart + t.cols.size() * L_.colSize + 2;
    for (const Column& c : t.cols) n += NameBytes(c.name).size();
    return n;
  }

  void WriteDef(const Table& t, std::vector<uint32_t>& pgs, uint32_t used, uint32_t free,
                const IndexPart* idx = nullptr) {
    std::vector<uint8_t> b(L_.tdColsStart, 0);
    if (idx) {
      Put32(b.data() + L_.tdNumIdx, uint32_t(idx->logical.size()));
      Put32(b.data() + L_.tdNumRealIdx, uint32_t(idx->real.size()));
      for (const auto& h : idx->realHead) b.insert(b.end(), h.begin(), h.end());
    }
    size_t nvar = 0;
    for (const Column& c : t.cols)
      if (!IsFixedType(c.type)) ++nvar;
    b[L_.tdKind] = t.kind;
    Put32(b.data() + L_.tdRows, uint32_t(RowCount(t)));
    Put32(b.data() + L_.tdAutonum, t.autonumber);
    if (j4_) Put32(b.data() + 12, 1625);
    Put16(b.data() + L_.tdMaxCols, uint32_t(t.cols.size()));
    Put16(b.data() + L_.tdVarCols, uint32_t(nvar));
    Put16(b.data() + L_.tdNumCols, uint32_t(t.cols.size()));
    Put32(b.data() + L_.tdUsedMap, used);
    Put32(b.data() + L_.tdFreeMap, free);
    uint32_t fixedAt = 0, varAt = 0;
    for (size_t i = 0; i < t.cols.size(); ++i) {
      const Column& c = t.cols[i];
      std::vector<uint8_t> e(L_.colSize, 0);
      e[0] = c.type;
      if (j4_) Put32(e.data() + 1, 1625);
      Put16(e.data() + L_.cNum, uint32_t(i));
      Put16(e.data() + L_.cId, uint32_t(i));
      bool fixed = IsFixedType(c.type);
      if (!fixed) Put16(e.data() + L_.cVar, varAt++);
      if (fixed && c.type != kBool) {
        Put16(e.data() + L_.cFixed, fixedAt);
        fixedAt += FixedSize(c.type);
      }
      bool text = c.type == kText || c.type == kMemo;
      if (j4_) {
        Put16(e.data() + 11, text ? c.sortOrder : c.misc);
        e[16] = c.extFlags;
      } else {
        Put16(e.data() + 9, text ? c.sortOrder : 0);
        Put16(e.data() + 11, text ? c.codePage : c.misc);
      }
      e[L_.cFlags] = uint8_t((c.flags & ~kColFixed) | (fixed ? kColFixed : 0));
      Put16(e.data() + L_.cLen, fixed ? FixedSize(c.type) : c.length);
      b.insert(b.end(), e.begin(), e.end());
    }
    for (const Column& c : t.cols) {
      std::string n = NameBytes(c.name);
      b.insert(b.end(), n.begin(), n.end());
    }
    if (idx) {
      for (const auto& r : idx->real) b.insert(b.end(), r.begin(), r.end());
      for (const auto& r : idx->logical) b.insert(b.end(), r.begin(), r.end());
      for (const auto& n : idx->names) b.insert(b.end(), n.begin(), n.end());
    }
    b.push_back(0xFF);
    b.push_back(0xFF);
    // A longer definition than its pages hold continues on further ones.
    for (size_t room = L_.page + (pgs.size() - 1) * (L_.page - 8); room < b.size(); room += L_.page - 8)
      pgs.push_back(NewPage());
    b[0] = 0x02;
    b[1] = 0x01;
    Put32(b.data() + 8, uint32_t(b.size() - 8));
    // Spread over the pages: the first takes a whole page, the others follow their header.
    size_t at = 0;
    for (size_t k = 0; k < pgs.size(); ++k) {
      std::vector<uint8_t>& p = pages_[pgs[k]];
      size_t n;
      if (k == 0) {
        n = std::min<size_t>(b.size(), L_.page);
        std::memcpy(p.data(), b.data(), n);
      } else {
        p[0] = 0x02;
        p[1] = 0x01;
        n = std::min<size_t>(b.size() - at, L_.page - 8);
        std::memcpy(p.data() + 8, b.data() + at, n);
      }
      at += n;
      Put32(p.data() + 4, k + 1 < pgs.size() ? pgs[k + 1] : 0);
      if (j4_) {
        size_t usedBytes = (k == 0 ? 0 : 8) + n;
        Put16(p.data() + 2, usedBytes + 8 < L_.page ? uint32_t(L_.page - usedBytes - 8) : 0);
      } else {
        p[2] = 'V';
        p[3] = 'C';
      }
    }
  }

  void WriteHeader() {
    uint8_t* p = pages_[0].data();
    p[1] = 0x01;
    std::memcpy(p + 4, "Standard Jet DB", 15);
    Put32(p + 0x14, j4_ ? 1 : 0);
    Put16(p + 0x3C, db_.codePage);
    if (j4_) Put16(p + 0x6E, db_.langId); else Put16(p + 0x3A, db_.langId);
    MaskHeader(p + 0x18, L_.headerMask);
  }

  const Database& db_;
  bool j4_;
  const Layout& L_;
  std::vector<std::vector<uint8_t>> pages_;
  PageSlot cur_, lval_, mapSlot_;
  uint32_t tdef_ = 0;
  std::set<uint32_t> pool_, keep_;
  std::map<uint32_t, std::map<int32_t, int32_t>> renum_;  // definition page: old to new number
};

}  // namespace

int32_t Write(const Database& db, std::vector<uint8_t>& out, std::string* where) {
  Writer w(db);
  uint32_t page = PageSize(db.version);
  if (db.image && db.image->size() >= 3 * size_t(page) && db.image->size() / page < 0x00FFFFFF) return w.Patch(out, where);
  return w.Run(out, where);
}

}  // namespace jet
