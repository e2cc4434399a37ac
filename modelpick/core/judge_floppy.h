// The judgement floppy: a bootable FAT12 1.44 MB floppy in A: whose DOS runs the checker
// CHK3MODE.EXE, written through the volume device "\\.\A:" and the root folder of A:, and
// the reading of the checker's result file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devices {
class VolumeDevices;
}

namespace modelpick {

// The boot sector image (serial 0) and the parameter block written over offsets 11 to 26.
const uint8_t* JudgeBootSector();
extern const uint8_t kJudgeBpb[16];
extern const char kJudgeConfigSys[];  // "SHELL=CHK3MODE.EXE" CR LF

// The root folder of A: (and the file system of C: for the 9x result file).
class FloppyRoot {
 public:
  virtual ~FloppyRoot() = default;
  // Creates or replaces A:\name with the bytes; false when that failed.
  virtual bool WriteFile(const std::string& name, const std::string& bytes) = 0;
  // Copies a file of this computer to A:\name, overwriting.
  virtual bool CopyIn(const std::string& source, const std::string& name) = 0;
  // A file by its full path ("a:\FDCREG.SYS", "c:\FDCREG.SYS"); false when it cannot be read.
  virtual bool ReadPath(const std::string& path, std::string* bytes) = 0;
};

// The page and wait notice the maker shows.
class JudgeUi {
 public:
  virtual ~JudgeUi() = default;
  // The judgement floppy page, modal: 0 next, 1 back, other codes cancel. *format holds the
  // format box, kept from one showing to the next.
  virtual int16_t ShowPage(bool* format) = 0;
  virtual void Warn(const std::string& text) = 0;
  virtual void ShowWait(const std::string& text) = 0;
  virtual void EndWait() = 0;
};

extern const char kMsgNoWritableFloppy[];
extern const char kTitleJudgeFloppy[];     // the page's title
extern const char* const kJudgePageTexts[3];
extern const char kMsgMakingFloppy[];

class JudgeFloppy {
 public:
  // suiteFolder: where IPL.SYS, KERNEL.EXE and CHK3MODE.EXE lie, with its "\" (the suite's
  // folder, which is never empty: Modelpick's own folder stands in for a missing one).
  JudgeFloppy(devices::VolumeDevices* volumes, FloppyRoot* root, std::string suiteFolder)
      : vol_(volumes), root_(root), suite_(std::move(suiteFolder)) {}
  JudgeFloppy(const JudgeFloppy&) = delete;
  JudgeFloppy& operator=(const JudgeFloppy&) = delete;
  ~JudgeFloppy() { Close(); }

  // The boot sector's serial number: the C library's time by default.
  std::function<uint32_t()> serialClock;

  // 0 made, 1 the user went back, 3 cancelled, or 26 to 31, 37, 38. *made is set on 0.
  int16_t Make(JudgeUi* ui, bool* made);

  // The steps (0 success).
  int16_t TestWrite();
  int16_t Open();
  int16_t Format();
  int16_t WriteSystemArea();
  int16_t Close();
  int16_t CopyFiles();

  // The system area as written: sectors 0 to 32.
  std::vector<uint8_t> SystemArea(uint32_t serial) const;

  // The kept geometry of the 1.44 MB media type.
  uint32_t cylinders() const { return cylinders_; }

 private:
  devices::VolumeDevices* vol_;
  FloppyRoot* root_;
  std::string suite_;
  uint32_t handle_ = 0;
  uint32_t cylinders_ = 0, mediaType_ = 0, heads_ = 0, sectors_ = 0, bytesPerSector_ = 0;
  uint32_t bytesPerCylinder_ = 0;
  std::vector<uint8_t> buffer_;
  uint32_t closeError_ = 0;  // the volume's close failed: what was written may be lost
};

// The judged type: the number of FDCREG.SYS's first line, 9999 when none was found, -1 when
// the file could not be read. driverCheck: on NT 5 the driver check's result (43: no floppy
// driver at all gives 9999 without reading).
int16_t ReadJudgeResult(int16_t osKind, FloppyRoot* root, const std::function<int16_t()>& driverCheck);

// This computer's files: "A:\name" through the file system.
class OsFloppyRoot : public FloppyRoot {
 public:
  bool WriteFile(const std::string& name, const std::string& bytes) override;
  bool CopyIn(const std::string& source, const std::string& name) override;
  bool ReadPath(const std::string& path, std::string* bytes) override;
};

// A: of the simulated devices through their FAT12 layer; other paths as OsFloppyRoot.
class SimulatedFloppyRoot : public OsFloppyRoot {
 public:
  bool WriteFile(const std::string& name, const std::string& bytes) override;
  bool CopyIn(const std::string& source, const std::string& name) override;
  bool ReadPath(const std::string& path, std::string* bytes) override;
};

// The simulated one when simulated devices are in use, else the file system's.
FloppyRoot& SystemFloppyRoot();

// A whole file through the file system; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);
// Creates or replaces a file; false when a write or the close failed.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace modelpick
