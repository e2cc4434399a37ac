/*
 * Checks the text readers and the screen logic of the FDC type choice without a window, on short
 * inline texts and on two fixture files. The makers' text and the models' text feed a Screen:
 * picking a maker fills the model list, picking a model fills five slots, and pressing an enabled
 * slot ends the screen with that slot's type. The appended maker entry 9998 switches to judgement
 * mode instead, where the type comes from a floppy's text. A missing file is nullopt, which the
 * readers tell apart from an empty one.
 */
#include "app/shell/screens/fdctype_core.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testsupport/testsupport.h"

namespace {

// Read in binary so that the CR LF pairs reach the readers as stored. A fixture that cannot be
// opened gives an empty string, and the size checks then fail.
std::string Fixture(const char* name) {
  std::ifstream in(testsupport::SourceDir() + "/app/shell/screens/fixtures/" + name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FdcTypeReaders, MakerListFromKisyuMst) {
  struct Case {
    // No file gives no makers at all, while an empty file still gives the entry 9998.
    std::optional<std::string> file;
    std::vector<std::pair<int32_t, std::string>> want;
  } cases[] = {
      {std::nullopt, {}},
      {"", {{9998, "機種判定用 FD から機種タイプを設定します"}}},
      // The last line loses its last byte though it has no line break.
      {"   10NEC\r\n  -20FMVX", {{10, "NEC"}, {-20, "FMV"}, {9998, "機種判定用 FD から機種タイプを設定します"}}},
      // Six bytes or fewer: no text; a number stops at the first non-digit.
      {"12abc\n\n 7x  \n", {{12, ""}, {0, ""}, {7, ""}, {9998, "機種判定用 FD から機種タイプを設定します"}}},
  };
  for (const Case& c : cases) {
    auto got = fdctype::ReadMakers(c.file);
    // Stops the test on a wrong count, so the loop below cannot index past the shorter list.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.want[i].first);
      EXPECT_EQ(got[i].text, c.want[i].second);
    }
  }
  auto real = fdctype::ReadMakers(Fixture("KisyuMst.txt"));
  // Four with the appended entry 9998, which is the one SelectMaker(3) picks further down.
  ASSERT_EQ(real.size(), 4u);
  EXPECT_EQ(real[1].number, 20);
  EXPECT_EQ(real[1].text, "富士通 FMV シリーズ");
}

TEST(FdcTypeReaders, ModelLinesAndFdcReg) {
  const std::string kisyu = Fixture("Kisyu.txt");
  struct Case {
    int32_t maker;
    // The names keep their trailing blanks; the reader does not trim them.
    std::vector<std::string> names;
  } cases[] = {
      {10, {"PC-9821Xa                     ", "PC-9821Ra                     "}},
      {20, {"FMV-5133                      "}},
      {30, {}},  // a short line and a flag other than 0/1 are no model lines
      {99, {}},
  };
  for (const Case& c : cases) {
    auto got = fdctype::ReadModels(kisyu, c.maker);
    ASSERT_EQ(got.size(), c.names.size()) << c.maker;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].name, c.names[i]);
  }
  auto fmv = fdctype::ReadModels(kisyu, 20);
  EXPECT_EQ(fmv[0].types, (std::array<int16_t, 5>{5, 6, 7, 8, 9}));
  EXPECT_TRUE(fdctype::ReadModels(std::nullopt, 10).empty());

  // The number has to stand in the first line: "abc" there hides the 12 below it. 0 and 9999 count
  // as no type though they are numbers, 9998 is taken, and a value too large for the result is
  // refused, not cut.
  struct Reg {
    std::string text;
    std::optional<int32_t> want;
  } regs[] = {{"123\r\n", 123}, {"0\r\n", std::nullopt}, {"9999\r\n", std::nullopt},
              {"9998", 9998}, {"1", 1}, {"", std::nullopt}, {"abc\r\n12\r\n", std::nullopt},
              {" +42x", 42}, {"99999999999999", std::nullopt},
              {std::string(255, ' ') + "5", std::nullopt}};
  for (const Reg& r : regs) EXPECT_EQ(fdctype::ReadFdcReg(r.text), r.want) << r.text;
}

TEST(FdcTypeScreen, ModelsSlotsAndEnds) {
  fdctype::Screen s(Fixture("KisyuMst.txt"), Fixture("Kisyu.txt"));
  // Two models: the placeholder first and selected, slots cleared; Enter answers OK with none.
  ASSERT_EQ(s.ModelTexts().size(), 3u);
  EXPECT_EQ(s.ModelTexts()[0], "***** 機種名を選択して下さい *****");
  EXPECT_EQ(s.ModelSelection(), 0);
  EXPECT_EQ(s.SlotTexts()[0], " ");
  EXPECT_EQ(s.Chosen(), fdctype::kNone);

  // Index 0 is the placeholder, so 1 is the first model. It has two types, and the three slots
  // left over show a blank and are disabled.
  s.SelectModel(1);
  EXPECT_EQ(s.SlotTexts(), (std::array<std::string, 5>{"14", "15", " ", " ", " "}));
  EXPECT_EQ(s.SlotEnabled(), (std::array<bool, 5>{true, true, false, false, false}));
  s.SelectModel(0);  // the placeholder again leaves the slots as they were
  EXPECT_EQ(s.SlotTexts()[1], "15");
  s.PressSlot(2);  // disabled
  EXPECT_EQ(s.Ended(), fdctype::Screen::End::kOpen);

  // One model shows its types at once.
  s.SelectMaker(1);
  // With a single model there is no placeholder and nothing to pick first, so the slots are filled
  // already.
  EXPECT_EQ(s.ModelTexts().size(), 1u);
  EXPECT_EQ(s.SlotTexts()[4], "9");
  s.PressSlot(4);
  EXPECT_EQ(s.Ended(), fdctype::Screen::End::kOk);
  EXPECT_EQ(s.Chosen(), 9);

  // A new screen, because the first one has ended with OK.
  fdctype::Screen j(Fixture("KisyuMst.txt"), Fixture("Kisyu.txt"));
  j.SelectMaker(3);
  EXPECT_TRUE(j.JudgementMode());
  using N = fdctype::Screen::Note;
  // No file on the floppy and a file without a usable type are different notes; both leave the
  // screen open for another try.
  EXPECT_EQ(j.ReadJudgementFloppy(std::nullopt), N::kNotJudgementFd);
  EXPECT_EQ(j.ReadJudgementFloppy(std::string("0\r\n")), N::kTypeUnreadable);
  EXPECT_EQ(j.ReadJudgementFloppy(std::string("9999\r\n")), N::kTypeUnreadable);
  EXPECT_EQ(j.Ended(), fdctype::Screen::End::kOpen);
  EXPECT_EQ(j.ReadJudgementFloppy(std::string("123\r\n")), N::kTypeRead);
  EXPECT_EQ(j.Chosen(), 123);
  EXPECT_EQ(j.Ended(), fdctype::Screen::End::kOk);

  fdctype::Screen none(std::nullopt, std::nullopt);
  EXPECT_TRUE(none.Makers().empty());
  EXPECT_TRUE(none.ModelTexts().empty());
  // With nothing to choose from, OK must cope with empty lists and report no type.
  none.Ok();
  EXPECT_EQ(none.Chosen(), fdctype::kNone);
}

}  // namespace
