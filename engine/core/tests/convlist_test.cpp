// The conversion list made of the blocks, and the per-entry block.
#include <memory>

#include "engine/core/tests/enginetest.h"

namespace enginetest {
namespace {

class ConvListTest : public EngineTest {
 protected:
  std::unique_ptr<CConvList> Make() {
    return std::make_unique<CConvList>(&s.prm, &s.opt, &s.fil, &s.lfsel, &s.lwsel);
  }
  // `flags` needs one character per name. "1101" with four names gives a count of 4 and a selCount
  // of 3, leaving the third name out.
  void Names(const std::vector<std::string>& names, const char* flags) {
    for (size_t i = 0; i < names.size(); ++i) {
      std::memset(s.fil.name[i], ' ', 17);
      std::memcpy(s.fil.name[i], names[i].data(), names[i].size());
      s.fil.sel[i] = flags[i];
    }
    s.fil.count = int32_t(names.size());
    s.fil.selCount = 0;
    for (const char* f = flags; *f; ++f) s.fil.selCount += *f == '1';
  }
  std::vector<std::string> Entries(const CConvList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(std::string(l[i]->office) + "|" + l[i]->pc);
    return out;
  }
  // Shared between the tests, each of which begins with Defaults.
  static PrmSet s;
};
PrmSet ConvListTest::s;

TEST_F(ConvListTest, SelectedPtosFilesToAWildcardFolder) {
  Defaults(&s, 0x81100005u);
  xfm::PutField(s.prm.MF, "C:\\OUT\\*.CSV");
  Names({"URIAGE", "ZAIKO", "SKIP", "KOKYAKU"}, "1101");
  auto l = Make();
  EXPECT_EQ(Entries(*l), (std::vector<std::string>{"URIAGE|C:\\OUT\\URIAGE.CSV",
                                                   "ZAIKO|C:\\OUT\\ZAIKO.CSV",
                                                   "KOKYAKU|C:\\OUT\\KOKYAKU.CSV"}));
  // An index outside 0 to 2 gives a null pointer, on either side of the list.
  EXPECT_EQ((*l)[3], nullptr);
  EXPECT_EQ((*l)[-1], nullptr);
  // Read the block before the next SetPrm call, which overwrites it.
  qbnprm_s* p = l->SetPrm(1);
  EXPECT_STREQ(p->IF, "ZAIKO");
  EXPECT_STREQ(p->MF, "C:\\OUT\\ZAIKO.CSV");
  EXPECT_EQ(l->SetPrm(2), p);  // one block refilled for every entry
  l->SetComment(0, "正常終了");
  EXPECT_STREQ((*l)[0]->comment, "正常終了");
}

TEST_F(ConvListTest, WorkbookSheetsAndTheirNames) {
  Defaults(&s, 0x81000002u);
  xfm::PutField(s.prm.MF, "C:\\IN\\BOOK.XLS");
  // This marker asks for every sheet, so the list takes its entries from the hook below, one per
  // sheet.
  s.prm.SN[0] = 0x01;
  xfm::Lists().sheets = [](const char*, std::vector<std::string>* n) {
    *n = {"sheet1", "とても長いシート名前です。はい"};
    return true;
  };
  auto l = Make();
  // The hook is global and must be cleared before the ASSERT, which would leave the test on
  // failure with the hook still set.
  xfm::Lists().sheets = nullptr;
  ASSERT_EQ(l->Count(), 2);
  EXPECT_STREQ((*l)[0]->office, "SHEET1");
  EXPECT_STREQ((*l)[1]->office, "とても長いシート名");  // 18 bytes, never half a character
  qbnprm_s* p = l->SetPrm(1);
  // The shortened name is only the entry's office name; the block still carries the full sheet
  // name.
  EXPECT_STREQ(p->SN, "とても長いシート名前です。はい");
  EXPECT_STREQ(p->MF, "C:\\IN\\BOOK.XLS");
}

TEST_F(ConvListTest, DocumentImportNamesCountUp) {
  Defaults(&s, 0x84000008u);
  ASSERT_TRUE(testsupport::WriteFileBytes(Path("a.txt"), std::string("a")));
  ASSERT_TRUE(testsupport::WriteFileBytes(Path("b.txt"), std::string("b")));
  ASSERT_TRUE(testsupport::WriteFileBytes(Path("c.txt"), std::string("c")));
  xfm::PutField(s.prm.MF, xfm::InFolder(dir.path(), "*.txt"));
  // The name is put in upper case and its number grows by one per file with the zeros kept: the
  // third file gets 000010 + 2 = 000012.
  xfm::PutField(s.prm.BN, "abcd000010");
  auto l = Make();
  ASSERT_EQ(l->Count(), 3);
  EXPECT_STREQ((*l)[0]->office, "ABCD000010");
  EXPECT_STREQ((*l)[2]->office, "ABCD000012");
}

TEST_F(ConvListTest, FileDeleteUtilityTakesTheSelection) {
  Defaults(&s, 0x06000026u);
  xfm::PutField(s.prm.IF, "ONE   ");
  auto one = Make();
  EXPECT_EQ(Entries(*one), std::vector<std::string>{"ONE|"});
  // Once files are selected they replace the single name in IF, so "ONE" is no longer listed.
  Names({"A", "B", "C"}, "101");
  auto l = Make();
  EXPECT_EQ(Entries(*l), (std::vector<std::string>{"A|", "C|"}));
  EXPECT_STREQ(l->SetPrm(1)->IF, "C");
}

// A PC name longer than its field is cut, never run into the next field.
TEST_F(ConvListTest, LongNamesStayInTheirFields) {
  Defaults(&s, 0x81100005u);
  xfm::PutField(s.prm.IF, "A");
  xfm::PutField(s.prm.MF, "C:\\X.CSV");
  auto l = Make();
  // Entry 0 comes from IF and MF, so this one is entry 1. Its 40 and 300 characters are cut to 18
  // and 255.
  l->Add(std::string(40, 'N').c_str(), std::string(300, 'p').c_str(), 0, nullptr);
  qbnprm_s* p = l->SetPrm(1);
  EXPECT_EQ(std::strlen(p->MF), 255u);
  EXPECT_EQ(xfm::Field(p->IF).size(), 18u);
  // Nothing here sets IR, so 256 is what Defaults left; an overrun of IF would have put N's into
  // it.
  EXPECT_EQ(+p->IR, 256);  // the field after IF is untouched
}

}  // namespace
}  // namespace enginetest
