/*
 * Checks how CFolderCtl builds, selects, opens and enumerates the rows of a folder tree, and how
 * the item ids behind those rows are encoded, copied and decoded. The Folders fixture lays out two
 * small trees in the temporary folder and declares three drives in the ini file; its letters and
 * path prefixes let most tests run unchanged natively and on Windows. A test calls CreateObject
 * first, then moves the selection and reads the selected row, or walks the children with
 * ItemReset, ItemNext and ItemEnd. The namespace that lists children is set globally, so tests
 * that install FlakyNamespace put the default back with nullptr before their own object dies.
 */
#include <cstring>

#include "sysroster/folderctl.h"
#include "sysroster/itemid.h"
#include "sysroster/tests/test_env.h"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

namespace sysroster_test {
namespace {

// A prepared tree: a 3.5-inch floppy drive holding WORK\DISK1.D88 under fdTree_, a fixed
// disk and a CD-ROM drive R:. Natively the drive letters stand for folders; under Wine the
// floppy is C: (the tree lies in the temporary folder) and the disk Z:.
class Folders : public SysrosterTest {
 protected:
  void SetUp() override {
    SysrosterTest::SetUp();
    std::string k = tmp_.path() + "/kdrive", l = tmp_.path() + "/ldrive";
    // Parents stand before their children, so each call has to create one level only.
    for (const std::string& d : {k, k + "/WORK", l, l + "/A", l + "/A/B"}) host_.MakeFolder(d);
    host_.WriteFile(k + "/WORK/DISK1.D88", "image");
#ifdef _WIN32
    // The tree keeps its full path below C: here, so fdTree_ has several levels where the native
    // one is the bare "K:". Expected row counts must allow for this through Depth.
    fd_ = 'C';
    hd_ = 'Z';
    fdTree_ = Win(k);
    hdTree_ = "Z:";
#else
    fd_ = 'K';
    hd_ = 'L';
    host_.driveRoots['K'] = k;
    host_.driveRoots['L'] = l;
    fdTree_ = "K:";
    hdTree_ = "L:";
#endif
    // The leading std::string is needed: "[" + fd_ alone would add the character's number to a
    // pointer. Natively the text has the sections [K], [L] and [R].
    UseIni(std::string("[") + fd_ + "]\nkind = floppy35\n[" + hd_ + "]\nkind = fixed\n" +
           "[R]\nkind = cdrom\n");
  }
  static std::string Win(std::string p) {
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  // Folders between a drive root and the tree.
  static int Depth(const std::string& dos) {
    // Counting starts at index 3, behind the letter, the colon and the root's backslash. "K:\WORK"
    // has no further backslash, so n is 0 and the result 1; "C:\T\X" has one and gives 2; a bare
    // "K:" gives 0.
    int n = 0;
    for (size_t i = 3; i < dos.size(); ++i) n += dos[i] == '\\';
    return dos.size() > 3 ? n + 1 : 0;
  }
  std::string Selected(CFolderCtl& f) {
    // GetSelectPath is not told the buffer's size, so the caller must leave room for the longest
    // path the test can select.
    char b[600];
    f.GetSelectPath(b);
    return b;
  }
  char fd_ = 0, hd_ = 0;
  // fdTree_ has no closing backslash in either build, so tests add one before a child's name.
  std::string fdTree_, hdTree_;
};

TEST_F(Folders, FirstLevelsAndDriveRoles) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  // Creating twice is refused with 1 and last error 3, and the rows of the first call stay as they
  // were.
  EXPECT_EQ(f.CreateObject(nullptr), 1);
  EXPECT_EQ(f.GetLastErr(), 3);
  EXPECT_EQ(f.Count(), 6);  // desktop, My Computer, three drives, network places
  char b[600];
  f.GetMyCompName(b);
  EXPECT_STREQ(b, "マイ コンピュータ");
  // Drives are chosen by number, A being 0, so K is 10. The result is the row's index, which Read
  // accepts; it is at least 2 because the desktop and My Computer take rows 0 and 1.
  int16_t n = f.SetSelectDrv(static_cast<int16_t>(fd_ - 'A'));
  ASSERT_GE(n, 2);
  // The role tells the kind of row: 5 for this floppy drive, 7 for the fixed disk and 9 for the
  // CD-ROM drive below.
  EXPECT_EQ(f.GetSelectRole(), 5);
  CPathCtl rec;
  ASSERT_EQ(f.Read(n, &rec), 0);
  EXPECT_EQ(rec.GetRole2(), 5u);
  // The row's view starts with the drive letter, while the name inside its item id ends with it,
  // as RowsCarryTheirItemIds checks.
  EXPECT_EQ(std::string(rec.GetView()), std::string(1, fd_) + ": 3.5 インチ FD");
  ASSERT_GE(f.SetSelectDrv(static_cast<int16_t>(hd_ - 'A')), 2);
  EXPECT_EQ(f.GetSelectRole(), 7);
  int16_t r = f.SetSelectDrv('R' - 'A');
  EXPECT_EQ(f.GetSelectRole(), 9);
  EXPECT_EQ(f.SetSelectDrv('H' - 'A'), -1);  // no such drive: the selection stays
  EXPECT_EQ(f.GetSelect(), r);
  // Read returns 0 for row 99 just as for a row that exists; only GetLastErr, here 1, tells them
  // apart.
  EXPECT_EQ(f.Read(99, &rec), 0);
  EXPECT_EQ(f.GetLastErr(), 1);
}

// Goes down one branch, from a folder (role 6) to the image file (role 4) to two nested
// word-processor folders (role 3), and then looks at the same branch in the floppy view. Each
// SelectChiled works from the row chosen before it, so the order of the calls matters.
TEST_F(Folders, ImageFileIsAVirtualFloppyWithWordProcessorFolders) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  std::string work = fdTree_ + "\\WORK";
  EXPECT_GE(f.SetDefaultPath(work.c_str()), 0);
  ASSERT_EQ(Selected(f), work);
  EXPECT_EQ(f.GetSelectRole(), 6);
  ASSERT_GE(f.SelectChiled("DISK1.D88", 0), 0);
  EXPECT_EQ(f.GetSelectRole(), 4);
  char b[4096];
  f.GetSelectType(b);
  EXPECT_STREQ(b, "仮想FD");
  EXPECT_EQ(Selected(f), work + "\\DISK1.D88");
  ASSERT_GE(f.SelectChiled("DIR1", 0), 0);
  EXPECT_EQ(f.GetSelectRole(), 3);
  ASSERT_GE(f.SelectChiled("DIR2", 0), 0);
  int16_t count = -1;
  // The names come outermost first in slots of 9 bytes, DIR1 at b and DIR2 at b + 9, with their
  // number in count. The buffer must therefore grow with the depth of the selection.
  f.GetSelectWpPath(8, &count, b);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(b, "DIR1");
  EXPECT_STREQ(b + 9, "DIR2");
  // Inside an image this path is only the letter and colon of the drive that holds the file.
  f.GetSelectPath2(b);
  EXPECT_EQ(std::string(b), std::string(1, fd_) + ":");
  // Without this, the "K:" of the call before would still be in the buffer if GetSelectRootPath
  // wrote nothing. Cleared, the check holds whether the call writes an empty text or leaves the
  // buffer alone.
  b[0] = 0;
  f.GetSelectRootPath(b);  // a word-processor folder has none
  EXPECT_STREQ(b, "");
  // With 1 the search upwards from DIR2 ends at the image file; with 0 it goes on to the real
  // floppy drive.
  EXPECT_EQ(f.GetRootRole(1), 4);
  EXPECT_EQ(f.GetRootRole(0), 5);

  // The floppy view shows floppy roots, their folders and word-processor folders.
  EXPECT_EQ(f.SetFdFlg(1), 1);
  // The result says whether the view changed, so asking for the same view again gives 0.
  EXPECT_EQ(f.SetFdFlg(1), 0);
  // Natively Depth is 0 and the sum is 4, one less than the five rows on the branch from the drive
  // down to DIR2. On Windows each folder above WORK adds one more.
  EXPECT_EQ(f.Count(), 1 + Depth(fdTree_) + 1 + 2);
  CPathCtl rec;
  // Rows and layers are numbered anew in this view: row 0, the desktop in the full view, is now
  // the floppy drive at layer 0.
  ASSERT_EQ(f.Read(0, &rec), 0);
  EXPECT_EQ(rec.GetRole(), 5);
  EXPECT_EQ(rec.GetLayer(), 0);
  EXPECT_EQ(f.GetTopParent(), 0);
  EXPECT_EQ(f.IsParent(), 1);
  EXPECT_EQ(f.SelectRoot(0), 1);
  EXPECT_EQ(f.GetSelectRole(), 5);
  // The selection is now the drive itself, so the call that gave an empty text for DIR2 gives a
  // root path.
  f.GetSelectRootPath(b);
  EXPECT_EQ(std::string(b), std::string(1, fd_) + ":\\");
}

TEST_F(Folders, SelectingAnotherRowClosesOpenedBranches) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  std::string ab = fdTree_ + "\\WORK";
  EXPECT_GE(f.SetDefaultPath(ab.c_str()), 0);
  EXPECT_EQ(f.GetSelectRole(), 6) << f.GetLastErr();
  EXPECT_EQ(Selected(f), ab);
  // Opening a path adds one row for each folder on it. "K:\WORK" has depth 1, so natively there
  // are 7 rows, six of them from CreateObject.
  EXPECT_EQ(f.Count(), 6 + Depth(ab));
  EXPECT_EQ(f.SetSelect(0), 0);  // the desktop
  EXPECT_EQ(f.Count(), 6);       // the opened folders are gone, the drives stay
  // A path that is not there falls back to the desktop.
  EXPECT_EQ(f.SetDefaultPath((fdTree_ + "\\NONE").c_str()), 0);
  EXPECT_EQ(f.GetSelect(), 0);
  // The desktop is the top of the tree, so asking for its parent keeps row 0.
  EXPECT_EQ(f.SelectParent(), 0);
}

TEST_F(Folders, SubFoldersOfTheSelection) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  // A bare "K:" needs the backslash to name the drive's root; a longer path already names a folder
  // and gets none.
  std::string base = fdTree_.size() > 2 ? fdTree_ : fdTree_ + "\\";
  f.SetDefaultPath(base.c_str());
  ASSERT_EQ(f.ItemReset(), 0);
  CPathCtl rec;
  ASSERT_EQ(f.ItemNext(&rec), 0);
  EXPECT_STREQ(rec.GetName(), "WORK");
  // The separator is added only where base lacks one, since "K:\" would otherwise give a doubled
  // backslash.
  EXPECT_EQ(std::string(rec.GetPath()), base + (base.back() == '\\' ? "" : "\\") + "WORK");
  // WORK is the only folder directly below base, so the second call reports the end with 1.
  EXPECT_EQ(f.ItemNext(&rec), 1);
}

TEST_F(Folders, HiddenNetworkLeavesMyComputerAlone) {
  // The flag is written before CreateObject, as the first rows are already there when that call
  // returns. Five rows are the usual six less the network places.
  iniWriteNetFlg(0);
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  EXPECT_EQ(f.Count(), 5);
}

// The item id of a row, decoded.
sysroster::FolderNamespace::Item Decoded(const void* id) {
  sysroster::FolderNamespace::Item it;
  const uint8_t* p = static_cast<const uint8_t*>(id);
  // The test for null comes first, so a row without an id fails the expectation and gives an empty
  // item instead of being read. FirstIdSize limits the decoder to the first id of the list.
  EXPECT_TRUE(p && sysroster::DecodeItemId(p, sysroster::FirstIdSize(p), &it));
  return it;
}

TEST_F(Folders, RowsCarryTheirItemIds) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  EXPECT_NE(f.Malloc(), nullptr);
  // The desktop's id is the empty list.
  const uint8_t* desk = static_cast<const uint8_t*>(f.GetSelectPidl());
  ASSERT_NE(desk, nullptr);
  // A list ends with a two-byte size of zero. Joining the bytes with | gives 0 only if both are
  // zero.
  EXPECT_EQ(desk[0] | desk[1], 0);
  ASSERT_GE(f.SetSelectDrv(static_cast<int16_t>(fd_ - 'A')), 0);
  const uint8_t* drive = static_cast<const uint8_t*>(f.GetSelectPidl());
  ASSERT_NE(drive, nullptr);
  // The size counts its own two bytes, so n is the offset of whatever follows the id, which here
  // must be the list's end.
  uint16_t n = sysroster::FirstIdSize(drive);
  EXPECT_EQ(drive[n] | drive[n + 1], 0);  // a list of one id
  // The bytes of an id start with the size in 0 and 1, the mark in 2 and the kind in 3.
  EXPECT_EQ(drive[2], sysroster::kItemIdMark);
  EXPECT_EQ(drive[3], 2);  // a drive root
  sysroster::FolderNamespace::Item it = Decoded(drive);
  EXPECT_EQ(it.path, std::string(1, fd_) + ":\\");
  EXPECT_EQ(it.name, "3.5 インチ FD (" + std::string(1, fd_) + ":)");
  EXPECT_EQ(it.attributes, 0x80000144u);
  ASSERT_GE(f.SetSelect(1), 0);
  EXPECT_EQ(Decoded(f.GetSelectPidl()).name, "マイ コンピュータ");
  EXPECT_TRUE(Decoded(f.GetSelectPidl()).systemFolder);
  // The family's own rows are not in the namespace: no id.
  EXPECT_GE(f.SetDefaultPath((fdTree_ + "\\WORK").c_str()), 0);
  ASSERT_GE(f.SelectChiled("DISK1.D88", 0), 0);
  // An image file and the folders inside it can be selected like other rows, so code that takes
  // the selection's id must be ready for null.
  EXPECT_EQ(f.GetSelectPidl(), nullptr);
  ASSERT_GE(f.SelectChiled("DIR1", 0), 0);
  EXPECT_EQ(f.GetSelectPidl(), nullptr);
}

TEST(ItemIds, CopyTakesTheFirstIdOnly) {
  sysroster::FolderNamespace::Item a, b;
  a.name = a.view = "ONE";
  a.path = "C:\\ONE";
  b.name = b.view = "TWO";
  b.path = "C:\\ONE\\TWO";
  std::string ia = sysroster::EncodeItemId(a), ib = sysroster::EncodeItemId(b);
  // "ONE" with its NUL takes 4 bytes and "C:\ONE" with its NUL takes 7. The view equals the name
  // here and adds nothing.
  ASSERT_EQ(ia.size(), sysroster::kItemIdHeader + 4 + 7);
  // The two zero bytes that end the list are built by count, because a literal would be cut at its
  // first NUL.
  std::string two = ia + ib + std::string(2, '\0');
  const char empty[2] = {0, 0};
  const char tiny[4] = {1, 0, 'x', 0};  // a size below its own field ends the list
  struct Case {
    const char* what;
    const void* list;
    std::string want;  // the copy, its end included
  } cases[] = {
      {"two ids", two.data(), ia + std::string(2, '\0')},
      {"the empty list", empty, std::string(2, '\0')},
      {"a size of 1", tiny, std::string(2, '\0')},
  };
  // CreateObject is not called: copying and freeing ids works on a control without rows.
  CFolderCtl f;
  for (const Case& c : cases) {
    void* p = f.CopyItemID(c.list);
    ASSERT_NE(p, nullptr) << c.what;
    // The length is given because ids and the list's end hold zero bytes, at which a plain C
    // string comparison would stop.
    EXPECT_EQ(std::string(static_cast<char*>(p), c.want.size()), c.want) << c.what;
    f.FreePidl(p);
  }
  // Null is allowed on both sides: copying it gives null, and freeing it does nothing harmful.
  EXPECT_EQ(f.CopyItemID(nullptr), nullptr);
  f.FreePidl(nullptr);
}

TEST(ItemIds, DecodingRefusesWhatIsNotOurs) {
  sysroster::FolderNamespace::Item it;
  it.name = it.view = "WORK";
  it.path = "K:\\WORK";
  it.attributes = 0x20000177u;
  it.attr2 = 0x40000000u;
  std::string good = sysroster::EncodeItemId(it);
  sysroster::FolderNamespace::Item back;
  // The unchanged id must decode first; otherwise the refusals below would prove nothing about the
  // single change each of them makes.
  ASSERT_TRUE(sysroster::DecodeItemId(reinterpret_cast<const uint8_t*>(good.data()),
                                      good.size(), &back));
  EXPECT_EQ(back.name, it.name);
  EXPECT_EQ(back.path, it.path);
  EXPECT_EQ(back.attributes, it.attributes);
  EXPECT_EQ(back.attr2, it.attr2);
  EXPECT_FALSE(back.systemFolder);

  // Changes one byte in a fresh copy, so the cases cannot affect each other. At index 0 it
  // replaces the low byte of the size.
  auto with = [&](size_t at, char v) {
    std::string s = good;
    s[at] = v;
    return s;
  };
  // avail is what the decoder is told it may read, and bytes is what is really there. "cut short"
  // leaves the bytes whole and lowers only avail.
  struct Case {
    const char* what;
    std::string bytes;
    size_t avail;
  } cases[] = {
      {"cut short", good, good.size() - 1},
      {"another mark", with(2, 'X'), good.size()},
      {"unknown kind", with(3, 9), good.size()},
      {"size beyond the bytes", with(0, static_cast<char>(good.size() + 1)), good.size() + 1},
      {"size too small for its texts", with(0, static_cast<char>(sysroster::kItemIdHeader + 1)),
       good.size()},
      {"no NUL after the path", with(good.size() - 1, 'x'), good.size()},
      {"a system folder with a path", with(3, 1), good.size()},
      {"a folder marked as a drive root", with(3, 2), good.size()},
      {"header only", good.substr(0, sysroster::kItemIdHeader), sysroster::kItemIdHeader},
  };
  for (const Case& c : cases) {
    std::string b = c.bytes;
    // Bytes up to avail must exist before the decoder is told about them. Where size and avail are
    // both one more than the good id, the added 'x' becomes the id's last byte, so it no longer
    // ends in NUL.
    b.resize(std::max(b.size(), c.avail), 'x');
    EXPECT_FALSE(sysroster::DecodeItemId(reinterpret_cast<const uint8_t*>(b.data()), c.avail,
                                         &back))
        << c.what;
  }
  // Texts that do not fit a u16 size give no id.
  it.path.assign(70000, 'a');
  // 70000 characters are more than 65535, the largest u16, and the result is an empty string
  // rather than an id with a wrapped size.
  EXPECT_EQ(sysroster::EncodeItemId(it), "");
}

TEST_F(Folders, NamedSubFolderGivesACopyOfItsId) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  std::string base = fdTree_.size() > 2 ? fdTree_ : fdTree_ + "\\";
  f.SetDefaultPath(base.c_str());
  CPathCtl rec;
  // The name is matched without regard to case. The id returned belongs to the caller: it is still
  // decoded after the enumeration has ended and must go back through FreePidl.
  void* id = f.GetItemPidl("work", &rec);
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(rec.GetName(), "WORK");
  sysroster::FolderNamespace::Item it = Decoded(id);
  EXPECT_EQ(it.path, std::string(rec.GetPath()));
  EXPECT_EQ(f.GetItemInterFace(), nullptr);  // the enumeration is over
  f.FreePidl(id);
  EXPECT_EQ(f.GetItemPidl("NONE", &rec), nullptr);
  // A name that is not found gives null with last error 8, and it leaves no enumeration open
  // either.
  EXPECT_EQ(f.GetLastErr(), 8);
  EXPECT_EQ(f.GetItemInterFace(), nullptr);
}

#ifndef _WIN32
TEST_F(Folders, FolderObjectOfTheEnumerationBindsItsChildren) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  // The folder object exists only between ItemReset and ItemEnd, so there is none yet.
  EXPECT_EQ(f.GetItemInterFace(), nullptr);
  f.SetSelect(1);  // My Computer
  ASSERT_EQ(f.ItemReset(), 0);
  sysroster::ItemFolder* mc = sysroster::FolderOfObject(f.GetItemInterFace());
  ASSERT_NE(mc, nullptr);
  // The small "fd" differs from the name's "FD" on purpose, as Find also ignores case. Its index
  // is good for Ids, and a negative one means not found.
  int k = mc->Find("3.5 インチ fd (" + std::string(1, fd_) + ":)");
  ASSERT_GE(k, 0);
  const std::string& id = mc->Ids()[k];
  auto drive = mc->Bind(reinterpret_cast<const uint8_t*>(id.data()), id.size());
  ASSERT_NE(drive, nullptr);
  ASSERT_EQ(drive->List(), sysroster::FolderNamespace::kListed);
  ASSERT_EQ(drive->Items().size(), 1u);
  EXPECT_EQ(drive->Items()[0].name, "WORK");
  // The size field says 4, which leaves no room for any text behind the mark and the kind, so Bind
  // gives null.
  EXPECT_EQ(mc->Bind(reinterpret_cast<const uint8_t*>("\x04\0\0\0"), 4), nullptr);
  f.ItemEnd();
  EXPECT_EQ(f.GetItemInterFace(), nullptr);
}
#endif

// A namespace over the drives' one whose listing fails a number of times, with what the
// desktop lists besides.
class FlakyNamespace : public sysroster::FolderNamespace {
 public:
  explicit FlakyNamespace(int failures) : failures_(failures), real_(sysroster::DriveNamespace()) {}
  Listing Children(const sysroster::FolderRow& row, std::vector<Item>* out) override {
    // The layer is tested first, so listing the desktop (0) or My Computer (1) uses up no failure.
    // Starting from 2, two calls for a drive fail and the third finds 0 and goes through.
    if (row.layer >= 2 && failures_-- > 0) return kListFailed;
    Listing l = real_.Children(row, out);
    // The extra items come after the real ones and only on the desktop, so the other levels look
    // as they do without this class.
    if (row.layer == 0)
      for (const char* type : {"ごみ箱", "ﾌﾞﾘｰﾌｹｰｽ", "Internet Explorer"}) {
        Item it;
        it.name = it.view = type;
        it.type = type;
        it.attr2 = 0x40000000u;
        it.path = "C:\\" + std::string(type);
        out->push_back(it);
      }
    return l;
  }

 private:
  int failures_;
  sysroster::FolderNamespace& real_;
};

TEST_F(Folders, ListingIsTriedThreeTimes) {
  // There is one pause between two tries and none after the last. Two failures give two pauses and
  // then success; three failures give the same two pauses and -1.
  struct Case {
    int failures;
    int16_t result;
    size_t pauses;
  } cases[] = {{0, 0, 0}, {2, 0, 2}, {3, -1, 2}};
  for (const Case& c : cases) {
    CFolderCtl f;
    ASSERT_EQ(f.CreateObject(nullptr), 0);
    // The drive is selected while the default namespace is still in place, so the failures are
    // left for ItemReset.
    ASSERT_GE(f.SetSelectDrv(static_cast<int16_t>(hd_ - 'A')), 0);
    FlakyNamespace ns(c.failures);
    sysroster::SetFolderNamespace(&ns);
    host_.pauses.clear();
    EXPECT_EQ(f.ItemReset(), c.result) << c.failures;
    EXPECT_EQ(host_.pauses, std::vector<uint32_t>(c.pauses, 200)) << c.failures;
    if (c.result < 0) {
      EXPECT_EQ(f.GetLastErr(), 6);
      EXPECT_EQ(f.GetItemInterFace(), nullptr);
    }
    // ns was declared after f and is destroyed before it, so the enumeration is ended and the
    // default namespace put back while ns still exists.
    f.ItemEnd();
    sysroster::SetFolderNamespace(nullptr);
  }
}

TEST_F(Folders, DesktopLeavesOutBinAndBriefcase) {
  CFolderCtl f;
  FlakyNamespace ns(0);
  // Installed before CreateObject so that the desktop's rows already come from the longer list.
  sysroster::SetFolderNamespace(&ns);
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  EXPECT_EQ(f.Count(), 6);  // as without them
  ASSERT_EQ(f.ItemReset(), 0);
  CPathCtl rec;
  std::vector<std::string> names;
  while (f.ItemNext(&rec) == 0) names.push_back(rec.GetName());
  // None of the three added items comes through, the third one as little as the two the test is
  // named after.
  EXPECT_EQ(names, (std::vector<std::string>{"マイ コンピュータ", "マイ ネットワーク"}));
  sysroster::SetFolderNamespace(nullptr);
}

TEST_F(Folders, EmptyRemovableDriveAsksForADisk) {
  // The CD-ROM drive R: has no medium (no folder stands for its root); natively the
  // floppy's root appears when the "user" inserts a disk at the box.
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  const std::string text =
      "ドライブの準備ができていないか、間違ったディスクが挿入されています.\n"
      "正しいディスクを挿入後、再試行ボタンを押して下さい.";
  ASSERT_GE(f.SetSelectDrv('R' - 'A'), 0);
  int asked = 0;
  // Answers 1 and 2 are retry and the third is cancel, which makes three boxes with the same text.
  host_.onRetryBox = [&](const std::string&) { return ++asked < 3; };
  EXPECT_EQ(f.ItemReset(), 1);  // retry twice, then cancel
  EXPECT_EQ(host_.retryBoxes, std::vector<std::string>(3, text));
  EXPECT_EQ(f.GetItemInterFace(), nullptr);
  // asked already stands at 3, so a further box is cancelled at once. GetItemPidl then gives null
  // without needing a record.
  EXPECT_EQ(f.GetItemPidl("X", nullptr), nullptr);

#ifndef _WIN32
  // The folder is remembered because the entry is erased below and the retry answer puts it back.
  std::string k = host_.driveRoots['K'];
  ASSERT_GE(f.SetSelectDrv('K' - 'A'), 0);
  // Erased only after the drive was selected, so the selection succeeds and ItemReset is the call
  // that meets the empty drive.
  host_.driveRoots.erase('K');
  host_.retryBoxes.clear();
  host_.onRetryBox = [&](const std::string&) {
    host_.driveRoots['K'] = k;
    return true;
  };
  EXPECT_EQ(f.ItemReset(), 0);
  EXPECT_EQ(host_.retryBoxes.size(), 1u);
  CPathCtl rec;
  ASSERT_EQ(f.ItemNext(&rec), 0);
  EXPECT_STREQ(rec.GetName(), "WORK");
  f.ItemEnd();

  // A fixed disk that cannot be read asks nothing.
  ASSERT_GE(f.SetSelectDrv('L' - 'A'), 0);
  host_.driveRoots.erase('L');
  host_.retryBoxes.clear();
  EXPECT_EQ(f.ItemReset(), 1);
  // The result 1 is the same as for a cancelled box; error 5 and the empty list of boxes show the
  // difference.
  EXPECT_EQ(f.GetLastErr(), 5);
  EXPECT_TRUE(host_.retryBoxes.empty());
#endif
}

TEST_F(Folders, VirtualPathOpensFromTheDesktop) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  std::string work = fdTree_ + "\\WORK";
  ASSERT_GE(f.SetDefaultPath(work.c_str()), 0);
  char vrph[600];
  // Both forms describe the current selection, so they are taken before SetSelect(0) closes the
  // branch they name.
  f.GetSelectVrph(vrph);
  char list[4096];
  f.GetSelectVrph2(list);
  ASSERT_EQ(f.SetSelect(0), 0);
  // A result above 0 is a row below the desktop. The branch was closed just before, so the call
  // had to open it again.
  EXPECT_GT(f.SetDefaultVrph(vrph), 0);
  EXPECT_EQ(Selected(f), work);
  ASSERT_EQ(f.SetSelect(0), 0);
  EXPECT_GT(f.SetDefaultVrph2(list), 0);
  EXPECT_EQ(Selected(f), work);
  // A component that is not there falls back to the desktop.
  EXPECT_EQ(f.SetDefaultVrph((std::string(vrph) + "\\NONE").c_str()), 0);
  EXPECT_EQ(f.GetSelect(), 0);
  f.SetFdFlg(1);
  EXPECT_EQ(f.SetDefaultVrph(vrph), 0);  // only in the full view
}

TEST_F(Folders, AssignmentSharesTheRows) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  ASSERT_GE(f.SetSelectDrv(static_cast<int16_t>(fd_ - 'A')), 0);
  CFolderCtl g;
  g = f;
  EXPECT_EQ(g.GetSelect(), f.GetSelect());
  // Equal pointers show that assignment shares the ids instead of copying them.
  EXPECT_EQ(g.GetSelectPidl(), f.GetSelectPidl());
  EXPECT_NE(g.Malloc(), nullptr);
  CFolderCtl h(g);
  // Freeing gives up only this control's share. The rows stay readable through g, and after g is
  // freed through h, so the three can be released in any order.
  f.FreeObject();
  EXPECT_EQ(g.GetSelectRole(), 5);  // the copies keep what they share
  EXPECT_EQ(Decoded(g.GetSelectPidl()).path, std::string(1, fd_) + ":\\");
  g.FreeObject();
  EXPECT_NE(h.Malloc(), nullptr);
  EXPECT_EQ(Decoded(h.GetSelectPidl()).path, std::string(1, fd_) + ":\\");
}

#ifdef _WIN32
std::string Text(const void* id, const STRRET& sr) {
  // With STRRET_OFFSET the text lies inside the id itself, so it is read from the id and copied
  // before the id is freed. Another type gives a text that fails the comparison.
  return sr.uType == STRRET_OFFSET ? static_cast<const char*>(id) + sr.uOffset : "<not offset>";
}

TEST_F(Folders, FolderObjectIsAShellFolderOverTheSameNamespace) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  ASSERT_EQ(f.SetSelect(1), 1);  // My Computer
  ASSERT_EQ(f.ItemReset(), 0);
  // This pointer is borrowed from the enumeration and is not released here; QueryInterface below
  // adds the test's own reference.
  IShellFolder* mc = static_cast<IShellFolder*>(f.GetItemInterFace());
  ASSERT_NE(mc, nullptr);
  IShellFolder* same = nullptr;
  ASSERT_EQ(mc->QueryInterface(IID_IShellFolder, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, mc);
  IUnknown* none = nullptr;
  EXPECT_EQ(mc->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

  IEnumIDList* en = nullptr;
  ASSERT_EQ(mc->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &en), S_OK);
  std::vector<std::string> roots;
  LPITEMIDLIST fd = nullptr, hd = nullptr, id = nullptr;
  ULONG got = 0;
  // Each id returned belongs to the caller. The loop keeps those of the floppy and the disk for
  // later and frees the rest at once.
  while (en->Next(1, &id, &got) == S_OK) {
    ASSERT_EQ(got, 1u);
    STRRET sr;
    ASSERT_EQ(mc->GetDisplayNameOf(id, SHGDN_FORPARSING, &sr), S_OK);
    std::string path = Text(id, sr);
    roots.push_back(path);
    if (path[0] == fd_) fd = id;
    else if (path[0] == hd_) hd = id;
    else CoTaskMemFree(id);
  }
  en->Release();
  // The order is checked too: drives come by letter, whatever their order in the ini file.
  EXPECT_EQ(roots, (std::vector<std::string>{"C:\\", "R:\\", "Z:\\"}));
  ASSERT_TRUE(fd && hd);
  STRRET sr;
  ASSERT_EQ(mc->GetDisplayNameOf(fd, SHGDN_INFOLDER, &sr), S_OK);
  EXPECT_EQ(Text(fd, sr), "3.5 インチ FD (C:)");
  // On input this is the mask of attributes asked for, so all bits are set to get everything the
  // folder reports.
  SFGAOF attrs = 0xFFFFFFFFu;
  ASSERT_EQ(mc->GetAttributesOf(1, const_cast<LPCITEMIDLIST*>(&fd), &attrs), S_OK);
  EXPECT_EQ(attrs, 0x80000144u);
  // CompareIDs puts its answer in the code part of the HRESULT, where 0 means the same item.
  EXPECT_EQ(HRESULT_CODE(mc->CompareIDs(0, fd, fd)), 0);
  EXPECT_NE(HRESULT_CODE(mc->CompareIDs(0, fd, hd)), 0);

  // The drive's folder, and a folder found in it by name.
  IShellFolder* drive = nullptr;
  ASSERT_EQ(mc->BindToObject(fd, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&drive)),
            S_OK);
  LPITEMIDLIST win = nullptr;
  // ParseDisplayName takes a writable wide string, hence an array instead of a pointer to a
  // literal.
  wchar_t name[] = L"windows";
  ASSERT_EQ(drive->ParseDisplayName(nullptr, nullptr, name, nullptr, &win, nullptr), S_OK);
  ASSERT_EQ(drive->GetDisplayNameOf(win, SHGDN_FORPARSING, &sr), S_OK);
  EXPECT_EQ(Text(win, sr), "C:\\windows");
  // Adding SHGDN_INFOLDER makes the parsing name relative to the folder, so the drive part
  // disappears.
  ASSERT_EQ(drive->GetDisplayNameOf(win, SHGDN_FORPARSING | SHGDN_INFOLDER, &sr), S_OK);
  EXPECT_EQ(Text(win, sr), "windows");
  void* storage = nullptr;
  EXPECT_EQ(drive->BindToStorage(win, nullptr, IID_IStream, &storage), E_NOTIMPL);
  CoTaskMemFree(win);
  drive->Release();
  CoTaskMemFree(fd);
  CoTaskMemFree(hd);

  // The enumeration's end drops its reference; the one taken above keeps the object.
  f.ItemEnd();
  EXPECT_EQ(f.GetItemInterFace(), nullptr);
  // Release returns the references left. Zero shows that ItemEnd gave up its own and nothing else
  // holds the object.
  EXPECT_EQ(same->Release(), 0u);
}

// Answers each message box of this thread with the next answer, noting its text.
struct BoxAnswers {
  // Used up from the front, one answer for each box.
  std::vector<int> answers;
  std::vector<std::string> texts;
  // Stays true only while each box answered has had both a Retry and a Cancel button.
  bool buttons = true;
};
// A timer callback has no argument for test data, so it is reached through this pointer, set
// before the timer starts and cleared after it is killed.
BoxAnswers* g_box = nullptr;

BOOL CALLBACK AnswerBox(HWND h, LPARAM) {
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof cls);
  // "#32770" is the window class of dialogs. Other windows are passed over by returning TRUE, and
  // the check for empty answers keeps front() from being called on nothing.
  if (std::string(cls) != "#32770" || !IsWindowVisible(h) || g_box->answers.empty()) return TRUE;
  char text[600] = {};
  GetDlgItemTextA(h, 0xFFFF, text, sizeof text);
  g_box->texts.push_back(text);
  g_box->buttons = g_box->buttons && GetDlgItem(h, IDRETRY) && GetDlgItem(h, IDCANCEL);
  // Posted rather than sent, so the box handles it in its own message loop after this callback has
  // returned, as if the button had been pressed.
  PostMessageA(h, WM_COMMAND, g_box->answers.front(), 0);
  g_box->answers.erase(g_box->answers.begin());
  // Ends the enumeration, so one timer tick answers at most one box.
  return FALSE;
}

void CALLBACK OnBoxTimer(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), AnswerBox, 0);
}

TEST_F(Folders, EmptyDriveShowsTheRetryBox) {
  CFolderCtl f;
  ASSERT_EQ(f.CreateObject(nullptr), 0);
  ASSERT_GE(f.SetSelectDrv('R' - 'A'), 0);  // the CD-ROM drive holds nothing
  // Sends the question to the real system box instead of the scripted answer used in the other
  // tests.
  host_.onRetryBox = [](const std::string& text) {
    return sysroster::SystemHost().RetryBox(nullptr, text, std::string());
  };
  BoxAnswers box;
  box.answers = {IDRETRY, IDCANCEL};
  g_box = &box;
  // ItemReset blocks while the box is open, but the box's message loop still delivers timer
  // messages, and that is how the answers get in. Without a window the returned id is needed to
  // stop the timer.
  UINT_PTR timer = SetTimer(nullptr, 0, 30, OnBoxTimer);
  EXPECT_EQ(f.ItemReset(), 1);
  KillTimer(nullptr, timer);
  g_box = nullptr;
  const std::string text =
      "ドライブの準備ができていないか、間違ったディスクが挿入されています.\n"
      "正しいディスクを挿入後、再試行ボタンを押して下さい.";
  EXPECT_EQ(box.texts, std::vector<std::string>(2, text));
  EXPECT_TRUE(box.buttons);
  EXPECT_TRUE(box.answers.empty());
}
#endif

}  // namespace
}  // namespace sysroster_test
