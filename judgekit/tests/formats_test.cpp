// Special formats: every (format, density) with a writer, with a fixed clock, onto a blank
// simulated floppy and into an image file; the image is 512 + dataSize bytes, its header is
// the format's row, its body equals the floppy's sectors, and the judgement names both.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "floppyio/front/front.h"
#include "floppyio/w2k/w2k.h"
#include "judgekit/images.h"
#include "judgekit/sfmt.h"
#include "judgekit/tests/jk_env.h"
#include "platform/media/image.h"
#include "sysroster/apps.h"
#include "sysroster/mnu.h"
#include "sysroster/names.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row describes one writer run. Format hands format and density to sfmt, Blank takes hd and
// blank, and the tests compare judgeType with the judgement and total with the meter's start
// value. To cover a new writer, add a row here: the two loops over the table then run it.
struct Case {
  const char* name;
  // The pair is the lookup key of the later tests. They scan the whole table without a break, so
  // with a duplicate pair the last row would win.
  int16_t format, density;
  // Chooses the medium for Blank and the 0 or 1 given to chgRpmAuto and getSetFdIoModeParm. The
  // 1.44 MB rows hold false here and name their medium in blank instead.
  bool hd;
  // Expected for the written floppy and for the image turned into a diskette alike. It doesn't
  // identify a row: 0/0 and 7/1 both expect 5, and 15/0, 16/2 and 17/0 all expect 44.
  int16_t judgeType;
  int16_t total;  // meter steps of the writer (its start argument)
  const char* blank = nullptr;  // the blank diskette's geometry when not by hd
};
// The order matters in one place: two tests use kCases[0] as a plain 2DD run, and one of them
// expects its 655360 bytes. The tests that look a row up search by format and density, or by
// format 18 alone, which has a single row.
const Case kCases[] = {
    {"TJW2 2DD", 0, 0, false, 5, 80},  {"TJW2 2HD", 0, 1, true, 50, 89},
    {"TCT 2DD", 1, 0, false, 28, 100}, {"TCT 2HD", 1, 1, true, 29, 87},
    {"TJW1 E2DCYL", 7, 0, false, 6, 148}, {"TJW1 RCDCRC", 7, 1, false, 5, 80},
    {"TJW1 F1DC 2HD", 7, 2, true, 51, 100}, {"TJW1 F1DC 2DD", 7, 3, false, 51, 93},
    {"TCO 2HD", 14, 0, true, 54, 90},       {"TCO 2DD", 14, 1, false, 55, 99},
    {"TCO 1.44 MB", 14, 2, false, 62, 103, "2hd1440"},
    {"TNT MINI 2HD", 3, 0, true, 12, 88},   {"TNT MINI 2DD", 3, 1, false, 12, 94},
    {"TNT ROOT.DIR", 3, 2, false, 11, 82},  {"TBT 2DD", 4, 0, false, 14, 124},
    {"TU1 1.44 MB", 11, 0, false, 58, 85, "2hd1440"}, {"TU1 2DD", 11, 1, false, 46, 87},
    {"TU1 density 2", 11, 2, false, 58, 85, "2hd1440"},
    {"TSM 2HD", 8, 0, true, 52, 88},        {"TSM 2DD", 8, 1, false, 23, 92},
    {"TZT", 10, 0, true, 39, 152},          {"TLP", 15, 0, true, 44, 152},
    {"TLF", 16, 2, true, 44, 152},          {"TSQ", 17, 0, true, 44, 152},
    {"TOK_FMT", 21, 0, true, 49, 152},
    {"TST", 2, 0, false, 21, 102},          {"TBG 2HD", 9, 0, true, 18, 133},
    {"TBG 2DD", 9, 1, false, 15, 157},      {"TBG 2HD variant 2", 9, 2, true, 18, 133},
    {"TBG 2DD variant 2", 9, 3, false, 15, 157},
    {"TMR1 long", 5, 0, true, 26, 141},     {"TMR1 short", 5, 1, true, 25, 141},
    {"TMR2 long", 6, 0, true, 26, 141},     {"TMR2 short", 6, 2, true, 25, 141},
    {"TSW 2HD", 12, 0, true, 35, 98},       {"TSW 2DD", 12, 1, false, 34, 85},
    {"TWP 2HD variant 1", 13, 2, true, 35, 98}, {"TWP 2DD variant 1", 13, 3, false, 34, 85},
    {"TBT 2HD system", 4, 1, true, 14, 102},  {"TBT 2HD system density 3", 4, 3, true, 14, 102},
    {"TBJ", 20, 0, true, 57, 91},             {"TCT system 2DD", 1, 2, false, 61, 80},
    {"TCT system 2HD", 1, 3, true, 60, 80},   {"MAC_FMT", 18, 0, false, 59, 86, "2hd1440"},
    {"TOA POA 2HD", 19, 0, true, 10, 135},    {"TOA POA 2DD", 19, 1, false, 8, 110},
    {"TOA BOA 2HD", 19, 2, true, 10, 135},
};

// The template files of the TOA variants: sizes the writer reads, bytes that tell each
// kilobyte apart.
struct TemplateFile {
  const char* name;
  // In bytes, and a multiple of 1024, since the TOA test compares the file in 1024-byte sectors:
  // 332800 is 325 of them, 184320 is 180 and 410624 is 401.
  size_t size;
};
// The index is the density of format 19 and also the seed of the file's bytes.
// ToaCopiesItsTemplateFile relies on both when it takes kTemplates[r.density] and rebuilds the
// content with the same number, so the order has to stay.
const TemplateFile kTemplates[3] = {{"POA2HDF.DAT", 332800}, {"POA2DDF.DAT", 184320},
                                    {"BOA2HDF.DAT", 410624}};
// i * 7 repeats every 256 bytes, so on its own it would make all kilobytes equal; the (i >> 10) *
// 13 term shifts each one. With seed 0, byte 0 is 0 and byte 1024 is 7168 + 13, which is 13 after
// the mask. Two kilobytes less than 256 apart therefore differ, and a sector copied to a
// neighbour's place shows.
Bytes TemplateBytes(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i)
    b[i] = static_cast<uint8_t>((i * 7 + (i >> 10) * 13 + seed) & 0xFF);
  return b;
}
// The program folder's path of a file.
std::string ProgramFile(const char* name) {
  char dir[300] = {};
  exePathMake(dir);
  // The name is appended without a separator, so the path from exePathMake has to bring its own at
  // the end.
  return std::string(dir) + name;
}
// ASSERT_TRUE returns from the function it stands in, which is why this one is void. A failed
// write ends this function but not its caller. SetUp calls it for each test, and the TOA test
// calls it again after it has changed and removed a template.
void WriteTemplates() {
  for (int k = 0; k < 3; ++k)
    ASSERT_TRUE(testsupport::WriteFileBytes(ProgramFile(kTemplates[k].name),
                                            TemplateBytes(kTemplates[k].size, static_cast<uint8_t>(k))));
}

// The header checks spell this time out as "2001-02-03" and "10:05:07", so a change here has to be
// made in those strings too.
const sysclock::LocalTime kClock{2001, 2, 3, 10, 5, 7, 6};

// The common ground of the format tests: a mounted blank, one call that runs a writer either way,
// and two conversions that make both results comparable. FloppyBody turns a floppy into image body
// order, and ImageAsDiskette turns an image into a diskette that Judge can read.
class Formats : public jktest::JudgeTest {
 protected:
  // The base is set up first, as the steps after it belong to this fixture alone. The templates
  // are written for every test because one test overwrites and deletes them, and every loop over
  // kCases reaches the TOA writers that need them.
  void SetUp() override {
    JudgeTest::SetUp();
    // The clock is set for the whole process, not for this object, so TearDown has to take it
    // back.
    sysclock::SetFixedTime(&kClock);
    judgekit::fmt::ResetForTests();
    WriteTemplates();
  }
  // Undoes SetUp in reverse: the writer state and the clock are put back while the base is still
  // up, and the base goes last.
  void TearDown() override {
    judgekit::fmt::ResetForTests();
    sysclock::SetFixedTime(nullptr);
    JudgeTest::TearDown();
  }

  // An unformatted diskette of the medium in drive A:.
  void Blank(bool hd, const std::string& name = "blank.d88", const char* geometry = nullptr) {
    // D88 has no 1.44 MB medium (it would read as 360 rpm): that one is a raw image, every
    // track formatted 0xE5 before the writer formats it again.
    const bool raw = geometry && std::string(geometry) == "2hd1440";
    // A given geometry name wins over hd. Without one, hd chooses between "2hd1200" and "2dd720".
    // So Blank(false, "mac", "2hd1440") makes a raw 1.44 MB image although hd is false.
    media::FloppyImage img = media::NewFloppyImage(
        raw ? media::ImageFormat::kRaw : media::ImageFormat::kD88,
        *media::RawGeometryByName(geometry ? geometry : hd ? "2hd1200" : "2dd720"));
    // With its track list emptied, the D88 file stands for a diskette that was never formatted.
    // Several tests depend on this: they reopen the file and take a list that is still empty as
    // proof that no track was written.
    if (!raw) img.disk().tracks.clear();
    std::string file = raw ? name + ".img" : name;
    // The path is kept in full for reopening the file, while Drive below gets the bare file name.
    // For a raw blank both carry the added ".img", so a caller that mounts it again has to use
    // that name, as the MAC test does with "mac.img".
    blank_ = tmp_.file(file);
    // The file has to exist before it is mounted. A failure here leaves Blank before Drive is
    // called, but the calling test goes on.
    ASSERT_EQ(media::SaveFloppyImage(img, blank_), media::ImageError::kOk);
    Drive(file);
  }

  // Runs one writer through sfmt. An empty image path means the real floppy route, with the drive
  // attached and its speed set around the call; a path means an image file, and the drive is left
  // alone. The result of sfmt is returned unchanged, so the tests can check failure codes as well
  // as 0.
  int16_t Format(const Case& c, int16_t drive, const std::string& image, int16_t meter = 0) {
    MnuDiskInfo row{};
    // The current settings are read on each call, so a UseIni made between two runs counts. Their
    // use here is in chgRpmAuto, on the floppy route.
    nowSettingMnuDiskInfoRead(&row);
    if (image.empty()) {
      // Paired with the detachDisk after sfmt, which runs whatever sfmt answered, so a cancelled
      // or failed writer doesn't leave the drive attached for the next run.
      attachDisk(drive);
      chgRpmAuto(&row, drive, c.hd ? 1 : 0);
    }
    // A writable buffer and not a literal, because sfmt upper-cases the volume name in place.
    char volume[16] = "";
    // The 0 right after the density is the variant; the MAC test calls sfmt itself to pass 1
    // there. Drive and image path are both handed over, and a path that isn't empty decides, even
    // when the drive is 0.
    int16_t r = sfmt(23, getSetFdIoModeParm(c.hd ? 1 : 0), c.format, drive, c.density, 0, 0,
                     image.c_str(), volume, meter);
    if (image.empty()) detachDisk(drive);
    return r;
  }

  // The floppy's sectors in image body order, by the header's zones.
  Bytes FloppyBody(const BinHead& h) {
    // The floppy is read back from its file, not through the drive, so what the simulated drive
    // holds has to be flushed into the file first.
    sim_->FlushAll();
    media::FloppyImage img;
    // EXPECT and not ASSERT, since this function returns a value and ASSERT can be used only where
    // a plain return is allowed.
    EXPECT_EQ(media::OpenFloppyImage(blank_, media::OpenOptions(), &img), media::ImageError::kOk);
    Bytes out;
    // 80 is the upper end for every format. One with 77 cylinders leaves no tracks at 77 to 79 of
    // the blank, and these are skipped below.
    for (int c = 0; c < 80; ++c)
      for (int hd = 0; hd < 2; ++hd) {
        // A header describes three zones: zone 0 is cylinder 0 head 0, zone 1 is cylinder 0 head
        // 1, and zone 2 is everything from cylinder 1 on. The index track can thus have other
        // sector sizes than the rest.
        const BinZone& z = h.zone[c > 0 ? 2 : hd];
        const media::Track* t = img.disk().FindTrack(static_cast<uint16_t>(c), static_cast<uint8_t>(hd));
        // A missing track adds nothing instead of zeros, so a track the writer forgot makes the
        // result shorter and the comparison with the image fails.
        if (!t) continue;
        // Sectors are collected by their number, as their order on the track may differ from the
        // order in the image. Those with another size code than the zone's are left out, and if a
        // number occurs twice the later one is kept.
        std::map<int, Bytes> byR;
        for (const auto& s : t->sectors)
          if (s.id.n == z.n) byR[s.id.r] = s.data;
        // Runs over the numbers the zone promises, 1 to spt, not over the sectors found. A sector
        // that is absent becomes zeros, so the ones behind it keep their place.
        for (int r = 1; r <= z.spt; ++r) {
          Bytes d = byR.count(r) ? byR[r] : Bytes();
          // The size code n gives 128 << n bytes: 0 is 128, 1 is 256, 2 is 512 and 3 is 1024.
          // Shorter data is filled with zeros and longer data is cut.
          d.resize(static_cast<size_t>(128) << z.n, 0x00);
          out.insert(out.end(), d.begin(), d.end());
        }
      }
    return out;
  }

  // The image's body as a diskette in drive A:, for the judgement.
  void ImageAsDiskette(const std::string& bin, const std::string& name) {
    // Rebuilds a diskette from the header's zones and the body that follows them, then mounts it
    // in place of the one before. This is FloppyBody the other way round and has to use the same
    // zone rule and sector order.
    Bytes f = testsupport::ReadFileBytes(bin);
    // Guards the 512-byte copy into the header and the iterators at f.begin() + 512 below.
    ASSERT_GE(f.size(), 512u);
    BinHead h;
    std::memcpy(&h, f.data(), 512);
    if (h.fdType == 5) {
      // 1.44 MB: the body is the raw image itself.
      std::string p = tmp_.file(name + ".img");
      ASSERT_TRUE(testsupport::WriteFileBytes(p, Bytes(f.begin() + 512, f.end())));
      Drive(name + ".img");
      return;
    }
    // fdType 2 is the 2HD medium; any other value that gets here is built as 2DD. The 1.44 MB type
    // 5 has already returned above.
    bool hd = h.fdType == 2;
    media::FloppyImage img = media::NewFloppyImage(
        media::ImageFormat::kD88, *media::RawGeometryByName(hd ? "2hd1200" : "2dd720"));
    // The new image's own tracks are dropped, so that the tracks built below are the only ones on
    // the diskette.
    img.disk().tracks.clear();
    // Position in the whole file, header included. The loops end when it reaches the end of the
    // file, so the cylinder count comes from the body: 1261568 bytes at 2 x 8 x 1024 per cylinder
    // stop after 77.
    size_t at = 512;
    for (uint16_t c = 0; at < f.size(); ++c)
      for (uint8_t hh = 0; hh < 2 && at < f.size(); ++hh) {
        const BinZone& z = h.zone[c > 0 ? 2 : hh];
        media::Track& t = img.disk().TrackAt(c, hh);
        // The rate goes with the medium, 500 kbit/s for 2HD and 250 for 2DD, and has to be set on
        // each track because the tracks are newly made.
        t.rate = hd ? media::DataRate::k500 : media::DataRate::k250;
        // Media codes 0 and 5 are FM recording (the IBM-type index track).
        if (z.media == 0 || z.media == 5) t.encoding = media::Encoding::FM;
        for (int r = 1; r <= z.spt; ++r) {
          media::Sector s;
          // The ID repeats the track's place and the size code, with sectors numbered from 1. The
          // size code in the ID has to agree with the data length computed from it on the next
          // line.
          s.id = {static_cast<uint8_t>(c), hh, static_cast<uint8_t>(r), static_cast<uint8_t>(z.n)};
          size_t len = static_cast<size_t>(128) << z.n;
          // The end of the file is tested once per track and not here, so the body has to consist
          // of whole tracks as the zones describe them. FormatHeaders checks that sum for the rows
          // of its table.
          s.data.assign(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + len));
          s.encoding = t.encoding;
          at += len;
          t.sectors.push_back(s);
        }
      }
    std::string p = tmp_.file(name);
    ASSERT_EQ(media::SaveFloppyImage(img, p), media::ImageError::kOk);
    Drive(name);
  }

  // Full path of the floppy made by the last Blank call. ImageAsDiskette mounts another file
  // without changing it, so FloppyBody still reads the blank after that.
  std::string blank_;
};

// The image comes first because its header supplies the zones by which the floppy is read back.
// The two bodies have to be equal, and then the written floppy and the image rebuilt as a diskette
// have to be judged alike. The other tests can therefore check image bytes alone.
TEST_F(Formats, EveryWriterOntoAFloppyAndIntoAnImage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The writer's own table row supplies the expected header values here. FormatHeaders checks
    // the rows themselves against written-out numbers.
    judgekit::fmt::ImageRow row = judgekit::fmt::ImageRowFor(c.format, c.density);
    // Into an image through the image drive.
    std::string bin = tmp_.file(std::string("f") + std::to_string(c.format) + "-" +
                                std::to_string(c.density) + ".bin");
    UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n");
    SetPcType(23);
    // 25 is the image drive. No floppy is needed for this step, and Format attaches none.
    ASSERT_EQ(Format(c, 25, bin), 0);
    Bytes img = testsupport::ReadFileBytes(bin);
    // Fatal on a mismatch, because the body is cut out below from offset 512 to the end.
    ASSERT_EQ(img.size(), 512u + row.dataSize);
    BinHead h;
    ASSERT_EQ(getBinFileInfo(bin.c_str(), &h), kBinOk);
    EXPECT_EQ(h.fdType, row.fdType);
    EXPECT_EQ(h.wpType, row.wpType);
    EXPECT_EQ(h.wpSubType, row.subType);
    EXPECT_EQ(static_cast<uint32_t>(h.dataSize), row.dataSize);
    // 11 bytes are the ten characters and the terminating zero, so an unterminated date fails too.
    // The time below is compared over 8 + 1 bytes in the same way.
    EXPECT_EQ(0, std::memcmp(h.makeDate, "2001-02-03", 11));
    EXPECT_EQ(0, std::memcmp(h.makeTime, "10:05:07", 9));
    EXPECT_EQ(h.headSum, 0);
    // Onto a blank floppy.
    Blank(c.hd, "blank.d88", c.blank);
    // Drive 0 with an empty path: the same writer now works on the blank just mounted in A:.
    ASSERT_EQ(Format(c, 0, ""), 0);
    Bytes body(img.begin() + 512, img.end());
    EXPECT_TRUE(FloppyBody(h) == body);
    jktest::Verdict v = Judge(0);
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(v.type, c.judgeType);
    // Replaces the floppy in A:, so the second judgement sees nothing but what the image file
    // holds.
    ImageAsDiskette(bin, "fromimage.d88");
    v = Judge(0);
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(v.type, c.judgeType);
  }
}

// A cancelled writer has to answer its cancel code and still close the meter it opened, whether
// the stop comes at the first step, in the middle or at the last one.
TEST_F(Formats, CancelAtAMeterStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Step 79 exists for every row since the smallest total is 80. In the rows with exactly 80, 79
    // and total - 1 are the same step, which is then run twice.
    for (int16_t at : {int16_t{0}, int16_t{79}, static_cast<int16_t>(c.total - 1)}) {
      // A fresh blank for each run, as the one before was left partly formatted.
      Blank(c.hd, "blank.d88", c.blank);
      // The test mode of the run before is ended first, so that the new cancel step and the log
      // checked below belong to this run.
      meter::StopTestMode();
      meter::StartTestMode(at);
      // Format 8 answers 4 when it is cancelled, and all the other writers answer -5. Meter
      // argument 1 makes this run use the meter; the plain runs pass 0.
      EXPECT_EQ(Format(c, 0, "", 1), c.format == 8 ? 4 : -5) << at;
      const auto& log = meter::Log();
      // Fatal, because front() and back() need at least one entry.
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.front().what, 'S');
      // The value of the opening entry is the step count the writer announced, which ties
      // Case::total to the writer. The closing 'E' has to be there although the run was cancelled.
      EXPECT_EQ(log.front().value, c.total);
      EXPECT_EQ(log.back().what, 'E');
    }
  }
}

}  // namespace

namespace {

// A sector of an image: bytes at offsets, every other byte `rest`.
struct Expect {
  // Cylinder and head count from 0 and the sector from 1, as SectorOffset takes them. The texts in
  // `at` are laid over the fill in their order, so where two overlap the later one counts.
  int c, h, r;
  std::vector<std::pair<int, std::string>> at;  // offset, hex
  int rest;                                     // -1: not checked
};

// The spaces let a fixture group its digits into fields. They may stand anywhere, even inside a
// byte, because they are all removed before the text is read as hex. The text is taken by value
// since it is changed here.
Bytes FromHexText(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return testsupport::FromHex(s);
}
// n counts repetitions of the text and not bytes: Rep("E5", 31) is 31 bytes, but Rep("794F", 20)
// is 40.
std::string Rep(const char* hex, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += hex;
  return s;
}

// Checks chosen sectors of each writer's image against written-out bytes, mainly first and last
// sectors of an area and the places where the fill changes. The comparison of floppy and image in
// the first test carries the result over to real diskettes.
TEST_F(Formats, SectorsHoldTheLayoutBytes) {
  const std::string sp8 = "2020202020202020";
  const std::string f1dcFatHd = "59FFFFFFFFFF05600007800009A0000BC0000DE0000F0001112001134001FF0F";
  const std::string f1dcFatDd = "59FFFFFFFFFF05600007800009A0000BC000FF0F";
  const std::string daicho = "00000000" "4A464441494348 4F" "00" "4A463031303030312E444348" "00" "0103" "00000000";
  // The system-area records of the SYS#DOC data set.
  auto blockA = [](const char* variant) {
    // 14 bytes stand before the variant, and the fixtures place this record at offset 16 of sector
    // 1/0/1. The variant is therefore byte 30 of that sector, the position
    // SysDocVariantIsOneByteAndItsSubtype expects.
    return "0000003C0037870016000100 0000" + std::string(variant) + "40E2E8E2E3" + Rep("794F", 20) + "00000000";
  };
  auto recR = [](const char* copy) {
    // 13 bytes, the copy number and 18 more make 32. The fixtures set these records 64 bytes
    // apart, so the second half of each slot is checked as the zero fill.
    return "E3000000634A6370637C794C59" + std::string(copy) + Rep("794F", 9);
  };
  // One record of 160 bytes that starts anew every 256 bytes. The 2HD fixtures have it once per
  // 256-byte sector; the 2DD ones list it at 0, 256, 512 and 768 of a 1024-byte sector, with zeros
  // between.
  const std::string recP = "00E3" + Rep("794F", 20) +
                           "404040794F404040404059F059F0794F794F59C159F46AC4794F59F059F059F1F0F0F000" +
                           Rep("40", 12) + Rep("F0", 4) + Rep("40", 6) + "D5F0F0F0F0" + Rep("40", 5) +
                           Rep("794F", 5) +
                           "59F459F0767B6A7659F159F159F359F059F1000059F059F0794F794F59F059F859F059F000000000";
  // The pair has to have a row in kCases, which is asserted below, as the run is started from that
  // row.
  struct Fixture {
    int16_t format, density;
    std::vector<Expect> sectors;
  } fixtures[] = {
      {0, 0, {{0, 0, 1, {{52, "52434443524320202032542 0"}}, 0},
              {0, 0, 2, {}, 0xDA},
              {0, 0, 3, {{0, sp8}}, 0},
              {0, 0, 5, {{2, "FF09"}, {18, "0C"}}, 0},
              {0, 0, 12, {}, 0},
              {0, 0, 13, {}, 0xDA},
              {79, 1, 16, {}, 0xDA}}},
      {0, 1, {{0, 0, 1, {{52, "524344434844202020325420"}}, 0},
              {0, 0, 2, {}, 0xDA},
              {0, 0, 3, {{0, "03000B0005003F0065005F09"}}, 0},
              {0, 0, 4, {{0, "01"}, {58, "01"}, {64, Rep("21", 48)}, {128, Rep("21", 48)}, {448, Rep("21", 48)}}, -1},
              {0, 0, 5, {{0, Rep("21", 48)}, {128, Rep("21", 48)}, {192, "7B252425612 53C2138256826"}, {252, "01"}}, -1},
              {0, 0, 6, {}, 0},
              {2, 1, 15, {}, 0},
              {3, 0, 11, {}, 0},
              {3, 0, 12, {}, 0xDA},
              {3, 0, 15, {}, 0xDA},
              {3, 1, 1, {}, 0xDA}}},
      {1, 0, {{0, 0, 1, {}, 0x40}, {40, 1, 5, {}, 0x40}, {79, 1, 5, {}, 0x40}}},
      {1, 1, {{0, 0, 1, {}, 0}, {0, 0, 8, {}, 0}, {0, 1, 1, {}, 0x40}, {79, 1, 8, {}, 0x40}}},
      {7, 0, {{0, 0, 1, {{20, sp8}, {51, "3545324443594C2020202054 20"}, {128, "1234"},
                         {149, "02"}, {169, "04"}, {172, "09FF"}, {179, "40"}, {184, "09BC"},
                         {254, "CDEF"}}, 0},
              {0, 0, 2, {}, 0xF6},
              {0, 0, 4, {}, 0xF6},
              {0, 0, 5, {{2, "09FF"}, {19, "44"}}, 0},
              {1, 1, 16, {}, 0},
              {2, 0, 4, {}, 0},
              {2, 0, 5, {}, 0xF6}}},
      {7, 2, {{0, 0, 1, {{0, "000000" "4631444320202020" "0002" "01" "0100" "02" "E000" "6009" "59" "0700" "0F00" "0200"}}, 0},
              {0, 0, 2, {{0, f1dcFatHd}}, 0},
              {0, 0, 9, {{0, f1dcFatHd}}, 0},
              {0, 0, 3, {}, 0},
              {0, 1, 15, {{0, "544F53574F524420324844 20464F524D4154" "8244824482448244824482448244"}}, 0},
              {1, 0, 2, {{0, daicho}}, 0},
              {1, 0, 3, {}, 0xF6}}},
      {7, 3, {{0, 0, 1, {{0, "000000" "4631444320202020" "0002" "02" "0100" "02" "7000" "A005" "59" "0300" "0900" "0200"}}, 0},
              {0, 0, 2, {{0, f1dcFatDd}}, 0},
              {0, 0, 5, {{0, f1dcFatDd}}, 0},
              {0, 1, 6, {{0, "82448244824482448244824482448244" "82448244824482448244824482448244"}}, 0},
              {1, 0, 1, {{0, daicho}}, 0},
              {1, 0, 2, {}, 0xF6}}},
      {14, 0, {{0, 0, 1, {{0, "EBFE90" "0000000000000000" "0004" "01" "0100" "02" "C000" "D004" "FE" "0200" "0800" "0200" "00000000"}}, 0},
               {0, 0, 2, {{0, "FEFFFF034000FFFFFFFF0F000000000000"}}, 0},
               {0, 0, 4, {{0, "FEFFFF034000FFFFFFFF0F000000000000"}}, 0},
               {0, 0, 6, {{0, "46494C454E414D4543534F" "20"}, {32 + 26, "0500"}}, -1},
               {0, 1, 7, {{0, "2E20202020202020202020" "10"}, {64, "5355424446494C4543534F" "20"}, {64 + 26, "0600" "00040000"}}, -1},
               {1, 0, 1, {}, 0xE5}}},
      {3, 1, {{0, 0, 1, {{0, "EBFE90" "4D494E49312E3030" "0002" "02" "0100" "02" "7000" "A005" "F9" "0300" "0900" "0200"}}, 0},
              {0, 0, 2, {{0, "F9FFFFFF0F"}}, 0},
              {0, 0, 5, {{0, "F9FFFFFF0F"}}, 0},
              {0, 0, 8, {{0, "4D494E493520202020202010"}, {26, "0200"}, {32, "00" + Rep("E5", 31)}}, -1},
              {0, 1, 6, {{0, "2E2020202020202020202010"}, {26, "0200"}, {64, "524F4F5420202020444952 00"},
                         {192, "43415244342020204449 5200"}, {224, "00" + Rep("E5", 31)}}, -1},
              {0, 1, 7, {{0, "00" + Rep("E5", 31)}, {480, "00" + Rep("E5", 31)}}, -1}}},
      {3, 2, {{0, 0, 1, {}, 0xFF}, {1, 0, 1, {{0, "00524F4F5420202020444952" + Rep("00", 20)}, {32, Rep("E5", 224)}}, -1},
              {1, 0, 2, {}, 0xE5}, {2, 0, 16, {}, 0xE5}, {1, 1, 1, {}, 0xFF}, {3, 0, 1, {}, 0xFF}}},
      {4, 0, {{0, 0, 1, {}, 0xFF},
              {0, 0, 2, {{0, "F9" + Rep("FF", 33) + "0F"}}, 0},
              {0, 0, 3, {}, 0},
              {0, 0, 4, {{0, Rep("00", 59)}, {59, Rep("E5", 453)}}, -1},
              {0, 0, 8, {{0, "494420202020202053595320" + Rep("00", 10) + "A350432A" "0200" "30000000"},
                         {32 + 22, "A350432A0300"}, {320 + 26, "1500"}, {352, "00" + Rep("E5", 31)}}, -1},
              {0, 1, 6, {{0, "415546313030"}, {47, "1A"}, {48, Rep("E5", 16)}, {64, "00E5"}, {480, "00E5"}}, -1},
              {2, 1, 8, {{0, "2E20202020202020202020" "10"}, {26, "1500"}, {64 + 26, "1600" "50000000"}, {96, Rep("00", 416)}}, -1},
              {3, 0, 1, {}, 0}, {3, 0, 2, {}, 0xE5}}},
      {11, 0, {{0, 1, 2, {{0, "555834464 94C4520465753" "02"}, {22, "1260141F" "0200" "02190000"},
                          {32 + 22, "1460141F0F00"}, {64 + 22, "1660141F1900" "E8170000"}}, -1},
               {79, 1, 18, {{0, "33324239352E30382E30383030353120"}, {16, Rep("20", 496)}}, -1},
               {1, 0, 10, {{192, "00303939"}, {256, "FFFF" + Rep("00", 254)}}, -1}},},
      {11, 1, {{0, 0, 1, {{0, "5558000235001A172E3030" "0002"}}, -1},
               {0, 0, 2, {{0, "F9FFFF034000056000078000FFAF000BC0000DF0FF0F000111200113F0FF"}}, 0},
               {0, 0, 8, {{22, "0000432A0200"}, {32 + 26, "0900"}, {64 + 26, "0E00"}}, -1},
               {1, 0, 9, {{192, "00303939"}, {256, "FFFF3030" + Rep("20", 40)}, {320, "00313031"}, {448, "00313033"}}, -1}}},
      {8, 1, {{0, 0, 1, {}, 0xE5},
              {0, 0, 8, {{0, "53484F494E20202020202008"}, {22, "0000432A000000000000"}, {32 + 26, "0200" "00020000"},
                         {224, "00" + Rep("E5", 31)}}, -1},
              {12, 1, 1, {{227, "343833"}, {257, "343834"}}, -1},
              {10, 0, 1, {}, 0}, {14, 0, 1, {}, 0xE5}}},
      {8, 0, {{0, 0, 1, {{0, "EB1C90" + Rep("20", 8) + "0004010100 02C000D004FE0200080002000000EBFE"}, {32, Rep("E5", 992)}}, -1},
              {5, 0, 1, {}, 0}, {9, 0, 1, {}, 0xE5}}},
      {14, 2, {{0, 0, 1, {{0, "EBFE90"}, {11, "0002" "01" "0100" "02" "E000" "400B" "F0" "0900" "1200" "0200"}}, 0},
               {0, 0, 2, {{0, "F0FFFF034000056000 07F0FFFFAF00FF0F"}}, 0},
               {0, 0, 11, {{0, "F0FFFF034000056000 07F0FFFFAF00FF0F"}}, 0},
               {0, 1, 2, {{32, "524F4F54444952304353 4F10"}, {32 + 26, "0800"}}, -1},
               {1, 0, 3, {}, 0xE5},
               {1, 0, 4, {{64 + 26, "0900" "00040000"}}, -1}}},
      {2, 0, {{0, 0, 1, {{80, Rep("00", 48)}}, 0x40},
              {0, 0, 5, {{0, "C5D9D4C1D7"}}, 0x40},
              {0, 0, 7, {{0, "E5D6D3F1E2C8C1D9D7"}, {71, "1C"}, {75, "F1"}}, 0x40},
              {0, 0, 8, {{0, "C8C4D9F140E2C8D6C9D5"}, {24, "F2F5F640F0F6F0F0F9F1F7F9F1F1F6"}, {70, "F0F0F140F1F1F0F0F7"}}, 0x40},
              {0, 0, 11, {{0, "C4C4D9F140C4C1E3C1F1F1"}, {24, "F2F5F640F8F0F0F0F1F1F7F9F1F1F6"}, {70, "40404040F8F0F0F0F1"}}, 0x40},
              {0, 1, 1, {{0, "C4C4D9F140C4C1E3C1F1F7"}, {24, "F2F5F640F8F0F0F0F1F1F7F9F1F1F6"}, {70, "40404040F8F0F0F0F1"},
                         {128, "C4C4D9F140C4C1E3C1F1F8"}, {152, "F2F5F640F8F0F0F0F1F1F7F9F1F1F6"}, {198, "40404040F8F0F0F0F1"}}, 0x40},
              {1, 0, 1, {}, 0},
              {4, 0, 9, {{0, "FF6EFF00F1100012"}, {8, "F200000E0003"}}, -1},
              {6, 0, 9, {{0, Rep("21", 20)}}, 0},
              {7, 1, 12, {}, 0},
              {7, 1, 13, {}, 0xE5},
              {11, 0, 4, {}, 0xE5},
              {11, 0, 5, {{0, "23532348234F2349234E21212342234923542121235423412342234C2345" "009E" + Rep("FF", 19) + "FC"}}, 0},
              {11, 0, 6, {{255, "EC"}}, 0},
              {11, 1, 1, {}, 0xE5}}},
      {9, 0, {{0, 0, 1, {{0, Rep("40", 80)}}, 0},
              {0, 0, 5, {{0, "C5D9D4C1D7"}}, 0x40},
              {0, 0, 7, {{0, "E5D6D3F1"}, {71, "D4"}, {75, "F1"}, {79, "E6"}}, 0x40},
              {0, 0, 8, {{0, "C8C4D9F140E2E8E27BC4D6C3"}, {22, "F0F1F0F2F4"}, {28, "F0F1F0F0F1F1F7F4F1F1F8"}, {43, "C8"}, {73, "C4F7F4F1F1F9"}}, 0x40},
              {0, 0, 9, {{0, "C4C4D9F140C4C1E3C1F0F9"}, {24, "F2F5F6"}, {28, "F7F5F0F0F1F1F7F4F1F2F6"}, {43, "C8"}, {74, "F7F5F0F0F1"}}, 0x40},
              {0, 1, 1, {{0, "C4C4D9F140C4C1E3C1F2F7"}, {128, "C4C4D9F140C4C1E3C1F2F8"}}, -1},
              {0, 1, 26, {{0, "C4C4D9F140C4C1E3C1F7F7"}, {128, "C4C4D9F140C4C1E3C1F7F8"}, {128 + 74, "F7F5F0F0F1"}}, -1},
              {1, 0, 1, {{16, blockA("F4")}}, 0},
              {1, 0, 4, {}, 0},
              {1, 0, 5, {{0, recR("F1")}, {64, recR("F2")}, {128, recR("F3")}, {192, recR("F4")}}, 0},
              {1, 0, 6, {{0, recR("F5")}, {64, recR("F6")}, {128, recR("F7")}, {192, recR("F8")}}, 0},
              {1, 0, 8, {}, 0},
              {1, 0, 9, {{0, Rep("794F", 128)}}, -1},
              {1, 0, 20, {{0, Rep("794F", 128)}}, -1},
              {1, 0, 21, {{0, recP}}, 0},
              {4, 0, 24, {{0, recP}}, 0},
              {4, 0, 25, {}, 0x40},
              {4, 1, 1, {}, 0x40},
              {5, 0, 1, {}, 0x40}}},
      {9, 1, {{0, 0, 1, {{0, Rep("40", 80)}}, 0},
              {0, 0, 7, {{0, "E5D6D3F1"}, {70, "C4D4"}, {75, "F3"}, {79, "E6"}}, 0x40},
              {0, 0, 8, {{0, "C8C4D9F140E2E8E27BC4D6C3"}, {22, "F0F1F0F2F4"}, {28, "F0F1F0F0F1F3F7F7F1F0F5"}, {43, "C5"}, {73, "C4F7F8F0F0F1"}}, 0x40},
              {0, 0, 9, {{0, "C4C4D9F140C4C1E3C1F0F9"}, {22, "40F1F0F2F4"}, {128, "C4C4D9F140C4C1E3C1F1F0"}}, -1},
              {0, 1, 16, {{0, "C4C4D9F140C4C1E3C1F5F5"}, {128, "C4C4D9F140C4C1E3C1F5F6"}, {128 + 22, "40F1F0F2F4"},
                          {128 + 28, "F7F8F0F0F1F3F7F7F1F0F5"}, {128 + 43, "C5"}, {128 + 74, "F7F8F0F0F1"}}, -1},
              {1, 0, 1, {{16, blockA("F4")}}, 0},
              {1, 0, 2, {{0, recR("F1")}, {64, recR("F2")}, {128, recR("F3")}, {192, recR("F4")},
                         {256, recR("F5")}, {320, recR("F6")}, {384, recR("F7")}, {448, recR("F8")}}, 0},
              {1, 0, 3, {{0, Rep("794F", 512)}}, -1},
              {1, 0, 5, {{0, Rep("794F", 512)}}, -1},
              {1, 1, 1, {{0, recP}, {256, recP}, {512, recP}, {768, recP}}, 0},
              {5, 0, 5, {{0, recP}, {256, recP}, {512, recP}, {768, recP}}, 0},
              {5, 1, 1, {}, 0x40},
              {6, 0, 1, {}, 0x40},
              {79, 1, 5, {}, 0x40}}},
      {5, 1, {{0, 0, 1, {{0, Rep("40", 80)}}, 0},
              {0, 0, 7, {{0, "E5D6D3F1E6D6D9C4D7C1"}, {71, "D4"}, {75, "F1"}, {79, "E6"}}, 0x40},
              {0, 0, 8, {{0, "C8C4D9F140C4C1E3C1"}, {24, "F2F5F6"}, {28, "F0F1F0F0F1F1F7F4F1F2F6"}, {43, "C8"}, {74, "F0F1F0F0F1"}}, 0x40},
              {0, 0, 9, {{0, "C4C4D9F140C4C1E3C1F0F9"}, {24, "F2F5F6"}, {28, "F7F5F0F0F1F1F7F4F1F2F6"}, {43, "C8"}, {74, "F7F5F0F0F1"}}, 0x40},
              {0, 1, 26, {{128, "C4C4D9F140C4C1E3C1F7F8"}, {128 + 28, "F7F5F0F0F1F1F7F4F1F2F6"}}, -1},
              {1, 0, 1, {{0, "3002" "4A5750444F43"}, {10, "03"}}, 0},
              {1, 0, 2, {{0, "07"}, {85, "07"}, {170, "07"}}, 0},
              {1, 0, 4, {{0, Rep("FF", 69) + "80"}}, 0},
              {1, 0, 7, {{231, "0F"}}, 0},
              {1, 0, 10, {{1, Rep("A1", 20)}, {68, "88"}, {71, "1184"}, {85, "07"}, {170, "07"}}, 0},
              {2, 0, 26, {{0, "07"}, {85, "07"}, {170, "07"}}, 0},
              {2, 1, 1, {{0, Rep("FAAC", 128)}}, -1},
              {4, 1, 3, {{0, "12840000" "0C89 0D89"}, {98, "078A"}, {100, Rep("00", 156)}}, -1},
              {4, 1, 6, {}, 0x40},
              {4, 1, 24, {}, 0x40},
              {4, 1, 23, {{0, "0000 1284 1484 1584 1684 1784 1884 1984 1A84 0105 0205"}, {254, "0F07"}}, -1},
              {4, 1, 25, {{0, Rep("FAAC", 128)}}, -1},
              {4, 1, 26, {{0, "1184 1384 1007 1107"}, {254, "0B89"}}, -1},
              {5, 0, 1, {}, 0x40}}},
      {5, 0, {{0, 0, 7, {{0, "E5D6D3F1E6D6D9C4D7C3"}, {71, "D4"}, {75, "F1"}, {79, "E6"}}, 0x40},
              {0, 0, 8, {{28, "F0F1F0F0F1F1F7F6F1F2F6"}}, -1},
              {0, 0, 26, {{0, "C4C4D9F140C4C1E3C1F2F6"}, {24, "F2F5F6"}, {28, "F7F7F0F0F1F1F7F6F1F2F6"}, {43, "C8"}, {74, "F7F7F0F0F1"}}, 0x40},
              {1, 0, 1, {{0, "3500" "4A5750444F43"}, {10, "03"}}, 0},
              {1, 0, 4, {{0, Rep("FF", 78)}}, 0},
              {1, 0, 7, {{231, "0F" + Rep("FF", 24)}}, 0},
              {4, 1, 3, {{0, "12840000" "0C89 0D89"}, {96, "068A 078A"}, {240, "1A8B"}, {242, Rep("00", 14)}}, -1}}},
      {12, 0, {{0, 0, 1, {{0, "EBFE90 53414E594F535750 0002 01 0100 02 E000 6009 F9 0900 0F00 02"}}, 0},
               {0, 0, 2, {{0, "023000 045000 067000"}, {18, "0EF0FF"}, {288, "FFFFFFFF0F"}}, -1},
               {0, 0, 11, {{0, "023000"}, {293, Rep("00", 219)}}, -1},
               {0, 1, 5, {{0, "C723C1A3C9A3CAA3C9A3B2A3B4A3A1A1" "47414924" "00430000" "432A" "0100" "701A0000"},
                          {224, "C423C1A3D4A3C5A3D4A3C9A3CDA3C5A3" "44544524" "00430000" "432A" "C300" "00020000"}, {256, Rep("00", 256)}}, -1},
               {1, 1, 2, {{0, Rep("00", 112)}}, 0xE5},
               {1, 1, 3, {{0, "474B0310"}}, 0xFF},
               {1, 1, 4, {{0, Rep("FF", 196)}}, 0},
               {1, 1, 7, {{0, "0000000030 00F3F3"}}, 0},
               {5, 1, 5, {}, 0xFF},
               {5, 0, 13, {{0, "55440310" "0000 0100 0200"}, {170, "5300"}, {172, Rep("FF", 340)}}, -1},
               {6, 1, 15, {}, 0},
               {7, 0, 1, {}, 0},
               {7, 1, 1, {{0, Rep("00", 448)}}, 0xE5},
               {7, 1, 2, {{0, Rep("2100A1A10000", 25) + "2100A1A1"}}, 0},
               {7, 1, 3, {{0, "D1070203"}}, 0},
               {7, 1, 4, {}, 0xE5},
               {8, 0, 1, {}, 0xE5},
               {79, 1, 15, {}, 0xE5}}},
      {13, 2, {{1, 1, 2, {{0, Rep("00", 112)}}, 0xF6}, {6, 1, 1, {}, 0}, {7, 1, 1, {{0, Rep("00", 448)}}, 0xF6},
               {7, 1, 4, {}, 0xF6}, {8, 0, 1, {}, 0xF6}}},
      {12, 1, {{0, 0, 1, {{0, "54450101 53414E594F535750"}, {64, "53414E594F5357502D333430"}, {111, "1503100315"}, {148, Rep("00", 364)}}, -1},
               {1, 0, 1, {{502, Rep("FF", 10)}}, 0},
               {43, 0, 1, {{502, Rep("FF", 10)}}, 0},
               {42, 0, 2, {}, 0xE5},
               {43, 1, 1, {{0, "03"}}, 0},
               {43, 0, 9, {{0, "03"}}, 0},
               {43, 1, 8, {}, 0xE5},
               {44, 0, 1, {{0, "03"}}, 0},
               {44, 0, 2, {{0, "474B0310"}}, 0xFF},
               {44, 0, 3, {{0, Rep("FF", 196)}}, 0},
               {44, 0, 5, {}, 0},
               {44, 0, 6, {}, 0xE5},
               {44, 1, 1, {{0, "0000000030 00F3F3"}}, 0},
               {46, 1, 1, {}, 0},
               {46, 1, 6, {}, 0xE5},
               {47, 0, 1, {{0, "55440310" "0000 0100"}, {170, "5300"}, {172, Rep("FF", 340)}}, -1},
               {47, 0, 2, {}, 0xFF},
               {47, 0, 9, {}, 0xE5},
               {47, 1, 1, {}, 0xE5},
               {52, 1, 9, {{0, "03"}}, 0},
               {53, 0, 4, {{0, "03"}}, 0},
               {53, 0, 5, {}, 0xE5},
               {71, 0, 1, {{0, Rep("00", 286)}}, 0xFF}}},
      {13, 3, {{42, 0, 2, {}, 0xF6}, {44, 0, 6, {}, 0xF6}, {44, 1, 2, {}, 0}, {47, 0, 2, {}, 0xFF},
               {47, 1, 1, {}, 0xF6}, {53, 0, 5, {}, 0xF6}}},
      {4, 1, {{0, 0, 1, {{0, "EB3C90 2858406F49494843 0004 01 0100 02 C000 D004 FE 0200 0800 0200 00000000 00000000 00 00 29 0B31D511" +
                          Rep("00", 11) + "4641543132202020"}, {510, "55AA"}, {512, Rep("00", 512)}}, -1},
              {0, 0, 2, {{0, "FEFFFF" + Rep("FF", 31) + "0F"}}, 0},
              {0, 0, 3, {}, 0},
              {0, 0, 4, {{0, "FEFFFF" + Rep("FF", 31) + "0F"}}, 0},
              {0, 0, 6, {{0, "54494D2020202020202020 10" + Rep("00", 10) + "9251 6B23 0200 00000000"},
                         {32, "4443322020202020202020 10" + Rep("00", 10) + "9351 6B23 0400 00000000"},
                         {320, "4944202020202020535953 20" + Rep("00", 10) + "574E 6B23 1600 30000000"}, {352, Rep("00", 672)}}, -1},
              {0, 1, 4, {{0, "2E20202020202020202020 10" + Rep("00", 10) + "9251 6B23 0200 00000000"},
                         {32, "2E2E202020202020202020 10" + Rep("00", 10) + "9251 6B23 0000 00000000"},
                         {64, "41444D494E202020444952 20" + Rep("00", 10) + "574E 6B23 0300 50000000"}}, 0},
              {0, 1, 5, {}, 0},
              {1, 1, 8, {{0, "415546313030" + Rep("00", 10) + "365841000000310A0030C8071107050053235823" + Rep("21", 8) + "0000001A"}}, 0},
              {2, 0, 1, {}, 0xE5}}},
      {20, 0, {{0, 0, 1, {{0, "000000 4E45435F4A583520 0004 01 0100 02 C000 D004 FE 0200 0800 0200"}}, 0},
               {0, 0, 2, {{0, "FEFFFF" + Rep("FF", 6)}}, 0},
               {0, 0, 4, {{0, "FEFFFF" + Rep("FF", 6)}}, 0},
               {0, 0, 3, {}, 0},
               {0, 0, 6, {{0, "4D494E49354E2020202020 10" + Rep("00", 14) + "0200 00000000"}, {32, "00" + Rep("E5", 31)},
                          {992, "00" + Rep("E5", 31)}}, -1},
               {0, 1, 3, {{0, "00" + Rep("E5", 31)}, {992, "00" + Rep("E5", 31)}}, -1},
               {0, 1, 4, {{0, "2E20202020202020202020 10" + Rep("00", 14) + "0200 00000000"},
                          {32, "2E2E202020202020202020 10" + Rep("00", 14) + "0000 00000000"},
                          {64, "484F4C4445523031202020 10" + Rep("00", 14) + "0300 00000000"},
                          {96, "484F4C4445522020444952 00" + Rep("00", 10) + "7075 FA20 0400 25000000"},
                          {128, "484F4C44455220204F5247 00" + Rep("00", 10) + "7075 FA20 0500 25000000"},
                          {160, "00" + Rep("E5", 31)}}, -1},
               {0, 1, 5, {{0, "2E20202020202020202020 10" + Rep("00", 14) + "0300 00000000"},
                          {32, "2E2E202020202020202020 10" + Rep("00", 14) + "0200 00000000"}, {64, "00" + Rep("E5", 31)}}, -1},
               {0, 1, 6, {{0, "3031 837A838B835F815B824F8250" + Rep("8140", 10) + "0D0A1A"}}, 0},
               {0, 1, 7, {{0, "3031 837A838B835F815B824F8250" + Rep("8140", 10) + "0D0A1A"}}, 0},
               {0, 1, 8, {}, 0xE5}}},
      {1, 2, {{0, 0, 1, {}, 0xCB}, {0, 0, 2, {}, 0xCB}, {79, 1, 5, {}, 0xCB}}},
      {1, 3, {{0, 0, 1, {}, 0xCB}, {40, 0, 8, {}, 0xCB}, {79, 1, 8, {}, 0xCB}}},
      {18, 0, {{0, 0, 1, {}, 0xF6}, {0, 0, 2, {}, 0xF6},
               {0, 0, 3, {{0, "4244 AE1E8A5F AE1E8A7B 0100 0001 0003 002C 0B3A 00000200 00000800 0004 00000011 0B0D 0A96BC8FCC96A290DD92E8"},
                          {64, "00000000 0000 B0740087 00002C00 00002C00 0000 00000001 00000000 00000000000000000000000200000000"},
                          {124, "0000 0000 0000 00002C00 0000 0016 00000000 00000000 00002C00 0016 0016"}}, 0},
               {0, 0, 4, {{0, "FFFFFFFFFFF8"}}, 0},
               {0, 0, 5, {{0, "00000000 00000000 01 00 0003 0000 0000 00000000 00000000 00000000 00000000 0200 0007 00000016 00000015"},
                          {248, "80"}, {504, "01F8 00F8 0078 000E"}}, 0},
               {0, 0, 6, {}, 0}, {0, 1, 8, {}, 0},
               {0, 1, 9, {{0, "00000000 00000000 01 00 0003 0000 0001 00000001 00000003 00000001 00000001 0200 0025 00000016 00000014"},
                          {248, "C0"}, {504, "01F8 00F8 0078 000E"}}, 0},
               {0, 1, 10, {{0, "00000000 00000000 FF 01 0003 0000"},
                           {14, "11 00 00000001 0A96BC8FCC96A290DD92E8 00"
                                "01 00 0000 0001 00000002 AE1E8A61 AE1E8A62 00000000 0000000000000000 01000040 0231"},
                           {102, "07 00 00000002 00 00" "03 00 0000000000000000 00000001 0A96BC8FCC96A290DD92E8"},
                           {156, "0D 00 00000002 07 4465736B746F70" "02 00 00 00 464E4452 4552494B 4000 00000000 0000 00000010 0000 00000000 00000000"
                                 "0000 00000141 00000200 AE1E8A62 AE1E8A7B 00000000"},
                           {256, "002C 0001"}, {504, "0110 009C 0066 000E"}}, 0},
               {1, 0, 12, {}, 0},
               {1, 0, 13, {{0, "00000100 0000010F 0000000F 00000032"}, {256, "0000000B 0A46696E64657220312E30"},
                           {271, "00000100 0000010F 0000000F 00000032"}, {295, "001C 0032 0000 53545220 0000 000A 0000 FFFF 04 000000 00000000"}}, 0},
               {1, 0, 14, {}, 0xF6},
               {79, 1, 17, {{0, "4244 AE1E8A5F AE1E8A5F 0000 0000 0003 0000 0B3A 00000200 00000800 0004 00000010 0B0E 0A96BC8FCC96A290DD92E8"},
                            {64, "00000000 0000 00000002 00002C00 00002C00 0000 00000000 00000000" + Rep("00", 32)},
                            {130, "00002C00 0000 0016"}, {146, "00002C00 0016 0016"}}, 0},
               {79, 1, 18, {}, 0xF6}}},
      {19, 2, {{0, 0, 1, {{0, Rep("40", 80)}}, 0},
               {0, 0, 3, {}, 0},
               {0, 0, 4, {{0, "D6C1E2C4D6C3F0F2F0F0F2F5F2F0F0F8C4D6C3C9C4E7F0F1F0F0F1F0F2F0F0F1E2E8E2C3D7E8F7F6F1F0F8F7F6F1F0F8E4E2D9F1C3C7F7F4F1F0F7F7F5F1F0F7"
                                  "E4E2D9F2C3C7F7F3F0F0F5F7F4F1F0F4E4E2C8F1C3C7F7F4F1F0F5F7F4F1F0F6E4E2C8F2C3C7F7F2F1F0F8F7F3F0F0F484D5C9F0F0F040404040404040F04040"}}, -1},
               {0, 0, 5, {{0, "C5D9D4C1D7"}}, 0x40},
               {0, 0, 7, {{0, "E5D6D3F1FF0028F0F0F1"}, {37, "84D5C9F0F0F0"}, {50, "F0"}, {71, "D4"}, {75, "F3"}, {79, "E6"}}, 0x40},
               {0, 0, 12, {{0, "C4C4D9F140C4C1E3C1F0FC404040404040404040404040F1F0F2F440F7F5F0F0F1F3F7F4F1F0F840404040C5"}, {74, "F7F5F0F0F1"}}, 0x40},
               {0, 1, 1, {{0, "C4C4D9F140C4C1E3C1F1FB"},
                          {128, "C8C4D9F140E2E8E2F2C3C74040404040F0F2F0F1F0F140F1F0F2F440F5F2F1F0F1F3F5F2F1F0F840404040C5"}, {128 + 74, "F5F3F0F0F1"},
                          {128 + 79, Rep("40", 49)}}, -1},
               {0, 1, 26, {{0, "C4C4D9F140C4C1E3C1F4FD"}, {128, "C4C4D9F140C4C1E3C1F4FE"}}, -1},
               {1, 0, 5, {}, 0x40}, {52, 0, 8, {}, 0x40}, {76, 1, 1, {}, -1}}},
      {19, 0, {{0, 0, 1, {}, 0}, {0, 0, 2, {}, 0}, {0, 0, 6, {{0, Rep("40", 80)}}, 0},
               {0, 0, 4, {{0, "D6C1E2C4D6C3F2F1F0F0F6F7F5F1F0F4"}, {64, "C9D4C7D3E2E3F2F1F0F0F4F2F1F0F0F5"}, {80, Rep("40", 32)},
                          {112, "82D5C9F0F1F240404040404040F04040"}}, -1},
               {0, 0, 12, {{0, "C4C4D9F140C4C1E3C1F1F2404040404040404040404040F1F0F2F440F7F5F0F0F1F3F7F4F1F0F840404040C5"}, {74, "F7F5F0F0F1"}}, 0x40},
               {0, 0, 8, {{53, "F1F0F2F4"}}, -1}}},
      {19, 1, {{0, 0, 1, {}, 0x40}, {0, 0, 3, {}, 0x40},
               {0, 0, 4, {{160, "E4E2C8F2C3C7F1F5F0F0F1F1F5F0F0F5"}, {176, Rep("40", 64)}, {240, "82D5C9F0F0F240404040404040F04040"}}, -1},
               {0, 0, 7, {{71, "E2"}, {80, Rep("40", 176)}}, -1},
               {0, 0, 8, {{0, "C8C4D9F140D6C1E2C4D6C3404040404040404040404040F1F0F2F440F1F8F1F0F4F3F7F7F1F0F140404040C5404040404040404040F1F0F2F4"},
                          {74, "F7F7F1F0F240"},
                          {128, "C4C4D9F140C4C1E3C1F0F0404040404040404040404040F1F0F2F440F7F8F0F0F1F3F7F7F1F0F54040404040"}, {128 + 74, "F7F8F0F0F140"}}, 0x40},
               {0, 1, 16, {{128, "C4C4D9F140C4C1E3C1F4F8"}}, -1}, {19, 0, 1, {}, 0x40}}},
  };
  for (const Fixture& fx : fixtures) {
    const Case* c = nullptr;
    for (const Case& k : kCases)
      if (k.format == fx.format && k.density == fx.density) c = &k;
    ASSERT_NE(c, nullptr);
    SCOPED_TRACE(c->name);
    // Each fixture writes the same file again, so the image read below has to come from the run
    // just asserted to have succeeded.
    std::string bin = tmp_.file("fx.bin");
    UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n");
    SetPcType(23);
    ASSERT_EQ(Format(*c, 25, bin), 0);
    Bytes img = testsupport::ReadFileBytes(bin);
    for (const Expect& e : fx.sectors) {
      SCOPED_TRACE(std::to_string(e.c) + "/" + std::to_string(e.h) + "/" + std::to_string(e.r));
      // The offset counts from the start of the body, which is why 512 is added wherever the image
      // is indexed.
      int64_t off = binhead::SectorOffset(img.data(), e.c, e.h, e.r);
      int zone = e.c > 0 ? 2 : e.h;
      // The length comes from the image's own header, so the fixtures don't state it. For size
      // code 2 it is 512, and the fill and the comparison run over exactly that many bytes.
      size_t len = static_cast<size_t>(128) << binhead::ZoneOf(img.data(), zone).n;
      // A negative offset would put the iterators before the body. For the entry 76/1/1 of format
      // 19, which has no bytes and rest -1, this check is the whole test.
      ASSERT_GE(off, 0);
      // For rest -1 the 0 is only a placeholder, since the flags below keep those bytes out of the
      // comparison.
      Bytes want(len, static_cast<uint8_t>(e.rest < 0 ? 0 : e.rest));
      Bytes got(img.begin() + 512 + off, img.begin() + 512 + off + static_cast<long>(len));
      // Marks which bytes are compared. With a rest value all of them are; with -1 none is until a
      // text covers it.
      std::vector<bool> fixed(len, e.rest >= 0);
      for (const auto& [at, hex] : e.at) {
        Bytes b = FromHexText(hex);
        for (size_t i = 0; i < b.size(); ++i) {
          // Neither vector is checked for its bounds, so offset plus text length must not exceed
          // the sector. Rep("FAAC", 128) at 0 fills a 256-byte sector exactly.
          want[at + i] = b[i];
          fixed[at + i] = true;
        }
      }
      for (size_t i = 0; i < len; ++i)
        if (fixed[i]) {
          EXPECT_EQ(got[i], want[i]) << "offset " << i;
        }
    }
  }
}

}  // namespace

namespace {

// The SYS#DOC variant is one byte of the whole diskette; the judgement reads it as the subtype.
TEST_F(Formats, SysDocVariantIsOneByteAndItsSubtype) {
  struct Pair {
    // Two densities that differ in the variant alone, and the subtype expected for each: 0 and 2
    // are the 2HD pair, 1 and 3 the 2DD pair.
    int16_t plain, variant, subPlain, subVariant;
  } pairs[] = {{0, 2, 4, 5}, {1, 3, 2, 3}};
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n");
  SetPcType(23);
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.plain);
    Bytes body[2];
    int16_t sub[2];
    int i = 0;
    // The plain density runs first, so index 0 of body and sub is the plain image and index 1 the
    // variant.
    for (int16_t d : {p.plain, p.variant}) {
      const Case* c = nullptr;
      for (const Case& k : kCases)
        if (k.format == 9 && k.density == d) c = &k;
      ASSERT_NE(c, nullptr);
      // The density is part of the name, so the plain image is still there when it is read again
      // after this loop.
      std::string bin = tmp_.file("v" + std::to_string(d) + ".bin");
      ASSERT_EQ(Format(*c, 25, bin), 0);
      Bytes f = testsupport::ReadFileBytes(bin);
      // The header is left out of the comparison because it differs in any case: its subtype is 4
      // for density 0 and 5 for density 2.
      body[i] = Bytes(f.begin() + 512, f.end());
      ImageAsDiskette(bin, "v" + std::to_string(d) + ".d88");
      jktest::Verdict v = Judge(0);
      ASSERT_EQ(v.result, 0);
      // The index moves on here, as the last step of the round, because body[i] above has to use
      // the same value.
      sub[i++] = v.subType;
    }
    // Fatal, since the loop below runs over the first body's length and indexes both.
    ASSERT_EQ(body[0].size(), body[1].size());
    std::vector<size_t> differ;
    for (size_t k = 0; k < body[0].size(); ++k)
      if (body[0][k] != body[1][k]) differ.push_back(k);
    // The plain image is read again because SectorOffset needs a header, and body holds none.
    Bytes img = testsupport::ReadFileBytes(tmp_.file("v" + std::to_string(p.plain) + ".bin"));
    ASSERT_EQ(differ.size(), 1u);
    // 30 is the record's offset 16 plus the 14 bytes before its variant. Offsets in differ count
    // from the body's start, just like SectorOffset.
    EXPECT_EQ(static_cast<int64_t>(differ[0]), binhead::SectorOffset(img.data(), 1, 0, 1) + 30);
    // F4 is the value the layout fixtures use for densities 0 and 1; the variants have F6 in the
    // same place.
    EXPECT_EQ(body[0][differ[0]], 0xF4);
    EXPECT_EQ(body[1][differ[0]], 0xF6);
    EXPECT_EQ(sub[0], p.subPlain);
    EXPECT_EQ(sub[1], p.subVariant);
  }
}

// Digits 0 to 9 are F0 to F9 in EBCDIC. A number below 10 gets a leading zero, so 7 is F0F7, and
// one above 99 keeps its first two digits: 123 gives F1F2 and 32767 gives F3F2.
TEST(EbcdicNumber, TwoDigits) {
  struct Row {
    int16_t n;
    const char* hex;
  } rows[] = {{0, "F0F0"}, {7, "F0F7"}, {9, "F0F9"}, {10, "F1F0"}, {27, "F2F7"},
              {99, "F9F9"}, {100, "F1F0"}, {123, "F1F2"}, {32767, "F3F2"}};
  for (const Row& r : rows) {
    // Filled with ones so that the zero expected in the third byte has to come from the function.
    // The caller's buffer therefore needs three bytes for two digits.
    char out[3] = {1, 1, 1};
    ebcdicNum2(r.n, out);
    Bytes want = testsupport::FromHex(r.hex);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), want[0]) << r.n;
    EXPECT_EQ(static_cast<uint8_t>(out[1]), want[1]) << r.n;
    EXPECT_EQ(out[2], 0) << r.n;
  }
}

// Three rules of image runs: the path wins over the drive number, a failed write leaves the
// existing file alone, and a refused call makes no file.
TEST_F(Formats, ImageRunsTouchOnlyTheImageAndKeepAnOldFileOnFailure) {
  // The 2DD row whose image holds 80 cylinders x 2 heads x 16 sectors x 256 bytes, the 655360
  // checked below.
  const Case& c = kCases[0];
  // A floppy in A: stays unformatted although the caller names drive 0 with an image path.
  Blank(false);
  std::string bin = tmp_.file("a.bin");
  ASSERT_EQ(Format(c, 0, bin), 0);
  sim_->FlushAll();
  media::FloppyImage floppy;
  ASSERT_EQ(media::OpenFloppyImage(blank_, media::OpenOptions(), &floppy), media::ImageError::kOk);
  // The blank was saved without tracks, so a single track written by the image run would show
  // here.
  EXPECT_TRUE(floppy.disk().tracks.empty());
  EXPECT_EQ(testsupport::ReadFileBytes(bin).size(), 512u + 655360u);

  // A failing image write: the old file stays as it was, nothing is left beside it.
  ASSERT_TRUE(testsupport::WriteFileBytes(bin, std::string("old")));
  // One round for each step that can fail when the image is stored. All rounds share the same old
  // file, so a round that damaged it would make the later ones fail as well.
  for (uint32_t op : {osfile::kOpWrite, osfile::kOpFlush, osfile::kOpClose, osfile::kOpRename}) {
    SCOPED_TRACE(op);
    int16_t r;
    {
      // The fault lasts for this block only. It has to be gone before the file is read back below,
      // and before the next round sets its own.
      osfile::fault::Scope f(op, op == osfile::kOpWrite ? 5 : 1);
      r = Format(c, 25, bin);
    }
    // Only the failure itself is asked for; the code may differ between the steps.
    EXPECT_NE(r, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(bin), Bytes({'o', 'l', 'd'}));
    EXPECT_TRUE(testsupport::ReadFileBytes(bin + "~").empty());
  }

  // A path longer than the kept 259 bytes is refused before anything is made; so is a
  // (format, density) without a writer.
  std::string longPath = tmp_.path() + "/" + std::string(300 - tmp_.path().size(), 'x') + ".bin";
  // Four bytes are enough here, as the name is empty and these calls are refused.
  char volume[4] = "";
  EXPECT_EQ(sfmt(23, 0, 0, 25, 0, 0, 0, longPath.c_str(), volume, 0), 1);
  // The long path has 305 characters. Had it been cut to 259 instead of refused, the image would
  // have appeared under this shorter name.
  EXPECT_TRUE(testsupport::ReadFileBytes(longPath.substr(0, 259)).empty());
  // Densities just outside a format's range, -1 among them, and the numbers 22 and -1, which are
  // no format at all. Each of them has to be refused with 1 before the file is made.
  for (auto [f, d] : {std::pair<int16_t, int16_t>{7, 4}, {7, -1}, {1, 4}, {9, 4}, {13, -1}, {19, 3}, {19, -1}, {22, 0}, {-1, 0}}) {
    std::string p = tmp_.file("none" + std::to_string(f) + "-" + std::to_string(d) + ".bin");
    EXPECT_EQ(sfmt(23, 0, f, 25, d, 0, 0, p.c_str(), volume, 0), 1) << f << "/" << d;
    EXPECT_TRUE(testsupport::ReadFileBytes(p).empty());
  }
}

TEST_F(Formats, NumbersNamesAndVolumeCase) {
  // Names are matched whole and with their case: "tjw2" and the shorter "TJW" get 22, as the empty
  // text does. 22 is thus the answer for an unknown name, and sfmt refuses it as a format.
  struct Code {
    const char* text;
    int16_t no;
  } codes[] = {{"TJW2", 0}, {"tjw2", 22}, {"TOK_FMT", 21}, {"MAC_FMT", 18}, {"TBJ", 20},
               {"TJW", 22}, {"", 22}};
  for (const Code& c : codes) EXPECT_EQ(getFmtNo(c.text), c.no) << c.text;
  // 1 stands for 2HD and 0 for everything else, the 1.44 MB formats included. Pairs that kCases
  // also lists give the same answer as Case::hd. Pairs without a writer still get one: 19/3 gives
  // 1, 22/0 gives 0.
  struct Pair {
    int16_t f, d, want;
  } pairs[] = {{4, 1, 1}, {4, 0, 0}, {19, 1, 0}, {19, 0, 1}, {19, 2, 1}, {19, 3, 1},
               {22, 0, 0}, {-1, 1, 0}, {0, 1, 1}, {0, 3, 1}, {0, 0, 0}, {2, 1, 0},
               {11, 0, 0}, {18, 0, 0}, {10, 7, 1}, {7, 2, 1}, {12, 2, 1}, {12, 1, 0}};
  for (const Pair& p : pairs) EXPECT_EQ(get2hd2dd(p.f, p.d), p.want) << p.f << "/" << p.d;
  EXPECT_EQ(disposeChk(), 0);
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n");
  SetPcType(23);
  // Upper-cased over single-byte letters; the trail byte of a double-byte character stays.
  char volume[] = "ab\x83" "a" "c\x82\xa0z";
  // The name is changed in the caller's buffer, so that buffer is what the next line compares.
  ASSERT_EQ(sfmt(23, 0, 0, 25, 0, 0, 0, tmp_.file("v.bin").c_str(), volume, 0), 0);
  // 0x83 begins a double-byte character in Shift_JIS, so the "a" behind it is a trail byte and
  // stays small while the letters around it change. The literal is split there because a hex
  // escape would otherwise take the a as one more digit.
  EXPECT_STREQ(volume, "AB\x83" "a" "C\x82\xa0Z");
}

// Creates and closes an image without any writer, so the header checked here comes from the table
// alone. It isn't a Formats test and therefore sets and clears the clock itself.
TEST(FormatHeaders, EveryRowOfTheTable) {
  struct Row {
    int16_t f, d, fd, wp, sub;
    // Body bytes; 0 marks a pair without an image layout. Such a row may still name its format:
    // 9/4 has wp 9 with fd and size 0, while 0/2 is zero throughout.
    uint32_t size;
  } rows[] = {
      {0, 0, 1, 1, 6, 655360},   {0, 1, 2, 1, 7, 1228800},  {0, 2, 0, 0, 0, 0},
      {1, 0, 1, 4, 0, 819200},   {1, 1, 2, 4, 0, 1310720},  {1, 2, 1, 17, 0, 819200},
      {1, 3, 2, 17, 0, 1310720}, {1, 4, 0, 0, 0, 0},        {2, 9, 1, 5, 0, 653312},
      {3, 0, 2, 14, 3, 1261568}, {3, 1, 1, 14, 3, 737280},  {3, 2, 1, 7, 2, 655360},
      {3, 3, 0, 0, 0, 0},        {4, 0, 1, 8, 0, 737280},   {4, 5, 2, 8, 0, 1261568},
      {5, 1, 2, 11, 0, 1021696}, {6, 0, 2, 12, 0, 1021696}, {7, 0, 1, 2, 0, 655360},
      {7, 1, 1, 1, 6, 655360},   {7, 2, 2, 34, 0, 1228800}, {7, 3, 1, 34, 0, 737280},
      {8, 0, 2, 6, 0, 1261568},  {8, 3, 1, 6, 0, 737280},   {9, 0, 2, 9, 4, 1021696},
      {9, 1, 1, 9, 2, 817152},   {9, 2, 2, 9, 5, 1021696},  {9, 3, 1, 9, 3, 817152},
      {9, 4, 0, 9, 0, 0},        {10, 3, 2, 10, 0, 1021696}, {11, 0, 5, 13, 2, 1474560},
      {11, 1, 1, 13, 2, 737280}, {11, 2, 5, 13, 2, 1474560}, {12, 0, 2, 26, 0, 1228800},
      {12, 3, 1, 26, 0, 737280}, {12, 4, 0, 26, 0, 0},      {13, 2, 2, 26, 0, 1228800},
      {13, 1, 1, 26, 0, 737280}, {14, 0, 2, 15, 0, 1261568}, {14, 1, 1, 15, 0, 655360},
      {14, 2, 5, 15, 0, 1474560}, {15, 0, 2, 23, 0, 1021696}, {16, 0, 2, 24, 0, 1021696},
      {17, 0, 2, 28, 0, 1021696}, {18, 0, 5, 35, 0, 1474560}, {19, 0, 2, 3, 2, 1255168},
      {19, 1, 1, 3, 2, 817152},  {19, 2, 2, 3, 1, 1255168}, {19, 3, 0, 3, 0, 0},
      {20, 0, 2, 18, 0, 1261568}, {21, 0, 2, 32, 0, 1021696}, {22, 0, 0, 36, 0, 0},
      {-1, 0, 0, 36, 0, 0},
  };
  testsupport::TempDir tmp;
  sysclock::SetFixedTime(&kClock);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.f) + "/" + std::to_string(r.d));
    std::string p = tmp.file("h.bin");
    ASSERT_EQ(fmtImageCreate(p.c_str(), r.f, r.d), 0);
    // The file has to be closed before its header is read back. Every row uses the same name, so
    // each create also has to replace the image before it.
    ASSERT_EQ(fmtImageClose(), 0);
    BinHead h;
    ASSERT_EQ(getBinFileInfo(p.c_str(), &h), kBinOk);
    EXPECT_EQ(h.fdType, r.fd);
    EXPECT_EQ(h.wpType, r.wp);
    EXPECT_EQ(h.wpSubType, r.sub);
    EXPECT_EQ(static_cast<uint32_t>(h.dataSize), r.size);
    // In a new image the write date is the make date. 12 bytes are compared, one more than the
    // text and its terminator need.
    EXPECT_EQ(0, std::memcmp(h.writeDate, h.makeDate, 12));
    EXPECT_EQ(0, std::memcmp(h.writeTime, "10:05:07", 9));
    // The zones add up to dataSize over 80 (or 77) cylinders.
    uint8_t* b = reinterpret_cast<uint8_t*>(&h);
    if (r.size) {
      // The offset of the first track behind the last cylinder is the size of the whole body.
      // 1474560 is reached at cylinder 80 with 2 x 18 x 512 bytes each, 1261568 at cylinder 77
      // with 2 x 8 x 1024.
      int64_t cyl80 = binhead::TrackOffset(b, 80, 0), cyl77 = binhead::TrackOffset(b, 77, 0);
      EXPECT_TRUE(cyl80 == r.size || cyl77 == r.size) << cyl80 << " " << cyl77;
    } else {
      // The three values are joined with OR, so the result is 0 only if each of them is 0.
      for (const BinZone& z : h.zone) EXPECT_EQ(z.media | z.n | z.spt, 0);
    }
  }
  sysclock::SetFixedTime(nullptr);
}

}  // namespace

namespace {

// An image mounted as drive 25 is judged as the floppy it stands for, in its own I/O mode: the
// OASYS label check runs where a floppy of machine type 23 would be answered 10 unread.
TEST_F(Formats, ImagesJudgedThroughTheImageDrive) {
  struct Row {
    // The types are listed anew because the image drive can give another answer than kCases: 19/0
    // is 8 here and 10 there, 19/2 is 9 here and 10 there. The other rows agree. A subType of -1
    // means it isn't compared.
    int16_t format, density, type, subType;
  } rows[] = {{19, 0, 8, 2}, {19, 1, 8, 2}, {19, 2, 9, 3}, {18, 0, 59, -1}, {20, 0, 57, -1},
              {4, 1, 14, -1}, {1, 3, 60, 1}, {0, 0, 5, -1},  {2, 0, 21, -1}, {8, 0, 52, -1}};
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n");
  SetPcType(23);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.format) + "/" + std::to_string(r.density));
    const Case* c = nullptr;
    for (const Case& k : kCases)
      if (k.format == r.format && k.density == r.density) c = &k;
    ASSERT_NE(c, nullptr);
    std::string bin = tmp_.file("j.bin");
    ASSERT_EQ(Format(*c, 25, bin), 0);
    // Mounts the finished image as drive 25. It follows Format, since the file has to be there and
    // complete, and it is undone at the end of the round, before the next row writes the same file
    // again.
    ASSERT_EQ(setFdIoMode(25, kModeImage, bin.c_str()), 0);
    jktest::Verdict v = Judge(25);
    EXPECT_EQ(v.result, 0);
    EXPECT_EQ(v.type, r.type);
    if (r.subType >= 0) {
      EXPECT_EQ(v.subType, r.subType);
    }
    // Judging must not switch the drive to another mode on its way.
    EXPECT_EQ(getFdIoMode32(25), kModeImage);  // still the image drive
    clrFdIoMode(25);
  }
}

// TOA's system area is its template file, piece by piece at the places the layout gives; a
// missing file is reported (14, 5) and nothing is made; a file one byte short ends with -3
// before its last group is written.
TEST_F(Formats, ToaCopiesItsTemplateFile) {
  struct Run {
    // A half-open range in whole kilobytes: 0 to 4096 is four sectors.
    uint32_t from, to;  // file bytes
    // Counts 1024-byte sectors from 0 as if cylinder 0 had the same layout as the others. The
    // first run therefore starts at 2 x spt, which is 16 for 8 sectors per track and 10 for 5.
    int lsn;            // first sector (1024-byte layout of cylinders 1 on)
  };
  struct Row {
    int16_t density;
    int spt;
    // Together the runs cover the file once. Density 2 has 4 sectors from 16, 5 from 28, 390 from
    // 840 and 2 from 1230, which makes 401 or 410624 bytes. The sector checked for the fill lies
    // outside them: 20 is in the gap after 16 to 19, while 341 and 190 directly follow the last
    // run of their density.
    std::vector<Run> runs;
  } rows[] = {{2, 8, {{0, 4096, 16}, {4096, 9216, 28}, {9216, 408576, 840}, {408576, 410624, 1230}}},
              {0, 8, {{0, 5120, 16}, {5120, 332800, 21}}},
              {1, 5, {{0, 184320, 10}}}};
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n");
  SetPcType(23);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.density);
    const Case* c = nullptr;
    for (const Case& k : kCases)
      if (k.format == 19 && k.density == r.density) c = &k;
    ASSERT_NE(c, nullptr);
    const TemplateFile& t = kTemplates[r.density];
    // Rebuilt with the seed WriteTemplates used, instead of reading the file back.
    const Bytes file = TemplateBytes(t.size, static_cast<uint8_t>(r.density));
    std::string bin = tmp_.file("t.bin");
    ASSERT_EQ(Format(*c, 25, bin), 0);
    Bytes img = testsupport::ReadFileBytes(bin);
    // Turns a sector number into its place: 840 at 8 per track is track 105, so cylinder 52, head
    // 1, sector 1. img is captured by reference, so after the image is read again below the same
    // lambda looks at the new bytes.
    auto sectorAt = [&](int lsn) {
      const int track = lsn / r.spt;
      int64_t off = binhead::SectorOffset(img.data(), track / 2, track % 2, lsn % r.spt + 1);
      return Bytes(img.begin() + 512 + off, img.begin() + 512 + off + 1024);
    };
    size_t written = 0;
    for (const Run& run : r.runs)
      for (uint32_t at = run.from; at < run.to; at += 1024) {
        const int lsn = run.lsn + static_cast<int>((at - run.from) / 1024);
        ASSERT_TRUE(sectorAt(lsn) == Bytes(file.begin() + at, file.begin() + at + 1024)) << lsn;
        ++written;
      }
    // Shows that the runs leave no byte of the template out, which the comparisons alone wouldn't
    // tell.
    EXPECT_EQ(written * 1024, t.size);
    // A sector outside the runs keeps the fill.
    EXPECT_TRUE(sectorAt(r.density == 2 ? 20 : r.density == 0 ? 341 : 190) == Bytes(1024, 0x40));
    // One byte short: -3, the last group not written.
    ASSERT_TRUE(testsupport::WriteFileBytes(ProgramFile(t.name), Bytes(file.begin(), file.end() - 1)));
    // The run fails, yet an image is left to look at: the checks below find the first sectors
    // copied and the last group still at its fill.
    ASSERT_EQ(Format(*c, 25, bin), -3);
    img = testsupport::ReadFileBytes(bin);
    // First sector of the last group. With groups of 20 sectors, the 320 sectors from 21 end in a
    // group at 321, and the 180 sectors from 10 in one at 170. For density 2 the last group is the
    // short run at 1230.
    const int last = r.density == 2 ? 1230 : r.density == 0 ? 21 + 15 * 20 : 10 + 8 * 20;
    EXPECT_TRUE(sectorAt(last) == Bytes(1024, 0x40));
    EXPECT_TRUE(sectorAt(r.density == 1 ? 10 : 16) == Bytes(file.begin(), file.begin() + 1024));
    // A larger file: only its start is read.
    Bytes longer = file;
    // The 5000 extra bytes change nothing: the run still has to succeed.
    longer.resize(file.size() + 5000, 0x77);
    ASSERT_TRUE(testsupport::WriteFileBytes(ProgramFile(t.name), longer));
    ASSERT_EQ(Format(*c, 25, bin), 0);
    // Missing: (14, 5) and 8; no image and no formatted floppy.
    std::remove(ProgramFile(t.name).c_str());
    // The image of the run before has to go, or it would be found below and taken for one made
    // without a template.
    std::remove(bin.c_str());
    // Starts an empty report log, so that the text compared below holds what the next run reports
    // and nothing earlier.
    faultbox::StartTestMode({});
    EXPECT_EQ(Format(*c, 25, bin), 8);
    EXPECT_EQ(faultbox::LogText(), "14,5\n");
    EXPECT_TRUE(testsupport::ReadFileBytes(bin).empty());
    Blank(c->hd);
    // The same refusal on the floppy route. The track list checked below is still empty, so the
    // template is looked for before the first track is formatted.
    EXPECT_EQ(Format(*c, 0, ""), 8);
    sim_->FlushAll();
    media::FloppyImage floppy;
    ASSERT_EQ(media::OpenFloppyImage(blank_, media::OpenOptions(), &floppy), media::ImageError::kOk);
    EXPECT_TRUE(floppy.disk().tracks.empty());
    // Puts the removed file back at its normal size and content before the next row.
    WriteTemplates();
  }
}

// The short re-initialisation (variant 1, what sfmtRecover runs) formats cylinders 0-4 again
// and zeroes sectors 5-25; every other byte of the diskette stays.
TEST_F(Formats, MacShortReinitialisationTouchesOnlyCylindersZeroToFour) {
  const Case* c = nullptr;
  for (const Case& k : kCases)
    if (k.format == 18) c = &k;
  ASSERT_NE(c, nullptr);
  // The same checks for both ways into the short run: first sfmt called with variant 1, then
  // sfmtRecover. Each starts from a newly formatted diskette, so neither sees what the other left.
  for (bool recover : {false, true}) {
    SCOPED_TRACE(recover ? "sfmtRecover" : "variant 1");
    Blank(false, "mac", "2hd1440");
    // A full format comes first, because the short run leaves everything from cylinder 5 on as it
    // finds it.
    ASSERT_EQ(Format(*c, 0, ""), 0);
    sim_->FlushAll();
    // Something in every sector past cylinder 4, so that a change there would show.
    Bytes before = testsupport::ReadFileBytes(blank_);
    ASSERT_EQ(before.size(), 1474560u);
    // A cylinder has 2 x 18 = 36 sectors of 512 bytes, so cylinder 5 starts at 92160. Byte 7 of
    // each sector from there on gets the low byte of the sector's number, at >> 9; the first one,
    // sector 180, gets 0xB4.
    for (size_t at = 5 * 36 * 512; at < before.size(); at += 512) before[at + 7] = static_cast<uint8_t>(at >> 9);
    // The file is changed behind the drive's back, after the flush and before Drive mounts it
    // again, so that the next run works on the marked diskette.
    ASSERT_TRUE(testsupport::WriteFileBytes(blank_, before));
    Drive("mac.img");
    if (recover) {
      MnuDiskInfo row{};
      nowSettingMnuDiskInfoRead(&row);
      attachDisk(0);
      // 1 is the answer when the short run was done; with flag 0, at the end of this test, the
      // answer is 0. Unlike the direct call below, this one needs no chgRpmAuto from its caller.
      EXPECT_EQ(sfmtRecover(0, 1), 1);
      detachDisk(0);
    } else {
      MnuDiskInfo row{};
      nowSettingMnuDiskInfoRead(&row);
      attachDisk(0);
      chgRpmAuto(&row, 0, 0);
      char volume[4] = "";
      // The 1 after the density 0 selects the short run. Format can't be used here because it
      // passes 0 in that place.
      ASSERT_EQ(sfmt(23, getSetFdIoModeParm(0), 18, 0, 0, 1, 0, "", volume, 0), 0);
      detachDisk(0);
    }
    sim_->FlushAll();
    Bytes after = testsupport::ReadFileBytes(blank_);
    ASSERT_EQ(after.size(), before.size());
    const size_t cyl5 = 5 * 36 * 512;
    EXPECT_TRUE(Bytes(after.begin() + cyl5, after.end()) == Bytes(before.begin() + cyl5, before.end()));
    // 180 sectors are the five cylinders formatted again. The 21 sectors 5 to 25 have to be zero,
    // and the others hold the format fill 0xF6, which also shows that the system area of the full
    // format is gone.
    for (size_t lsn = 0; lsn < 180; ++lsn) {
      const uint8_t want = lsn >= 5 && lsn <= 25 ? 0x00 : 0xF6;
      EXPECT_TRUE(Bytes(after.begin() + lsn * 512, after.begin() + lsn * 512 + 512) == Bytes(512, want)) << lsn;
    }
  }
  // Outside NT 5, or with another flag, it does nothing.
  EXPECT_EQ(sfmtRecover(0, 0), 0);
}

// A format close that fails after a writer's success makes sfmt's result 2; a writer's failure
// stands as it was.
TEST_F(Formats, AFailingFormatCloseIsAFailure) {
  const Case& c = kCases[0];
  // The round with 0 is the control: it shows that the replaced back end alone doesn't change the
  // result.
  for (int16_t closeAnswer : {int16_t{0}, int16_t{5}}) {
    SCOPED_TRACE(closeAnswer);
    Blank(c.hd);
    // Static so that the lambda below can read it without a capture. A static is initialised once,
    // so the value is assigned anew in each round.
    static int16_t answer;
    answer = closeAnswer;
    // A copy of the normal back end in which the format close alone is replaced, so the writer
    // itself works as usual.
    FdBackEnd be = w2k::Table();
    be.fmtClose = [](uint32_t) { return answer; };
    front::BindBackEnd(be);
    // The close's own answer 5 isn't passed on; it becomes 2.
    EXPECT_EQ(Format(c, 0, ""), closeAnswer ? 2 : 0);
    meter::StopTestMode();
    meter::StartTestMode(3);
    // The writer is cancelled at step 3 and answers -5 in both rounds, so a failing close doesn't
    // replace a failure that is already there.
    EXPECT_EQ(Format(c, 0, "", 1), -5);
    meter::StopTestMode();
    meter::StartTestMode(-1);
  }
}

}  // namespace
