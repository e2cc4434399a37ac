// Probemach's dialog: which machine type of the rawfdd driver library reads IBM-format
// diskettes on this PC, the format/write/read test matrix, the special driver's machine type
// and putting back the saved NT floppy driver. The logic is portable: it reaches the PC
// through Host and the dialog's controls through View (Win32 in dialog_win.cpp, fakes in
// tests) and the floppy only through the driver binding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "probemach/resource.h"

namespace probemach {

// What the program asks of the PC.
class Host {
 public:
  virtual ~Host() = default;
  virtual uint32_t WindowsVersion() = 0;  // GetVersion
  virtual bool ShiftHeld() = 0;
  virtual bool CtrlHeld() = 0;
  virtual std::string SystemFolder() = 0;   // ...\system32, no trailing separator
  virtual std::string ProgramFolder() = 0;  // the folder the driver libraries load from
  virtual std::string CurrentFolder() = 0;  // where Probemach.INI lies
  virtual std::string JudgementFile() = 0;  // "a:\FDCREG.SYS"
  // Message boxes: true for Yes (or OK).
  virtual bool Ask(const std::string& text, const std::string& caption) = 0;
  virtual void Tell(const std::string& text, const std::string& caption) = 0;
  // The common support library's machine-type services.
  virtual int GetFdcMachineType() = 0;
  virtual int ReadOmachineType() = 0;
  virtual int SetFdcMachineType(int type) = 0;
  virtual int WriteOmachineType(int type) = 0;
  // Clears the read-only attribute; false when it stays.
  virtual bool MakeWritable(const std::string& path) = 0;
  // The shutdown privilege of the process: nullptr when enabled, else the failing step's
  // name ("OpenProcessToken error", ...).
  virtual const char* EnableShutdownPrivilege() = 0;
  virtual void Restart() = 0;
  // Dispatches every pending message (the abort button works through it).
  virtual void Pump() = 0;
  // Draws text at the top left corner of the screen.
  virtual void DrawOnScreen(const std::string& text) = 0;
};

// The dialog's controls by id (resource.h).
class View {
 public:
  virtual ~View() = default;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string Text(int id) = 0;
  virtual void Show(int id, bool shown) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual bool Checked(int id) = 0;
  virtual void SetChecked(int id, bool on) = 0;
  // The machine-type list box and the drive combo box.
  virtual void ListClear(int id) = 0;
  virtual void ListAdd(int id, const std::string& text) = 0;
  virtual void ListSetRow(int id, int row, const std::string& text) = 0;
  virtual void ListSelect(int id, int row) = 0;
  virtual int ListSelection(int id) = 0;
  // Lengthens the dialog to its lower separator line (true) or shortens it to the upper.
  virtual void SetExpanded(bool expanded) = 0;
  virtual void Centre() = 0;
  virtual void Close() = 0;
};

struct TypeRow {
  std::string name;
  int32_t value;
};

struct MediaRow {
  const char* label;
  int32_t base;  // 0x90 2HD, 0x10 2DD; the drive index is added
  int32_t mode;
  int32_t mfm;
  int32_t code;
  int32_t length;
  int32_t sectors;
  int32_t firstTrack, lastTrack;
};

// The three media sets (0 IBM, 1 2HD, 2 2DD), four rows each.
const MediaRow* MediaSet(int set);
// OS code of a GetVersion value: 1, 3, 4, 5, 105 or 99.
int OsCodeOfVersion(uint32_t version);
const char* OsName(int osCode);
// The version text for a machine type in the third status line.
const char* VersionForType(int32_t type);
// The 9x and NT lists.
std::vector<TypeRow> TypeList9x();
std::vector<TypeRow> TypeListNt();
// The pattern of sector s (0-based) of a track, as the matrix writes it (NUL-padded to the
// sector length in the buffer).
std::string SectorPattern(int cyl, int head, int s, const MediaRow& row);
// "A decimal number": the whole text, blanks cut, is digits (at most 9); -1 otherwise.
int32_t DecimalOf(const std::string& text);

// Probemach.INI's [Data] values from the file's text, defaults where missing: Type 199,
// OS 0, NX -1.
struct SettingsValues {
  int32_t type = 199, os = 0, nx = -1;
};
SettingsValues ParseSettingsText(const std::string& text);
// The text with [Data] Type and NX set, other lines kept (CR LF line ends).
std::string UpdateSettingsText(const std::string& text, int32_t type, int32_t nx);
// The machine type on the judgement floppy's first line (at most 255 characters), or -1.
int32_t JudgementType(const std::string& fileText);

class Probe {
 public:
  Probe(Host& host, View& view);

  // Dialog events.
  void OnInit();  // may close the dialog (No to the opening warning)
  void OnCommand(int id);
  void OnDestroy();

  // State tests look at.
  int osCode() const { return osCode_; }
  int nx() const { return nx_; }
  int storedType() const { return storedType_; }
  bool detail() const { return detail_; }
  bool started() const { return started_; }
  int fdcType() const { return fdcType_; }
  int iniType() const { return iniType_; }
  const std::vector<TypeRow>& rows() const { return rows_; }
  int mediaSet() const { return mediaSet_; }
  bool aborted() const { return abort_; }
  void SetAbort() { abort_ = true; }

  // One machine-type check of a row; the flags in *flags. 1 when the row passes (flags 7).
  int CheckRow(int row, int* flags = nullptr);
  // One cell of the matrix: 0 success, -1 failure.
  int TestCell(int row, int op, bool readOnly);

 private:
  bool Is9x() const { return osCode_ == 1; }
  void ReadSettingsFile();
  bool WriteSettingsFile();
  void ToggleDetail();
  void SetupMediaSet(int set);
  void OnStart();
  bool RestoreDriver();  // true when a restart is planned
  void MachineTypeCheck();
  void TestMatrix();
  bool MatrixPass(bool readOnly);
  void Buttons(bool running);
  void SetTypeFromEdit();
  void SetTypeFromFloppy();
  void StoreType(int32_t type);
  void PumpAndPoll();

  Host& host_;
  View& view_;
  int osCode_ = 0;
  int nx_ = -1;
  int32_t storedType_ = 199;
  int32_t settingsOs_ = 0;
  int fdcType_ = -1;
  int iniType_ = 0;
  bool shift_ = false;
  bool detail_ = true;
  bool started_ = false;
  bool abort_ = false;
  bool ntvPresent_ = false;
  int driveIndex_ = 0;
  int32_t driveCode_ = 0x90;
  int mediaSet_ = 0;
  std::string settingsPath_;
  std::vector<TypeRow> rows_;
  std::vector<uint8_t> writeBuf_, readBuf_;
};

}  // namespace probemach
