// A PC file that cannot be read to its end (a device failing half-way): the line and record
// readers of the PC file hand out what was read before the failure, as without it, and then
// report the failure, never the end of the file; the CSV and SDF imports end with the PC
// read error and its message, with the records before the failure written as before.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "common/buffile.h"
#include "common/osfile_fault.h"
#include "engine/datafile/csv/csvread.h"
#include "engine/datafile/csv/tests/jobfixture.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/recjob.h"
#include "platterlib/pcfile/msfile.h"

namespace {

using dftest::Field;

constexpr uint32_t kBlock = 1u << 20;  // the imports' block of the PC file
constexpr int kLines = 60000;  // 1.6 to 2 MB: the second block read fails

// A line of the file: n, and text that keeps every line the same length.
std::string LineText(int i) {
  char b[64];
  std::snprintf(b, sizeof b, "N%011d%07d%-6.6s", i, i % 9999999, i % 3 ? "abcdef" : "xyz");
  return b;
}

std::string FileOf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The lines whose line feed lies in the first `bytes` bytes of the file.
int LinesWithin(const std::string& file, size_t bytes) {
  int n = 0;
  for (size_t i = 0; i < bytes && i < file.size(); ++i) n += file[i] == '\n';
  return n;
}

uint32_t ReadBlock(void* ctx, char* buf, uint32_t size) {
  CBufFile* f = static_cast<CBufFile*>(ctx);
  const uint32_t got = f->Read(buf, size);
  return got == 0 && f->m_dwLastError == BF_ERR_PAGELOAD ? datafile::CsvRecordReader::kReadFailed
                                                         : got;
}

class ReadFail : public jobtest::JobTest {};

// Each reader over the same file, read whole and with its second read of the file failing
// (and every read after it): the same lines up to the failure, then the failure, again on
// the next call; never the end.
TEST_F(ReadFail, ReadersGiveTheLinesBeforeAFailedReadThenTheFailure) {
  enum Got { kLine, kEnd, kFail };
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(LineText(i) + ",x" + std::to_string(i % 97));
  const std::string pc = dir_.file("lines.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(pc, FileOf(lines)));

  std::vector<char> buf(8193);
  CBufFile* msf = nullptr;
  std::unique_ptr<CBufFile> file;
  datafile::CsvRecordReader csvRecords;
  int32_t counter = 0;
  auto openMs = [&] {
    msf = ms_open(pc.c_str(), 0);
    return msf != nullptr;
  };
  auto openFile = [&] {
    file = std::make_unique<CBufFile>();
    return file->Open(pc.c_str(), osfile::kOpenExisting, osfile::kGenericRead) != 0;
  };
  // The file in pieces of 64 bytes (ms_read) and of 100 (dos_red's records straight from
  // the file; one of them is cut by the failed page).
  const std::string whole = FileOf(lines);
  std::vector<std::string> pieces, records;
  for (size_t at = 0; at < whole.size(); at += 64) pieces.push_back(whole.substr(at, 64));
  for (size_t at = 0; at < whole.size(); at += 100) records.push_back(whole.substr(at, 100));
  struct Case {
    const char* what;
    std::function<bool()> open;
    std::function<Got(std::string*)> next;
    const std::vector<std::string>* want = nullptr;  // lines when none
  } cases[] = {
      {"ms_fgets", openMs,
       [&](std::string* l) -> Got {
         std::memset(buf.data(), 0, buf.size());
         const int16_t r = ms_fgets(msf, buf.data(), 8192);
         EXPECT_NE(r, MS_LINE_TOO_LONG);
         if (r < 0) return kFail;
         *l = buf.data();
         return r == 0 ? kEnd : kLine;
       }},
      {"ms_fgets2", openMs,
       [&](std::string* l) -> Got {
         const int16_t r = ms_fgets2(msf, buf.data(), 8192);
         if (r < 0) return kFail;
         *l = std::string(buf.data(), size_t(r));
         return r == 0 ? kEnd : kLine;
       }},
      {"ms_read", openMs,
       [&](std::string* l) -> Got {
         const int16_t r = ms_read(msf, buf.data(), 64);
         if (r < 0) return kFail;
         *l = std::string(buf.data(), size_t(r));
         return r == 0 ? kEnd : kLine;
       },
       &pieces},
      {"dos_red, records from the file", openMs,
       [&](std::string* l) -> Got {
         const int16_t r = dos_red(2, msf, buf.data(), 100, 1, 2147483647, &counter);
         *l = std::string(buf.data(), std::strlen(buf.data()));
         EXPECT_TRUE(r >= 0 && r <= 2) << r;
         return r == 1 ? kLine : r == 0 ? kEnd : kFail;
       },
       &records},
      {"dos_red, text lines", openMs,
       [&](std::string* l) -> Got {
         const int16_t r = dos_red(0, msf, buf.data(), 8192, 1, 2147483647, &counter);
         *l = buf.data();
         EXPECT_TRUE(r >= 0 && r <= 2) << r;
         return r == 1 ? kLine : r == 0 ? kEnd : kFail;
       }},
      {"ReadPcLine with lengths, a file the layer did not open", openFile,
       [&](std::string* l) -> Got {
         int32_t length = -1;
         const int16_t r = datafile::ReadPcLine(0, file.get(), buf.data(), 8192, 1, 2147483647,
                                                &counter, 8193, &length);
         EXPECT_TRUE(r >= 0 && r <= 2) << r;
         if (r != 1) return r == 0 ? kEnd : kFail;
         *l = std::string(buf.data(), size_t(length));
         if (!l->empty() && l->back() == '\0') l->pop_back();  // the CR, read as a NUL
         return kLine;
       }},
      {"CSV record reader",
       [&] {
         if (!openFile()) return false;
         csvRecords.Start(kBlock, ReadBlock, file.get());
         return true;
       },
       [&](std::string* l) -> Got {
         int n = 0;
         const int r = csvRecords.Next(1, ',', buf.data(), 8192, &n);
         if (r == 3) return kFail;
         EXPECT_NE(r, 2);
         *l = std::string(buf.data(), r == 1 ? size_t(n) : 0);
         return r == 1 ? kLine : kEnd;
       }},
  };
  for (const Case& c : cases) {
    for (bool fail : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fail ? ", failing" : ", whole"));
      platter::ResetPcFileState();
      counter = 0;
      ASSERT_TRUE(c.open());
      std::unique_ptr<osfile::fault::Scope> fault;
      if (fail) fault = std::make_unique<osfile::fault::Scope>(osfile::kOpRead, 2, osfile::kErrGenFailure);
      const std::vector<std::string>& want = c.want ? *c.want : lines;
      size_t n = 0;
      Got g;
      std::string l;
      while ((g = c.next(&l)) == kLine) {
        ASSERT_LT(n, want.size());
        ASSERT_EQ(l, want[n]) << "line " << n;
        ++n;
      }
      if (fail) {
        EXPECT_EQ(g, kFail);
        EXPECT_GT(n, 0u);
        EXPECT_LT(n, want.size());
        EXPECT_EQ(c.next(&l), kFail);  // a failed file stays failed
      } else {
        EXPECT_EQ(g, kEnd);
        EXPECT_EQ(n, want.size());
      }
      fault.reset();
      if (msf) {
        EXPECT_EQ(ms_close(msf, 1), 0);
      }
      msf = nullptr;
      file.reset();
    }
  }
}

// The CSV and SDF imports, by the read-ahead pipe (a layout whose fields all have routines
// of their own) and field by field (a text field of attribute N1 has none), and the MS-DOS
// record copy: a read of the PC file failing after its first block ends the import with the
// PC read error (message 27, "cannot be read"), the records before the one the failure cut
// written as a whole import writes them.
TEST_F(ReadFail, ImportOfAFileThatFailsHalfWayReportsTheReadError) {
  const std::vector<Field> piped = {{"NAME", "AK", 12}, {"QTY", "NU", 7}, {"T", "AK", 6}};
  const std::vector<Field> plain = {{"NAME", "AK", 12}, {"QTY", "NU", 7}, {"T", "N1", 6}};
  constexpr uint16_t kLen = 32;
  struct Case {
    const char* what;
    int16_t mode;  // 1 CSV, 2 SDF, 0 the MS-DOS record copy
    const std::vector<Field>* layout;
  } cases[] = {
      {"MS-DOS records", 0, &piped},
      {"CSV, read ahead", 1, &piped},
      {"CSV, field by field", 1, &plain},
      {"SDF, read ahead", 2, &piped},
      {"SDF, field by field", 2, &plain},
  };
  const std::string pc = dir_.file("in.txt"), dat = dir_.file("in.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i) {
      const std::string t = LineText(i);
      lines.push_back(c.mode != 1 ? t
                                  : t.substr(0, 12) + "," + std::to_string(i % 9999999) + "," +
                                        t.substr(19));
    }
    const std::string text = FileOf(lines);
    ASSERT_TRUE(testsupport::WriteFileBytes(pc, text));
    dftest::UseFields(*c.layout);
    ASSERT_EQ(fldtblchg(0, 1), 0);
    ASSERT_EQ(fldsav(fld_.c_str()), 0);
    auto import = [&](bool fail, int32_t* written) {
      dftest::NewRun();
      ibm_drvmod_set(1, 0, 0);
      std::remove(dat.c_str());
      ibxfmprm_s p = PathPrm(pc, dat, kLen, '0');
      csvprm_s csc{};
      csc.mode = c.mode;
      csc.dq = csc.sv = csc.sp = csc.ch = csc.cl = 1;
      EXPECT_EQ(c.mode ? ibcsc_init(1, &p, &csc) : ibdos_init(1, &p), 0);
      std::unique_ptr<osfile::fault::Scope> fault;
      if (fail) fault = std::make_unique<osfile::fault::Scope>(osfile::kOpRead, 2, osfile::kErrGenFailure);
      int16_t r;
      int given = 0;
      while ((r = c.mode ? csctoib_xfm(&p, &csc) : dostoib_xfm(&p)) == 1) {
        ++given;
        EXPECT_EQ(int32_t(p.reccount), given);
      }
      fault.reset();
      EXPECT_EQ(int32_t(p.convcount), given);
      *written = p.convcount;
      const int16_t end = c.mode ? ibcsc_term(r, p.convcount) : ibdos_term(r, p.convcount);
      return std::make_pair(r, end);
    };
    // The CSV reader reads the file in blocks: its second block fails. The SDF lines come
    // through ms_fgets, whose buffer refills a page at a time, and the record copy reads
    // the file through the page cache: their second page fails.
    const int32_t records = c.mode ? kLines : int32_t((text.size() + kLen - 1) / kLen);
    const int32_t before = c.mode == 1   ? LinesWithin(text, kBlock)
                           : c.mode == 2 ? LinesWithin(text, CBufFile::kPageSize)
                                         : int32_t(CBufFile::kPageSize / kLen);
    int32_t whole = 0, cut = 0;
    EXPECT_EQ(import(false, &whole), std::make_pair(int16_t(0), int16_t(0)));
    ASSERT_EQ(whole, records);
    const std::string all = Bytes(dat);
    ASSERT_EQ(all.size(), size_t(records) * kLen);
    const auto [r, end] = import(true, &cut);
    EXPECT_EQ(r, datafile::XR_PCREAD);
    EXPECT_EQ(end, datafile::XR_PCREAD);
    EXPECT_EQ(RecJobResult(end), 27u);
    EXPECT_EQ(cut, before);
    EXPECT_EQ(Bytes(dat), all.substr(0, size_t(cut) * kLen));
  }
}

}  // namespace
