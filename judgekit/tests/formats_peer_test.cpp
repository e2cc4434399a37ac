// FAT layouts of the special formats read from outside: fsck.fat -n and mtools (mdir, mcopy
// of every file, compared with the layout's content), on the image's body as binimage.py
// converts it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "judgekit/binconv.h"
#include "judgekit/images.h"
#include "platform/media/image.h"
#include "sysroster/mnu.h"
#include "judgekit/sfmt.h"
#include "judgekit/tests/jk_env.h"
#include "sysroster/apps.h"
#include "sysroster/names.h"

namespace {

using Bytes = std::vector<uint8_t>;
using jktest::Q;
using jktest::Sh;

// It has static storage, so the address handed to SetFixedTime in SetUp stays valid until TearDown
// takes it back. The copy test spells out the stamp it expects from this clock (2001-02-03
// 10:05:06), so the two have to be changed together.
const sysclock::LocalTime kClock{2001, 2, 3, 10, 5, 7, 6};

// Runs a shell command and returns what it printed. The exit status is dropped, so callers judge
// by the text alone, and a popen that fails gives an empty string. The redirection is appended to
// the end of the command: in a pipeline it catches the stderr of the last program only, and
// messages of an earlier one go to the test's own stderr.
std::string Out(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Ties each test to a fixed clock, an nt5 configuration and PC type 23, the same 23 that the tests
// pass to sfmt. The formatter's state is reset both before and after a test, so that nothing
// carries over from one layout to the next.
class FormatsPeer : public jktest::JudgeTest {
 protected:
  void SetUp() override {
    JudgeTest::SetUp();
    sysclock::SetFixedTime(&kClock);
    judgekit::fmt::ResetForTests();
    UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n");
    SetPcType(23);
  }
  // Undoes SetUp in reverse: the settings added here go first and the base fixture last. Without
  // the null clock, tests that run later in the same process would still see the fixed time.
  void TearDown() override {
    judgekit::fmt::ResetForTests();
    sysclock::SetFixedTime(nullptr);
    JudgeTest::TearDown();
  }
  // The raw sectors of format f, density d, made into an image and converted by binimage.py.
  std::string Raw(int16_t f, int16_t d) {
    // The two file names are the same on every call, so a second call in one test replaces the
    // first image. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value. After a failure the path is still returned, and callers check
    // the size of what they read before indexing into it.
    std::string bin = tmp_.file("f.bin"), raw = tmp_.file("f.raw");
    char volume[4] = "";
    EXPECT_EQ(sfmt(23, getSetFdIoModeParm(0), f, 25, d, 0, 0, bin.c_str(), volume, 0), 0);
    EXPECT_TRUE(Sh("python3 " + Q(std::string(VELMORA_SOURCE_DIR) + "/tools/check/binimage.py") +
                   " raw " + Q(bin) + " " + Q(raw)));
    return raw;
  }
};

// Formats both densities of format 7, checks the media byte where the layout puts it, and gives a
// copy with a standard media byte to fsck.fat and mtools. The two files read back are compared
// with content built here by hand, not with anything taken from the formatter.
TEST_F(FormatsPeer, F1dcFatReadsOutsideOnceItsMediaByteIsStandard) {
  struct Case {
    const char* name;
    int16_t density;
    uint32_t sectorsPerFat;
    std::string info;  // JFSYSINF.DAT, 512 bytes
  };
  // Both information sectors carry 32 bytes and are zero from there on. The 2HD one has 18
  // characters of text and seven two-byte pairs (18 + 14 = 32), the 2DD one sixteen pairs (32).
  Bytes info2hd(512, 0), info2dd(512, 0);
  std::memcpy(info2hd.data(), "TOSWORD 2HD FORMAT", 18);
  for (int k = 0; k < 7; ++k) info2hd[18 + 2 * k] = 0x82, info2hd[19 + 2 * k] = 0x44;
  for (int k = 0; k < 16; ++k) info2dd[2 * k] = 0x82, info2dd[2 * k + 1] = 0x44;
  struct Row {
    const char* name;
    int16_t density;
    uint32_t spf;
    Bytes info;
  } rows[] = {{"2HD", 2, 7, info2hd}, {"2DD", 3, 3, info2dd}};
  // 8704 bytes are 17 sectors of 512: one index record and 16 sectors of fill. The first sector
  // has to be zeroed before the fields are copied in, or the gaps between them would keep the fill
  // byte.
  Bytes dch(8704, 0xF6);  // its first sector is the index record, the rest the track fill
  std::memset(dch.data(), 0, 512);
  std::memcpy(dch.data() + 4, "JFDAICHO", 8);
  std::memcpy(dch.data() + 13, "JF010001.DCH", 12);
  dch[26] = 1;
  dch[27] = 3;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string raw = Raw(7, r.density);
    Bytes b = testsupport::ReadFileBytes(raw);
    // The bound covers the highest index used below. With 7 sectors per FAT the second FAT starts
    // at 512 * (1 + 7) = 4096, so the file must be longer than that; with 3 it starts at 2048.
    ASSERT_GT(b.size(), 4096u);
    // The layout's own media byte, which the outside readers refuse: checked here exactly,
    // then a copy with only it replaced (0xF9) goes to them.
    const size_t fat1 = 512, fat2 = 512 * (1 + r.spf);
    EXPECT_EQ(b[21], 0x59);
    EXPECT_EQ(b[fat1], 0x59);
    EXPECT_EQ(b[fat2], 0x59);
    // The media byte stands in the boot sector at offset 21 and again as the first byte of each
    // FAT. All three are changed together so that the copy stays consistent with itself.
    b[21] = b[fat1] = b[fat2] = 0xF9;
    std::string copy = tmp_.file("f9.img");
    ASSERT_TRUE(testsupport::WriteFileBytes(copy, b));
    // fsck.fat's one finding is the boot sector's label, which the layout leaves as zeros
    // (bytes 27 on are 0); every other line is its banner and summary.
    std::string fsck = Out("fsck.fat -n " + Q(copy));
    // Collects every line that is not expected, so a new complaint from fsck.fat fails the test
    // with its own text. A last line without a newline is taken whole, and from then moves to the
    // end so that the loop stops.
    std::string rest;
    size_t from = 0;
    while (from < fsck.size()) {
      size_t nl = fsck.find('\n', from);
      std::string line = fsck.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
      from = nl == std::string::npos ? fsck.size() : nl + 1;
      if (line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
          line == "Label '' stored in boot sector is not valid." ||
          line == "  Auto-removing label from boot sector." ||
          line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos)
        continue;
      rest += line + "\n";
    }
    EXPECT_EQ(rest, "") << fsck;
    // The label line was filtered out above, so its presence is checked separately: if the layout
    // began to write a label there, the filter alone would not show it.
    EXPECT_NE(fsck.find("Label '' stored in boot sector is not valid."), std::string::npos);
    // fsck.fat counts directories as files: JFSYSINF.DAT, the directory JF000001 and JF010001.DCH
    // inside it make 3.
    EXPECT_NE(fsck.find("3 files"), std::string::npos) << fsck;
    // MTOOLS_SKIP_CHECK makes mtools accept a boot sector that it would otherwise turn down as
    // implausible. mdir prints names in padded columns, which is why the name is searched for with
    // a blank in place of the dot.
    std::string dir = Out("MTOOLS_SKIP_CHECK=1 mdir -a -i " + Q(copy) + " ::");
    EXPECT_NE(dir.find("JFSYSINF DAT"), std::string::npos) << dir;
    EXPECT_NE(dir.find("JF000001"), std::string::npos) << dir;
    std::string a = tmp_.file("JFSYSINF.DAT"), c = tmp_.file("JF010001.DCH");
    // The target names are the same for both densities, so -n is needed to let the second round
    // overwrite the first round's files without a question.
    ASSERT_TRUE(Sh("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + Q(copy) + " ::JFSYSINF.DAT " + Q(a)));
    ASSERT_TRUE(Sh("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + Q(copy) + " ::JF000001/JF010001.DCH " + Q(c)));
    EXPECT_EQ(testsupport::ReadFileBytes(a), r.info);
    EXPECT_EQ(testsupport::ReadFileBytes(c), dch);
  }
}

// Formats a simulated drive instead of a file, copies that diskette into copy.bin with fdBinConv,
// and has binimage.py check the copy and report its header. Here sfmt gets 0 and an empty path,
// where the file-based tests pass 25 and the name of the image.
TEST_F(FormatsPeer, FloppyCopiesAsTheReaderSeesThem) {
  struct Case {
    const char* name;
    int16_t f, d;
    bool hd;
    const char* zones;  // media, n, spt of the three zones as binimage.py prints them
    int cylinders;
  } cases[] = {{"TJW2 2HD", 0, 1, true, "13,2,15 13,2,15 13,2,15", 80},
               {"TJW1 E2DCYL", 7, 0, false, "12,1,16 12,1,16 12,1,16", 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    media::FloppyImage blank = media::NewFloppyImage(
        media::ImageFormat::kD88, *media::RawGeometryByName(c.hd ? "2hd1200" : "2dd720"));
    // With its tracks removed the diskette is unformatted, so whatever the copy finds later must
    // have been written by sfmt and not by the image maker.
    blank.disk().tracks.clear();
    ASSERT_EQ(media::SaveFloppyImage(blank, tmp_.file("src.d88")), media::ImageError::kOk);
    Drive("src.d88");
    MnuDiskInfo row{};
    nowSettingMnuDiskInfoRead(&row);
    // The drive is attached and its speed set before formatting, and detached before fdBinConv
    // opens it for the copy. The 1 or 0 given to chgRpmAuto and to getSetFdIoModeParm must agree,
    // as both follow from the density of the case.
    attachDisk(0);
    chgRpmAuto(&row, 0, c.hd ? 1 : 0);
    char vol[4] = "";
    ASSERT_EQ(sfmt(23, getSetFdIoModeParm(c.hd ? 1 : 0), c.f, 0, c.d, 0, 0, "", vol, 0), 0);
    detachDisk(0);
    BinHead h;
    // The header is cleared first, so fields not set here go in as zero. The five bytes of the
    // extension include its terminating zero.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.binMagic, binhead::kMagic, sizeof binhead::kMagic);
    std::memcpy(h.binExt, ".BIN", 5);
    JudgeResult r[kJudgeRows];
    // Each row starts with its own index and two zeros, so no earlier verdict takes part in the
    // copy.
    for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
    std::string bin = tmp_.file("copy.bin");
    ASSERT_EQ(fdBinConv(0, bin.c_str(), &h, r, "", "", 2, 0), 0);
    std::string tool = "python3 " + Q(std::string(VELMORA_SOURCE_DIR) + "/tools/check/binimage.py");
    EXPECT_TRUE(Sh(tool + " check " + Q(bin)));
    std::string info = Out(tool + " info " + Q(bin) +
                           " | python3 -c \"import json,sys; d=json.load(sys.stdin); "
                           "print(d['headSum'] == d['headSumUnstamped'], d['cylinders'], "
                           "' '.join('%d,%d,%d' % (z['media'], z['n'], z['spt']) for z in d['zones']), "
                           "d['fdType'], d['wpType'], d['makeDate'], d['makeTime'])\"");
    // The type numbers are read from h after the conversion, so this compares what the tool finds
    // in the file with what the caller holds, not with fixed values. For the 2HD case the line
    // begins "True 80 13,2,15 13,2,15 13,2,15"; the leading True means that both head sums agree.
    EXPECT_EQ(info, std::string("True ") + std::to_string(c.cylinders) + " " + c.zones + " " +
                        std::to_string(h.fdType) + " " + std::to_string(h.wpType) +
                        " 2001-02-03 10:05:06\n");
  }
}

// fsck.fat's lines other than its banner, its summary and the one finding on the zero label.
std::string FsckFindings(const std::string& fsck, const std::vector<std::string>& allowed = {}) {
  std::string rest;
  size_t from = 0;
  while (from < fsck.size()) {
    size_t nl = fsck.find('\n', from);
    std::string line = fsck.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    from = nl == std::string::npos ? fsck.size() : nl + 1;
    if (line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
        line == "Label '' stored in boot sector is not valid." ||
        line == "  Auto-removing label from boot sector." ||
        line == "Leaving filesystem unchanged." || line.find(" files, ") != std::string::npos)
      continue;
    // An allowed line must match in full. It is tolerated, not demanded: a finding that is listed
    // but does not appear goes unreported.
    bool named = false;
    for (const std::string& a : allowed) named = named || line == a;
    if (!named) rest += line + "\n";
  }
  return rest;
}

// TSM's boot sector is 0xE5 past its first 32 bytes (no label; byte 37, the dirty flag, 0xE5),
// while its root holds the volume label SHOIN: fsck.fat names both.
const std::vector<std::string> kTsmFindings = {
    "Volume label 'SHOIN' stored in root directory and label '' stored in boot sector and different.",
    "  Auto-copying volume label from root directory to boot sector.",
    "Dirty bit is set. Fs was not properly unmounted and some data may be corrupt.",
    " Automatically removing dirty bit."};

// Builds the expected files of each layout by hand, formats the layout into an image, and lets
// fsck.fat judge the structure and mtools fetch the files. The list of a row need not name every
// file; the count from fsck.fat covers those that are not compared.
TEST_F(FormatsPeer, FatLayoutsReadOutside) {
  struct File {
    std::string path;  // on the diskette
    Bytes content;
  };
  struct Row {
    const char* name;
    int16_t format, density;
    // Directories are included in this count. TCO has two files and one directory, hence 3; TNT
    // MINI has five empty files inside MINI5, hence 6.
    const char* files;  // fsck.fat's count
    std::vector<File> list;
    bool noBpb = false;  // boot sector without a BPB: checked, then a copy with a BPB goes out
    uint8_t ffBoot = 0xFF;  // the byte that boot sector is made of
    std::vector<std::string> findings = {};  // fsck.fat's findings on bytes the layout fixes
  } rows[] = {
      {"TCO 2HD", 14, 0, "3 files", {{"FILENAME.CSO", Bytes(3072, 0)}, {"ROOTDIR0.CSO/SUBDFILE.CSO", Bytes(1024, 0)}}},
      {"TCO 2DD", 14, 1, "3 files", {{"FILENAME.CSO", Bytes(3072, 0)}, {"ROOTDIR0.CSO/SUBDFILE.CSO", Bytes(1024, 0)}}},
      {"TCO 1.44 MB", 14, 2, "3 files",
       {{"FILENAME.CSO", Bytes(3072, 0xE5)}, {"ROOTDIR0.CSO/SUBDFILE.CSO", Bytes(1024, 0xE5)}}},
      {"TNT MINI 2HD", 3, 0, "6 files",
       {{"MINI5/ROOT.DIR", {}}, {"MINI5/PIC.DIR", {}}, {"MINI5/PHONE.DIR", {}}, {"MINI5/BUN.DIR", {}},
        {"MINI5/CARD4.DIR", {}}}},
      {"TNT MINI 2DD", 3, 1, "6 files",
       {{"MINI5/ROOT.DIR", {}}, {"MINI5/PIC.DIR", {}}, {"MINI5/PHONE.DIR", {}}, {"MINI5/BUN.DIR", {}},
        {"MINI5/CARD4.DIR", {}}}},
  };
  // The entry list as the layout gives it: 100 numbered entries and the end mark.
  Bytes list;
  // An entry is 64 bytes: three digits at 1 to 3, blanks at 4 to 43 and 46 to 54, zeros elsewhere.
  // Entry 7 starts at byte 448 and has "007" at 449. With the two end bytes the list is 100 * 64 +
  // 2 = 6402 bytes long.
  for (int k = 0; k < 100; ++k) {
    Bytes e(64, 0);
    char num[4];
    std::snprintf(num, sizeof num, "%03d", k);
    std::memcpy(e.data() + 1, num, 3);
    std::memset(e.data() + 4, ' ', 40);
    std::memset(e.data() + 46, ' ', 9);
    list.insert(list.end(), e.begin(), e.end());
  }
  list.push_back(0xFF);
  list.push_back(0xFF);
  std::vector<Row> more = {
      {"TU1 1.44 MB", 11, 0, "3 files",
       {{"UX4FILE.FWS", list}, {"UX4DIC.DIC", Bytes(5120, 0)}, {"GAJ048.GAI", Bytes(6120, 0)}}},
      {"TU1 2DD", 11, 1, "3 files",
       {{"UX4FILE.FWS", list}, {"UX4DIC.DIC", Bytes(5120, 0)}, {"GAJ048.GAI", Bytes(6120, 0)}}},
  };
  // TSM: the INDEX files of numbered records and the root INDEX text.
  Bytes tsmIndex(12000, 0);
  // 400 records of 30 bytes fill the 12000 bytes exactly. They are numbered from 100, so the first
  // holds "100" and the last, at byte 11970, holds "499", each from the record's second byte on.
  for (int rec = 0; rec < 400; ++rec) {
    char d[8];
    std::snprintf(d, sizeof d, "%03d", 100 + rec);
    std::memcpy(tsmIndex.data() + rec * 30 + 1, d, 3);
  }
  Bytes rootIndex(512, 0);
  Bytes text = testsupport::FromHex("3D7131214A383D71234623442121212121212121");
  std::copy(text.begin(), text.end(), rootIndex.begin());
  std::vector<File> tsm = {{"INDEX", rootIndex}, {"NAME/INDEX", tsmIndex}, {"BANGOU/INDEX", tsmIndex}};
  // The false and 0xFF only repeat the defaults; they are spelled out because the findings come
  // after them in the aggregate.
  more.push_back({"TSM 2HD", 8, 0, "9 files", tsm, false, 0xFF, kTsmFindings});
  Row tsmDd{"TSM 2DD", 8, 1, "9 files", tsm, true, 0xE5, kTsmFindings};
  more.push_back(tsmDd);
  Bytes idSys = testsupport::FromHex(
      "415546313030 00000000000000000000 365841 000000 310A0030C807110705 00 53235823"
      "2121212121212121 000000 1A");
  // One file in the root, ten directories and one ADMIN.DIR in each give 1 + 10 + 10 = 21, the
  // count in both TBT rows.
  std::vector<File> tbt = {{"ID.SYS", idSys}};
  for (const char* d : {"DOC", "GRP", "IMG", "IDX", "SPD", "GAI", "DIC", "DC2", "TIM", "ADR"})
    tbt.push_back({std::string(d) + "/ADMIN.DIR", Bytes(80, 0)});
  Row tbtRow{"TBT 2DD", 4, 0, "21 files", tbt, true};
  // The 2HD system diskette: the same files in a 1232-sector volume with a BPB of its own.
  Row tbtSystem{"TBT 2HD system", 4, 1, "21 files", tbt};
  // TBJ: MINI5N holding HOLDER01 and the two holder files.
  Bytes holder = testsupport::FromHex("3031 837A838B835F815B824F8250" "81408140814081408140814081408140814081400D0A1A");
  // The two files listed, the directory MINI5N and HOLDER01 inside it make the 4.
  Row tbj{"TBJ", 20, 0, "4 files", {{"MINI5N/HOLDER.DIR", holder}, {"MINI5N/HOLDER.ORG", holder}}};
  std::vector<Row> all(std::begin(rows), std::end(rows));
  all.push_back(tbtRow);
  all.push_back(tbtSystem);
  all.push_back(tbj);
  all.insert(all.end(), more.begin(), more.end());
  for (const Row& r : all) {
    SCOPED_TRACE(r.name);
    std::string raw = Raw(r.format, r.density);
    if (r.noBpb) {
      Bytes b = testsupport::ReadFileBytes(raw);
      ASSERT_GE(b.size(), 512u);
      // The whole original sector is checked before it is overwritten, since afterwards nothing
      // would show what the layout had put there.
      EXPECT_EQ(Bytes(b.begin(), b.begin() + 512), Bytes(512, r.ffBoot));
      // Only the boot sector replaced: a 720 KB BPB of the layout's own geometry.
      Bytes boot = testsupport::FromHex("EB3C90 4D53444F53352E30 0002 02 0100 02 7000 A005 F9 0300 0900 0200");
      // Zeroing the sector first keeps the old fill byte from standing behind the 28 bytes of the
      // BPB. For TSM 2DD this also makes byte 37 zero, so the dirty-bit findings need not appear
      // there; that passes because allowed findings are optional.
      std::fill(b.begin(), b.begin() + 512, 0);
      std::copy(boot.begin(), boot.end(), b.begin());
      b[510] = 0x55;
      b[511] = 0xAA;
      // From here on raw names the patched copy, so that fsck.fat and mtools below read the same
      // image in both kinds of row.
      raw = tmp_.file("bpb.img");
      ASSERT_TRUE(testsupport::WriteFileBytes(raw, b));
    }
    std::string fsck = Out("fsck.fat -n " + Q(raw));
    EXPECT_EQ(FsckFindings(fsck, r.findings), "") << fsck;
    EXPECT_NE(fsck.find(r.files), std::string::npos) << fsck;
    std::string dir = Out("MTOOLS_SKIP_CHECK=1 mdir -/ -a -i " + Q(raw) + " ::");
    for (const File& f : r.list) {
      std::string out = tmp_.file("got");
      // All files are fetched to the same name. Removing the previous one means that a copy which
      // writes nothing cannot pass on old content.
      std::remove(out.c_str());
      ASSERT_TRUE(Sh("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + Q(raw) + " ::" + f.path + " " + Q(out)))
          << f.path << "\n" << dir;
      EXPECT_EQ(testsupport::ReadFileBytes(out), f.content) << f.path;
    }
  }
}

// Reads the labels of a single index track through ibmlabels.py. The tool takes the image as sfmt
// wrote it, so the conversion done by Raw is not used here.
TEST_F(FormatsPeer, IndexTracksDecodeByTheIbmLabelLayout) {
  struct Row {
    const char* name;
    int16_t format, density;
    const char* volume;  // the caller's volume name (TSQ)
    bool ascii;
    const char* first;   // id, name, record length of sector 8
  } rows[] = {{"TZT", 10, 0, "", false, "HDR1 SYS@DOC 01024"},
              {"TLP", 15, 0, "", false, "HDR1 DATA 256"},
              {"TSQ", 17, 2, "kasse-ab", false, "HDR1 DATA 256"},
              {"TSQ density 1", 17, 1, "abc", true, "DDR1 DATA 256"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string bin = tmp_.file("l.bin");
    char vol[16] = {};
    // Copying at most 15 characters into the zeroed array leaves the name terminated whatever its
    // length.
    std::strncpy(vol, r.volume, sizeof vol - 1);
    ASSERT_EQ(sfmt(23, 0, r.format, 25, r.density, 0, 0, bin.c_str(), vol, 0), 0);
    std::string tool = "python3 " + Q(std::string(VELMORA_SOURCE_DIR) + "/tools/check/ibmlabels.py") +
                       " " + Q(bin) + (r.ascii ? " --ascii" : "");
    std::string got = Out(tool + " | python3 -c \"import json,sys; d=json.load(sys.stdin); v=d['vol1']; "
                                 "s=d['datasets']; print(d['ermap'], v['id'], repr(v['volume']), v['byte71'], v['byte75'], v['byte79']); "
                                 "print(s[0]['id'], s[0]['name'], s[0]['recordLength'], s[0]['extentBegin'], s[0]['byte43']); "
                                 "print(' '.join(x['name'] for x in s[1:]))\"");
    // The name is taken from vol after the call, not from the row, so a change made to it by sfmt
    // is followed. It is cut or padded to the six characters of the label field: "abc" is expected
    // as "abc   ", and the quotes printed by repr make those blanks visible.
    std::string volume = r.format == 17 ? std::string(vol).substr(0, 6) : "DEDIZO";
    volume.resize(6, ' ');
    std::string names;
    // Sector 8 holds the first data-set label, checked on its own line, so the names that follow
    // run from DATA09 to DATA26, 18 in all, with a blank between them and none at the end.
    for (int k = 9; k <= 26; ++k) {
      char n[16];
      std::snprintf(n, sizeof n, "%sDATA%02d", k > 9 ? " " : "", k);
      names += n;
    }
    EXPECT_EQ(got, "ERMAP VOL1 '" + volume + "' M 1 W\n" + r.first + " 01001 H\n" + names + "\n");
  }
}

// TST, TBG and TMR: the whole index cylinder (128-, 256- and 1024-byte sectors, labels two to a
// sector) read by the label layout.
TEST_F(FormatsPeer, IbmLabelCylindersDecode) {
  // Both ends are included. The numbers continue the count of slots from 8: TST has three live
  // labels in 8, 9 and 10, so its deleted ones start at 11, while the rows with one live label
  // start at 9.
  struct Deleted {
    int first, last;
    const char* rest;  // the fields after the name
  };
  struct Row {
    const char* name;
    int16_t format, density;
    const char* vol1;  // volume|70|75|79
    std::vector<std::string> live;
    Deleted deleted;
  } rows[] = {
      {"TST", 2, 0, "SHARP | |1| ",
       {"HDR1|SHOIN|256|06009|1|79116| |11007", "HDR1|PRG|256|01001|1|04008| |04009",
        "HDR1|IMAGE|256|04009|1|06008| |06009"},
       {11, 48, "256|80001|1|79116| |80001"}},
      {"TBG 2HD", 9, 0, "      | |1|W", {"HDR1|SYS#DOC|01024|01001|1|74118|H|74119"},
       {9, 78, "256|75001|1|74126|H|75001"}},
      {"TBG 2DD", 9, 1, "      |D|3|W", {"HDR1|SYS#DOC|01024|01001|3|77105|E|78001"},
       {9, 56, "1024|78001|3|77105|E|78001"}},
      {"TMR1 short", 5, 1, "WORDPA| |1|W", {"HDR1|DATA|256|01001|1|74126|H|01001"},
       {9, 78, "256|75001|1|74126|H|75001"}},
      {"TMR2 long", 6, 0, "WORDPC| |1|W", {"HDR1|DATA|256|01001|1|76126|H|01001"},
       {9, 78, "256|77001|1|76126|H|77001"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string bin = tmp_.file("c.bin");
    char vol[16] = {};
    ASSERT_EQ(sfmt(23, 0, r.format, 25, r.density, 0, 0, bin.c_str(), vol, 0), 0);
    std::string tool = "python3 " + Q(std::string(VELMORA_SOURCE_DIR) + "/tools/check/ibmlabels.py") +
                       " " + Q(bin) + " --cylinder";
    std::string got = Out(tool + " | python3 -c \"import json,sys; d=json.load(sys.stdin); v=d['vol1']; "
                                 "print(d['ermap'], v['id'], '|'.join([v['volume'], v['byte70'], v['byte75'], v['byte79']])); "
                                 "[print('|'.join(x[k] for k in ('id','name','recordLength','extentBegin','recordCode','extentEnd','byte43','endOfData'))) for x in d['datasets']]\"");
    // One text is built for the whole cylinder and compared in one go, so a missing, extra or
    // misplaced label fails as surely as a wrong field. For TST the first deleted line is
    // "DDR1|DATA11|256|80001|1|79116| |80001", and 38 such lines follow the three live ones.
    std::string want = std::string("ERMAP VOL1 ") + r.vol1 + "\n";
    for (const std::string& l : r.live) want += l + "\n";
    for (int k = r.deleted.first; k <= r.deleted.last; ++k) {
      char n[16];
      std::snprintf(n, sizeof n, "DDR1|DATA%02d|", k);
      want += n + std::string(r.deleted.rest) + "\n";
    }
    EXPECT_EQ(got, want);
  }
}

// Converts every byte value once: 256 inputs giving 256 different outputs means that no two codes
// fall together and the table can be reversed. Python's cp037 codec then serves as an independent
// reference for the blank, the digits and the capital letters.
TEST(LabelCode, APermutationAgreeingWithCp037OnBlankDigitsAndLetters) {
  uint8_t all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  labelToEbcdic(all, 256);
  std::vector<bool> seen(256, false);
  for (uint8_t b : all) seen[b] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
  std::string text = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Bytes ours(text.begin(), text.end());
  labelToEbcdic(ours.data(), static_cast<int16_t>(ours.size()));
  std::string hex = Out("python3 -c \"print(' 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'.encode('cp037').hex(' ').upper())\"");
  EXPECT_EQ(hex, testsupport::ToHex(ours.data(), ours.size()) + "\n");
}

}  // namespace

namespace {

// MAC_FMT read by hfsutils: the volume's name bytes and free space, the invisible desktop file
// of the Finder, and a file copied on and back unchanged.
TEST_F(FormatsPeer, MacVolumeReadByHfsutils) {
  // hmount records the current volume for the hfsutils commands after it, so it has to come first
  // and humount last. The free-space check must come before the copy, which writes a file into
  // this same image.
  std::string raw = Raw(18, 0);
  ASSERT_EQ(testsupport::ReadFileBytes(raw).size(), 1474560u);
  std::string mount = Out(hfs_.Shell("hmount " + Q(raw)));
  const std::string lead = "Volume name is \"";
  size_t at = mount.find(lead);
  ASSERT_NE(at, std::string::npos) << mount;
  // The name is compared as ten raw bytes in hexadecimal, because it is not ASCII and would depend
  // on the encoding if compared as text.
  std::string name = mount.substr(at + lead.size(), 10);
  EXPECT_EQ(testsupport::ToHex(reinterpret_cast<const uint8_t*>(name.data()), name.size()),
            "96 BC 8F CC 96 A2 90 DD 92 E8") << mount;
  // Of the 1474560 bytes of the image, 26112 are not free, which is 51 sectors of 512.
  EXPECT_NE(mount.find("Volume has 1448448 bytes free"), std::string::npos) << mount;
  std::string list = Out(hfs_.Shell("hls -a -l"));
  EXPECT_NE(list.find("FNDR/ERIK"), std::string::npos) << list;
  EXPECT_NE(list.find("Desktop"), std::string::npos) << list;
  // Without -a the desktop file stays hidden: it is invisible.
  EXPECT_EQ(Out(hfs_.Shell("hls")).find("Desktop"), std::string::npos);
  Bytes text(3000);
  // 13 is odd, so the pattern runs through all 256 byte values before it repeats, line-end
  // characters included. The -r option copies raw bytes; a text mode would translate those and the
  // comparison would fail. The length of 3000 ends inside a sector, so the exact file size is
  // tested too.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i * 13 + 1);
  std::string in = tmp_.file("in.dat"), back = tmp_.file("back.dat");
  ASSERT_TRUE(testsupport::WriteFileBytes(in, text));
  ASSERT_TRUE(Sh(hfs_.Shell("hcopy -r " + Q(in) + " :Note")));
  ASSERT_TRUE(Sh(hfs_.Shell("hcopy -r :Note " + Q(back))));
  EXPECT_EQ(testsupport::ReadFileBytes(back), text);
  EXPECT_NE(Out(hfs_.Shell("hls -l")).find("Note"), std::string::npos);
  EXPECT_TRUE(Sh(hfs_.Shell("humount")));
}

// TOA's index cylinder read by the IBM label layout: ERMAP, VOL1 with the owner code, the live
// and deleted labels in slot order.
TEST_F(FormatsPeer, ToaIndexCylinderDecodes) {
  // The sizes belong to the data files that the test puts in place before formatting, not to the
  // resulting image.
  struct Row {
    const char* file;
    size_t size;
    int16_t density;
    const char* vol1;    // id|owner|byte71|byte75|byte79
    const char* first;   // the first data-set label
    size_t labels;       // every slot from head 0 sector 8 on
    const char* deleted12;  // name of the slot numbered 12 (2HD) or the slot after OASDOC (2DD)
  } rows[] = {{"POA2HDF.DAT", 332800, 0, "VOL1|bNI012       0|M|3|W", "HDR1|OASDOC|1024|21006|3|75104|E|75105|1024", 19 + 52, "DATA12"},
              {"BOA2HDF.DAT", 410624, 2, "VOL1|dNI000       0|M|3|W", "HDR1|OASDOC     000101|1024|02002|3|52008|E|52101|", 19 + 52, "DATA0\xc3\x9c"},
              {"POA2DDF.DAT", 184320, 1, "VOL1|bNI002       0|S|3|W", "HDR1|OASDOC|1024|18104|3|77101|E|77102|1024", 18 + 32, "DATA00"}};
  char dir[300] = {};
  exePathMake(dir);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    // The file name is appended directly to dir, so the folder must end with its separator. The
    // content is 0x5A throughout, so the labels checked below cannot have come from this file.
    ASSERT_TRUE(testsupport::WriteFileBytes(std::string(dir) + r.file, Bytes(r.size, 0x5A)));
    std::string bin = tmp_.file("toa.bin");
    char vol[4] = "";
    ASSERT_EQ(sfmt(23, 0, 19, 25, r.density, 0, 0, bin.c_str(), vol, 0), 0);
    std::string tool = "python3 " + Q(std::string(VELMORA_SOURCE_DIR) + "/tools/check/ibmlabels.py") +
                       " " + Q(bin) + " --cylinder";
    // The row's density is turned into a Python literal that selects the last label printed.
    // Labels count from slot 8, so index 4 is slot 12; for density 1 index 1 is taken, the slot
    // right after OASDOC. In the 2HD rows slots 8 to 26 of head 0 give the 19, and 52 more bring
    // the total to 71.
    std::string got = Out(tool + " | python3 -c \"import json,sys; d=json.load(sys.stdin); v=d['vol1']; s=d['datasets']; "
                                 "print(d['ermap'], '|'.join([v['id'], v['owner'], v['byte71'], v['byte75'], v['byte79']])); "
                                 "print('|'.join(s[0][k] for k in ('id','name','recordLength','extentBegin','recordCode','extentEnd','byte43','endOfData','dataRecordLength'))); "
                                 "print(len(s)); print(s[4 if " + std::string(r.density == 1 ? "False" : "True") + " else 1]['name'])\"");
    EXPECT_EQ(got, std::string("ERMAP ") + r.vol1 + "\n" + r.first + "\n" + std::to_string(r.labels) + "\n" + r.deleted12 + "\n");
  }
}

}  // namespace
