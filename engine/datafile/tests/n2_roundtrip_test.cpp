// An N2 kanji field through every record converter and back: the PC side shows its shift
// codes as blanks, and the import must give the office records back byte for byte (a full
// field, a short one padded with full-width blanks, an empty one), for kanji kinds with
// shift codes of one, two and three bytes; and two conversions of each converter taken a
// record at a time in turn, each in a run of its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "engine/datafile/access/tests/acstest.h"
#include "engine/datafile/dbase/dbase3.h"
#include "engine/datafile/excel/xlconv.h"
#include "engine/datafile/lotus/lotus123.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/recjob.h"
#include "platterlib/codes/kanji.h"
#include "engine/core/jobrun.h"

namespace {

using dftest::Field;
using dftest::kPtos;
using Records = std::vector<std::vector<uint8_t>>;

// The kanji field between two text fields, so that a shifted field shows in its neighbours.
const std::vector<Field> kLayout = {{"CODE", "AK", 6}, {"KANJI", "N2", 8}, {"TAIL", "AK", 4}};
constexpr uint16_t kRecLen = 32;

struct Row {
  std::string code, kanji, tail;
};
const std::vector<Row> kRows = {
    {"A0001", "\x93\x63\x92\x86\x8f\xa4\x8e\x96", "XY"},  // 田中商事: the field full
    {"A0002", "\x93\x63\x92\x86", "Z"},                   // 田中: full-width blanks after it
    {"A0003", "", "W"},                                   // nothing but blanks
};

// One converter both ways over a PC file (or a database) at `pc`.
struct Converter {
  const char* name;
  const char* file;  // the PC file's name (a database made from a template for Access)
  int heading;       // records the import makes before the data (the row of field names)
  std::function<int16_t(ibxfmprm_s&)> out, in;
};

int16_t Run(int16_t init, ibxfmprm_s& p, const std::function<int16_t(ibxfmprm_s*)>& step,
            int16_t (*term)(int16_t, int32_t)) {
  if (init != 0) return init;
  int16_t r;
  do r = step(&p);
  while (r == 1);
  return term(r == 1 ? 0 : r, p.convcount);
}

std::function<int16_t(ibxfmprm_s&)> Csc(int16_t direction, csvprm_s block) {
  return [direction, block](ibxfmprm_s& p) {
    csvprm_s c = block;
    auto step = [&](ibxfmprm_s* q) { return direction == 0 ? ibtocsc_xfm(q, &c) : csctoib_xfm(q, &c); };
    return Run(ibcsc_init(direction, &p, &c), p, step, ibcsc_term);
  };
}

std::function<int16_t(ibxfmprm_s&)> Excel(int16_t direction, uint8_t flavour) {
  return [direction, flavour](ibxfmprm_s& p) -> int16_t {
    xlsprm_s x;
    std::memset(&x, 0, sizeof x);
    std::memcpy(x.keys, "N2", 2);
    x.ev = direction == 0 ? flavour : 0;
    int16_t r = ExcelInit(direction, &p, &x, 0);
    if (r != 0) return ExcelTerm(r, 0, &p, &x), r;
    auto* step = direction == 0 ? IBtoXL_Xfm : XLtoIB_Xfm;
    while ((r = step(&p, &x)) == 1) {
    }
    r = ExcelTerm(r, p.convcount, &p, &x);
    if (direction == 1 || r != 0) return r;
    // The second pass writes the workbook from the spool.
    const char* sheets[] = {"N2", nullptr};
    if ((r = TmpXlInitCsv(&p, &x, sheets, 1)) != 0) return r;
    while ((r = TempToXlCsv(&p, &x)) == 1) {
    }
    int16_t t = TmpXlTermCsv(&p, 1);
    return r != 0 ? r : t;
  };
}

std::function<int16_t(ibxfmprm_s&)> Access(int16_t direction) {
  return [direction](ibxfmprm_s& p) {
    tblprm_s t = acstest::Table("N2");
    auto step = [&](ibxfmprm_s* q) { return direction == 0 ? ibtoacs_xfm(q, &t) : acstoib_xfm(q, &t); };
    return Run(ibacs_init(direction, &p, &t), p, step, ibacs_term);
  };
}

std::vector<Converter> Converters() {
  const csvprm_s csv{1, 1, 1, 1, 0, 1, 0}, csvKeep{1, 1, 1, 2, 0, 1, 0};
  const csvprm_s sdf{2, 0, 0, 0, 1, 1, 0}, sdfComma{2, 0, 0, 0, 3, 1, 0};
  const csvprm_s cobol{3, 0, 0, 0, 1, 2, 32};  // records of 32 bytes, blank-padded
  auto text = [](int16_t direction) {
    return [direction](ibxfmprm_s& p) {
      // Trailing blanks trimmed: the line keeps room for the shift codes the import adds.
      txtprm_s t{1, 1};
      auto step = [&](ibxfmprm_s* q) { return direction == 0 ? ibtotxt_xfm(q, &t) : txttoib_xfm(q); };
      return Run(ibtxt_init(direction, &p), p, step, ibtxt_term);
    };
  };
  auto dbase = [](int16_t direction) {
    return [direction](ibxfmprm_s& p) {
      return Run(ibdbf_init(direction, &p), p, direction == 0 ? ibtodbf_xfm : dbftoib_xfm,
                 ibdbf_term);
    };
  };
  auto lotus = [](int16_t direction) {
    return [direction](ibxfmprm_s& p) {
      wksprm_s w{uint8_t(direction == 0 ? 2 : 0)};
      return Run(ib123_init(direction, &p, &w), p, direction == 0 ? ibtowj_xfm : wjtoib_xfm,
                 ib123_term);
    };
  };
  return {
      {"csv trimmed", "n2.csv", 0, Csc(0, csv), Csc(1, csv)},
      {"csv kept", "n2.csv", 0, Csc(0, csvKeep), Csc(1, csvKeep)},
      {"sdf", "n2.sdf", 0, Csc(0, sdf), Csc(1, sdf)},
      {"sdf comma", "n2.sdf", 0, Csc(0, sdfComma), Csc(1, sdfComma)},
      {"cobol", "n2.dat", 0, Csc(0, cobol), Csc(1, cobol)},
      {"text", "n2.txt", 0, text(0), text(1)},
      {"dbase", "n2.dbf", 0, dbase(0), dbase(1)},
      {"lotus", "n2.wk1", 1, lotus(0), lotus(1)},
      {"biff5", "n2.xls", 1, Excel(0, 5), Excel(1, 5)},
      {"biff8", "n2.xls", 1, Excel(0, 7), Excel(1, 7)},
      {"access", "n2.mdb", 0, Access(0), Access(1)},
  };
}

class N2RoundTrip : public acstest::Fixture {
 protected:
  void SetUp() override {
    acstest::Fixture::SetUp();
    store_.tempFolder = dir_.path();
    settings::SetStore(&store_);
    dftest::NewRun();
  }
  void TearDown() override {
    dftest::NewRun();
    settings::SetStore(nullptr);
    acstest::Fixture::TearDown();
  }

  // The office file `name` of the rows under kanji kind `kind`, and its field file.
  Records Originals(int16_t kind, const char* name = "ORIG", uint16_t dev = kPtos) {
    fld_ = SaveFields(kLayout);
    dftest::UseFields(kLayout);
    EXPECT_EQ(fldtblchg(kind, 1), 0);
    EXPECT_EQ(kan_init(data_.c_str()), 0);
    Records recs;
    for (const Row& r : kRows) {
      std::vector<uint8_t> rec(kRecLen, 0x40);
      EXPECT_EQ(ibrec_init(rec.data(), kind), 0);
      const std::string* v[] = {&r.code, &r.kanji, &r.tail};
      for (int16_t i = 0; i < 3; ++i)
        EXPECT_EQ(ibrec_strset(rec.data(), i, v[i]->data(), int16_t(v[i]->size()), kind, 0), 0);
      recs.push_back(rec);
    }
    kan_term();
    dftest::NewRun();
    WriteOffice(dev, name, kRecLen, 256, recs);
    return recs;
  }
  ibxfmprm_s Job(const char* office, const std::string& pc, char kanji, uint16_t dev = kPtos) {
    ibxfmprm_s p = Job(dev, office, pc, fld_);
    p.kanji = kanji;
    p.reclen = kRecLen;
    p.blklen = 256;
    return p;
  }
  using acstest::Fixture::Job;

  settings::MemoryStore store_;
  std::string fld_;
};

class EveryConverter : public N2RoundTrip,
                       public ::testing::WithParamInterface<std::tuple<size_t, char>> {};

TEST_P(EveryConverter, GivesTheRecordsBackByteForByte) {
  auto [which, kanji] = GetParam();
  const Converter c = Converters()[which];
  const int16_t kind = kanji == 'T' ? 10 : int16_t(kanji - '0');
  Records recs = Originals(kind);
  std::string pc = std::string(c.file).find(".mdb") != std::string::npos ? FromTemplate(7, c.file)
                                                                         : dir_.file(c.file);
  ibxfmprm_s out = Job("ORIG", pc, kanji);
  ASSERT_EQ(c.out(out), 0) << c.name;
  ibxfmprm_s in = Job("COPY", pc, kanji);
  ASSERT_EQ(c.in(in), 0) << c.name;
  Records back = ReadOffice(kPtos, "COPY");
  ASSERT_EQ(back.size(), recs.size() + size_t(c.heading)) << c.name;
  for (size_t k = 0; k < recs.size(); ++k)
    EXPECT_EQ(testsupport::ToHex(back[k + size_t(c.heading)].data(), kRecLen),
              testsupport::ToHex(recs[k].data(), kRecLen))
        << c.name << " kind " << kind << " record " << k;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, char>>& info) {
  std::string n = Converters()[std::get<0>(info.param)].name;
  for (char& ch : n)
    if (ch == ' ') ch = '_';
  return n + "_kind" + (std::get<1>(info.param) == 'T' ? std::string("10") : std::string(1, std::get<1>(info.param)));
}

INSTANTIATE_TEST_SUITE_P(ConvertersAndKinds, EveryConverter,
                         ::testing::Combine(::testing::Range(size_t(0), Converters().size()),
                                            ::testing::Values('3', '2', 'T')),
                         CaseName);

// One conversion taken a step at a time: init, one record a step, term, and for a workbook
// the second pass that writes it from the spool.
struct Stepper {
  std::function<int16_t(ibxfmprm_s&)> init, step;
  std::function<int16_t(int16_t, ibxfmprm_s&)> term;
};

struct SteppedConverter {
  const char* name;
  const char* file;
  int heading;
  Stepper (*make)(int16_t direction);
};

template <typename Block>
std::shared_ptr<Block> Keep(const Block& b) {
  return std::make_shared<Block>(b);
}

const SteppedConverter kStepped[] = {
    {"csv", "n2.csv", 0,
     [](int16_t d) {
       auto c = Keep(csvprm_s{1, 1, 1, 1, 0, 1, 0});
       return Stepper{[=](ibxfmprm_s& p) { return ibcsc_init(d, &p, c.get()); },
                      [=](ibxfmprm_s& p) { return d == 0 ? ibtocsc_xfm(&p, c.get()) : csctoib_xfm(&p, c.get()); },
                      [](int16_t r, ibxfmprm_s& p) { return ibcsc_term(r, p.convcount); }};
     }},
    {"cobol", "n2.dat", 0,
     [](int16_t d) {
       auto c = Keep(csvprm_s{3, 0, 0, 0, 1, 2, 32});
       return Stepper{[=](ibxfmprm_s& p) { return ibcsc_init(d, &p, c.get()); },
                      [=](ibxfmprm_s& p) { return d == 0 ? ibtocsc_xfm(&p, c.get()) : csctoib_xfm(&p, c.get()); },
                      [](int16_t r, ibxfmprm_s& p) { return ibcsc_term(r, p.convcount); }};
     }},
    {"text", "n2.txt", 0,
     [](int16_t d) {
       auto t = Keep(txtprm_s{1, 1});
       return Stepper{[=](ibxfmprm_s& p) { return ibtxt_init(d, &p); },
                      [=](ibxfmprm_s& p) { return d == 0 ? ibtotxt_xfm(&p, t.get()) : txttoib_xfm(&p); },
                      [](int16_t r, ibxfmprm_s& p) { return ibtxt_term(r, p.convcount); }};
     }},
    {"dbase", "n2.dbf", 0,
     [](int16_t d) {
       return Stepper{[=](ibxfmprm_s& p) { return ibdbf_init(d, &p); },
                      [=](ibxfmprm_s& p) { return d == 0 ? ibtodbf_xfm(&p) : dbftoib_xfm(&p); },
                      [](int16_t r, ibxfmprm_s& p) { return ibdbf_term(r, p.convcount); }};
     }},
    {"lotus", "n2.wk1", 1,
     [](int16_t d) {
       auto w = Keep(wksprm_s{uint8_t(d == 0 ? 2 : 0)});
       return Stepper{[=](ibxfmprm_s& p) { return ib123_init(d, &p, w.get()); },
                      [=](ibxfmprm_s& p) { return d == 0 ? ibtowj_xfm(&p) : wjtoib_xfm(&p); },
                      [](int16_t r, ibxfmprm_s& p) { return ib123_term(r, p.convcount); }};
     }},
    {"biff8", "n2.xls", 1,
     [](int16_t d) {
       xlsprm_s x;
       std::memset(&x, 0, sizeof x);
       std::memcpy(x.keys, "N2", 2);
       x.ev = d == 0 ? 7 : 0;
       auto k = Keep(x);
       return Stepper{[=](ibxfmprm_s& p) { return ExcelInit(d, &p, k.get(), 0); },
                      [=](ibxfmprm_s& p) { return d == 0 ? IBtoXL_Xfm(&p, k.get()) : XLtoIB_Xfm(&p, k.get()); },
                      [=](int16_t r, ibxfmprm_s& p) -> int16_t {
                        r = ExcelTerm(r, p.convcount, &p, k.get());
                        if (d == 1 || r != 0) return r;
                        const char* sheets[] = {"N2", nullptr};
                        if ((r = TmpXlInitCsv(&p, k.get(), sheets, 1)) != 0) return r;
                        while ((r = TempToXlCsv(&p, k.get())) == 1) {
                        }
                        int16_t t = TmpXlTermCsv(&p, 1);
                        return r != 0 ? r : t;
                      }};
     }},
    {"access", "n2.mdb", 0,
     [](int16_t d) {
       auto t = Keep(acstest::Table("N2"));
       return Stepper{[=](ibxfmprm_s& p) { return ibacs_init(d, &p, t.get()); },
                      [=](ibxfmprm_s& p) { return d == 0 ? ibtoacs_xfm(&p, t.get()) : acstoib_xfm(&p, t.get()); },
                      [](int16_t r, ibxfmprm_s& p) { return ibacs_term(r, p.convcount); }};
     }},
};

// Two conversions of one converter, each in a run of its own, under kanji kinds whose
// shift codes differ in width (so a field table or plan that one run took from the other
// would misplace every field), taken a record at a time in turn: both exports, then both
// imports, give their own records back byte for byte, and the workbook spools of the same
// sheet name do not meet. One side works on the PTOS volume, the other on a diskette: the
// volume takes one new file at a time.
TEST_F(N2RoundTrip, TwoRunsTakenInTurnKeepTheirOwnState) {
  struct Side {
    const char* office;
    std::string copy;
    char kanji;
    uint16_t dev;
    Records recs;
    std::unique_ptr<xfm::JobRun> run;
    ibxfmprm_s prm;
    Stepper s;
    int16_t r = 0;
    std::string pc;
  };
  Side sides[2];
  sides[0].office = "ORIG3", sides[0].kanji = '3', sides[0].dev = kPtos;
  sides[1].office = "ORIGT", sides[1].kanji = 'T', sides[1].dev = dftest::kFd;
  for (Side& s : sides) s.recs = Originals(s.kanji == 'T' ? 10 : 3, s.office, s.dev);
  int n = 0;
  for (const SteppedConverter& c : kStepped) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 2; ++k) {
      sides[k].copy = "COPY" + std::to_string(n++);
      const std::string file = std::string(k == 0 ? "a" : "b") + c.file;
      sides[k].pc = std::string(c.file).find(".mdb") != std::string::npos ? FromTemplate(7, file)
                                                                           : dir_.file(file);
    }
    for (int16_t direction : {int16_t(0), int16_t(1)}) {
      for (Side& s : sides) {
        s.run = std::make_unique<xfm::JobRun>();
        xfm::JobRun::Scope in(*s.run);
        s.prm = Job(direction == 0 ? s.office : s.copy.c_str(), s.pc, s.kanji, s.dev);
        s.s = c.make(direction);
        s.r = s.s.init(s.prm);
        ASSERT_EQ(s.r, 0) << direction;
        s.r = 1;
      }
      for (bool going = true; going;) {
        going = false;
        for (Side& s : sides) {
          if (s.r != 1) continue;
          xfm::JobRun::Scope in(*s.run);
          s.r = s.s.step(s.prm);
          going = going || s.r == 1;
        }
      }
      for (Side& s : sides) {
        xfm::JobRun::Scope in(*s.run);
        EXPECT_EQ(s.s.term(s.r == 1 ? 0 : s.r, s.prm), 0) << direction << " " << s.kanji;
      }
      for (Side& s : sides) s.run.reset();
    }
    for (Side& s : sides) {
      Records back = ReadOffice(s.dev, s.copy);
      ASSERT_EQ(back.size(), s.recs.size() + size_t(c.heading)) << s.kanji;
      for (size_t k = 0; k < s.recs.size(); ++k)
        EXPECT_EQ(testsupport::ToHex(back[k + size_t(c.heading)].data(), kRecLen),
                  testsupport::ToHex(s.recs[k].data(), kRecLen))
            << s.kanji << " record " << k;
    }
  }
}

// What an import passes over at the start of a field's text.
TEST(KanjiLead, OnlyTheBlanksOfAnN2ShiftIn) {
  fldent_s n2{}, n3{}, ak{};
  n2.attr = FA_N2;
  n3.attr = FA_N3;
  ak.attr = FA_AK;
  struct Case {
    const fldent_s* e;
    const char* text;
    int len, kanji, want;
  };
  const Case cases[] = {
      {&n2, " \x93\x63", 3, 3, 1},     // one-byte shift-in
      {&n2, "  \x93\x63", 4, 2, 2},    // two-byte shift-in
      {&n2, "   \x93\x63", 5, 10, 3},  // kind 10: three bytes, no shift-out
      {&n2, " \x93\x63", 3, 2, 0},     // fewer blanks than the shift-in: the text as it is
      {&n2, "\x93\x63 ", 3, 3, 0},     // text from its first byte
      {&n2, " ", 0, 3, 0},               // an empty text (a trimmed blank field)
      {&n2, "  ", 2, 3, 1},              // only blanks: the shift-in's one
      {&n2, "  ", 2, 0, 0},              // no kanji: no shift codes
      {&n2, "  ", 2, 1, 0},              // internal code: none either
      {&n3, "  \x93\x63", 4, 3, 0},    // N3 shows its blanks after the text
      {&ak, "  AB", 4, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(datafile::KanjiLead(*c.e, c.text, c.len, c.kanji), c.want)
        << c.e->attr << " " << c.len << " kind " << c.kanji;
  EXPECT_EQ(datafile::KanjiLead(n2, nullptr, 4, 3), 0);
}

}  // namespace
