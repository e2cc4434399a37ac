// Machine-type settings without their window: the TYPELIST table, the set-up at start, the
// machine-type screen's list, OK and Cancel, the automatic judgement and the floppy-driver
// replacement. The registry, the parameter store, messages and the driver library come
// through MachineHost; the Windows calls through sysapi::System.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/system.h"

namespace machtype {

enum Series : uint16_t { kNoSeries = 0, kPC98 = 1, kFMV = 2, k98NX = 3, kPCAT = 4 };
enum Lib : uint16_t { kNoLib = 0, kRawfdd32 = 1, kRawfddnt = 2, kRawfddntv = 3, kRawfddxp = 4 };

struct TypeRow {
  std::string display, type;
  uint16_t library = 0, windows = 0, series = 0;
};

// The rows of a TYPELIST text (at most 1024): quoted fields, a CR ends a row.
std::vector<TypeRow> ParseTypeList(const std::string& text);
// 95, 351, 400, 500, 510, 600, 610 or 999.
uint16_t WinCode(const sysapi::WinVersion& v);
const char* WinName(uint16_t code);
const char* SeriesName(uint16_t series);

class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // The Config subkey of the product key: false when it does not exist.
  virtual bool ConfigPresent() = 0;
  virtual std::optional<std::string> GetStr(const char* name) = 0;
  virtual uint32_t GetDword(const char* name) = 0;
  virtual bool SetStr(const char* name, const std::string& value) = 0;
  virtual bool SetDword(const char* name, uint32_t value) = 0;
  virtual int32_t GetFdcMachineType() = 0;
  virtual int32_t ReadOmachineType() = 0;
  virtual int32_t SetFdcMachineType(int32_t type) = 0;
  virtual int32_t WriteOmachineType(int32_t type) = 0;  // non-zero on success
  virtual int32_t GetFloppyDriverKind() = 0;
  virtual int32_t DriverMachineType() = 0;  // the driver library's current type
  // The parameter store: floppy-driver flag and IBMFLG, and the save.
  virtual void SetFloppyFlags(bool driverUsed, char ibmflg) = 0;
  virtual bool SavePrm() = 0;
  // The machine-type screen run modally; false when no screen is registered.
  virtual bool RunScreen() = 0;
  virtual void Message(const std::string& text, const std::string& caption) = 0;
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // A driver image of the resources, by resource type and name (case ignored).
  virtual std::optional<std::vector<uint8_t>> DriverImage(const std::string& type,
                                                          const std::string& name) = 0;
  // The drive test's calls of the driver library.
  virtual void SetMachineType(int32_t type) = 0;
  virtual void Motor(bool on) = 0;
  virtual int32_t ReadSector(bool mfm, int32_t cyl, int32_t sizeCode) = 0;  // dskred's result
};

// What a refused registry or INI write says (the screen stays open).
extern const char kWriteRefused[];

// The machine-type state of one load of the table.
struct State {
  std::vector<TypeRow> rows;
  uint16_t win = 0;
  uint16_t series = 0;
  bool fmvKit = false;
  int current = -1;
};
State Load(MachineHost& h, sysapi::System& sys, const std::string& typelist);

// 1 when the setting is valid or settled, 0 when the screen was shown.
int RunMachineTypeSetup(MachineHost& h, sysapi::System& sys, const std::string& typelist);

// Whether the machine type under test reads an IBM 1 MB diskette in the first drive.
bool TestMachineType(MachineHost& h, int32_t type);

// The machine-type screen.
class Screen {
 public:
  enum class End { kOpen, kOk, kCancel };
  Screen(MachineHost& h, sysapi::System& sys, const std::string& typelist);

  const std::vector<std::string>& List() const { return list_; }
  int Selection() const { return sel_; }
  void Select(int i) { sel_ = i; }
  const std::string& WinText() const { return winText_; }
  const std::string& CurrentText() const { return currentText_; }
  bool BoxShown() const { return boxShown_; }
  const std::string& BoxText() const { return boxText_; }
  void SetBoxText(const std::string& t) { boxText_ = t; }
  // The floppy-controller type screen's answer: a type of 1 to 9998 goes into the box.
  void TypeChosen(bool ok, int32_t type);

  End Ok();
  End Cancel();
  // For tests: the restarts the driver replacement made.
  const State& state() const { return st_; }

 private:
  enum class Step { kDone, kStay, kAgain };
  Step OkOnce(bool* changed);
  Step ReplaceDriver(const TypeRow& row, bool changed, End* end);
  bool AutoJudge();
  bool Write(bool ok);

  MachineHost& h_;
  sysapi::System& sys_;
  State st_;
  std::vector<std::string> list_;
  std::vector<int> rowOf_;  // list entry -> table row
  int sel_ = -1;
  std::string winText_, currentText_, boxText_;
  bool boxShown_ = false;
  int32_t boxOpening_ = 9999;
  bool refused_ = false;
};

}  // namespace machtype
