// The Zqole_32.dll stand-in: its calls in and out of order.
#include <gtest/gtest.h>

#include <string>

#include "platform/cfb/cfb.h"
#include "outside/zqole32/zqole32.h"
#include "testsupport/testsupport.h"

// Runs one fixed sequence of calls against a reader and checks the status of each, both in the
// right order and out of it. A small compound file with one 16-byte stream and a plain text file
// are written first. The calls share the reader's state, so each expected status depends on the
// calls above it. The buffer and count that the reads fill are checked at the end.
TEST(Zqole, StatusOfEachCall) {
  testsupport::TempDir dir;
  std::string doc = dir.file("d.doc"), plain = dir.file("p.txt");
  {
    cfb::File f;
    ASSERT_EQ(f.Create(doc.c_str()), cfb::kOk);
    cfb::Stream* s = nullptr;
    ASSERT_EQ(f.CreateStream(u"WordDocument", &s), cfb::kOk);
    uint32_t put = 0;
    ASSERT_EQ(s->Write("0123456789abcdef", 16, &put), cfb::kOk);
    ASSERT_EQ(f.Close(), cfb::kOk);
  }
  ASSERT_TRUE(testsupport::WriteFileBytes(plain, std::string("plain text, no compound file")));
  char buf[16] = {};
  // Starts at a value that neither a full nor a short read here would give, so the final check
  // proves a call wrote it.
  uint32_t got = 99;
  struct Step {
    const char* what;
    int16_t status;
    int16_t want;
  };
  // The calls run while the array is being filled, and a braced list is evaluated from top to
  // bottom. Moving or adding a row therefore changes the state the later rows meet.
  const Step steps[] = {
      {"open before alloc", ZQOLE_OpenR(1, doc.c_str()), ZQOLE_BADNUM},
      {"alloc before init", ZQOLE_Alloc(1), ZQOLE_BADNUM},
      {"reader 0", ZQOLE_Init(0), ZQOLE_BADNUM},
      {"reader 5", ZQOLE_Init(5), ZQOLE_BADNUM},
      {"init", ZQOLE_Init(2), ZQOLE_OK},
      {"alloc", ZQOLE_Alloc(2), ZQOLE_OK},
      {"plain file", ZQOLE_OpenR(2, plain.c_str()), ZQOLE_NOTCFB},
      {"missing file", ZQOLE_OpenR(2, dir.file("none").c_str()), ZQOLE_NOFILE},
      {"stream before open", ZQOLE_StmR(2, 0, "WordDocument"), ZQOLE_BADNUM},
      {"open", ZQOLE_OpenR(2, doc.c_str()), ZQOLE_OK},
      {"open twice", ZQOLE_OpenR(2, doc.c_str()), ZQOLE_BADNUM},
      {"no such stream", ZQOLE_StmR(2, 0, "Table"), ZQOLE_NOSTREAM},
      {"stream 4", ZQOLE_StmR(2, 4, "WordDocument"), ZQOLE_BADNUM},
      {"read before stream", ZQOLE_Read(2, 1, buf, 4, &got), ZQOLE_BADNUM},
      {"stream", ZQOLE_StmR(2, 1, "worddocument"), ZQOLE_OK},
      {"seek", ZQOLE_Seek(2, 1, 10), ZQOLE_OK},
      {"read", ZQOLE_Read(2, 1, buf, 12, &got), ZQOLE_OK},
      {"free", ZQOLE_Free(2), ZQOLE_OK},
      {"read after free", ZQOLE_Read(2, 1, buf, 4, &got), ZQOLE_BADNUM},
      {"term", ZQOLE_Term(2), ZQOLE_OK},
  };
  for (const auto& s : steps) EXPECT_EQ(s.status, s.want) << s.what;
  // The seek to 10 leaves 6 of the 16 bytes, so the read of 12 returns "abcdef" and still reports
  // ZQOLE_OK.
  EXPECT_EQ(std::string(buf, 6), "abcdef");
  EXPECT_EQ(got, 0u);  // the count of the failed read after free
}
