// Record sessions end to end: office-computer files on a PTOS volume, a diskette and in PC
// files, converted record by record into PC values and back, and the record view.
#include <gtest/gtest.h>

#include <variant>

#include "engine/datafile/recfld.h"
#include "engine/datafile/recview.h"
#include "engine/datafile/tests/media.h"
#include "engine/datafile/year2000.h"
#include "engine/libraries/lanfdir.h"
#include "engine/libraries/tests/sysdir_fixture.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "engine/core/jobrun.h"

namespace {

using dftest::Field;
using dftest::kFd;
using dftest::kPtos;
using Cell = std::variant<std::string, double>;
using Row = std::vector<Cell>;

// Every attribute code, a repeated group and a flagged date.
const std::vector<Field> kAll = {
    {"CODE", "AK", 6}, {"KJ1", "N1", 4}, {"KJ2", "N2", 4}, {"KJ3", "N3", 4}, {"KJ4", "N4", 4},
    {"G", "  ", 0, 0, 1, 2}, {"QTY", "NU", 5, 0, 2}, {"AMT", "SU", 7, 2, 2},
    {"PK", "NP", 5, 0, 2}, {"SPK", "SP", 7, 2, 2}, {"B1", "B1", 3}, {"B2", "B2", 5},
    {"BI", "BI", 5}, {"B4", "B4", 9}, {"BL", "BL", 9}, {"B3", "B3", 7}, {"I3", "I3", 7},
    {"BK", "BK", 2}, {"MV", "MV", 3}, {"DL", "DL", 2}, {"BD", "BD", 6}, {"NZ", "NZ", 3},
    {"SZ", "SZ", 3}, {"N0", "N0", 3}, {"S0", "S0", 3}, {"SK", "SK", 4}, {"NX", "NX", 4},
    {"SX", "SX", 4, 1}, {"NK", "nk", 3}, {"BP", "BP", 2}, {"DATE", "NU", 6, 0, 1, 1, 1}};

bool IsText(int8_t a) {
  return a == FA_AK || (a >= FA_N1 && a <= FA_N4) || a == FA_MV || a == FA_BD || a == FA_NK ||
         a == FA_BP;
}

// The PC values of record r, entry by entry of the current table.
Row Values(int r) {
  const fldtbl_s* t = get_tblptr();
  Row row;
  const char* kanji[] = {"\x88\x9f\x89\x46", "\x82\xa0\x82\xa2", "\x88\xa2\x81\x40"};
  for (int i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    std::string name(e.name, 4);
    char buf[32];
    switch (e.attr) {
      case FA_AK: std::snprintf(buf, sizeof(buf), "C%05d", r); row.push_back(std::string(buf)); break;
      case FA_N1: case FA_N2: case FA_N3: case FA_N4: row.push_back(std::string(kanji[(r + e.attr) % 3])); break;
      case FA_MV: row.push_back(std::string("\x01\x7F") + char(r)); break;
      case FA_BD: std::snprintf(buf, sizeof(buf), "%06d", r * 37); row.push_back(std::string(buf)); break;
      case FA_BP: row.push_back(std::string(r % 2 ? "A1B2" : "09FE")); break;
      case FA_NK: row.push_back(std::string("N") + char('A' + r % 26) + "Z"); break;
      case FA_NU:
        row.push_back(name == "DATE" ? (r % 2 ? 990101.0 : 50101.0) : double(r * 7 % 100000));
        break;
      case FA_SU: row.push_back((r - 50) * 1.25); break;
      case FA_NP: row.push_back(double(r * 11 % 100000)); break;
      case FA_SP: row.push_back((50 - r) * 2.5); break;
      case FA_B1: row.push_back(double(r % 100 - 50)); break;
      case FA_B2: case FA_BI: row.push_back(double(r * 3 - 100)); break;
      case FA_B4: case FA_BL: row.push_back(double(r * 100003 - 7)); break;
      case FA_B3: case FA_I3: row.push_back(double(r * 1000)); break;
      case FA_NX: row.push_back(double(r % 10000)); break;
      case FA_SX: row.push_back(-(r % 1000) / 10.0); break;
      default: row.push_back(0.0); break;  // BK, SK and the forms no routine writes
    }
  }
  return row;
}

// A record built from PC values, over a buffer of blanks (what the dropped bytes hold).
std::vector<uint8_t> Build(const Row& row, size_t reclen, int16_t kanji) {
  std::vector<uint8_t> rec(reclen, 0x40);
  EXPECT_EQ(ibrec_init(rec.data(), kanji), 0);
  const fldtbl_s* t = get_tblptr();
  for (int i = 0; i < t->count; ++i) {
    if (IsText(t->ent[i].attr)) {
      const std::string& s = std::get<std::string>(row[size_t(i)]);
      EXPECT_EQ(ibrec_strset(rec.data(), int16_t(i), s.data(), int16_t(s.size()), kanji, 0), 0) << i;
    } else {
      EXPECT_EQ(ibrec_numset(rec.data(), int16_t(i), std::get<double>(row[size_t(i)])), 0) << i;
    }
  }
  return rec;
}

// The PC values of a record; text cells trimmed of trailing blanks.
Row Decode(uint8_t* rec, int16_t kanji) {
  const fldtbl_s* t = get_tblptr();
  Row row;
  for (int i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    if (IsText(e.attr)) {
      char out[64] = {};
      EXPECT_EQ(msrec_strset(out, int16_t(i), rec, kanji), 0) << i;
      int w = e.pclen + ((e.attr == FA_N2 || e.attr == FA_N3) ? datafile::ShiftWidth(kanji) : 0);
      std::string s(out, size_t(w));
      // N2 shows its shift codes as blanks in place, N3 as blanks at the end.
      if (e.attr == FA_N2) s = s.substr(size_t(datafile::ShiftWidth(kanji) / 2), e.pclen);
      if (e.attr == FA_N3) s = s.substr(0, e.pclen);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      row.push_back(s);
    } else {
      double v = 0;
      msrec_numset(&v, int16_t(i), rec);
      if (isAD2000(e.y2k)) v = Conv2000(v, int16_t(i));
      row.push_back(v);
    }
  }
  return row;
}

class Session : public dftest::Media {
 protected:
  // Writes the originals of the every-attribute layout to a file of this medium; the third
  // record is deleted.
  std::vector<std::vector<uint8_t>> Originals(uint16_t dev, const std::string& name, int n) {
    dftest::UseFields(kAll);
    EXPECT_EQ(fldtblchg(3, 1), 0);
    EXPECT_EQ(kan_init(dftest::TableFolder().c_str()), 0);
    std::vector<std::vector<uint8_t>> recs;
    for (int r = 1; r <= n; ++r) recs.push_back(Build(Values(r), 128, 3));
    recs[2][0] = 0xFF;
    WriteOffice(dev, name, 128, 256, recs);
    kan_term();
    fld_ = dir_.file("all.fld");
    EXPECT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
    return recs;
  }

  // Reads a file through a session: the PC values of every record delivered.
  std::vector<Row> Export(ibxfmprm_s& p) {
    p.fldflag = 1;
    std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", fld_.c_str());
    EXPECT_EQ(ibxfm_init(10, &p), 0);
    ibxfmctx_s* c = ibxfm_getxfm();
    std::vector<Row> rows;
    if (!c) return rows;
    while (ibm_red(&c->hdl, c->recbuf, p.startrec, p.endrec, &p.reccount, 0) == 1) {
      EXPECT_GE(MultiFieldChange(c->recbuf, c->kanji, 1), 0);
      rows.push_back(Decode(c->recbuf, int16_t(c->kanji)));
      ++p.convcount;
    }
    EXPECT_EQ(ibxfm_term(0, p.convcount), 0);
    return rows;
  }

  // Writes PC values into a new file through a session.
  void Import(ibxfmprm_s& p, const std::vector<Row>& rows) {
    p.fldflag = 1;
    std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", fld_.c_str());
    ASSERT_EQ(ibxfm_init(11, &p), 0);
    ibxfmctx_s* c = ibxfm_getxfm();
    for (const Row& row : rows) {
      std::vector<uint8_t> rec = Build(row, p.reclen, int16_t(c->kanji));
      std::memcpy(c->recbuf, rec.data(), rec.size());
      ASSERT_EQ(ibm_wrt(&c->hdl, c->recbuf), 0);
      ++p.convcount;
    }
    ASSERT_EQ(ibxfm_term(0, p.convcount), 0);
  }

  void RoundTrip(uint16_t dev) {
    auto recs = Originals(dev, "ORIG", 6);
    ibxfmprm_s p = Prm(dev, "ORIG");
    std::vector<Row> rows = Export(p);
    ASSERT_EQ(rows.size(), 5u);  // the deleted record is passed by
    EXPECT_EQ(+p.convcount, 5);
    EXPECT_EQ(std::string(p.dispname), "ORIG");
    // Decoded values are the values the originals were made from.
    dftest::UseFields(kAll);
    ASSERT_EQ(fldtblchg(3, 1), 0);
    ASSERT_EQ(get_tblptr()->count, 33);  // the group's 4 fields twice, no entry for DL
    int want[] = {1, 2, 4, 5, 6};
    for (size_t k = 0; k < rows.size(); ++k) {
      Row v = Values(want[k]);
      for (size_t i = 0; i < v.size(); ++i) {
        if (auto* s = std::get_if<std::string>(&v[i])) {
          std::string t = *s;
          while (!t.empty() && t.back() == ' ') t.pop_back();
          EXPECT_EQ(std::get<std::string>(rows[k][i]), t) << k << " " << i;
        } else {
          EXPECT_DOUBLE_EQ(std::get<double>(rows[k][i]), std::get<double>(v[i])) << k << " " << i;
        }
      }
    }
    dftest::NewRun();
    // And back: records byte for byte the originals.
    ibxfmprm_s q = Prm(dev, "COPY");
    q.reclen = 128;
    q.blklen = 256;
    Import(q, rows);
    auto back = ReadOffice(dev, "COPY");
    recs.erase(recs.begin() + 2);
    ASSERT_EQ(back.size(), recs.size());
    for (size_t k = 0; k < recs.size(); ++k)
      EXPECT_EQ(testsupport::ToHex(back[k].data(), back[k].size()),
                testsupport::ToHex(recs[k].data(), recs[k].size()))
          << k;
  }

  std::string fld_;
};

TEST_F(Session, PtosFileBothWays) { RoundTrip(kPtos); }

TEST_F(Session, DisketteFileBothWays) { RoundTrip(kFd); }

TEST_F(Session, FlaggedDatesInYear2000Jobs) {
  struct Opt {
    uint8_t ad2000;
  } opt{0};
  datafile::XfmHost h;
  h.ctx = &opt;
  h.jobCode = [](void*) { return uint32_t(0x87100005); };
  h.year2000 = [](void* c, uint8_t* a, int16_t* y, int16_t* p) {
    *a = static_cast<Opt*>(c)->ad2000;
    *y = 88;
    *p = 50;
  };
  datafile::SetXfmHost(&h);
  Originals(kPtos, "ORIG", 4);
  for (uint8_t form : {uint8_t(0), uint8_t(1)}) {
    opt.ad2000 = form;
    ibxfmprm_s p = Prm(kPtos, "ORIG");
    std::vector<Row> rows = Export(p);
    ASSERT_EQ(rows.size(), 3u);
    double date1 = std::get<double>(rows[0].back()), date2 = std::get<double>(rows[1].back());
    double qty = std::get<double>(rows[0][5]);
    if (form == 0) {
      EXPECT_EQ(date1, 19990101);  // record 1
      EXPECT_EQ(date2, 20050101);  // record 2
    } else {
      EXPECT_EQ(date1, 110101);    // 99 re-based to 88
      EXPECT_EQ(date2, 170101);
    }
    EXPECT_EQ(qty, 7);  // unflagged fields are left alone
  }
}

TEST_F(Session, CommunicationDataInPcFiles) {
  // A communication-data file: ASCII records, signed zoned fields with the ASCII overpunch.
  std::string data = dir_.file("comm.dat");
  testsupport::WriteFileBytes(data, std::string("AB12J") + "CD00{" + "EF45}");
  std::string fld = dir_.file("c.fld");
  dftest::UseFields({{"T", "AK", 2}, {"S", "SU", 3}});
  ASSERT_EQ(fldsav(fld.c_str()), 0);
  dftest::NewRun();
  code_init(1);  // record data in ASCII
  fldxfm_init(1, 0);
  ibxfmprm_s p = Prm(42, "", '0');
  std::snprintf(p.commpath, sizeof(p.commpath), "%s", data.c_str());
  p.commreclen = p.commblklen = 5;
  p.fldflag = 1;
  std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", fld.c_str());
  ASSERT_EQ(ibxfm_init(10, &p), 0);
  EXPECT_EQ(What_IBM(), 1);
  EXPECT_EQ(std::string(p.dispname), data);
  ibxfmctx_s* c = ibxfm_getxfm();
  std::vector<double> got;
  while (ibm_red(&c->hdl, c->recbuf, 1, 999999, &p.reccount, 0) == 1) {
    double v = 0;
    msrec_numset(&v, 1, c->recbuf);
    got.push_back(v);
  }
  EXPECT_EQ(got, (std::vector<double>{-121, 0, -450}));
  EXPECT_EQ(ibxfm_term(0, 3), 0);
  EXPECT_EQ(What_IBM(), 0);
}

TEST_F(Session, OpeningFailures) {
  std::string pc = dir_.file("out.csv");
  testsupport::WriteFileBytes(pc, std::string("old"));
  ibxfmprm_s p = Prm(kPtos, "NONE");
  std::snprintf(p.pcpath, sizeof(p.pcpath), "%s", pc.c_str());
  EXPECT_EQ(ibxfm_init(0, &p), 1203);  // output mode 1 and the PC file exists
  EXPECT_EQ(ibxfm_getxfm(), nullptr);
  EXPECT_EQ(ibxfm_init(10, &p), 1103);  // no such office file
  p.fldflag = 1;
  std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", dir_.file("none.fld").c_str());
  EXPECT_EQ(ibxfm_init(10, &p), 1408);
  std::string empty = dir_.file("empty.fld");
  testsupport::WriteFileBytes(empty, dftest::FldFile("QB6", {{"G", "  ", 0, 0, 1, 1}}, false));
  std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", empty.c_str());
  EXPECT_EQ(ibxfm_init(10, &p), 1409);
  EXPECT_EQ(get_fldptr(), nullptr);  // released on the way out

  // Importing into a file that exists: 1105 with open mode 1; output mode 2 replaces it.
  WriteOffice(kPtos, "THERE", 10, 10, {std::vector<uint8_t>(10, 0xF1)});
  ibxfmprm_s q = Prm(kPtos, "THERE");
  q.reclen = q.blklen = 10;
  EXPECT_EQ(ibxfm_init(11, &q), 1105);
  q.outmode = 2;
  ASSERT_EQ(ibxfm_init(11, &q), 0);
  EXPECT_EQ(ibxfm_init(11, &q), 1404);  // one session at a time
  EXPECT_EQ(ibxfm_term(0, 0), 1406);    // nothing converted
  EXPECT_EQ(ReadOffice(kPtos, "THERE").size(), 0u);
  EXPECT_EQ(ibxfm_term(5, 0), 5);       // no session: the result as it came
}

TEST_F(Session, PcSideFileAppendsOverTheEndMark) {
  WriteOffice(kPtos, "SRC", 4, 4, {{0xC1, 0xC2, 0xC3, 0xC4}});
  std::string pc = dir_.file("out.txt");
  testsupport::WriteFileBytes(pc, std::string("old\x1A"));
  ibxfmprm_s p = Prm(kPtos, "SRC");
  std::snprintf(p.pcpath, sizeof(p.pcpath), "%s", pc.c_str());
  p.outmode = 3;
  p.endmark = 1;
  ASSERT_EQ(ibxfm_init(0, &p), 0);
  ibxfmctx_s* c = ibxfm_getxfm();
  ASSERT_EQ(ibm_red(&c->hdl, c->recbuf, 1, 999999, &p.reccount, 0), 1);
  ms_write(c->pcfile, "new", 3);
  EXPECT_EQ(ibxfm_term(0, 1), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(pc), std::vector<uint8_t>({'o', 'l', 'd', 'n', 'e', 'w', 0x1A}));
}

TEST_F(Session, RecordBufferHoldsTheFilesRecords) {
  // The converter asks for a small buffer; the file's records are longer.
  WriteOffice(kPtos, "WIDE", 600, 600, {std::vector<uint8_t>(600, 0xC1)});
  ibxfmprm_s p = Prm(kPtos, "WIDE");
  p.recbufsize = 80;
  ASSERT_EQ(ibxfm_init(10, &p), 0);
  ibxfmctx_s* c = ibxfm_getxfm();
  ASSERT_EQ(ibm_red(&c->hdl, c->recbuf, 1, 999999, &p.reccount, 0), 1);
  EXPECT_EQ(c->recbuf[599], 0xC1);
  EXPECT_EQ(ibxfm_term(0, 1), 0);
}

TEST_F(Session, ReadRangeCountsPhysicalRecords) {
  std::vector<std::vector<uint8_t>> recs;
  for (int i = 1; i <= 9; ++i) recs.push_back({uint8_t(i), 0x40});
  recs[2][0] = 0xFF;
  WriteOffice(kPtos, "RANGE", 2, 2, recs);
  ibxfmprm_s p = Prm(kPtos, "RANGE");
  ASSERT_EQ(ibxfm_init(10, &p), 0);
  ibxfmctx_s* c = ibxfm_getxfm();
  std::vector<int> got;
  int32_t n = 0;
  while (ibm_red(&c->hdl, c->recbuf, 5, 7, &n, 0) == 1) got.push_back(c->recbuf[0]);
  EXPECT_EQ(got, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(n, 7);
  EXPECT_EQ(ibxfm_term(0, 3), 0);
}

// SYS@DIR with one defined basic entry, written as the directory editor lays it out.
std::vector<std::vector<uint8_t>> Directory() {
  sysdir::Builder b;
  b.Fresh();
  b.Basic(3, "SALES", 1, 6, 25, "LFDATA");
  b.Slot(5, "SALES", 2);  // not defined: never found
  struct Item {
    const char* name;
    int8_t d, f;
    char a, b;
  } items[] = {{"NAME", 6, 0, 'A', ' '}, {"QTY", 5, 2, 'N', ' '}, {"PRICE", 7, 0, 'P', ' '},
               {"CNT", 4, 0, 'B', ' '}, {"TOTAL", 9, 0, 'A', 'D'}, {"KANJI", 4, 0, 'K', ' '}};
  for (int k = 0; k < 6; ++k) b.Item(3, k, items[k].name, items[k].d, items[k].f, items[k].a, items[k].b);
  return b.Records(156);
}

TEST_F(Session, LanfileFieldsComeFromTheDirectory) {
  WriteOffice(kPtos, "SYS@DIR", 256, 256, Directory());
  // One data record: NAME AK 6, QTY SU 5, PRICE SP 7, CNT B2, TOTAL B4, KANJI N4 4.
  std::vector<uint8_t> rec(32, 0x40);
  const uint8_t data[] = {0xC1, 0xC2, 0xC3, 0x40, 0x40, 0x40, 0xF0, 0xF1, 0xF2, 0xF3, 0xD4,
                          0x00, 0x12, 0x34, 0x5C, 0x00, 0x2A, 0x00, 0x01, 0x00, 0x00};
  std::memcpy(rec.data(), data, sizeof(data));
  WriteOffice(kPtos, "LFDATA", 32, 256, {rec});
  ibxfmprm_s p = Prm(kPtos, "", '1');
  p.lanfile = 1;
  p.lfdirdrive = kPtos;
  p.lfdatadrive = kPtos;
  std::memcpy(p.lfdataname, "sales", 5);
  p.lfdirindex = 5;  // a stale hint: the entry there is not defined
  ASSERT_EQ(ibxfm_init(10, &p), 0);
  EXPECT_EQ(+p.lfdirindex, 3);
  EXPECT_EQ(std::string(p.ibmfile, 8), "LFDATA  ");
  const fldtbl_s* t = get_tblptr();
  ASSERT_EQ(t->count, 6);
  EXPECT_EQ(t->reclen, 25);
  int8_t attrs[] = {FA_AK, FA_SU, FA_SP, FA_B2, FA_B4, FA_N4};
  int16_t offs[] = {0, 6, 11, 15, 17, 21};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(+t->ent[i].attr, attrs[i]) << i;
    EXPECT_EQ(+t->ent[i].offset, offs[i]) << i;
  }
  EXPECT_EQ(std::string(t->ent[2].name, 5), "PRICE");
  EXPECT_EQ(+t->ent[1].pclen, 7);  // sign and point
  ibxfmctx_s* c = ibxfm_getxfm();
  ASSERT_EQ(ibm_red(&c->hdl, c->recbuf, 1, 999999, &p.reccount, 0), 1);
  double v[5];
  for (int i = 0; i < 5; ++i) msrec_numset(&v[i], int16_t(i + 1), c->recbuf);
  EXPECT_DOUBLE_EQ(v[0], -12.34);
  EXPECT_EQ(v[1], 12345);
  EXPECT_EQ(v[2], 42);
  EXPECT_EQ(v[3], 65536);
  EXPECT_EQ(ibxfm_term(0, 1), 0);

  std::memcpy(p.lfdataname, "OTHER   ", 8);
  p.lfdirindex = -1;
  EXPECT_EQ(ibxfm_init(10, &p), 1410);
}

TEST_F(Session, MissingLanfileDataAsksForItsDiskette) {
  WriteOffice(kPtos, "SYS@DIR", 256, 256, Directory());
  struct Asks {
    int count = 0, message = 0;
  } asks;
  datafile::XfmHost h;
  h.ctx = &asks;
  h.ask = [](void* c, int m) {
    auto* a = static_cast<Asks*>(c);
    a->message = m;
    return ++a->count < 3 ? 6 : 7;
  };
  datafile::SetXfmHost(&h);
  ibxfmprm_s p = Prm(kPtos, "", '1');
  p.lanfile = 1;
  p.lfdirdrive = p.lfdatadrive = kPtos;
  std::memcpy(p.lfdataname, "SALES", 5);
  EXPECT_EQ(ibxfm_init(10, &p), 1103);
  EXPECT_EQ(asks.count, 3);  // asked again after each yes
  EXPECT_EQ(asks.message, 547);
  EXPECT_EQ(ibxfm_getxfm(), nullptr);
}

// The HDR1 label of a diskette file as the volume holds it (ASCII), or "" when there is none.
std::string DisketteLabel(const std::string& name) {
  ibmhdl_s h;
  std::string label;
  if (ibm_drv_init(kFd, &h, 65535) != 1) return label;
  if (ib_vload(kFd) == 0) {
    std::string n = name;
    n.resize(17, ' ');
    const ibvol_s& v = ibvol_get()[kFd & 0x0F];
    for (int slot = 0; slot < kIbSlots && label.empty(); ++slot) {
      const char* l = reinterpret_cast<const char*>(v.labels + slot * kIbLabelSize);
      if (std::memcmp(l, "HDR1", 4) == 0 && std::memcmp(l + 5, n.data(), 17) == 0)
        label.assign(l, kIbLabelSize);
    }
  }
  ibm_drv_term(&h);
  return label;
}

TEST_F(Session, KanjiCodeIWritesItemTypeDisketteFiles) {
  // Five records of 100 bytes in blocks of 200 over 256-byte sectors. An item-type file runs
  // them on across the sectors (record 2 is bytes 200-255 of sector 0 and 0-43 of sector 1):
  // 500 bytes take 2 sectors, 12 bytes of the last unused. Blocked, two records a block
  // take 3 sectors and the last block lacks one record.
  struct Case {
    char kanji;
    uint16_t blklen;  // as the open reports it
    char attr, format;
    const char* label;  // label bytes 22-26 block length, 53-56 record length, 57-61 offset
    int sectors;
  } cases[] = {{'I', 256, 'R', 'I', "00256 0100 00012", 2},
               {'3', 200, 'B', 'E', "00200 0100 00100", 3}};
  std::vector<std::vector<uint8_t>> recs;
  for (int r = 0; r < 5; ++r) {
    std::vector<uint8_t> rec(100, uint8_t(0xC1 + r));
    rec[0] = uint8_t(0xF0 + r);
    rec[99] = uint8_t(0xD1 + r);
    recs.push_back(rec);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kanji);
    const std::string name = std::string("KANJI") + c.kanji;
    ibxfmprm_s p = Prm(kFd, name, c.kanji);
    p.reclen = 100;
    p.blklen = 200;
    ASSERT_EQ(ibxfm_init(11, &p), 0);
    ibxfmctx_s* x = ibxfm_getxfm();
    EXPECT_EQ(int(x->hdl.blklen), int(c.blklen));
    for (const auto& r : recs) {
      std::memcpy(x->recbuf, r.data(), r.size());
      ASSERT_EQ(ibm_wrt(&x->hdl, x->recbuf), 0);
    }
    ASSERT_EQ(ibxfm_term(0, 5), 0);

    std::string l = DisketteLabel(name);
    ASSERT_EQ(l.size(), size_t(kIbLabelSize));
    EXPECT_EQ(l[27], c.attr);
    EXPECT_EQ(l[43], c.format);
    EXPECT_EQ(l.substr(22, 5) + " " + l.substr(53, 4) + " " + l.substr(57, 5), c.label);

    ibmhdl_s h;
    ASSERT_EQ(ibm_drv_init(kFd, &h, 65535), 1);
    Name(h, 1, name);
    h.opnmode = 0;
    ASSERT_EQ(ibm_open(&h), 0);
    EXPECT_EQ(h.eodsct - h.bgnsct, c.sectors);
    EXPECT_EQ(+h.numrec, 5);
    ibm_close(&h);
    ibm_drv_term(&h);

    // Read back through a session of the same kanji code.
    ibxfmprm_s q = Prm(kFd, name, c.kanji);
    ASSERT_EQ(ibxfm_init(10, &q), 0);
    x = ibxfm_getxfm();
    std::vector<std::vector<uint8_t>> back;
    while (ibm_red(&x->hdl, x->recbuf, 1, 999999, &q.reccount, 0) == 1)
      back.emplace_back(x->recbuf, x->recbuf + 100);
    EXPECT_EQ(ibxfm_term(0, int32_t(back.size())), 0);
    EXPECT_EQ(back, recs);
  }
}

class RecordView : public dftest::Media {};

TEST_F(RecordView, PlainAndFieldLines) {
  std::vector<std::vector<uint8_t>> recs;
  for (int i = 0; i < 8; ++i) {
    std::vector<uint8_t> r(20, 0x40);
    const char* t = "ABCD";
    for (int k = 0; k < 4; ++k) r[size_t(k)] = a_i(uint8_t(t[k]));
    for (int k = 0; k < 5; ++k) r[size_t(4 + k)] = uint8_t(0xF0 + (k == 4 ? i : 0));
    recs.push_back(r);
  }
  recs[5][0] = 0xFF;
  recs[7] = std::vector<uint8_t>(20, 0x40);
  WriteOffice(kPtos, "VIEW", 20, 20, recs);

  ibxfmprm_s p = Prm(kPtos, "VIEW", '0');
  dspopt_s plain = {1, 1, 1};
  ASSERT_EQ(IBTypeInit(&p, &plain), 0);
  EXPECT_EQ(+p.endrec, 0x7FFFFFFF);
  uint32_t len = 0;
  ASSERT_EQ(IbtoDsplayXfm(&p, &plain, &len, -1), 1);
  EXPECT_EQ(std::string(GetDisplayPt(), len), "ABCD00000\x81\xAB");
  EXPECT_EQ(IbtoDsplayXfm(&p, &plain, &len, 5), 1403);  // record 5 is deleted
  EXPECT_EQ(+p.reccount, 6);
  ASSERT_EQ(IbtoDsplayXfm(&p, &plain, &len, 7), 1);
  EXPECT_EQ(len, 2u);  // blanks trimmed, the end mark stays
  EXPECT_EQ(IbtoDsplayXfm(&p, &plain, &len, -1), 0);
  EXPECT_EQ(IBTypeTerm(0, p.convcount), 0);

  std::string fld = dir_.file("v.fld");
  dftest::UseFields({{"T", "AK", 4}, {"N", "NU", 5}, {"Z", "NZ", 2}, {"B", "BK", 2}});
  ASSERT_EQ(fldsav(fld.c_str()), 0);
  dftest::NewRun();
  ibxfmprm_s q = Prm(kPtos, "VIEW", '0');
  std::snprintf(q.fldpath, sizeof(q.fldpath), "%s", fld.c_str());
  dspopt_s byField = {2, 0, 1};
  ASSERT_EQ(IBTypeInit(&q, &byField), 0);
  ASSERT_EQ(IbtoDsplayXfm(&q, &byField, &len, 3), 1);
  EXPECT_EQ(std::string(GetDisplayPt(), len), std::string("ABCD,    3,") + std::string(2, '\0') +
                                                   ",  \x1F\x81\xAB");
  EXPECT_EQ(IBTypeTerm(0, q.convcount), 0);

  dspopt_s bad = {3, 0, 0};
  EXPECT_EQ(IBTypeInit(&q, &bad), 1405);
}

TEST_F(RecordView, LayoutWithoutPathGivesAnEmptyLine) {
  WriteOffice(kPtos, "ML", 4, 4, {{0xF1, 0xC1, 0xC2, 0xC3}, {0xF2, 0xC1, 0xC2, 0xC3}});
  std::string a = dir_.file("a.fld"), m = dir_.file("m.mlt");
  testsupport::WriteFileBytes(a, dftest::FldFile("QB6", {{"S", "AK", 1}, {"T", "AK", 3}}, false));
  testsupport::WriteFileBytes(m, dftest::MltFile(1, {{"F1", a}, {"F2", ""}}));
  ibxfmprm_s p = Prm(kPtos, "ML", '0');
  std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", m.c_str());
  dspopt_s byField = {2, 0, 0};
  ASSERT_EQ(IBTypeInit(&p, &byField), 0);
  uint32_t len = 9;
  ASSERT_EQ(IbtoDsplayXfm(&p, &byField, &len, -1), 1);
  EXPECT_EQ(std::string(GetDisplayPt(), len), "1,ABC");
  ASSERT_EQ(IbtoDsplayXfm(&p, &byField, &len, -1), 1);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(IBTypeTerm(0, p.convcount), 0);
}

TEST_F(RecordView, LaterSessionsSpanVolumesAgain) {
  WriteOffice(kPtos, "ONE", 4, 4, {{0xC1, 0xC1, 0xC1, 0xC1}});
  ibxfmprm_s p = Prm(kPtos, "ONE", '0');
  dspopt_s plain = {1, 0, 0};
  ASSERT_EQ(IBTypeInit(&p, &plain), 0);
  EXPECT_TRUE(datafile::SingleVolume());
  EXPECT_EQ(IBTypeTerm(0, 1), 0);
  ibxfmprm_s q = Prm(kPtos, "ONE", '0');
  ASSERT_EQ(ibxfm_init(10, &q), 0);
  EXPECT_FALSE(datafile::SingleVolume());
  EXPECT_EQ(ibxfm_term(0, 1), 0);
}

}  // namespace
