/*
 * Makes the judgement floppy on a simulated NT 5 PC and checks its sectors, files, device requests
 * and result codes, then reads a judged type back from such a floppy. Rig installs the simulated
 * system and a pause hook as globals for its lifetime, so one Rig may exist at a time. FakeUi
 * scripts the page's answers and counts the wait box, and FlakyVolumes sits between the maker and
 * the simulated volume to inject failures. Make asks the page first, then prepares the disk,
 * copies the boot files and ends the wait box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/clock.h"
#include "modelpick/core/db.h"
#include "modelpick/core/judge_floppy.h"
#include "platform/devices/simulated.h"
#include "platform/media/media.h"
#include "testsupport/testsupport.h"

namespace {

using modelpick::JudgeFloppy;

// Lengths in milliseconds, in call order, of the pauses requested since the last Rig was built;
// the hook only records them, so tests don't wait.
std::vector<uint32_t> g_pauses;

// Drops the blanks from ToHex, so the bytes EB 3E 90 compare as "EB3E90".
std::string Hex(const uint8_t* p, size_t n) {
  std::string s = testsupport::ToHex(p, n);
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// kUnformatted: a floppy without a file system (all its sectors zero).
enum class Medium { kUnformatted, kFat12, kNone };

// A simulated NT 5 PC with a 1.44 MB drive A: and the suite's three boot files.
struct Rig {
  // Must stay the first member: image and suite are initialised from it, in declaration order. It
  // is also destroyed last, after the simulated system that uses the image.
  testsupport::TempDir dir;
  std::string image = dir.file("a.img"), suite = dir.path() + "/";
  std::unique_ptr<devices::SimulatedSystem> sim;

  explicit Rig(Medium m, bool protect = false, std::vector<uint32_t> mediaTypes = {}) {
    if (m == Medium::kUnformatted) {
      // 1474560 bytes are 2880 sectors of 512.
      EXPECT_TRUE(testsupport::WriteFileBytes(image, std::vector<uint8_t>(1474560, 0)));
    } else {
      // A raw 1.44 MB image holding an empty FAT12 file system.
      JudgeFloppy maker(nullptr, nullptr, "");
      // SystemArea needs neither volume nor root folder, hence the null pointers. It yields 33
      // sectors, 16896 bytes, and the resize fills the data area with zeros.
      std::vector<uint8_t> bytes = maker.SystemArea(1);
      bytes.resize(1474560, 0);
      EXPECT_TRUE(testsupport::WriteFileBytes(image, bytes));
    }
    for (const char* f : {"IPL.SYS", "KERNEL.EXE", "CHK3MODE.EXE"})
      EXPECT_TRUE(testsupport::WriteFileBytes(dir.file(f), std::string(f) + " bytes"));
    devices::SystemConfig cfg;
    cfg.os = {2, 5, 1, ""};
    // For kNone the image is still written but never attached, so A: keeps the default
    // configuration.
    if (m != Medium::kNone) {
      cfg.drives[0].kind = devices::DeviceKind::kFloppy35;
      cfg.drives[0].image = image;
      cfg.drives[0].diskette = true;
      cfg.drives[0].protect = protect;
      cfg.drives[0].mediaTypes = mediaTypes;
    }
    sim = std::make_unique<devices::SimulatedSystem>(cfg);
    devices::SetSimulated(sim.get());
    g_pauses.clear();
    sysclock::SetPauseHook([](uint32_t ms) { g_pauses.push_back(ms); });
  }
  // Both globals are reset before the members go, so nothing can reach the destroyed system
  // through them.
  ~Rig() {
    devices::SetSimulated(nullptr);
    sysclock::SetPauseHook(nullptr);
  }
  // Counts the recorded requests with this code; the comparison adds 1 or 0.
  size_t CallsOf(uint32_t code) const {
    size_t n = 0;
    for (const auto& c : sim->Calls()) n += c.code == code;
    return n;
  }
  std::string File(const std::string& name) {
    std::vector<uint8_t> d;
    if (sim->ReadRootFile(0, name, &d)) return "<none>";
    return std::string(d.begin(), d.end());
  }
};

// Answers the page with the codes given, in turn; the format box as asked.
struct FakeUi : modelpick::JudgeUi {
  std::vector<int16_t> codes;
  bool format = false;
  int shown = 0, waits = 0, ended = 0;
  std::vector<std::string> warnings;
  // The box is set on the first page only, so later pages show what Make left in it. Once the
  // codes run out the answer is 3, which ends a Make that keeps asking, and shown stops counting.
  int16_t ShowPage(bool* box) override {
    if (shown == 0) *box = format;
    return shown < int(codes.size()) ? codes[shown++] : 3;
  }
  void Warn(const std::string& text) override { warnings.push_back(text); }
  void ShowWait(const std::string&) override { ++waits; }
  void EndWait() override { ++ended; }
};

// A volume whose writes or format requests fail a number of times before they work.
struct FlakyVolumes : devices::VolumeDevices {
  // The counters tick down per matching call: with failFormats at 1, the first format request
  // fails and the second reaches the real volume. A refused request is not passed on, so the
  // simulated system doesn't record it.
  devices::VolumeDevices* real;
  int failWrites = 0, failFormats = 0, failClose = 0;
  explicit FlakyVolumes(devices::VolumeDevices* r) : real(r) {}
  uint32_t Open(const std::string& p, uint32_t a, uint32_t s, uint32_t c, uint32_t f,
                uint32_t* h) override {
    return real->Open(p, a, s, c, f, h);
  }
  uint32_t Control(uint32_t h, uint32_t code, const void* in, uint32_t il, void* out,
                   uint32_t ol, uint32_t* ret) override {
    // The post-decrement yields the old, nonzero count, so the branch is taken and the counter
    // ends at 0.
    if (code == 0x7C018 && failFormats > 0 && failFormats--) return devices::kErrGenFailure;
    return real->Control(h, code, in, il, out, ol, ret);
  }
  uint32_t Seek(uint32_t h, int64_t o, int64_t* at) override { return real->Seek(h, o, at); }
  uint32_t Read(uint32_t h, void* b, uint32_t n, uint32_t* d) override { return real->Read(h, b, n, d); }
  uint32_t Write(uint32_t h, const void* b, uint32_t n, uint32_t* d) override {
    if (failWrites > 0 && failWrites--) {
      // A short write: half of it reached the disk.
      return real->Write(h, b, n / 2, d);
    }
    return real->Write(h, b, n, d);
  }
  uint32_t Close(uint32_t h) override {
    // The handle is really closed before the error is reported, so the check for open handles
    // still holds in the failing-close row.
    uint32_t e = real->Close(h);
    return failClose > 0 && failClose-- ? devices::kErrGenFailure : e;
  }
  bool DosDeviceName(const std::string& n, std::string* t, uint32_t* e) override {
    return real->DosDeviceName(n, t, e);
  }
};

// The 33 sectors follow from the boot sector's fields: 1 reserved sector, 2 FATs of 9 sectors and
// 224 root entries of 32 bytes, which take 14 sectors, so 1 + 18 + 14 = 33.
TEST(JudgeFloppy, SystemAreaIsABootableFat12Start) {
  JudgeFloppy maker(nullptr, nullptr, "");
  std::vector<uint8_t> a = maker.SystemArea(0x12345678);
  ASSERT_EQ(a.size(), 33u * 512);
  // A short jump counts from the byte after its two bytes: 2 + 0x3E = 64, where the boot code
  // starts.
  EXPECT_EQ(Hex(a.data(), 3), "EB3E90");
  EXPECT_EQ(std::string(a.begin() + 3, a.begin() + 11), "(X5#sIHC");
  EXPECT_EQ(Hex(a.data() + 11, 16), "000201010002E000400BF00900120002");
  // The serial number passed in is stored low byte first, so 0x12345678 ends this field as
  // 78563412.
  EXPECT_EQ(Hex(a.data() + 36, 7), "00002978563412");
  EXPECT_EQ(std::string(a.begin() + 43, a.begin() + 62), "FREEDOS-092FAT12   ");
  EXPECT_EQ(Hex(a.data() + 62, 2), "0020");
  // The file name has the form of a directory entry, eight plus three characters padded with
  // blanks and without a dot.
  EXPECT_EQ(std::string(a.begin() + 484, a.begin() + 505), "Boot errorIPL     SYS");
  EXPECT_EQ(Hex(a.data() + 505, 7), "000000000055AA");
  // The boot code fills its room from offset 64 and keeps clear of the message.
  EXPECT_EQ(a[64], 0xFA);
  for (uint32_t s = 1; s < 33; ++s) {
    const uint8_t* p = &a[s * 512];
    // The first FAT starts after the boot sector and the second 9 sectors later, at 10. Each
    // begins with the two reserved FAT12 entries, F0 FF FF; apart from those the FATs and the root
    // folder are empty.
    bool fatStart = s == 1 || s == 10;
    EXPECT_EQ(Hex(p, 3), fatStart ? "F0FFFF" : "000000") << s;
    for (int i = 3; i < 512; ++i) ASSERT_EQ(p[i], 0) << s << " " << i;
  }
}

TEST(JudgeFloppy, MakesTheFloppyWithAndWithoutFormatting) {
  for (bool format : {true, false}) {
    SCOPED_TRACE(format);
    Rig rig(format ? Medium::kUnformatted : Medium::kFat12);
    JudgeFloppy maker(rig.sim.get(), &modelpick::SystemFloppyRoot(), rig.suite);
    // Replaces the clock so that the serial number can be predicted: 0xCAFEF00D appears at offset
    // 39 as 0DF0FECA.
    maker.serialClock = [] { return 0xCAFEF00Du; };
    FakeUi ui;
    ui.codes = {0};
    ui.format = format;
    bool made = false;
    ASSERT_EQ(maker.Make(&ui, &made), 0);
    EXPECT_TRUE(made);
    EXPECT_EQ(ui.waits, 1);
    EXPECT_EQ(ui.ended, 1);
    EXPECT_TRUE(ui.warnings.empty());
    // One format request per cylinder of the 80; without the box none may be sent.
    EXPECT_EQ(rig.CallsOf(0x7C018), format ? 80u : 0u);
    EXPECT_EQ(rig.CallsOf(0x90018), 1u);
    EXPECT_EQ(rig.CallsOf(0x9001C), 1u);
    EXPECT_EQ(rig.CallsOf(0x90020), 1u);
    EXPECT_FALSE(rig.sim->VolumeLocked(0));
    EXPECT_EQ(rig.sim->OpenHandles(), 0u);
    EXPECT_EQ(rig.File("IPL.SYS"), "IPL.SYS bytes");
    EXPECT_EQ(rig.File("KERNEL.EXE"), "KERNEL.EXE bytes");
    EXPECT_EQ(rig.File("CHK3MODE.EXE"), "CHK3MODE.EXE bytes");
    EXPECT_EQ(rig.File("CONFIG.SYS"), "SHELL=CHK3MODE.EXE\r\n");
    // The write test's file went with the old root folder.
    EXPECT_EQ(rig.File("WRT_TEST.SYS"), "<none>");
    uint8_t boot[512];
    uint32_t done = 0;
    // Reads the sector straight from the device, so the check doesn't depend on the file system.
    ASSERT_EQ(rig.sim->Device(0)->RawIo(false, 0, boot, 512, &done), 0u);
    EXPECT_EQ(Hex(boot + 39, 4), "0DF0FECA");
    // Without the format box the write test came first, then a second's wait.
    EXPECT_EQ(g_pauses.front(), 300u);
    if (!format) {
      EXPECT_EQ(g_pauses[1], 1000u);
    }
  }
}

// A failed format or write is tried once more: one failure still ends in 0, two end in 30 or 31.
// In each row the wait box must be closed and no handle left open.
TEST(JudgeFloppy, FailuresEndTheMakingWithTheVolumeUnlocked) {
  struct Case {
    const char* what;
    Medium medium;
    bool protect;
    std::vector<uint32_t> mediaTypes;
    bool format;
    int flakyWrites, flakyFormats, flakyClose;
    bool missingKernel;
    int16_t want;
  };
  const Case cases[] = {
      {"no drive", Medium::kNone, false, {}, true, 0, 0, 0, false, 26},
      {"no 1.44 MB media type", Medium::kUnformatted, false, {5}, true, 0, 0, 0, false, 28},
      {"write-protected, formatting", Medium::kUnformatted, true, {}, true, 0, 0, 0, false, 30},
      {"a format failing once", Medium::kUnformatted, false, {}, true, 0, 1, 0, false, 0},
      {"a format failing twice", Medium::kUnformatted, false, {}, true, 0, 2, 0, false, 30},
      {"a short write once", Medium::kFat12, false, {}, false, 1, 0, 0, false, 0},
      {"a short write twice", Medium::kFat12, false, {}, false, 2, 0, 0, false, 31},
      {"the volume's close failing", Medium::kFat12, false, {}, false, 0, 0, 1, false, 31},
      {"a boot file missing", Medium::kFat12, false, {}, false, 0, 0, 0, true, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.medium, c.protect, c.mediaTypes);
    if (c.missingKernel) std::remove(rig.dir.file("KERNEL.EXE").c_str());
    FlakyVolumes vol(rig.sim.get());
    vol.failWrites = c.flakyWrites;
    vol.failFormats = c.flakyFormats;
    vol.failClose = c.flakyClose;
    JudgeFloppy maker(&vol, &modelpick::SystemFloppyRoot(), rig.suite);
    FakeUi ui;
    ui.codes = {0};
    ui.format = c.format;
    // Starts as true so that a Make that fails without clearing it is caught.
    bool made = true;
    EXPECT_EQ(maker.Make(&ui, &made), c.want);
    EXPECT_EQ(made, c.want == 0);
    EXPECT_EQ(ui.ended, 1);
    EXPECT_EQ(rig.sim->OpenHandles(), 0u);
    if (c.medium != Medium::kNone) {
      EXPECT_FALSE(rig.sim->VolumeLocked(0));
      EXPECT_EQ(rig.CallsOf(0x9001C), 1u);
      // After a disk step failed no file is copied.
      if (c.want >= 26 && c.want <= 31) {
        EXPECT_EQ(rig.File("IPL.SYS"), "<none>");
      }
    }
  }
}

TEST(JudgeFloppy, PageAnswersAndTheWriteTest) {
  // No floppy and the format box cleared: the warning, then the page again.
  {
    Rig rig(Medium::kUnformatted);
    JudgeFloppy maker(rig.sim.get(), &modelpick::SystemFloppyRoot(), rig.suite);
    FakeUi ui;
    // Each 0 runs into the unwritable floppy and brings one warning; the 3 then leaves, which
    // makes three pages and two warnings.
    ui.codes = {0, 0, 3};
    bool made = true;
    EXPECT_EQ(maker.Make(&ui, &made), 3);
    EXPECT_FALSE(made);
    EXPECT_EQ(ui.shown, 3);
    ASSERT_EQ(ui.warnings.size(), 2u);
    EXPECT_EQ(ui.warnings[0], modelpick::kMsgNoWritableFloppy);
    EXPECT_EQ(ui.waits, 0);
    // The volume itself must not be opened before the page's answer has been accepted.
    EXPECT_TRUE(rig.sim->Opens().empty());
  }
  // Back and cancel (or any other code) leave at once.
  for (auto [code, want] : {std::pair<int16_t, int16_t>{1, 1}, {2, 3}, {3, 3}}) {
    Rig rig(Medium::kFat12);
    JudgeFloppy maker(rig.sim.get(), &modelpick::SystemFloppyRoot(), rig.suite);
    FakeUi ui;
    ui.codes = {code};
    bool made = true;
    EXPECT_EQ(maker.Make(&ui, &made), want);
    EXPECT_TRUE(rig.sim->Opens().empty());
  }
}

// The same maker object is used twice on purpose: a cylinder position kept from the first run
// would make the second start past the end.
TEST(JudgeFloppy, MakingAgainFormatsFromCylinderZero) {
  Rig rig(Medium::kUnformatted);
  JudgeFloppy maker(rig.sim.get(), &modelpick::SystemFloppyRoot(), rig.suite);
  for (int run = 0; run < 2; ++run) {
    FakeUi ui;
    ui.codes = {0};
    ui.format = true;
    bool made = false;
    ASSERT_EQ(maker.Make(&ui, &made), 0);
  }
  std::vector<uint32_t> cylinders;
  for (const auto& c : rig.sim->Calls())
    if (c.code == 0x7C018) cylinders.push_back(c.in[4]);
  ASSERT_EQ(cylinders.size(), 160u);
  EXPECT_EQ(cylinders[0], 0u);
  EXPECT_EQ(cylinders[79], 79u);
  EXPECT_EQ(cylinders[80], 0u);
}

TEST(JudgeResult, ReadsTheFirstLine) {
  struct Case {
    int16_t osKind;
    const char* text;  // nullptr: no file
    int driverCheck;
    int16_t want;
  };
  // A file without a usable number gives 9999, while a missing or empty file gives -1. A driver
  // check of 43 turns a good "12" into 9999 on NT 5, but leaves it at 12 on NT 4; 24 doesn't
  // affect the result.
  const Case cases[] = {
      {5, "12\r\n", 0, 12},   {5, "-1\r\n", 0, 9999}, {4, "205\n9\n", 0, 205},
      {5, "abc\r\n", 0, 9999}, {5, nullptr, 0, -1},   {5, "", 0, -1},
      {5, "12\r\n", 43, 9999}, {4, "12\r\n", 43, 12}, {5, "0\r\n", 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    Rig rig(Medium::kFat12);
    if (c.text) {
      std::string t = c.text;
      ASSERT_EQ(rig.sim->WriteRootFile(0, "FDCREG.SYS", std::vector<uint8_t>(t.begin(), t.end())), 0u);
    }
    int checks = 0;
    EXPECT_EQ(modelpick::ReadJudgeResult(c.osKind, &modelpick::SystemFloppyRoot(), [&] {
                ++checks;
                return int16_t(c.driverCheck);
              }),
              c.want);
    // The driver check runs exactly once on NT 5, even when there is no file, and not at all on NT
    // 4.
    EXPECT_EQ(checks, c.osKind == 5 ? 1 : 0);
  }
}

}  // namespace
