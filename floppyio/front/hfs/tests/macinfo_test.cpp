// The MACINFO lists: merging the master's new rows, and type, creator and extension look-ups.
#include <gtest/gtest.h>

#include "floppyio/front/hfs/hfs_exports.h"
#include "floppyio/front/hfs/maclayer.h"
#include "testsupport/testsupport.h"

namespace {

// Gives each test a fresh folder for its lists. The folder and the content classifiers are
// settings of the whole process, so TearDown puts both back; the test with files made outside
// depends on that, as it must not meet the stub of the test before it.
class MacInfoFiles : public ::testing::Test {
 protected:
  void SetUp() override { hfs::SetMacInfoFolder(tmp_.path() + "/"); }
  void TearDown() override {
    hfs::SetMacInfoFolder("");
    hfs::SetContentClassifiers(nullptr, nullptr);
  }
  void Write(const char* name, const std::string& text) { testsupport::WriteFileBytes(tmp_.file(name), text); }
  std::string Read(const char* name) {
    auto b = testsupport::ReadFileBytes(tmp_.file(name));
    return std::string(b.begin(), b.end());
  }
  testsupport::TempDir tmp_;
};

// The user's list is at version 1 and the master at 2, which sets off the merge. Rows kept from
// the user come first in the result, and the master's new rows follow in the master's order.
TEST_F(MacInfoFiles, NewerMasterAddsItsNewRowsInOneTable) {
  Write("MACINFO.MNU",
        "[MACINFO]\r\nmacInfoVer=2\r\nautoExt=doc,xls\r\n"
        "1,1,DOC,W8BN,MSWD,Word file,Word 97\r\n"
        "1,1,pdf,PDF ,CARO,Acrobat,\r\n"
        "1,1,old,OLDT,OLDC,Master's old,\r\n");
  Write("MACINFO.SAV",
        "[MACINFO]\r\nmacInfoVer=1\r\nautoExt=doc\r\n"
        "1,1,doc,W8BN,MSWD,My Word,\r\n"
        "1,0,txt,TEXT,ttxt,Text,\r\n"
        "1,1,old,OLDT,OLDC,User's old,\r\n"
        "comment lines are no rows\r\n");
  // The "D" line names a row by extension, type and creator; the "X" line changes nothing. The
  // deletion has to come before the comparison with the master, or the user's "old" row would
  // count as present and keep the master's out.
  Write("MACINFO.LOG", "D,old,OLDT,OLDC\r\nX,other\r\n");
  hfs::MacInfo info;
  ASSERT_EQ(info.Load(tmp_.path() + "/"), 0);
  std::vector<std::string> rows;
  for (const auto& r : info.list().rows) {
    // Deleted rows stay in memory with a mark, so they are filtered here. The type "PDF " of the
    // master comes back as "PDF", without its trailing blank.
    if (!r.deleted) rows.push_back(r.ext + "|" + r.type + "|" + r.creator + "|" + r.desc);
  }
  // The user's doc row stays (the master's DOC is the same without regard to case); the
  // logged deletion goes, and the master's rows it lacks come in.
  EXPECT_EQ(rows, (std::vector<std::string>{"doc|W8BN|MSWD|My Word", "txt|TEXT|ttxt|Text", "pdf|PDF|CARO|Acrobat",
                                            "old|OLDT|OLDC|Master's old"}));
  // The automatic extensions are the master's, not the user's shorter "doc".
  EXPECT_EQ(info.autoExt(), (std::vector<std::string>{"doc", "xls"}));
  hfs::MacInfoList again = hfs::ParseMacInfo(Read("MACINFO.SAV"));
  EXPECT_EQ(again.macInfoVer, 2);
  EXPECT_EQ(again.autoExt, "doc,xls");
  // Three user rows less the deleted one, plus two from the master. Neither the deleted row nor
  // the comment line is written back.
  EXPECT_EQ(again.rows.size(), 4u);
  EXPECT_NE(Read("MACINFO.SAV").find("1,0,txt,TEXT,ttxt,Text,\r\n"), std::string::npos);
  // Loading again changes nothing on disk.
  std::string once = Read("MACINFO.SAV");
  // The saved list now has the master's version. A second merge could show up as a difference, for
  // example if the logged deletion took out the "old" row that has just come in.
  ASSERT_EQ(info.Load(tmp_.path() + "/"), 0);
  EXPECT_EQ(Read("MACINFO.SAV"), once);
}

TEST_F(MacInfoFiles, UserListIsMadeFromTheMasterAndMissingListsGiveOne) {
  char ext[16], desc[300], type[16], creator[16];
  // Without any list both look-ups answer 1, and the type is four blanks rather than an empty
  // string.
  EXPECT_EQ(getWinFileExt("TEXT", "ttxt", ext, desc), 1);
  EXPECT_EQ(getMacFileType("a.txt", type, creator, desc), 1);
  EXPECT_STREQ(type, "    ");
  Write("MACINFO.MNU", "1,1,txt,TEXT,ttxt,Text file,\r\n");
  // The master is found although the folder was not set again, so a failed load is not remembered.
  // With no user list present, this look-up also creates one with the same bytes as the master.
  EXPECT_EQ(getWinFileExt("TEXT", "ttxt", ext, desc), 0);
  EXPECT_STREQ(ext, "txt");
  EXPECT_STREQ(desc, "Text file");
  EXPECT_EQ(Read("MACINFO.SAV"), Read("MACINFO.MNU"));
}

TEST_F(MacInfoFiles, LookUpsByTypeAndCreatorAndByExtension) {
  // The first number of a row is the type flag, used when looking up by extension, and the second
  // is the extension flag, used when looking up by type and creator. The rows pair these so that
  // each flag decides at least one case below.
  Write("MACINFO.MNU",
        "[MACINFO]\r\nautoExt=doc,xls,xlw\r\n"
        "1,0,txt,TEXT,ttxt,Plain text,Second\r\n"
        "1,1,jpg,JPEG,ogle,Picture,JPEG picture\r\n"
        "0,1,jpe,JPEG,ogle,Picture too,JPEG too\r\n"
        "1,1,gif,GIFf,ogle,GIF one,\r\n"
        "1,1,gif,GIF2,ogle,GIF two,\r\n"
        "0,1,gif,GIF3,ogle,GIF three,\r\n");
  struct ByType {
    const char* type;
    const char* creator;
    const char* ext;
    const char* desc;
  } byType[] = {
      {"TEXT", "ttxt", "", "Plain text"},       // one row, extension flag 0
      {"JPEG", "ogle", "jpg", "JPEG picture"},  // several: the first with the flag, its second text
      {"NONE", "none", "", ""},
  };
  for (const ByType& c : byType) {
    char ext[16], desc[300];
    // A miss still returns 0 and is told by empty strings. Looking up by extension behaves alike,
    // but fills type and creator with four blanks.
    ASSERT_EQ(getWinFileExt(c.type, c.creator, ext, desc), 0);
    EXPECT_STREQ(ext, c.ext) << c.type;
    EXPECT_STREQ(desc, c.desc) << c.type;
  }
  struct ByExt {
    const char* path;
    const char* type;
    const char* creator;
  } byExt[] = {
      {"C:\\dir.x\\note.TXT", "TEXT", "ttxt"},  // without regard to case
      {"pic.gif", "GIF2", "ogle"},              // several: the last with the type flag
      {"noext", "    ", "    "},
      {"a.jpe", "    ", "    "},                // one row without the type flag
  };
  for (const ByExt& c : byExt) {
    char type[16], creator[16], desc[300];
    ASSERT_EQ(getMacFileType(c.path, type, creator, desc), 0);
    EXPECT_STREQ(type, c.type) << c.path;
    EXPECT_STREQ(creator, c.creator) << c.path;
  }
}

// The classifier is a plain function without a place for test data, so the wanted class is handed
// over here before each look-up.
int16_t g_class = 0;
int16_t Classify(const char*, uint8_t* flag) {
  if (flag) *flag = 0;
  return g_class;
}

TEST_F(MacInfoFiles, WordAndExcelFilesTakeTypeAndCreatorFromTheirContent) {
  // Only "doc" has a row, and its WDBN shows who decides: class 5 gives W8BN, and classes 2 and 11
  // give blanks in spite of the row.
  Write("MACINFO.MNU", "[MACINFO]\r\nautoExt=doc,xls,xlw\r\n1,1,doc,WDBN,MSWD,Word,\r\n");
  // One stub serves Word and Excel, yet the classes are read separately for each: 1 means TEXT for
  // a.doc and XLS4 for b.xls.
  hfs::SetContentClassifiers(Classify, Classify);
  struct Case {
    const char* path;
    int16_t cls;
    const char* type;
    const char* creator;
  } cases[] = {
      {"a.doc", 1, "TEXT", "ttxt"}, {"a.DOC", 3, "WDBN", "MSWD"}, {"a.doc", 4, "W6BN", "MSWD"},
      {"a.doc", 5, "W8BN", "MSWD"}, {"a.doc", 10, "    ", "MSWD"}, {"a.doc", 2, "    ", "    "},
      {"a.doc", 11, "    ", "    "}, {"b.xls", 0, "    ", "XCEL"}, {"b.xls", 1, "XLS4", "XCEL"},
      {"b.xlw", 2, "XLS4", "XCEL"}, {"b.xls", 3, "XLS5", "XCEL"}, {"b.xls", 4, "XLS8", "XCEL"},
      {"b.xls", 5, "    ", "    "},
  };
  for (const Case& c : cases) {
    g_class = c.cls;
    char type[16], creator[16], desc[300];
    ASSERT_EQ(getMacFileType(c.path, type, creator, desc), 0);
    EXPECT_STREQ(type, c.type) << c.path << " " << c.cls;
    EXPECT_STREQ(creator, c.creator) << c.path << " " << c.cls;
  }
}

// Files LibreOffice and gnumeric wrote, and files made by hand, through docbridge's checks.
TEST_F(MacInfoFiles, OutsideMadeWordAndExcelFilesGetTheContentTablesTypes) {
  // The list has no rows, so types and creators can come only from the contents.
  Write("MACINFO.MNU", "[MACINFO]\r\nautoExt=doc,xls,xlw\r\n");
  std::string data = testsupport::SourceDir() + "/docbridge/tests/data/";
  // The length is given because the literal holds zero bytes; built from a plain C string, the
  // text would end after two bytes.
  Write("mac5.doc", std::string("\x94\xA6\x00\x00 Word for the Mac", 20));
  Write("text.doc", "just text named like a document\r\n");
  Write("biff4.xls", std::string("\x09\x04\x06\x00\x00\x04\x10\x00\x00\x00", 10));
  Write("biff8.xlw", std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8) + std::string(12, '\0'));
  struct Case {
    std::string path;
    const char* type;
    const char* creator;
  } cases[] = {
      {data + "lo_word97.doc", "W8BN", "MSWD"},
      {data + "ssconvert_biff7.xls", "XLS5", "XCEL"},
      {data + "ssconvert_biff8.xls", "XLS8", "XCEL"},
      {data + "xlwt_biff8.xls", "XLS8", "XCEL"},
      {tmp_.file("mac5.doc"), "WDBN", "MSWD"},
      {tmp_.file("text.doc"), "TEXT", "ttxt"},
      {tmp_.file("biff4.xls"), "XLS4", "XCEL"},
      {tmp_.file("biff8.xlw"), "XLS8", "XCEL"},
  };
  for (const Case& c : cases) {
    char type[16], creator[16], desc[300];
    ASSERT_EQ(getMacFileType(c.path.c_str(), type, creator, desc), 0);
    EXPECT_STREQ(type, c.type) << c.path;
    EXPECT_STREQ(creator, c.creator) << c.path;
  }
}

TEST(MacInfoRows, FieldsAreCutAndEmptyFieldsDoNotCount) {
  // Empty fields are skipped, so the first line reads as 1, 1, extension and so on, with the
  // extension cut to 9 bytes and the type to 4. "0,1" is a row with flags alone, and a line
  // beginning with 2 is no row.
  hfs::MacInfoList l = hfs::ParseMacInfo("1,,1,,verylongextension x,TYPE Y,CREA,desc,desc2\n0,1\n2,1,no,no,no,no,no\n");
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(l.rows[0].extFlag, 1);
  EXPECT_EQ(l.rows[0].ext, "verylonge");
  EXPECT_EQ(l.rows[0].type, "TYPE");
  EXPECT_EQ(l.rows[0].desc2, "desc2");
  EXPECT_EQ(l.rows[1].ext, "");
}

}  // namespace
