// The probes by machine type and the drive operations a judgement costs.
#include "judgekit/tests/jk_env.h"

namespace jktest {
namespace {

class Probes : public JudgeTest {};

struct P {
  const char* name;
  const char* desc;
  int16_t pc;
  int16_t densityMode;
  const char* zones;
  int16_t type, used;
  uint32_t opens, reads, idReads;  // the drive operations of the whole judgement
};

TEST_F(Probes, ByMachineTypeWithTheirDriveOperations) {
  const P rows[] = {
      // Machine type 1, list probe: the 1.44 MB test alone settles the zones; judge144 then
      // reads the root directory and the FAT: three opens, three reads.
      {"list_144", "geometry 2hd1440; sector 0 0 2 hex=F0FFFF", 1, 2, "28 28 28 2 2 2 18 18 18",
       42, 0, 3, 3, 0},
      {"list_720", "geometry 2dd720; sector 0 0 2 hex=F9FFFF", 1, 2, "12 12 12 2 2 2 9 9 9", 42, 0,
       10, 10, 0},
      // Machine type 23 on NT 5, read-ID probe at 2DD: one ID read on cylinder 1 settles 1.44 MB.
      {"readid_144", "geometry 2hd1440; sector 0 0 2 hex=F0FFFF", 23, 2, "28 28 28 2 2 2 18 18 18",
       42, 0, 2, 2, 1},
      // Two ID reads on cylinder 1 (1.44 MB, then 2DD), the 640 KB test reading its sector twice,
      // an ID read for each zone of cylinder 0; judgeGeo5 reads sectors 8, 1 and 2.
      {"readid_720", "geometry 2dd720; sector 0 0 2 hex=F9FFFF", 23, 0, "12 12 12 2 2 2 9 9 9", 42,
       0, 4, 5, 4},
      // IBM 2HD in automatic mode: the 2DD attempts fail, the drive is reset and the 2HD probe
      // finds the FM index track; densityUsed ends as 1.
      {"readid_ibm", "media 2hd; track 0-76 0-1 mfm n=1 count=26; track 0 0 fm n=0 count=26; "
                     "sector 0 1 1 at=1 text=DR1",
       23, 2, "5 13 13 0 1 1 26 26 26", 49, 1, 12, 12, 2},
      {"readid_ibm_2hd", "media 2hd; track 0-76 0-1 mfm n=1 count=26; track 0 0 fm n=0 count=26; "
                         "sector 0 1 1 at=1 text=DR1",
       23, 1, "5 13 13 0 1 1 26 26 26", 49, 1, 1, 1, 1},
      // The 2HD-mode probe (a USB floppy: no read-ID) and the 1.2 MB FAT-ID probe.
      {"usb_1232", "geometry 2hd1232; sector 0 0 2 hex=FEFFFF", 23, 1, "13 13 13 3 3 3 8 8 8", 42,
       1, 3, 3, 0},
  };
  for (const P& p : rows) {
    SCOPED_TRACE(p.name);
    Mk(std::string(p.name) + ".d88", p.desc);
    Drive(std::string(p.name) + ".d88",
          std::string(p.name).rfind("usb", 0) == 0 ? "usbfloppy" : "floppy35", p.pc);
    judgekit::ResetForTests();
    Verdict v = Judge(0, p.densityMode);
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(Zones(v), p.zones);
    EXPECT_EQ(v.type, p.type);
    EXPECT_EQ(v.used, p.used);
    const judgekit::OpCounts& o = judgekit::Ops();
    EXPECT_EQ(o.opens, p.opens);
    EXPECT_EQ(o.reads, p.reads);
    EXPECT_EQ(o.idReads, p.idReads);
  }
}

}  // namespace
}  // namespace jktest
