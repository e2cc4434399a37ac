// Libraries on a PTOS volume built by the fixture maker: SYS@BAS of both types and SUL/JML
// library files, through the record layer: catalogue, reading, delete, initialise and
// allocate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/libraries/lanfdir.h"
#include "engine/libraries/libxfm.h"
#include "engine/libraries/sullib.h"
#include "engine/libraries/sysbas.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"

namespace {

// Each test works on its own mounted copy of the image, because several of them delete, initialise
// or allocate libraries. The helpers go through the same public calls a program would use. The
// open BASIC library is state shared by the whole process, so a helper opens it, does its work and
// closes it again before returning.
class LibMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    platter::ResetAll();
    // The built image is copied into the temporary directory and the copy is mounted, so writes of
    // one test cannot reach the next one or the built file.
    std::string img = dir_.file("libs.img");
    testsupport::WriteFileBytes(
        img, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/libs-fixtures/libs.img"));
    ptosimg::UseImages(dir_, {"[hd0]\nimage = " + img +
                              "\nformat = hdd\nsectorsize = 256\nheads = 2\nsectors = 32\n"});
    // The mode decides the record length the volume is read with: 0x0080 suits the 256-byte
    // records of the libraries, while RecordsOfAnotherLengthAreRefused sets 0x0180 and gets 512.
    ibm_drvmod_set(0, 1, 0x0080);
  }
  void TearDown() override {
    // A failed ASSERT can leave a test with a library still open, so it is closed while the image
    // is still attached. With nothing open the call just returns -1, which is ignored here.
    close_bas();
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  static basdev_s Dev(uint16_t d) {
    basdev_s b{};
    b.devcode = d;
    return b;
  }
  // Collects a member through open, search, read and close in that order. EXPECT is used because
  // ASSERT needs a function returning void; a failed step is reported and the remaining ones still
  // run, so the library gets closed.
  static std::vector<std::string> Lines(uint16_t d, const char* name) {
    std::vector<std::string> out;
    basdev_s dev = Dev(d);
    EXPECT_EQ(open_bas(&dev, 0), 0);
    EXPECT_GE(sch_meb(name), 0) << name;
    EXPECT_EQ(basred_init(), 0);
    char buf[1024];
    // The limit is one below the buffer size, which leaves a byte for a terminator. The returned
    // length builds the string, and zero or a negative value ends the loop.
    for (int16_t n; (n = bas_fgets(buf, 1023)) > 0;) out.emplace_back(buf, size_t(n));
    EXPECT_EQ(close_bas(), 0);
    return out;
  }
  static std::vector<std::string> Catalogue(uint16_t d, int* type = nullptr) {
    static basctlg_s c;
    basdev_s dev = Dev(d);
    std::vector<std::string> names;
    EXPECT_EQ(BasCtlg(&dev, &c), 0);
    // Names are fixed fields of 8 characters padded with blanks, so the length is given explicitly
    // and the expected names carry their blanks, as in "BIN     ".
    for (int i = 0; i < c.count; ++i) names.emplace_back(c.meb[i].name, 8);
    if (type) *type = c.type;
    EXPECT_EQ(c.drive, char('0' + d));
    return names;
  }
  // Record r of a file of the volume.
  static std::vector<uint8_t> Record(uint16_t d, const char* name, int32_t r) {
    // Reads below the library code, straight from the record layer, so a test can check the bytes
    // on the volume and not only what the library calls report. Here 3 is the expected success
    // value of ibm_drv_init, unlike the 0 of the other calls.
    ibmhdl_s h;
    std::vector<uint8_t> rec(256);
    EXPECT_EQ(ibm_drv_init(d, &h, 65535), 3);
    std::snprintf(h.fname, sizeof(h.fname), "%s", name);
    h.ptdrv = d;
    EXPECT_EQ(ibm_open(&h), 0) << name;
    EXPECT_EQ(ibm_read(&h, r, rec.data()), 0);
    ibm_close(&h);
    ibm_drv_term(&h);
    return rec;
  }
  // Works on drive 2, where the fixture keeps its SUL and JML libraries. The caller's directory is
  // filled as well, so fields such as dirrecs can be checked after the names.
  static std::vector<std::string> Sul(const char* lib, libdir_s* dir) {
    std::vector<std::string> names;
    EXPECT_EQ(SulCtlg(2, lib, dir), 0) << lib;
    for (int i = 0; i < dir->loaded; ++i)
      names.emplace_back(reinterpret_cast<const char*>(dir->meb[i].name), 8);
    return names;
  }
  // Three bytes, highest first: 0, 0, 40 gives 40. The offset counts from 0 within the record.
  static uint32_t Be24(const std::vector<uint8_t>& r, int at) {
    return uint32_t(r[size_t(at)] << 16 | r[size_t(at) + 1] << 8 | r[size_t(at) + 2]);
  }
  testsupport::TempDir dir_;
  libdir_s dir{};
};

TEST_F(LibMedia, CatalogueAndLinesOfBothTypes) {
  int type = -1;
  EXPECT_EQ(Catalogue(0, &type), (std::vector<std::string>{"PROG    ", "EMPTY   ", "BIN     "}));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(Lines(0, "PROG"), (std::vector<std::string>{"10 PRINT\n", "20 END\n"}));
  // A member without records is still found and opened for reading; only the first bas_fgets
  // reports the end, so the result is an empty list and not an error.
  EXPECT_TRUE(Lines(0, "EMPTY").empty());
  EXPECT_EQ(Catalogue(1, &type), (std::vector<std::string>{"OLDP    ", "OLD2    "}));
  EXPECT_EQ(type, 0);
  auto old = Lines(1, "OLDP");
  // ASSERT stops the test here, since the next check indexes element 29.
  ASSERT_EQ(old.size(), 30u);
  EXPECT_EQ(old[29], "LINE 29\n");
  EXPECT_EQ(Lines(1, "OLD2"), std::vector<std::string>{"1 REM\n"});
  basdev_s dev = Dev(3);
  basctlg_s c;
  EXPECT_EQ(BasCtlg(&dev, &c), 1754);  // no SYS@BAS on that drive
  // The structure was not initialised by the test, so the 0 comes from BasCtlg itself: a caller
  // looping over count after a failure sees no members.
  EXPECT_EQ(c.count, 0);
}

TEST_F(LibMedia, RecordsOfAnotherLengthAreRefused) {
  ibm_drvmod_set(0, 1, 0x0180);
  ibmhdl_s h;
  ASSERT_EQ(ibm_drv_init(0, &h, 65535), 3);
  // Eight bytes are the seven characters of the name and its terminating NUL.
  std::memcpy(h.fname, "SYS@BAS", 8);
  ASSERT_EQ(ibm_open(&h), 0);  // the file is there, with its longer records
  // The unary plus passes a plain value; without it the gtest macro would bind a reference to the
  // member of the structure.
  EXPECT_EQ(+h.reclen, 512);
  ibm_close(&h);
  ibm_drv_term(&h);
  basdev_s dev = Dev(0);
  // The result differs from the 1754 given for a drive without SYS@BAS, so the two causes can be
  // told apart. The -1 below shows that the refused library does not stay open.
  EXPECT_EQ(open_bas(&dev, 0), 1752);
  EXPECT_EQ(get_bastype(), -1);
}

TEST_F(LibMedia, BasicDeleteAndInitialise) {
  struct Case {
    uint16_t dev;
    const char* member;
    int16_t result;
  } cases[] = {{0, "nothere ", 1706},
               {0, " PROG   ", 1709},
               {1, "OLDP    ", 1704},
               {3, "PROG    ", 1705},
               {0, "prog    ", 0}};
  // The cases share one volume and their order matters: the refusals come first and must leave
  // PROG in place for the last one. That one succeeds with a lower-case name, so the case of
  // letters is ignored in the search.
  for (const Case& c : cases) {
    basdelreq_s req{};
    req.devcode = c.dev;
    std::memcpy(req.member, c.member, 8);
    basdev_s dev = Dev(c.dev);
    EXPECT_EQ(BasDel_Main(&req, &dev), c.result) << c.member;
  }
  EXPECT_EQ(Catalogue(0), (std::vector<std::string>{"EMPTY   ", "BIN     "}));
  // Record 0 starts with the block table, two bytes a block with the high byte first. Block 2 is
  // therefore at bytes 4 and 5; 0 marks a free block.
  auto dir0 = Record(0, "SYS@BAS", 0);
  EXPECT_EQ(dir0[4] << 8 | dir0[5], 0);  // PROG's block 2 is free again

  // Drive 1 holds the old type, which is refused with 1607; drive 3 has no library and gives 1606
  // further down.
  basinitreq_s ini{1};
  EXPECT_EQ(BasInit_Main(&ini), 1607);
  ini.devcode = 0;
  EXPECT_EQ(BasInit_Main(&ini), 0);
  EXPECT_TRUE(Catalogue(0).empty());
  dir0 = Record(0, "SYS@BAS", 0);
  // With 26 records a block, 260 records make blocks 0 to 9. Blocks 0 and 1 hold the directory and
  // blocks 10 and 11 lie past the file, so these four read 0xFFFF.
  for (int b = 0; b < 12; ++b)  // 260 records: blocks 2 to 9 free
    EXPECT_EQ(dir0[size_t(2 * b)] << 8 | dir0[size_t(2 * b + 1)], b >= 2 && b <= 9 ? 0 : 0xFFFF)
        << b;
  ini.devcode = 3;
  EXPECT_EQ(BasInit_Main(&ini), 1606);
}

TEST_F(LibMedia, BasicAllocate) {
  // The smallest library is 78 records, three blocks of 26: two for the directory and one for
  // members. 77 is just below that, and 32768 is just above the largest signed 16-bit number.
  basalcreq_s req{3, 77};
  EXPECT_EQ(BasAlc_Main(&req), 1507);
  req.records = 32768;
  EXPECT_EQ(BasAlc_Main(&req), 1507);
  req.records = 78;
  ASSERT_EQ(BasAlc_Main(&req), 0);
  EXPECT_EQ(BasAlc_Main(&req), 1503);  // it exists now
  auto d = Record(3, "SYS@BAS", 0);
  EXPECT_EQ(d[4] << 8 | d[5], 0);  // block 2, the only free one
  EXPECT_EQ(d[6] << 8 | d[7], 0xFFFF);
  // Written into and read back.
  basdev_s dev = Dev(3);
  ASSERT_EQ(open_bas(&dev, 1), 0);
  ASSERT_EQ(baswrt_init("NEW"), 0);
  // 0xC1 is the EBCDIC letter A, and 0x0D 0x15 ends a line as stored. Reading turns that pair into
  // a single newline.
  const uint8_t line[] = {0xC1, 0x0D, 0x15};
  ASSERT_EQ(bas_fputs(line, 3), 0);
  ASSERT_EQ(close_bas(), 0);
  EXPECT_EQ(Lines(3, "NEW"), std::vector<std::string>{"A\n"});
}

TEST_F(LibMedia, SulAndJmlDirectories) {
  EXPECT_EQ(Sul("SRC", &dir), (std::vector<std::string>{"A       ", "B       "}));
  EXPECT_EQ(dir.count, 2);
  EXPECT_EQ(+dir.meb[0].records, 1);
  EXPECT_EQ(+dir.meb[0].first, 39);  // the last record, as a pointer
  EXPECT_EQ(Sul("JOB", &dir), std::vector<std::string>{"J       "});
  EXPECT_EQ(+dir.meb[0].records, 3);  // 7 lines, 3 a record
  EXPECT_EQ(+dir.meb[0].lines, 7);
  EXPECT_EQ(Sul("MANY", &dir).size(), 11u);
  EXPECT_EQ(+dir.dirrecs, 3);
  EXPECT_EQ(SulCtlg(2, "NONE", &dir), -4);
  // A file that exists but cannot be used as such a library gives -5, whereas a missing one gives
  // -4.
  EXPECT_EQ(SulCtlg(0, "SYS@BAS", &dir), -5);  // not a library file
  EXPECT_EQ(SulCtlg(2, "WIDEREC", &dir), -5);  // records of 512 bytes
  suliniireq_s wide{2, {'W', 'I', 'D', 'E', 'R', 'E', 'C', ' '}};
  EXPECT_EQ(SulIni_Main(&wide), 807);
  SulIni_Term();
  // A directory record takes 10 members, and an index record serves 21 of them. So 210 members
  // need 21 + 1 = 22 records, but 211 need 22 + 2 = 24. An empty library counts 1.
  for (auto [n, recs] : {std::pair{0, 1}, {1, 2}, {10, 2}, {11, 3}, {210, 22}, {211, 24}})
    EXPECT_EQ(sullib::DirectoryRecords(n), recs) << n;
}

TEST_F(LibMedia, SulDeleteSavesTheDirectory) {
  suldelreq_s req{};
  req.devcode = 2;
  std::memcpy(req.libname, "MANY    ", 8);
  // The name is given in lower case and still finds M05.
  std::memcpy(req.member, "m05     ", 8);
  ASSERT_EQ(SulDel_Main(&req), 0);
  auto names = Sul("MANY", &dir);
  ASSERT_EQ(names.size(), 10u);
  // The entries behind the deleted one move up, so M06 takes index 5. Ten members fit one
  // directory record, which together with the index record brings dirrecs from 3 down to 2.
  EXPECT_EQ(names[5], "M06     ");
  EXPECT_EQ(+dir.dirrecs, 2);
  auto h = Record(2, "MANY", 0);
  // The header must agree with the directory: the member count is at byte 57 and the number of
  // directory records at byte 32.
  EXPECT_EQ(Be24(h, 57), 10u);
  EXPECT_EQ(Be24(h, 32), 2u);
  EXPECT_EQ(SulDel_Main(&req), 858);
  std::memcpy(req.member, "        ", 8);
  EXPECT_EQ(SulDel_Main(&req), 856);

  // The only member gone: the free area reaches the last record again.
  std::memcpy(req.libname, "JOB     ", 8);
  std::memcpy(req.member, "J       ", 8);
  ASSERT_EQ(SulDel_Main(&req), 0);
  EXPECT_TRUE(Sul("JOB", &dir).empty());
  h = Record(2, "JOB", 0);
  // A pointer is one less than the record number counted from 0: the record after the last of 21
  // is number 21, so the pointer is 20.
  EXPECT_EQ(Be24(h, 36), 20u);  // 21 records: pointer of the record after the last
  EXPECT_EQ(Be24(h, 32), 1u);
  // With no member left, the index in record 1 and the member entries in record 2 must be blank
  // again. 0x40 is the EBCDIC blank and 0xF0 the EBCDIC digit zero.
  auto idx = Record(2, "JOB", 1);
  EXPECT_EQ(idx[4], 0x40);
  EXPECT_EQ(idx[254] | idx[255] << 8, 0xFFFF);
  auto d = Record(2, "JOB", 2);
  EXPECT_EQ(d[0], 0x40);
  EXPECT_EQ(d[16], 0xF0);
}

TEST_F(LibMedia, SulInitialiseAndAllocate) {
  suliniireq_s ini{2, {'S', 'R', 'C', ' ', ' ', ' ', ' ', ' '}};
  ASSERT_EQ(SulIni_Main(&ini), 0);
  SulIni_Term();
  SulIni_Term();  // a second call does nothing
  EXPECT_TRUE(Sul("SRC", &dir).empty());
  auto h = Record(2, "SRC", 0);
  EXPECT_EQ(h[5], 1);
  EXPECT_EQ(Be24(h, 36), 40u);  // the same as a library allocated with 40 records
  EXPECT_EQ(Be24(h, 57), 0u);
  suliniireq_s missing{2, {'N', 'O', 'N', 'E', ' ', ' ', ' ', ' '}};
  EXPECT_EQ(SulIni_Main(&missing), 807);
  SulIni_Term();

  // One request is altered step by step: 3 records give 809, kind 3 gives 808, and a name starting
  // with a blank gives 806. Only the last form, with 10 records, gets as far as SulAlc_Act, which
  // creates the library.
  sulalcreq_s req{2, {'N', 'E', 'W', ' ', ' ', ' ', ' ', ' '}, 2, 3};
  EXPECT_EQ(SulAlc_Init(&req), 809);
  req.kind = 3;
  req.records = 4;
  EXPECT_EQ(SulAlc_Init(&req), 808);
  req.kind = 2;
  req.libname[0] = ' ';
  EXPECT_EQ(SulAlc_Init(&req), 806);
  req.libname[0] = 'N';
  req.records = 10;
  ASSERT_EQ(SulAlc_Init(&req), 0);
  ASSERT_EQ(SulAlc_Act(&req), 0);
  SulAlc_Term();
  h = Record(2, "NEW", 0);
  EXPECT_EQ(h[5], 6);  // JML
  EXPECT_EQ(Be24(h, 36), 10u);
  EXPECT_EQ(Be24(h, 32), 1u);
  EXPECT_TRUE(Sul("NEW", &dir).empty());
}

TEST_F(LibMedia, BasicTypeView) {
  basdev_s dev = Dev(0);
  ASSERT_EQ(open_bas(&dev, 1), 0);
  ASSERT_EQ(baswrt_init("WIDE"), 0);
  std::vector<uint8_t> t(1500, 0xC1);  // "A" x 1,500, then a short line
  for (uint8_t c : {0x0D, 0x15, 0xC2, 0x0D, 0x15}) t.push_back(c);
  // The length is a signed 16-bit number; the 1,505 bytes built here fit.
  ASSERT_EQ(bas_fputs(t.data(), int16_t(t.size())), 0);
  ASSERT_EQ(close_bas(), 0);

  basxfmprm_s prm{};
  prm.devcode = 0;
  std::memcpy(prm.member, "prog    ", 8);
  ASSERT_EQ(BasTypeInit(&prm, 0x10000), 0);
  EXPECT_EQ(BasTypeGetRec(), 2);
  EXPECT_EQ(BasTypeGetSize(), 8 + 6 + 2);  // the lines and their NULs
  // The 17th byte compared lies behind the 16 reported ones and must be NUL too. The literal is
  // split because "\0" directly followed by "20" would be read as one octal escape.
  EXPECT_EQ(std::string(BasTypeGetData(), 17), std::string("10 PRINT\0"
                                                           "20 END\0",
                                                           16) +
                                                   '\0');
  BasTypeTerm();
  EXPECT_EQ(BasTypeGetData(), nullptr);
  EXPECT_EQ(BasTypeGetSize(), 0);

  std::memcpy(prm.member, "WIDE    ", 8);
  ASSERT_EQ(BasTypeInit(&prm, 0x10000), 0);
  EXPECT_EQ(BasTypeGetRec(), 3);  // the line cut at 1,023 bytes is shown whole, its rest next
  // The first piece fills bytes 0 to 1022 with its NUL at 1023. The rest, 1500 - 1023 = 477
  // characters, starts at 1024 and has its NUL at 1501, so "B" begins at 1502.
  EXPECT_EQ(std::strlen(BasTypeGetData()), 1023u);
  EXPECT_EQ(std::strlen(BasTypeGetData() + 1024), 477u);
  EXPECT_STREQ(BasTypeGetData() + 1024 + 478, "B");
  ASSERT_EQ(BasTypeInit(&prm, 10), 0);  // a block too small: cut without its NUL
  EXPECT_EQ(BasTypeGetRec(), 1);
  EXPECT_EQ(BasTypeGetSize(), 10);
  // Compared by length, because a block cut at its limit has no NUL and strlen would run past it.
  EXPECT_EQ(std::string(BasTypeGetData(), 10), std::string(10, 'A'));
  BasTypeTerm();

  struct Case {
    uint16_t dev;
    const char* member;
    int32_t size, result;
  } cases[] = {{0, "NONE    ", 100, -6},
               {0, "BIN     ", 100, -7},
               {0, "PROG    ", 0, -8},
               {3, "PROG    ", 100, 1754}};
  // Each failure must also leave no data to fetch and no library open, or the following case could
  // not open its own.
  for (const Case& c : cases) {
    prm.devcode = c.dev;
    std::memcpy(prm.member, c.member, 8);
    EXPECT_EQ(BasTypeInit(&prm, c.size), c.result) << c.member;
    EXPECT_EQ(BasTypeGetData(), nullptr);
    EXPECT_EQ(get_bastype(), -1);  // the library is closed again
  }
}

}  // namespace

namespace {

// One member to a text file with every call of the conversion: the result and the text.
std::string WholeConversion(bool basic, const std::string& out) {
  // The text of an earlier call is removed first, so the bytes read at the end can only come from
  // this conversion.
  std::remove(out.c_str());
  int16_t r, c = 0;
  if (basic) {
    basxfmprm_s b{};
    std::memcpy(b.member, "PROG    ", 8);
    b.zero = '0';
    std::snprintf(b.textpath, sizeof b.textpath, "%s", out.c_str());
    b.mode = 1;
    b.redsize = b.wrtsize = 8192;
    r = BasXfmInit(0, &b);
    // A result of 1 asks for another call, and any other value ends the loop. That last value is
    // handed to BasXfmTerm, which gives the final result here; the SUL branch reports the value
    // itself.
    while (r == 0 && (c = BastoDosXfm(&b)) == 1) {}
    if (r == 0) r = BasXfmTerm(c, int32_t(b.lines));
  } else {
    libxfmprm_s l{};
    l.devcode = 2;
    std::memcpy(l.libname, "SRC     ", 8);
    std::memcpy(l.member, "B       ", 8);
    l.kanji = '1';
    std::snprintf(l.textpath, sizeof l.textpath, "%s", out.c_str());
    l.type = 1;
    l.mode = 1;
    l.size1 = l.size2 = 8192;
    r = LBasXfmInit(0, &l);
    while (r == 0 && (c = LibtoDosXfm(&l)) == 1) {}
    if (r == 0) {
      LBasXfmTerm(c, int32_t(l.lines));
      r = c;
    }
  }
  auto bytes = testsupport::ReadFileBytes(out);
  return std::to_string(r) + ":" + std::string(bytes.begin(), bytes.end());
}

}  // namespace

// A run that ends half-way (a caller that fails between the calls of a conversion and never
// makes the Term call) leaves nothing to the next run: its library, record handles, text
// file and blocks go with it, and the next run converts and allocates as a fresh process.
TEST_F(LibMedia, RunsEndedHalfWayLeaveTheNextRunFresh) {
  const std::string out = dir_.file("whole.txt"), half = dir_.file("half.txt");
  // The digit goes up with each run, giving W0, W1 and so on; a repeated name would already exist
  // on the shared volume and change the result.
  char made = '0';  // each whole run allocates a library of its own
  auto whole = [&] {
    xfm::JobRun run;
    xfm::JobRun::Scope in(run);
    std::string w = WholeConversion(true, out) + "|" + WholeConversion(false, out);
    sulalcreq_s req{2, {'W', made++, ' ', ' ', ' ', ' ', ' ', ' '}, 2, 10};
    int16_t a = SulAlc_Init(&req);
    if (a == 0) a = SulAlc_Act(&req);
    SulAlc_Term();
    w += "|" + std::to_string(a);
    // The catalogue is part of the result, so a member left behind by an interrupted write would
    // show up as a difference.
    for (const std::string& n : Catalogue(0)) w += " " + n;
    return w;
  };
  const std::string fresh = whole();
  // The first run is checked against known text, since otherwise two runs failing in the same way
  // would compare as equal. The 22 characters end with the result digit of the SUL conversion.
  ASSERT_EQ(fresh.substr(0, 22), "0:10 PRINT\r\n20 END\r\n|0");
  struct Case {
    const char* name;
    std::function<void()> half;
  } cases[] = {
      {"BASIC member read",
       [&] {
         basxfmprm_s b{};
         std::memcpy(b.member, "PROG    ", 8);
         std::snprintf(b.textpath, sizeof b.textpath, "%s", half.c_str());
         b.mode = 2;
         ASSERT_EQ(BasXfmInit(0, &b), 0);
         ASSERT_EQ(BastoDosXfm(&b), 1);
       }},
      {"BASIC member written",
       [&] {
         testsupport::WriteFileBytes(half, std::string("10 REM\r\n20 END\r\n"));
         basxfmprm_s b{};
         std::memcpy(b.member, "HALF    ", 8);
         std::snprintf(b.textpath, sizeof b.textpath, "%s", half.c_str());
         b.mode = 1;
         ASSERT_EQ(BasXfmInit(1, &b), 0);
         // The value 1 means the conversion is not finished, so the run ends with HALF unfinished
         // and no Term call to complete or drop it.
         ASSERT_EQ(DostoBasXfm(&b), 1);
       }},
      {"SUL member read",
       [&] {
         libxfmprm_s l{};
         l.devcode = 2;
         std::memcpy(l.libname, "SRC     ", 8);
         std::memcpy(l.member, "B       ", 8);
         l.kanji = '1';
         std::snprintf(l.textpath, sizeof l.textpath, "%s", half.c_str());
         l.type = 1;
         l.mode = 2;
         l.size1 = l.size2 = 8192;
         ASSERT_EQ(LBasXfmInit(0, &l), 0);
         ASSERT_EQ(LibtoDosXfm(&l), 1);
       }},
      {"SUL allocation",
       [] {
         sulalcreq_s req{2, {'N', 'E', 'W', '2', ' ', ' ', ' ', ' '}, 2, 10};
         ASSERT_EQ(SulAlc_Init(&req), 0);
       }},
      {"library opened",
       [] {
         basdev_s dev = Dev(0);
         ASSERT_EQ(open_bas(&dev, 0), 0);
       }},
      {"directory buffers", [] { ASSERT_EQ(lfbuf_init(), 0); }},
  };
  for (const Case& c : cases) {
    {
      // The inner braces end this run before whole() starts its own.
      xfm::JobRun run;
      xfm::JobRun::Scope in(run);
      c.half();
    }
    EXPECT_EQ(whole(), fresh) << c.name;
  }
}
