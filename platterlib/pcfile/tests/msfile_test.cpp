#include "platterlib/pcfile/msfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "platterlib/pcfile/tests/plain_lines.h"
#include "testsupport/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

class PcFile : public ::testing::Test {
 protected:
  void SetUp() override { platter::ResetPcFileState(); }
  void TearDown() override { platter::ResetPcFileState(); }
  TempDir tmp;
  std::string Make(const std::string& bytes) {
    std::string p = tmp.file("in.txt");
    EXPECT_TRUE(WriteFileBytes(p, bytes));
    return p;
  }
  std::string Content(const std::string& p) {
    std::vector<uint8_t> b = ReadFileBytes(p);
    return std::string(b.begin(), b.end());
  }
};

struct Line {
  int16_t count;
  std::string text;  // up to the first NUL
};


TEST_F(PcFile, TextLines) {
  struct Case {
    const char* name;
    std::string bytes;
    int16_t n;
    std::vector<Line> lines;  // until a count of 0 at the end of the file
  } cases[] = {
      {"control bytes", std::string("A\t\x07" "B\r\n", 6), 10, {{5, "A\t B"}, {0, ""}}},
      {"CR LF and LF", "AB\r\nCD\nE", 10, {{3, "AB"}, {2, "CD"}, {1, "E"}, {0, ""}}},
      {"empty lines", "\n\r\nX\n", 10, {{0, ""}, {1, ""}, {1, "X"}, {0, ""}}},
      {"end mark", "AB\x1A" "CD", 10, {{2, "AB"}, {2, "CD"}, {0, ""}}},
      {"exact fit", "ABC\nDE\n", 3, {{3, "ABC"}, {2, "DE"}, {0, ""}}},
      {"exact fit at the end", "ABC", 3, {{3, "ABC"}, {0, ""}}},
      // One long record is refused whole; the next line is read as it is.
      {"too long", "ABCDE\nXY\n", 3, {{MS_LINE_TOO_LONG, "ABC"}, {2, "XY"}, {0, ""}}},
      {"too long with CR", "ABC\r\nXY\r\n", 3, {{MS_LINE_TOO_LONG, "ABC"}, {3, "XY"}, {0, ""}}},
      {"too long at the end", "ABCDE", 3, {{MS_LINE_TOO_LONG, "ABC"}, {0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBufFile* f = ms_open(Make(c.bytes).c_str(), 0);
    ASSERT_NE(f, nullptr);
    std::vector<char> buf(static_cast<size_t>(c.n) + 1);
    for (const Line& want : c.lines) {
      std::fill(buf.begin(), buf.end(), 0);
      EXPECT_EQ(ms_fgets(f, buf.data(), c.n), want.count);
      EXPECT_EQ(std::string(buf.data()), want.text);
    }
    EXPECT_EQ(ms_close(f, 0), 0);
  }
}

TEST_F(PcFile, RawRecords) {
  struct Case {
    std::string bytes;
    int16_t n;
    std::vector<Line> lines;  // count and the bytes it covers
  } cases[] = {
      {"AB\r\nC", 10, {{2, "AB"}, {1, "C"}, {0, ""}}},
      {"A\nB\r\n", 10, {{3, "A\nB"}, {0, ""}}},  // a lone LF is data
      {"AB\x1A", 10, {{2, "AB"}, {0, ""}}},
      {"ABCDEF\r\n", 4, {{4, "ABCD"}, {2, "EF"}, {0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    CBufFile* f = ms_open(Make(c.bytes).c_str(), 0);
    ASSERT_NE(f, nullptr);
    std::vector<char> buf(static_cast<size_t>(c.n) + 1);
    for (const Line& want : c.lines) {
      int16_t r = ms_fgets2(f, buf.data(), c.n);
      EXPECT_EQ(r, want.count);
      if (r > 0) {
        EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(r)), want.text);
      }
    }
    ms_close(f, 1);
  }
}

TEST_F(PcFile, LinesLongerThanTheSharedBuffer) {
  // Lines cross refills of a 1 KB line buffer; one is longer than the default 8 KB.
  std::string a(3000, 'a'), b(9000, 'b'), c = "tail";
  std::string path = Make(a + "\r\n" + b + "\n" + c + "\n");
  CBufFile* f = ms_open(path.c_str(), 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ms_bufsiz(1), 0);
  EXPECT_EQ(platter::PcLineBufferSize(), 1024);
  std::vector<char> buf(8193);
  EXPECT_EQ(ms_fgets(f, buf.data(), 8192), 3001);
  EXPECT_EQ(std::string(buf.data()), a);
  std::fill(buf.begin(), buf.end(), 0);
  EXPECT_EQ(ms_fgets(f, buf.data(), 8192), MS_LINE_TOO_LONG);
  std::fill(buf.begin(), buf.end(), 0);
  EXPECT_EQ(ms_fgets(f, buf.data(), 8192), 4);
  EXPECT_EQ(std::string(buf.data()), c);
  EXPECT_EQ(ms_close(f, 0), 0);
  EXPECT_EQ(platter::PcLineBufferSize(), 0);
}

TEST_F(PcFile, AppendReplacesEndMark) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"AB\x1A", "ABxy"},
      {"AB", "ABxy"},
      {"", "xy"},
      {"A\x1A\x1A", "A\x1Axy"},  // only the final mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    std::string p = Make(c.before);
    CBufFile* f = ms_open(p.c_str(), 2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ms_write(f, "xy", 2), 2);
    EXPECT_EQ(ms_close(f, 0), 0);
    EXPECT_EQ(Content(p), c.after);
  }
  CBufFile* f = ms_open(tmp.file("new.txt").c_str(), 2);  // append creates
  ASSERT_NE(f, nullptr);
  ms_close(f, 0);
  EXPECT_EQ(ms_chk(tmp.file("new.txt").c_str()), 1);
}

TEST_F(PcFile, OpenModes) {
  std::string p = Make("old contents");
  EXPECT_EQ(ms_open(p.c_str(), 4), nullptr);
  EXPECT_EQ(ms_open(p.c_str(), -1), nullptr);
  EXPECT_EQ(ms_open(tmp.file("missing").c_str(), 0), nullptr);
  EXPECT_EQ(ms_chk(tmp.file("missing").c_str()), 0);
  EXPECT_EQ(ms_chk(p.c_str()), 1);

  CBufFile* f = ms_open(p.c_str(), 3);  // update: starts at 0, keeps the rest
  ASSERT_NE(f, nullptr);
  ms_write(f, "NEW", 3);
  EXPECT_EQ(ms_close(f, 0), 0);
  EXPECT_EQ(Content(p), "NEW contents");

  f = ms_open(p.c_str(), 1);  // create: empties
  ASSERT_NE(f, nullptr);
  ms_write(f, "kept", 4);
  ms_write(f, "dropped", 7);
  EXPECT_EQ(ms_close(f, 1), 0);  // a nonzero flag discards the buffer
  EXPECT_EQ(Content(p), "");

  f = ms_open(p.c_str(), 0);
  ASSERT_NE(f, nullptr);
  ms_write(f, "zz", 2);  // read mode: close flushes nothing
  EXPECT_EQ(ms_close(f, 0), 0);
  EXPECT_EQ(Content(p), "");
}

TEST_F(PcFile, RecordsThroughTheLineBuffer) {
  std::string p = tmp.file("rec.dat");
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>('0' + i % 43);
  CBufFile* f = ms_open(p.c_str(), 1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ms_bufsiz(1), 0);
  for (size_t off = 0; off < data.size(); off += 700)
    EXPECT_EQ(ms_write(f, data.data() + off, static_cast<int16_t>(std::min<size_t>(700, data.size() - off))),
              std::min<size_t>(700, data.size() - off));
  EXPECT_EQ(ms_close(f, 0), 0);
  EXPECT_EQ(Content(p), data);

  f = ms_open(p.c_str(), 0);
  ASSERT_NE(f, nullptr);
  std::string back;
  char rec[1500];
  int16_t r;
  while ((r = ms_read(f, rec, 1500)) > 0) back.append(rec, static_cast<size_t>(r));
  EXPECT_EQ(back, data);
  ms_close(f, 0);
}

// Writes longer than the line buffer, from an empty or a part-filled one: the file gets
// every byte in order.
TEST_F(PcFile, WritesLongerThanTheLineBuffer) {
  ASSERT_EQ(ms_bufsiz(1), 0);  // 1,024 bytes
  const int16_t sizes[] = {1024, 5, 3000, 1, 2048, 1019, 4096, 1023, 1025};
  std::string data;
  for (int i = 0; i < 20000; ++i) data += static_cast<char>('a' + (i * 7) % 26);
  std::string p = tmp.file("long.dat");
  CBufFile* f = ms_open(p.c_str(), 1);
  ASSERT_NE(f, nullptr);
  size_t off = 0;
  for (int16_t n : sizes) {
    EXPECT_EQ(ms_write(f, data.data() + off, n), n) << n;
    off += size_t(n);
  }
  EXPECT_EQ(ms_close(f, 0), 0);
  EXPECT_EQ(Content(p), data.substr(0, off));

  // A device that takes nothing: the failure reaches the close, whichever way the bytes went.
  for (int16_t first : {int16_t(0), int16_t(100)}) {
    SCOPED_TRACE(first);
    CBufFile* full = ms_open("/dev/full", 3);
    ASSERT_NE(full, nullptr);
    if (first) {
      EXPECT_EQ(ms_write(full, data.data(), first), first);
    }
    ms_write(full, data.data(), 20000);
    EXPECT_EQ(ms_close(full, 0), -1);
  }
}

TEST_F(PcFile, BufferSizes) {
  EXPECT_EQ(ms_bufsiz(32), -1);
  EXPECT_EQ(platter::PcLineBufferSize(), 0);
  EXPECT_EQ(ms_bufsiz(0), -1);
  EXPECT_EQ(ms_bufsiz(-3), -1);
  EXPECT_EQ(ms_bufsiz(31), 0);
  EXPECT_EQ(get_ms_bufsiz(), 31);
  EXPECT_EQ(ms_buf_free(), 0);
  EXPECT_EQ(get_ms_bufsiz(), 0);
  std::string p = Make("x\n");
  CBufFile* f = ms_open(p.c_str(), 0);  // allocates the default again
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(get_ms_bufsiz(), 8);
  ms_close(f, 0);
}

// Each open file has its own line buffer: files written and read in turn (a run's PC file
// beside its work file, or the files of two runs) keep their own bytes, and closing one
// leaves what the other holds.
TEST_F(PcFile, FilesOpenAtOnceKeepTheirOwnBytes) {
  std::string a = tmp.file("a.dat"), b = tmp.file("b.dat");
  CBufFile* fa = ms_open(a.c_str(), 1);
  CBufFile* fb = ms_open(b.c_str(), 1);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  std::string wantA, wantB;
  for (int i = 0; i < 3000; ++i) {
    std::string ra = "A" + std::to_string(i) + "\r\n", rb = "b" + std::to_string(i * 7) + "\r\n";
    ASSERT_EQ(ms_write(fa, ra.data(), int16_t(ra.size())), int16_t(ra.size()));
    ASSERT_EQ(ms_write(fb, rb.data(), int16_t(rb.size())), int16_t(rb.size()));
    wantA += ra;
    wantB += rb;
  }
  EXPECT_EQ(ms_close(fb, 0), 0);  // a's buffer is not freed with b's
  EXPECT_EQ(ms_write(fa, "end\r\n", 5), 5);
  EXPECT_EQ(ms_close(fa, 0), 0);
  wantA += "end\r\n";
  EXPECT_EQ(Content(a), wantA);
  EXPECT_EQ(Content(b), wantB);

  // Read in turn, line by line and record by record.
  fa = ms_open(a.c_str(), 0);
  fb = ms_open(b.c_str(), 0);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  std::string gotA, gotB;
  char line[64], rec[7];
  for (;;) {
    std::memset(line, 0, sizeof line);
    int16_t n = ms_fgets(fa, line, 60);
    int16_t m = ms_read(fb, rec, 7);
    if (n > 0) gotA += std::string(line) + "\r\n";
    if (m > 0) gotB.append(rec, size_t(m));
    if (n <= 0 && m <= 0) break;
  }
  EXPECT_EQ(gotA, wantA);
  EXPECT_EQ(gotB, wantB);
  EXPECT_EQ(ms_close(fa, 0), 0);
  EXPECT_EQ(ms_close(fb, 0), 0);
}

// A new size for the file being read or written loses none of its bytes: what was written
// reaches the file, what was read ahead is read again.
TEST_F(PcFile, ResizingAnOpenFileKeepsItsPlace) {
  std::string data;
  for (int i = 0; i < 4000; ++i) data += static_cast<char>('a' + i % 26);
  std::string p = Make(data);
  CBufFile* f = ms_open(p.c_str(), 0);
  ASSERT_NE(f, nullptr);
  char head[100];
  ASSERT_EQ(ms_read(f, head, 100), 100);
  ASSERT_EQ(ms_bufsiz(1), 0);
  std::string back(head, 100);
  char rec[300];
  int16_t r;
  while ((r = ms_read(f, rec, 300)) > 0) back.append(rec, size_t(r));
  EXPECT_EQ(back, data);
  EXPECT_EQ(ms_close(f, 0), 0);

  std::string q = tmp.file("w.dat");
  f = ms_open(q.c_str(), 1);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ms_write(f, data.data(), 1500), 1500);
  ASSERT_EQ(ms_bufsiz(2), 0);
  ASSERT_EQ(ms_write(f, data.data() + 1500, 2500), 2500);
  EXPECT_EQ(ms_close(f, 0), 0);
  EXPECT_EQ(Content(q), data);
}

// A file read from its start through whole pages at a time: records, lines and a new
// buffer size in the middle give every byte once, in order, across the pages.
TEST_F(PcFile, ReadsAcrossManyPages) {
  std::string data;
  for (int i = 0; data.size() < 300000; ++i) data += "line " + std::to_string(i * 37) + "\r\n";
  std::string p = Make(data);
  CBufFile* f = ms_open(p.c_str(), 0);
  ASSERT_NE(f, nullptr);
  std::string back;
  std::vector<char> rec(32767);
  for (int16_t n : {int16_t(1), int16_t(20000), int16_t(32767), int16_t(700)}) {
    ASSERT_EQ(ms_read(f, rec.data(), n), n);
    back.append(rec.data(), size_t(n));
  }
  ASSERT_EQ(ms_bufsiz(3), 0);  // what was read ahead is read again
  char line[64];
  for (int i = 0; i < 2000; ++i) {
    std::memset(line, 0, sizeof line);
    int16_t got = ms_fgets2(f, line, 60);
    ASSERT_GE(got, 0);  // the count leaves out the CR LF that ends each record
    back.append(line, size_t(got) + 2);
  }
  int16_t r;
  while ((r = ms_read(f, rec.data(), 30000)) > 0) back.append(rec.data(), size_t(r));
  EXPECT_EQ(back.size(), data.size());
  EXPECT_TRUE(back == data);
  EXPECT_EQ(ms_close(f, 0), 0);
}

// A file the layer did not open is read through a buffer of its own kind, which another
// such file does not inherit.
TEST_F(PcFile, FilesOpenedElsewhere) {
  std::string p1 = tmp.file("x1"), p2 = tmp.file("x2");
  ASSERT_TRUE(WriteFileBytes(p1, std::string("one\ntwo\n")));
  ASSERT_TRUE(WriteFileBytes(p2, std::string("three\n")));
  CBufFile f1, f2;
  ASSERT_TRUE(f1.Open(p1.c_str(), osfile::kOpenExisting, osfile::kGenericRead));
  ASSERT_TRUE(f2.Open(p2.c_str(), osfile::kOpenExisting, osfile::kGenericRead));
  char line[16] = {};
  EXPECT_EQ(ms_fgets(&f1, line, 15), 3);
  EXPECT_STREQ(line, "one");
  std::memset(line, 0, sizeof line);
  EXPECT_EQ(ms_fgets(&f2, line, 15), 5);
  EXPECT_STREQ(line, "three");
  f1.Close();
  f2.Close();
}

// A file the layer did not open, freed without ms_close, may leave its address to the next
// such file; and a file closed and opened again by its own calls is another file. Neither
// the bytes the first read ahead nor its failed read reach the second, read by each call.
TEST_F(PcFile, AFileElsewhereAtAnAddressAnotherHadReadsItsOwnBytes) {
  const std::string pa = tmp.file("a"), pb = tmp.file("b");
  ASSERT_TRUE(WriteFileBytes(pa, std::string("a1\r\na2\r\na3\r\n")));
  ASSERT_TRUE(WriteFileBytes(pb, std::string("b1\r\nb2\r\n")));
  struct Reader {
    const char* name;
    int16_t (*read)(CBufFile*, char*);
    int16_t count;     // what a call gives for a line (ms_fgets counts the CR) or 2 bytes
    const char* next;  // the first 2 bytes the second call gives
  } readers[] = {
      {"ms_fgets", [](CBufFile* f, char* b) { return ms_fgets(f, b, 15); }, 3, "b2"},
      {"ms_fgets2", [](CBufFile* f, char* b) { return ms_fgets2(f, b, 15); }, 2, "b2"},
      {"ms_read", [](CBufFile* f, char* b) { return ms_read(f, b, 2); }, 2, "\r\n"},
  };
  alignas(CBufFile) unsigned char room[sizeof(CBufFile)];
  for (const Reader& r : readers) {
    for (bool failFirst : {false, true}) {
      for (bool sameObject : {false, true}) {
        SCOPED_TRACE(std::string(r.name) + (failFirst ? ", the first failed" : ", the first read ahead") +
                     (sameObject ? ", opened again" : ", a new file"));
        char line[16] = {};
        CBufFile* f = new (room) CBufFile();
        ASSERT_TRUE(f->Open(pa.c_str(), osfile::kOpenExisting, osfile::kGenericRead));
        {
          osfile::fault::Scope fault(osfile::kOpRead, failFirst ? 1 : 0, osfile::kErrGenFailure);
          EXPECT_EQ(r.read(f, line), failFirst ? MS_READ_ERROR : r.count);
        }
        if (!failFirst) EXPECT_EQ(std::string(line, 2), "a1");
        if (sameObject) {
          f->Close();
        } else {
          f->~CBufFile();
          f = new (room) CBufFile();
        }
        ASSERT_TRUE(f->Open(pb.c_str(), osfile::kOpenExisting, osfile::kGenericRead));
        std::memset(line, 0, sizeof line);
        EXPECT_EQ(r.read(f, line), r.count);
        EXPECT_EQ(std::string(line, 2), "b1");
        // It carries on through the layer as a file read alone would.
        std::memset(line, 0, sizeof line);
        EXPECT_EQ(r.read(f, line), r.count);
        EXPECT_EQ(std::string(line, 2), r.next);
        f->~CBufFile();
      }
    }
  }
}

TEST_F(PcFile, BinaryWriter) {
  std::string p = tmp.file("out.bin");
  std::vector<uint8_t> data(10000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
  CBufFile* f = Blcreat(p.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Blwrite(f, data.data(), 10000), 10000);
  EXPECT_EQ(f->GetSize(), 8192u);  // one whole block so far, the rest still buffered
  EXPECT_EQ(Blwrite(f, data.data(), 0), 0);
  EXPECT_EQ(Blclose(f), 0);
  EXPECT_EQ(ReadFileBytes(p), data);
  EXPECT_EQ(Blcreat(tmp.file("no/such/dir.bin").c_str()), nullptr);
}

}  // namespace

// ms_fgets and ms_fgets2 scan their buffer eight bytes a step: over every byte value at
// every place of a word, lines of 0 to 17 bytes, CRs, tabs, end marks, lines too long for
// the caller and lines cut by the buffer's refills (a 64 KB read-ahead of a file ms_open
// opened, 8 KB and 1 KB buffers of files it did not; line ends on a refill's last byte and
// around it), read whole or failing at the first or second read of the file, and by
// scripts that mix the calls and sizes, every result and every byte the caller's buffer
// holds are those of reading the file a byte at a time.
TEST_F(PcFile, LinesScannedByWordsAreThoseReadByteByByte) {
  std::string edges;
  const char specials[] = {'\n', '\x1A', '\r', '\t', '\0', '\x01', '\x0B', '\x1B', '\x1F',
                           ' ',  '\x7F', '\x80', '\x8A', '\x9A', '\xFF', '\x0A' | '\x80'};
  for (char s : specials) {
    for (int at = 0; at < 18; ++at) edges += std::string(size_t(at), char('a' + at)) + s + "xy\r\n";
  }
  for (int b = 0; b < 256; ++b) edges += char(b);
  for (int len : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25}) edges += std::string(size_t(len), 'L') + "\n";
  edges += "\r\r\n\r\n\x1A\x1A\n\nlast";
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) {
    big += std::string(size_t(i * 131 % 3100), char('A' + i % 26));
    if (i % 5 == 0) big += "\t\x02";
    big += i % 7 == 0 ? "\x1A" : i % 3 ? "\r\n" : "\n";
  }
  big += "no end";
  // Line ends on the last byte of each refill and on the bytes around it: lines of a whole
  // 1 KB (LF or CR LF last), then lines one byte longer.
  std::string cuts;
  for (int i = 0; i < 70; ++i) cuts += std::string(1023, 'c') + "\n";
  for (int i = 0; i < 70; ++i) cuts += std::string(1022, 'd') + "\r\n";
  for (int i = 0; i < 40; ++i) cuts += std::string(1023, 'e') + "\r\n";
  const std::vector<pcfiletest::Call> byLines = {{0, 1}, {0, 2}, {0, 3}, {0, 7}, {0, 8},
                                                 {0, 9}, {0, 16}, {0, 17}, {0, 40}, {0, 1500},
                                                 {0, 1022}, {0, 1023}, {0, 1024}};
  const std::vector<pcfiletest::Call> mixed = {{0, 9},  {1, 8},  {0, 64},  {2, 5},
                                               {1, 33}, {1, 3000}, {0, 8000}, {2, 700}};
  const std::string path = tmp.file("lines.txt");
  for (const std::string* text : {&edges, &big, &cuts}) {
    ASSERT_TRUE(WriteFileBytes(path, *text));
    for (int kind : {0, 8, 1}) {  // ms_open's file, or another's with a buffer of kind KB
      for (uint32_t failAt : {0u, 1u, 2u}) {
        for (const auto* script : {&byLines, &mixed}) {
          SCOPED_TRACE((text == &edges ? "edges" : text == &big ? "big" : "cuts") + std::string(", buffer ") +
                       std::to_string(kind) + " KB, failing at read " + std::to_string(failAt) +
                       (script == &mixed ? ", mixed" : ", lines"));
          platter::ResetPcFileState();
          CBufFile own;
          CBufFile* f;
          if (kind == 0) {
            f = ms_open(path.c_str(), 0);
            ASSERT_NE(f, nullptr);
          } else {
            ASSERT_TRUE(own.Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead));
            ms_bufsiz(int16_t(kind));
            f = &own;
          }
          const size_t good = failAt ? pcfiletest::GoodBytesBeforeRead(text->size(), failAt) : text->size();
          pcfiletest::PlainLines plain(reinterpret_cast<const uint8_t*>(text->data()), good,
                                       good < text->size());
          long differs;
          {
            std::unique_ptr<osfile::fault::Scope> fault;
            if (failAt) fault = std::make_unique<osfile::fault::Scope>(osfile::kOpRead, failAt, osfile::kErrGenFailure);
            differs = pcfiletest::FirstDifferentCall(f, plain, *script);
          }
          EXPECT_EQ(differs, -1);
          if (kind == 0) {
            ms_close(f, 1);
          } else {
            own.Close();
          }
        }
      }
    }
  }
}
