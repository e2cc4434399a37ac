// Shared side of the Access job tests over the sample media: the built diskette and PTOS hard
// disk in the drives, a product folder with the kanji tables and the database templates, a
// LANFILE directory and data file written onto the PTOS volume, and whole runs of the
// engine's entry point (ConvertDLL) with the registered Access jobs.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"
#include "engine/datafile/tests/media.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "engine/core/jobrun.h"

namespace mediajob {

using Records = std::vector<std::vector<uint8_t>>;

constexpr uint16_t kDiskette = 0x90;  // drive A of the sample settings
constexpr uint16_t kHdd = 0x0080;     // the first PTOS volume of the sample hard disk

// One office-computer file of a run: where it is, its lengths and its field file.
struct OfficeFile {
  const char* what;
  uint32_t family;   // 0x81 PTOS and diskette files, 0x82 LANFILE files
  uint16_t drive;    // ID (FD and PD for a LANFILE)
  const char* name;  // IF (DN for a LANFILE)
  const char* copy;  // the file the import writes
  uint16_t reclen, blklen;
  int32_t records;
};

// The customer masters of the sample media and a LANFILE entry of the test's own.
const OfficeFile kFiles[] = {
    {"PTOS file", 0x81, 0, "CUSTMAST", "CUSTBACK", 120, 1200, 12},
    {"diskette file", 0x81, kDiskette, "CUSTMAST", "CUSTBACK", 80, 240, 5},
    {"LANFILE file", 0x82, dftest::kPtos, "SALES", nullptr, 32, 256, 4},
};

// The customer master's layout (samples/README.md): number, name, kanji name, balance.
const std::vector<dftest::Field> kCustomer = {
    {"番号", "SU", 6}, {"名前", "AK", 20}, {"漢字名", "N1", 8}, {"残高", "SP", 9}};

class MediaJobs : public dftest::Media {
 protected:
  void SetUp() override {
    dftest::Media::SetUp();
    for (const char* f : {"ibmdisk.d88", "ptos.hdd", "rawfdd.ini"})
      ASSERT_TRUE(testsupport::WriteFileBytes(
          dir_.file(f), testsupport::ReadFileBytes(testsupport::BinaryDir() + "/samples/" + f)))
          << f;
    auto ini = testsupport::ReadFileBytes(dir_.file("rawfdd.ini"));
    ptosimg::UseImages(dir_, {std::string(ini.begin(), ini.end())});

    // The product folder: PATH\Data holds what the jobs read (natively the backslashes
    // are part of the file names, as the jobs build the paths).
    zelk_ = dir_.file("zelk");
    const bool win = zelk_.find('\\') != std::string::npos;
    if (win) {
      ASSERT_TRUE(xfm::Sys().MakeDirs(zelk_ + "\\Data\\x"));
    }
    std::string bin = dftest::TableFolder();
    for (const char* f : {"JIS.TBL", "IBM.TBL", "Access95.dat", "Access97.dat", "Access2K.dat"})
      ASSERT_TRUE(testsupport::WriteFileBytes(DataFile(f), testsupport::ReadFileBytes(bin + f))) << f;
    store_.strings["Config\\PATH"] = zelk_;
    store_.windowsFolder = dir_.path();
    store_.tempFolder = dir_.path();
    // The LANFILE jobs save ~TMP.FLD in the temporary folder: the test's own, so that tests
    // running side by side do not share the file.
    const char* was = std::getenv(kTempVar);
    savedTemp_ = was ? std::unique_ptr<std::string>(new std::string(was)) : nullptr;
    SetTemp(dir_.path().c_str());
    settings::SetStore(&store_);
    xfm::ResetEngineState();
    ibm_drvmod_set(1, 1, kHdd);
    WriteLanfile();
  }
  void TearDown() override {
    CancelAt() = 0x7FFFFFFF;
    xfm::ResetEngineState();
    settings::SetStore(nullptr);
    SetTemp(savedTemp_ ? savedTemp_->c_str() : nullptr);
    dftest::Media::TearDown();
  }
#ifdef _WIN32
  static constexpr const char* kTempVar = "TMP";
  static void SetTemp(const char* v) { _putenv_s(kTempVar, v ? v : ""); }
#else
  static constexpr const char* kTempVar = "TMPDIR";
  static void SetTemp(const char* v) { v ? setenv(kTempVar, v, 1) : unsetenv(kTempVar); }
#endif
  std::unique_ptr<std::string> savedTemp_;
  std::string DataFile(const std::string& name) const { return zelk_ + "\\Data\\" + name; }

  // The field file of the customer masters.
  std::string CustomerFields() {
    dftest::UseFields(kCustomer);
    std::string path = dir_.file("cust.fld");
    EXPECT_EQ(fldsav(path.c_str()), 0);
    dftest::NewRun();
    return path;
  }

  // Every record of an office file as the record layer gives it.
  static Records Read(const OfficeFile& f, const std::string& name) {
    ibmhdl_s h;
    Records out;
    if (ibm_drv_init(f.drive, &h, 65535) < 1) return out;
    std::snprintf(h.fname, sizeof h.fname, "%s", name.c_str());
    h.ptdrv = f.drive;
    h.opnmode = 0;
    h.reclen = h.blklen = 1;
    if (ibm_open(&h) == 0) {
      std::vector<uint8_t> rec(h.ireclen ? h.ireclen : h.reclen);
      while (out.size() < 100000 && ibm_sread(&h, rec.data()) == 0) out.push_back(rec);
      ibm_close(&h);
    }
    ibm_drv_term(&h);
    return out;
  }

  // Writes an existing file of a PTOS drive anew (open mode 2) with these records.
  static void Rewrite(uint16_t drive, const std::string& name, uint16_t reclen, uint16_t blklen,
                      const Records& recs) {
    ibmhdl_s h;
    ASSERT_EQ(ibm_drv_init(drive, &h, 65535), 3);
    std::snprintf(h.fname, sizeof h.fname, "%s", name.c_str());
    h.ptdrv = drive;
    h.reclen = reclen;
    h.blklen = blklen;
    h.maxrec = int32_t(recs.size());
    h.opnmode = 2;
    ASSERT_EQ(ibm_open(&h), 0) << ibm_errno(&h);
    for (const auto& r : recs) ASSERT_EQ(ibm_swrite(&h, r.data()), 0) << ibm_errno(&h);
    ASSERT_EQ(ibm_close(&h), 0);
    ibm_drv_term(&h);
  }

  // A whole run of one job through the engine's entry point; its result.
  uint32_t Convert(uint32_t code, const OfficeFile& f, const std::string& office,
                   const std::string& db, const std::string& table, uint8_t version,
                   uint8_t dm = 1) {
    PrmSet& s = *set_;
    std::memset(&s, 0, sizeof s);
    GetInitPrm(&s.prm, &s.opt);
    qbnprm_s& p = s.prm;
    p.PG = code;
    p.KC = 5;  // JEF kanji of the sample media
    p.SR = 1;
    p.ER = 999999;
    p.DM = dm;
    p.AV = version;
    p.SHELL = 0;
    xfm::PutField(p.MF, db);
    xfm::PutField(p.TBL, table);
    if (!log_.empty()) xfm::PutField(p.LOG, log_);
    if (f.family == 0x82) {
      p.FD = p.PD = f.drive;
      xfm::PutField(p.DN, office);
      p.entryKind = -1;
    } else {
      p.ID = f.drive;
      xfm::PutField(p.IF, office);
      p.IR = f.reclen;
      p.IB = f.blklen;
      xfm::PutField(p.FF, fields_);
    }
    s.opt.IBMFLG = '0';
    s.opt.PTOS_HDD = '1';
    s.opt.HDD_NO = kHdd;
    s.opt.EOFWRT = '0';
    CConvList list(&s.prm, &s.opt, &s.fil, &s.lfsel, &s.lwsel);
    tagSCRIPTAPIPRM host{};
    host.IsCancel = [] { return int32_t(Count() >= CancelAt() ? 1 : 0); };
    host.PhaseInit = host.PhaseConv = host.PhaseTerm = host.Step = host.Refresh = [] {};
    host.SetPos = [](int32_t n) { Count() = n; };
    host.SetPos2 = [](int32_t) {};
    host.Message = [](int32_t n) {
      Asked().push_back(n);
      return int32_t(2);
    };
    host.SelectEntry = [](int32_t) { Count() = 0; };
    host.SetComment = [](const char*) {};
    host.GetCount = [] { return Count(); };
    host.GetMessageText = [](int32_t) -> char* { return nullptr; };
    host.prm = &s.prm;
    host.opt = &s.opt;
    host.fil = &s.fil;
    host.lfsel = &s.lfsel;
    host.lwsel = &s.lwsel;
    host.list = &list;
    Count() = 0;
    Asked().clear();
    uint32_t r = ConvertDLL(&host);
    converted_ = Count();
    return r;
  }
  static int32_t& Count() {
    static int32_t n = 0;
    return n;
  }
  // The run is cancelled once this many records are converted.
  static int32_t& CancelAt() {
    static int32_t n = 0x7FFFFFFF;
    return n;
  }
  static std::vector<int>& Asked() {
    static std::vector<int> asked;
    return asked;
  }

  // A LANFILE directory (SYS@DIR) on PTOS drive 1 with the entry SALES, whose data file
  // LFDATA holds four records: NAME AK 6, QTY SU 5.2, PRICE SP 7, CNT B2 4, TOTAL B4 9 (the
  // largest and smallest values of their digits), KANJI N4 4. As LANFILE files are, the
  // 25 bytes of fields are kept in records of 32 bytes and zoned numbers are signed F or D.
  void WriteLanfile() {
    Records dir(156, std::vector<uint8_t>(256, ' '));
    std::vector<uint8_t> hdr(512, ' ');
    hdr[0] = 'D';
    for (int i = 0; i < 16; ++i) {
      uint8_t* s = hdr.data() + 2 + 30 * i;
      s[8] = 0;
      s[10] = uint8_t(2 + 8 * i);
      s[11] = 0;
    }
    std::memcpy(hdr.data() + 2 + 30 * 3, "SALES   ", 8);
    hdr[2 + 30 * 3 + 8] = 1;
    std::memcpy(dir[0].data(), hdr.data(), 256);
    std::memcpy(dir[1].data(), hdr.data() + 256, 256);
    std::vector<uint8_t> def(2048, ' ');
    def[0] = 'M';
    std::memcpy(def.data() + 2, "LFDATA  ", 8);
    struct Item {
      const char* name;
      int8_t d, f;
      char a, b;
    } items[] = {{"NAME", 6, 0, 'A', ' '}, {"QTY", 5, 2, 'N', ' '}, {"PRICE", 7, 0, 'P', ' '},
                 {"CNT", 4, 0, 'B', ' '},  {"TOTAL", 9, 0, 'A', 'D'}, {"KANJI", 4, 0, 'K', ' '}};
    def[10] = 6;
    def[12] = 25;
    def[11] = def[13] = 0;
    for (int k = 0; k < 6; ++k) {
      uint8_t* it = def.data() + 48 + 20 * k;
      std::memcpy(it, items[k].name, std::strlen(items[k].name));
      it[12] = uint8_t(items[k].d);
      it[13] = uint8_t(items[k].f);
      it[14] = uint8_t(items[k].a);
      it[18] = uint8_t(items[k].b);
    }
    for (int r = 0; r < 8; ++r) std::memcpy(dir[size_t(2 + 8 * 3 + r)].data(), def.data() + 256 * r, 256);
    const char* eod = "##EOD LANFILE4 REV=04.000 COMN    A 610601";
    std::memcpy(dir[155].data(), eod, std::strlen(eod));
    for (auto& r : dir) atoen(r.data(), r.data(), 256);
    WriteOffice(dftest::kPtos, "SYS@DIR", 256, 256, dir);

    ASSERT_EQ(kan_init(DataFile("").c_str()), 0);
    const struct {
      const char* name;
      std::vector<uint8_t> qty, price, cnt, total;
      const char* kanji;
    } rows[] = {
        {"ABC", {0xF0, 0xF1, 0xF2, 0xF3, 0xD4}, {0x00, 0x12, 0x34, 0x5C}, {0x00, 0x2A},
         {0x00, 0x01, 0x00, 0x00}, "売上"},
        {"XYZ12", {0xF9, 0xF9, 0xF9, 0xF9, 0xF9}, {0x99, 0x99, 0x99, 0x9D}, {0xFF, 0xFF},
         {0x3B, 0x9A, 0xC9, 0xFF}, "東京"},
        {"", {0xF0, 0xF0, 0xF0, 0xF0, 0xF0}, {0x00, 0x00, 0x00, 0x0C}, {0xD8, 0xF1},
         {0xC4, 0x65, 0x36, 0x01}, "　　"},
        {"Q-9", {0xF0, 0xF0, 0xF1, 0xF0, 0xF5}, {0x00, 0x00, 0x01, 0x2D}, {0x00, 0x01},
         {0xFF, 0xFF, 0xFF, 0xFE}, "漢字"},
    };
    Records data;
    for (const auto& r : rows) {
      std::vector<uint8_t> rec(32, 0x40);
      for (size_t i = 0; r.name[i]; ++i) rec[i] = codes::kAsciiToEbcdic[uint8_t(r.name[i])];
      std::memcpy(rec.data() + 6, r.qty.data(), 5);
      std::memcpy(rec.data() + 11, r.price.data(), 4);
      std::memcpy(rec.data() + 15, r.cnt.data(), 2);
      std::memcpy(rec.data() + 17, r.total.data(), 4);
      EXPECT_GE(sjtoib(rec.data() + 21, r.kanji, int16_t(std::strlen(r.kanji)), 4, 1), 0) << r.kanji;
      data.push_back(rec);
    }
    kan_term();
    WriteOffice(dftest::kPtos, "LFDATA", 32, 256, data);
  }

  std::string zelk_, fields_;
  int32_t converted_ = 0;
  std::string log_;  // the engine's log of failed entries (LOG), when set
  settings::MemoryStore store_;
  std::unique_ptr<PrmSet> set_ = std::make_unique<PrmSet>();
};

}  // namespace mediajob
