// The MS-Excel jobs run as the main program runs them: ConvertDLL with a recording host over
// the sample PTOS hard disk. The customer master goes out as two list entries into one
// workbook of each flavour, and each sheet comes back as records equal to the originals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tests/enginetest.h"
#include "engine/formats/biff/tests/xlkit.h"
#include "engine/formats/biff/xl.h"
#include "engine/datafile/excel/xlconv.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/tests/media.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/ptos/ptos.h"
#include "samples/tests/media_fixture.h"
#include "engine/core/jobrun.h"

namespace {

constexpr uint32_t kExport = 0x81100002u, kImport = 0x81000002u;
constexpr uint16_t kPtosDevice = 0x0080;  // the first PTOS volume of hard disk 0

// CUSTMAST: number (zoned, read with three decimals: a custom format), name, kanji name
// (JEF with its shift codes, shown as blanks at the end) and balance (packed, two decimals: "0.00").
const std::vector<dftest::Field> kFields = {
    {"NO", "SU", 6, 3}, {"NAME", "AK", 20}, {"KANJI", "N3", 8}, {"BALANCE", "SP", 9, 2}};
const std::string kSheet1 = "\x8c\xda\x8b\x71";  // 顧客
const std::string kSheet2 = "\x8d\x54\x82\xa6";  // 控え

using Cells = std::map<std::pair<int, int>, xlkit::ReadCell>;

class XlSample : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Clean();
    for (const char* f : {"ptos.hdd", "rawfdd.ini"})
      testsupport::WriteFileBytes(Path(f), testsupport::ReadFileBytes(testsupport::BinaryDir() + "/samples/" + f));
    ptosimg::UseImages(dir, {ptosimg::HardDisk(0, Path("ptos.hdd"))});
    sys.hddEntries = {kPtosDevice};  // the device list shows the volume while PTOS is on
    // The jobs take the kanji tables from "<program folder>\Data\".
    const std::string zelk = Path("zelk");
    store.strings["Config\\PATH"] = zelk;
    const std::string data = zelk + "\\Data\\";  // natively part of one file name
#ifdef _WIN32
    std::filesystem::create_directories(data);
#endif
    for (const char* t : {"JIS.TBL", "IBM.TBL"})
      testsupport::WriteFileBytes(data + t, testsupport::ReadFileBytes(dftest::TableFolder() + t));
    dftest::UseFields(kFields);
    ASSERT_EQ(fldtblchg(5, 1), 0);
    ASSERT_EQ(+get_tblptr()->reclen, 41);
    fld_ = Path("cust.fld");
    ASSERT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
    original_ = Records("CUSTMAST");
    ASSERT_EQ(original_.size(), 12u);
  }
  void TearDown() override {
    dftest::NewRun();
    Clean();
    rawfdd::Reset();
    EngineTest::TearDown();
  }
  static void Clean() {
    dftest::NewRun();
    dftest::ResetConverters();
    ptos::ResetState();
    pcrec::ResetState();
    diskette::ResetState();
    record::ResetState();
  }

  // The blocks of a job on drive 0 of the PTOS volume, with the customer fields.
  void Blocks(uint32_t code, const std::string& office, const std::string& book,
              const std::string& sheet) {
    Defaults(&set_, code);
    set_.opt.PTOS_HDD = '1';
    set_.opt.HDD_NO = kPtosDevice;
    set_.opt.IBMFLG = '0';
    set_.prm.ID = 0;
    set_.prm.KC = 5;
    set_.prm.SR = 1;
    set_.prm.ER = 999999;
    xfm::PutField(set_.prm.IF, office);
    xfm::PutField(set_.prm.MF, book);
    xfm::PutField(set_.prm.FF, fld_);
    xfm::PutName(set_.prm.SN, sheet);
  }
  uint32_t Run(const std::vector<std::string>& moreSheets = {}) {
    list_ = std::make_unique<CConvList>(&set_.prm, &set_.opt, &set_.fil, &set_.lfsel, &set_.lwsel);
    for (const std::string& s : moreSheets) list_->Add("CUSTMAST", s.c_str(), 0, nullptr);
    host_ = enginetest::MakeHost(&set_, list_.get());
    return ConvertDLL(&host_);
  }
  // The customer master as two entries (two sheets) into one workbook.
  uint32_t Export(const std::string& book, uint8_t versionKey) {
    Blocks(kExport, "CUSTMAST", book, kSheet1);
    set_.prm.EV = versionKey;
    return Run({kSheet2});
  }
  uint32_t Import(const std::string& book, const std::string& sheet, const std::string& office) {
    Blocks(kImport, office, book, sheet);
    set_.prm.EV = 5;
    set_.prm.DM = 1;
    set_.prm.SR = 2;  // the row after the field names
    set_.prm.IR = 120;
    set_.prm.IB = 1200;
    return Run();
  }
  static std::vector<std::vector<uint8_t>> Records(const std::string& name) {
    ibm_drvmod_set(0, 1, kPtosDevice);
    samplestest::Opened o = samplestest::ReadFile(0, name, 0);
    EXPECT_EQ(o.open, 0) << name;
    return o.records;
  }
  // Work files of the jobs, and the runs' own folders, left under the temporary folder.
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      std::string n = e.path().filename().string();
      if (n.compare(0, 3, "$$$") == 0 || n.compare(0, 7, "~XfmRun") == 0) out.push_back(n);
    }
    return out;
  }
  static void CheckSheet(const xlkit::ReadSheet& s, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.name, name);
    const Cells& c = s.cells;
    auto at = [&](int r, int k) {
      auto it = c.find({r, k});
      return it == c.end() ? xlkit::ReadCell{} : it->second;
    };
    const char* head[] = {"NO", "NAME", "KANJI", "BALANCE"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(at(0, k).data, head[k]);
    EXPECT_EQ(at(1, 1).data, "TANAKA SHOJI");
    EXPECT_NE(at(1, 2).data.find("\x93\x63\x92\x86\x8f\xa4\x8e\x96"), std::string::npos);  // 田中商事
    EXPECT_DOUBLE_EQ(xlkit::AsNumber(at(1, 0)), 100.001);
    EXPECT_EQ(at(1, 0).decimals, 3);  // custom format
    EXPECT_DOUBLE_EQ(xlkit::AsNumber(at(1, 3)), 12345.0);
    EXPECT_EQ(at(1, 3).decimals, 2);  // "0.00"
    EXPECT_DOUBLE_EQ(xlkit::AsNumber(at(2, 3)), -50.0);
    EXPECT_DOUBLE_EQ(xlkit::AsNumber(at(4, 3)), 9876543.21);
    EXPECT_EQ(at(12, 1).data, "MATSUMOTO INSATSU");
    EXPECT_EQ(c.count({13, 0}), 0u);
    ASSERT_GE(s.widths.size(), 4u);
    EXPECT_EQ(s.widths[1], 20);
    EXPECT_EQ(s.widths[3], 11);  // sign, nine digits and the point
  }

  PrmSet set_;
  std::unique_ptr<CConvList> list_;
  tagSCRIPTAPIPRM host_{};
  std::string fld_;
  std::vector<std::vector<uint8_t>> original_;
};

class XlSampleBoth : public XlSample, public ::testing::WithParamInterface<int> {};

// Both passes of a two-entry list through ConvertDLL; each sheet back into records equal
// byte for byte to the sample's; then the same export onto the workbook it made, appended
// to at the user's word.
TEST_P(XlSampleBoth, TwoEntriesOutAndEachSheetBack) {
  const uint8_t key = uint8_t(GetParam());
  const std::string book = Path("cust.xls");
  ASSERT_EQ(Export(book, key), 0u);
  EXPECT_TRUE(enginetest::Log().messages.empty());
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});

  std::vector<xlkit::ReadSheet> sheets;
  int flavour = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &flavour), 0);
  EXPECT_EQ(flavour, key + 2);
  ASSERT_EQ(sheets.size(), 2u);
  CheckSheet(sheets[0], kSheet1);
  CheckSheet(sheets[1], kSheet2);

  const char* back[] = {"BACK1", "BACK2"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Import(book, i ? kSheet2 : kSheet1, back[i]), 0u) << i;
    std::vector<std::vector<uint8_t>> got = Records(back[i]);
    ASSERT_EQ(got.size(), original_.size()) << i;
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(testsupport::ToHex(got[k].data(), got[k].size()),
                testsupport::ToHex(original_[k].data(), original_[k].size())) << i << "/" << k;
  }

  // Kept for the outside readers when asked.
  if (const char* keep = std::getenv("XLCONV_KEEP")) {
    std::string to = std::string(keep) + (key == 3 ? "/sample5.xls" : "/sample8.xls");
    testsupport::WriteFileBytes(to, testsupport::ReadFileBytes(book));
  }

  // The workbook is there now: the question is asked (in the form of a several-entry run,
  // with the abort-all button) and "append" goes on.
  enginetest::Log() = enginetest::HostLog();
  enginetest::Log().answers = {907};
  ASSERT_EQ(Export(book, key), 0u);
  EXPECT_EQ(enginetest::Log().messages, std::vector<int>{532});
  sheets.clear();
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets), 0);
  ASSERT_EQ(sheets.size(), 2u);
  CheckSheet(sheets[1], kSheet2);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(VersionKeys, XlSampleBoth, ::testing::Values(3, 5));

// A cancel while the first pass runs: no second pass comes, so the entries' work files go at
// once, the workbook the user had stays, and the next export runs as usual.
TEST_F(XlSample, CancelInTheFirstPassLeavesNoWorkFiles) {
  const std::string book = Path("kept.xls");
  testsupport::WriteFileBytes(book, std::vector<uint8_t>{'o', 'l', 'd'});
  enginetest::Log().answers = {907};
  enginetest::Log().cancelAfterSelect = 1;
  // The second entry, cancelled before its first record, reports that nothing was converted.
  EXPECT_EQ(Export(book, 5), 90u);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  EXPECT_EQ(testsupport::ReadFileBytes(book).size(), 3u);
  EXPECT_EQ(XL_Begin(), 0);  // the layer's job is over
  XL_End();

  enginetest::Log() = enginetest::HostLog();
  const std::string fresh = Path("fresh.xls");
  ASSERT_EQ(Export(fresh, 5), 0u);
  std::vector<xlkit::ReadSheet> sheets;
  ASSERT_EQ(xlkit::ReadWorkbook(fresh, &sheets), 0);
  EXPECT_EQ(sheets.size(), 2u);
}

}  // namespace
