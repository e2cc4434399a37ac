/*
 * Builds the judgement floppy on A: and later reads back what the checker left. Make drives the
 * work: it shows the page until the disk takes a test file or formatting is chosen, then opens and
 * locks the volume, formats if asked, writes boot sector, FATs and root directory as raw sectors,
 * and closes. Only then are the files copied, because that step goes through the file system and
 * needs the new layout. Open fills the geometry and buffer that Format and WriteSystemArea use.
 * FloppyRoot hides whether A: is the system's drive or a simulated one.
 */
#include "modelpick/core/judge_floppy.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "common/clock.h"
#include "common/osfile.h"
#include "modelpick/core/db.h"
#include "modelpick/core/judge.h"
#include "platform/devices/devices.h"
#include "platform/devices/simulated.h"

namespace modelpick {

const uint8_t kJudgeBpb[16] = {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00,
                               0x40, 0x0B, 0xF0, 0x09, 0x00, 0x12, 0x00, 0x02};
const char kJudgeConfigSys[] = "SHELL=CHK3MODE.EXE\r\n";
const char kMsgNoWritableFloppy[] =
    "≪警告≫\n\n フロッピーがドライブに入っていないか、プロテクトがかかっているか、"
    "または初期化済み（MS－DOS 1.44MB）のフロッピーでない可能性があります。";
const char kTitleJudgeFloppy[] = "機種タイプ設定ウィザード（判定用フロッピー作成）";
const char* const kJudgePageTexts[3] = {
    "WindowsXP/2000/NT4.0においてハードウェア情報から機種タイプを検索するには、"
    "『判定用フロッピー』を作成する必要があります。\nフロッピーをドライブに挿入してください。\n"
    "＜注意:フロッピーの内容は消去されます＞",
    "初期化（フォーマット）済みフロッピー(MS-DOS 1.44MB)の場合は、そのまま「次へ」ボタンを押してください。",
    "初期化（フォーマット）されていないフロッピーの場合は、下記のチェックボックスをチェックして"
    "「次へ」ボタンを押してください。",
};
const char kMsgMakingFloppy[] = "『判定用フロッピー』を作成中です。\n　　　　しばらくお待ちください...";

namespace {

// The code fills the boot sector from offset 64 up to 484, where the error text starts (64 + 420 =
// 484), so a longer include file does not fit.
const uint8_t kBootCode[420] = {
#include "modelpick/core/boot/judge_boot.inc"
};

// Stores the value low byte first whatever the byte order of the machine, as the boot sector and
// the volume calls expect it.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct BootImage {
  uint8_t b[512] = {};
  // The fields lie at fixed offsets and the copies leave out each text's terminating zero: the 11
  // characters at 43 end where the 8 at 54 begin. Offsets 39 to 42 stay zero here, and SystemArea
  // puts the serial there in its own copy.
  BootImage() {
    const uint8_t jump[3] = {0xEB, 0x3E, 0x90};
    std::memcpy(b, jump, 3);
    std::memcpy(b + 3, "(X5#sIHC", 8);
    std::memcpy(b + 11, kJudgeBpb, 16);
    b[38] = 0x29;
    std::memcpy(b + 43, "FREEDOS-092", 11);
    std::memcpy(b + 54, "FAT12   ", 8);
    b[62] = 0x00;
    b[63] = 0x20;  // load segment 0x2000
    std::memcpy(b + 64, kBootCode, sizeof kBootCode);
    std::memcpy(b + 484, "Boot error", 10);
    std::memcpy(b + 494, "IPL     SYS", 11);
    b[510] = 0x55;
    b[511] = 0xAA;
  }
};

// The Windows values of the volume calls.
constexpr uint32_t kGenericReadWrite = 0xC0000000u, kShareReadWrite = 3, kOpenExisting = 3;
constexpr uint32_t kLockVolume = 0x90018, kUnlockVolume = 0x9001C, kDismountVolume = 0x90020;
constexpr uint32_t kGetMediaTypes = 0x70C00, kFormatTracks = 0x7C018;
constexpr uint32_t kF3_1Pt44_512 = 2;

struct JudgeFileRow {
  char name[24];
  int16_t kind;  // 1 copied from the suite folder, 0 written (CONFIG.SYS)
};
const JudgeFileRow kJudgeFiles[] = {
    {"IPL.SYS", 1}, {"KERNEL.EXE", 1}, {"CHK3MODE.EXE", 1}, {"CONFIG.SYS", 0}, {"", 0}};

}  // namespace

const uint8_t* JudgeBootSector() {
  // Built on the first call and then shared by all callers, so the returned pointer stays valid
  // and the image is never changed through it.
  static const BootImage image;
  return image.b;
}

std::vector<uint8_t> JudgeFloppy::SystemArea(uint32_t serial) const {
  const uint32_t bps = kJudgeBpb[0] | kJudgeBpb[1] << 8, reserved = kJudgeBpb[3] | kJudgeBpb[4] << 8;
  const uint32_t fats = kJudgeBpb[5], entries = kJudgeBpb[6] | kJudgeBpb[7] << 8;
  const uint32_t spf = kJudgeBpb[11] | kJudgeBpb[12] << 8;
  // With the block above, fatEnd is 1 + 2 * 9 = 19 and the root directory takes 224 * 32 / 512 =
  // 14 sectors, so end is 33.
  const uint32_t fatEnd = reserved + fats * spf, end = fatEnd + entries * 32 / bps;
  std::vector<uint8_t> area(size_t{end} * bps, 0);
  for (uint32_t i = 0; i < end; ++i) {
    uint8_t* s = &area[size_t{i} * bps];
    if (i == 0) {
      std::memcpy(s, JudgeBootSector(), 512);
      std::memcpy(s + 11, kJudgeBpb, 16);
      Put32(s + 39, serial);
    } else if (i < fatEnd && (i - reserved) % spf == 0) {
      s[0] = 0xF0;
      s[1] = 0xFF;
      s[2] = 0xFF;
    }
  }
  return area;
}

// Goes through the file system, so it fails on an unformatted disk as well as on a missing or
// protected one. In Make, the test file disappears when WriteSystemArea lays down empty FATs and
// an empty root directory.
int16_t JudgeFloppy::TestWrite() { return root_->WriteFile("WRT_TEST.SYS", "Test") ? 0 : 1; }

// On 27, 28 and 29 the handle stays open, and Close or the destructor must release it. The
// geometry members are valid for Format and WriteSystemArea only after a 0.
int16_t JudgeFloppy::Open() {
  Close();
  if (vol_->Open("\\\\.\\A:", kGenericReadWrite, kShareReadWrite, kOpenExisting, 0, &handle_) ||
      handle_ == 0) {
    handle_ = 0;
    return 26;
  }
  if (vol_->Control(handle_, kLockVolume, nullptr, 0, nullptr, 0, nullptr)) return 27;
  uint8_t list[624] = {};
  uint32_t got = 0;
  if (vol_->Control(handle_, kGetMediaTypes, nullptr, 0, list, sizeof list, &got)) return 28;
  // Each entry is 24 bytes, so the list has room for 26. The minimum keeps the loop inside the
  // list even if the call reports a larger size.
  const uint32_t count = std::min<uint32_t>(got, sizeof list) / 24;
  bool found = false;
  for (uint32_t i = 0; i < count && !found; ++i) {
    const uint8_t* g = list + i * 24;
    if (Le32(g + 8) != kF3_1Pt44_512) continue;
    cylinders_ = Le32(g);  // the low part: a floppy has far fewer than 2^32
    mediaType_ = Le32(g + 8);
    heads_ = Le32(g + 12);
    sectors_ = Le32(g + 16);
    bytesPerSector_ = Le32(g + 20);
    found = true;
  }
  // A geometry that could not hold the system area is no 1.44 MB drive either.
  if (!found || heads_ == 0 || sectors_ == 0 || bytesPerSector_ != 512 || heads_ > 255 ||
      sectors_ > 255)
    return 28;
  // The checks above keep this from overflowing (at most 255 * 255 * 512) and from being zero, so
  // WriteSystemArea can divide by the sectors per cylinder. Two heads and 18 sectors give 18432
  // bytes.
  bytesPerCylinder_ = heads_ * sectors_ * bytesPerSector_;
  try {
    buffer_.assign(std::max(bytesPerCylinder_, 2 * heads_), 0);
  } catch (const std::bad_alloc&) {
    return 29;
  }
  return 0;
}

// Formats one cylinder per call, from head 0 to the last head, so a failure repeats only that
// cylinder. A second failure after the pause ends the work with 30.
int16_t JudgeFloppy::Format() {
  std::vector<uint8_t> badTracks(2 * heads_);
  for (uint32_t c = 0; c < cylinders_; ++c) {
    uint8_t p[20];
    Put32(p, mediaType_);
    Put32(p + 4, c);
    Put32(p + 8, c);
    Put32(p + 12, 0);
    Put32(p + 16, heads_ - 1);
    uint32_t got = 0;
    auto once = [&] {
      return vol_->Control(handle_, kFormatTracks, p, sizeof p, badTracks.data(),
                           static_cast<uint32_t>(badTracks.size()), &got) == 0;
    };
    if (!once()) {
      sysclock::Pause(300);
      if (!once()) return 30;
    }
  }
  return 0;
}

int16_t JudgeFloppy::WriteSystemArea() {
  const uint32_t serial = serialClock ? serialClock() : static_cast<uint32_t>(std::time(nullptr));
  const std::vector<uint8_t> area = SystemArea(serial);
  const uint32_t bps = 512, n = bytesPerCylinder_ / bps, total = static_cast<uint32_t>(area.size() / bps);
  uint64_t at = 0;
  // One write of len bytes from the buffer's start at the next place of the volume; a failed
  // or short write is repeated once from the same place.
  auto write = [&](uint32_t len) {
    // The seek is inside the loop because a short write has already moved the file position. The
    // offset advances only after a full write, so the second attempt starts at the same place.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt) sysclock::Pause(300);
      uint32_t done = 0;
      if (vol_->Seek(handle_, static_cast<int64_t>(at), nullptr) == 0 &&
          vol_->Write(handle_, buffer_.data(), len, &done) == 0 && done == len) {
        at += len;
        return true;
      }
    }
    return false;
  };
  // Sectors gather in the buffer until a cylinder is full. With 36 sectors per cylinder the 33
  // sectors never fill one, and the rest after the loop goes out as a single write of 16896 bytes;
  // with 18 there would be one full write and then 15 sectors.
  for (uint32_t i = 0; i < total; ++i) {
    std::memcpy(&buffer_[size_t{i % n} * bps], &area[size_t{i} * bps], bps);
    if ((i + 1) % n == 0 && !write(bytesPerCylinder_)) return 31;
  }
  if (total % n && !write(total % n * bps)) return 31;
  return 0;
}

// Does nothing without a handle, so it may be called repeatedly. It returns 0 even when closing
// the volume failed; that error is left in closeError_, which an early return does not reset.
int16_t JudgeFloppy::Close() {
  if (handle_ == 0) return 0;
  vol_->Control(handle_, kUnlockVolume, nullptr, 0, nullptr, 0, nullptr);
  vol_->Control(handle_, kDismountVolume, nullptr, 0, nullptr, 0, nullptr);
  std::vector<uint8_t>().swap(buffer_);
  closeError_ = vol_->Close(handle_);
  handle_ = 0;
  return 0;
}

// Needs the volume closed and the new FAT in place. A failed copy is tried once more and then
// gives 37, while a failed CONFIG.SYS gives 38 at once.
int16_t JudgeFloppy::CopyFiles() {
  for (const JudgeFileRow* row = kJudgeFiles; row->name[0]; ++row) {
    if (row->kind == 1) {
      const std::string from = suite_ + row->name;
      if (!root_->CopyIn(from, row->name)) {
        sysclock::Pause(300);
        if (!root_->CopyIn(from, row->name)) return 37;
      }
    } else if (!root_->WriteFile(row->name, kJudgeConfigSys)) {
      return 38;
    }
  }
  return 0;
}

int16_t JudgeFloppy::Make(JudgeUi* ui, bool* made) {
  *made = false;
  bool format = false;
  for (;;) {
    sysclock::Pause(300);
    int16_t code = ui->ShowPage(&format);
    if (code == 1) return 1;
    if (code != 0) return 3;
    // A disk to be formatted may have no file system yet, so the test write is skipped for it.
    if (format) break;
    if (TestWrite() == 0) {
      sysclock::Pause(1000);
      break;
    }
    ui->Warn(kMsgNoWritableFloppy);
  }
  ui->ShowWait(kMsgMakingFloppy);
  sysclock::Pause(300);
  int16_t r = Open();
  if (r == 0) {
    sysclock::Pause(300);
    if (format) r = Format();
    if (r == 0) {
      sysclock::Pause(300);
      r = WriteSystemArea();
    }
  }
  sysclock::Pause(300);
  // Cleared first because Close leaves the old value when Open got no handle. Close runs after
  // failures too, to give up the lock, and an earlier error code wins over a close error.
  closeError_ = 0;
  Close();
  // The volume's close is where the written sectors may reach the disk.
  if (r == 0 && closeError_) r = 31;
  if (r == 0) {
    sysclock::Pause(1000);
    r = CopyFiles();
    if (r == 0) *made = true;
  }
  ui->EndWait();
  return r;
}

int16_t ReadJudgeResult(int16_t osKind, FloppyRoot* root,
                        const std::function<int16_t()>& driverCheck) {
  const std::string path = JudgeResultPath(osKind);
  sysclock::Pause(500);
  // The check is called only on NT 5 and only when one was passed in; an empty function would
  // throw if called.
  if (osKind == 5 && driverCheck && driverCheck() == 43) return int16_t(kNoType);
  std::string text;
  bool opened = root->ReadPath(path, &text);
  int16_t r = JudgeResultFromText(opened, text);
  sysclock::Pause(1000);
  return r;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  char buf[4096];
  uint32_t done = 0;
  bool ok = true;
  while ((ok = osfile::Read(h, buf, sizeof buf, &done)) && done) bytes->append(buf, done);
  osfile::Close(h);
  return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return false;
  uint32_t done = 0;
  bool ok = osfile::Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), &done) &&
            done == bytes.size();
  // Close comes first in the condition so that the handle is released even after a failed write.
  return osfile::Close(h) && ok;
}

bool OsFloppyRoot::WriteFile(const std::string& name, const std::string& bytes) {
  return WriteWholeFile("A:\\" + name, bytes);
}

bool OsFloppyRoot::CopyIn(const std::string& source, const std::string& name) {
  std::string bytes;
  // The source is read completely before A: is touched, so an unreadable source leaves an existing
  // target as it was.
  return ReadWholeFile(source, &bytes) && WriteFile(name, bytes);
}

bool OsFloppyRoot::ReadPath(const std::string& path, std::string* bytes) {
  return ReadWholeFile(path, bytes);
}

namespace {
// The name after "a:\" of a path on A:, or "" when it names another place.
std::string OnA(const std::string& path) {
  if (path.size() > 3 && (path[0] == 'a' || path[0] == 'A') && path[1] == ':' && path[2] == '\\')
    return path.substr(3);
  return "";
}
}  // namespace

bool SimulatedFloppyRoot::WriteFile(const std::string& name, const std::string& bytes) {
  devices::SimulatedSystem* sim = devices::Simulated();
  return sim && sim->WriteRootFile(0, name, std::vector<uint8_t>(bytes.begin(), bytes.end())) == 0;
}

// Overridden because the base version reads straight from the file system; this one also finds a
// source on the simulated A:.
bool SimulatedFloppyRoot::CopyIn(const std::string& source, const std::string& name) {
  std::string bytes;
  return ReadPath(source, &bytes) && WriteFile(name, bytes);
}

bool SimulatedFloppyRoot::ReadPath(const std::string& path, std::string* bytes) {
  const std::string name = OnA(path);
  if (name.empty()) return OsFloppyRoot::ReadPath(path, bytes);
  devices::SimulatedSystem* sim = devices::Simulated();
  std::vector<uint8_t> data;
  if (!sim || sim->ReadRootFile(0, name, &data) != 0) return false;
  bytes->assign(data.begin(), data.end());
  return true;
}

FloppyRoot& SystemFloppyRoot() {
  static OsFloppyRoot os;
  // Both objects live on, and the choice is made anew at each call.
  static SimulatedFloppyRoot sim;
  if (devices::Simulated()) return sim;
  return os;
}

}  // namespace modelpick
