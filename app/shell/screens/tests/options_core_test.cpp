/*
 * Checks how stored options become control values and how edited controls are written back. The
 * tests start from the same Stored block; Show turns it into Controls, a case may edit them, and
 * Commit judges the result against a device list and a question callback. The outcome is read from
 * the returned close, focus and message, and from what Commit did to the block.
 */
#include "app/shell/screens/options_core.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The sizes are in range and the format is not forced (DKCHG '0'), so an unedited commit closes
// without a question. HDD_NO 0x0182 is in the device list the main cases pass, so the hard disk
// choice changes nothing there.
optprm_s Stored() {
  optprm_s o{};
  o.IBMFLG = o.PTOS_HDD = o.EOFWRT = o.FAT256 = o.FATJIS = o.DKCHG = o.ITYPE = '0';
  o.TRKFLG = o.CLDFLG = '0';
  o.DCOD = '2';
  o.IBM_RECSIZ = 128;
  o.IBM_BLKSIZ = 512;
  o.SKIP_SCT = 0;
  o.ADYY1900 = 50;
  o.ADYY = 88;
  o.HDD_NO = 0x0182;
  return o;
}

TEST(OptionsCommit, RangesQuestionAndHardDisk) {
  using A = options::Answer;
  struct Case {
    const char* what;
    void (*edit)(options::Controls&);
    A answer;
    bool close;
    int focus;
    const char* message;
    bool taken;
    int asked;
  } cases[] = {
      {"nothing changed", [](options::Controls&) {}, A::kYes, true, 0, "", false, 0},
      {"a change taken", [](options::Controls& c) { c.EOFWRT = '1'; }, A::kYes, true, 0, "", true, 1},
      {"No keeps the old", [](options::Controls& c) { c.EOFWRT = '1'; }, A::kNo, true, 0, "", false, 1},
      {"Cancel stays", [](options::Controls& c) { c.EOFWRT = '1'; }, A::kCancel, false, 0, "", false, 1},
      {"record 0", [](options::Controls& c) { c.DKCHG = '1'; c.recSize = "   0"; c.EOFWRT = '1'; }, A::kYes, false, 10320, "ＰＴＯＳデータレコード長の範囲が違います", false, 0},
      {"record 8193", [](options::Controls& c) { c.DKCHG = '1'; c.recSize = "8193"; }, A::kYes, false, 10320, "ＰＴＯＳデータレコード長の範囲が違います", false, 0},
      {"block 9999", [](options::Controls& c) { c.DKCHG = '1'; c.blkSize = "9999"; }, A::kYes, false, 10321, "ＰＴＯＳデータブロック長の範囲が違います", false, 0},
      {"skip 3849", [](options::Controls& c) { c.DKCHG = '1'; c.skip = "3849"; }, A::kYes, false, 10322, "セクタ数の範囲が違います", false, 0},
      {"bounds pass", [](options::Controls& c) { c.DKCHG = '1'; c.recSize = "8192"; c.blkSize = "   1"; c.skip = "3848"; }, A::kYes, true, 0, "", true, 1},
      {"no range test without the forced format", [](options::Controls& c) { c.recSize = "0"; }, A::kYes, true, 0, "", false, 0},
  };
  // The "record 0" case also changes EOFWRT and still expects asked to be 0: a range error must
  // stop the commit before the question is put.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    optprm_s o = Stored();
    const optprm_s before = o;
    options::Controls ctl = options::Show(o);
    c.edit(ctl);
    int asked = 0;
    auto r = options::Commit(ctl, &o, {0x90, 0x0182, 0x0281}, [&] { ++asked; return c.answer; });
    EXPECT_EQ(r.close, c.close);
    EXPECT_EQ(r.focus, c.focus);
    EXPECT_EQ(r.message, c.message);
    // The whole block is compared, so a write to any field counts as taken, also one made after No
    // or Cancel.
    EXPECT_EQ(std::memcmp(&o, &before, sizeof o) != 0, c.taken);
    EXPECT_EQ(asked, c.asked);
  }
  // The hard disk chosen stays while the list holds it; otherwise the list's first one.
  struct Hdd {
    std::vector<uint16_t> devices;
    uint16_t want;
  } hdds[] = {{{0x90, 0x0182, 0x0281}, 0x0182}, {{0x90, 0x0281, 0x0182}, 0x0182},
              {{0x90, 0x91, 0x0002}, 0x0002}, {{0x90}, 0x0182}, {{}, 0x0182}};
  // Codes such as 0x90 and 0x91 are passed over: {0x90, 0x91, 0x0002} ends on 0x0002. With only
  // 0x90, or with no device, there is nothing to switch to and 0x0182 stays.
  for (const Hdd& h : hdds) {
    optprm_s o = Stored();
    auto r = options::Commit(options::Show(o), &o, h.devices, [] { return A::kYes; });
    EXPECT_TRUE(r.close);
    EXPECT_EQ(o.HDD_NO, h.want);
  }
  // Odd stored values open on the group's first button (DCOD: automatic).
  optprm_s odd = Stored();
  odd.IBMFLG = 'x';
  odd.DCOD = '7';
  auto shown = options::Show(odd);
  EXPECT_EQ(shown.IBMFLG, '0');
  EXPECT_EQ(shown.DCOD, '2');
  // Numbers are right-aligned to four characters.
  EXPECT_EQ(shown.recSize, " 128");
}

}  // namespace

// A value no button stands for checks the first button of its group: "使用する" for PTOS_HDD,
// the '0' button for the others, "自動判定" for DCOD.
TEST(OptionsShow, UnlistedValuesCheckTheFirstButton) {
  optprm_s o = Stored();
  o.IBMFLG = o.PTOS_HDD = o.EOFWRT = o.FAT256 = o.FATJIS = o.DKCHG = o.ITYPE = o.DCOD = 'x';
  options::Controls c = options::Show(o);
  EXPECT_EQ(c.PTOS_HDD, '1');
  for (char v : {c.IBMFLG, c.EOFWRT, c.FAT256, c.FATJIS, c.DKCHG, c.ITYPE}) EXPECT_EQ(v, '0');
  EXPECT_EQ(c.DCOD, '2');
  // '0' is a listed value here and must survive, which shows that the '1' above came from the
  // fallback.
  o.PTOS_HDD = '0';
  EXPECT_EQ(options::Show(o).PTOS_HDD, '0');
}
