// Writer of whole .mdb files. Layout: page 0 the header, page 1 the usage maps, page 2 the
// catalog's definition, then the other tables' definitions, then the data and long-value
// pages of each table in turn, then further usage map pages when page 1 is full.
// No index is written: tables are read in stored order.
#include <algorithm>
#include <cstring>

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

 private:
  uint32_t NewPage() {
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

  void WriteDef(const Table& t, const std::vector<uint32_t>& pgs, uint32_t used, uint32_t free) {
    std::vector<uint8_t> b(L_.tdColsStart, 0);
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
    b.push_back(0xFF);
    b.push_back(0xFF);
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
};

}  // namespace

int32_t Write(const Database& db, std::vector<uint8_t>& out, std::string* where) {
  Writer w(db);
  return w.Run(out, where);
}

}  // namespace jet
