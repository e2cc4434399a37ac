// The wizard pages as the flows see them: what a flow sets before a page is shown and what
// it reads back. The computer and check-list pages' own table reads and the cells of their
// lists are here too, so that the dialogs only draw them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "modelpick/core/db.h"

namespace modelpick {

// A page's action (the dialogs' WizardPageCode).
enum PageCode : int16_t {
  kPageNext = 0,
  kPageBack = 1,
  kPageDriveChanged = 2,
  kPageClosed = 3,
  kPageWizard = 4,
  kPageMakeFloppy = 5,
  kPageCheckList = 6,
  kPageNothingSelected = 11,
};

// The criteria page (dialog 101).
struct CriteriaPage {
  std::string text;
  int32_t autoJudge = 0, threeMode = 0;  // the two check boxes, in and out
  int16_t code = kPageClosed;
};

// The computer page (dialog 102) over the #KANI rows.
struct ComputerPage {
  std::string text;
  const GrowTable<KaniRow>* rows = nullptr;
  bool showListButton = true;
  uint16_t preselected = 0;  // row index, in
  uint16_t selected = 0;     // row index, out
  int16_t code = kPageClosed;
  // Next: the row the list has selected (-1 none) becomes the selection, else 11.
  void Next(int row);
};

// The check-list page (dialog 103): makers, their series or groups, their models. The page
// reads the group and model sections itself when the user picks another maker or series.
struct ModelPage {
  std::string texts[2];
  MachineDb* db = nullptr;
  int16_t familyIndex = 0;
  uint16_t brand = 99;  // in: the maker to pre-select (99 none); out: the maker chosen
  uint16_t group = 0;   // the series chosen
  uint16_t selected = 0;  // model row, out
  int16_t code = kPageClosed;
  // What the lists show: the maker and series rows selected (-1 none), whether the series
  // and model lists hold the tables' rows (a failed read leaves them empty), and whether
  // the model list has its columns.
  int brandRow = -1, groupRow = -1, modelRow = -1;
  bool groupsShown = false, modelsShown = false, columns = false;

  // The page's initialisation: the maker, then its series and models. The result is also
  // the action code.
  int16_t Init();
  // The user picked another maker or series.
  void ChooseBrand(uint16_t number);
  void ChooseGroup(uint16_t number);
  // Next (or a double-click: end = false) with the model row the list has selected.
  void ReadSelection(int row);

  int16_t GroupReload();
  int16_t ModelReload();
};

// A model's media marks: the 2HD or 2DD code as the plain column shows it ("○", "×", "？")
// and as the single-density column does.
const char* MediaMark(uint16_t code);
const char* SingleDensityMark(uint16_t code);
// The recommended-mode check column.
const char* CheckClassMark(const MachineRow& row);
// The cells of a model row, in column order (12 columns).
std::vector<std::string> ModelCells(const MachineRow& row);
// The cells of a computer row (8 columns).
std::vector<std::string> ComputerCells(const KaniRow& row);

// One drive of the drive table: present and its drive type code.
struct DriveEntry {
  int16_t present = 0;
  uint16_t code = 0;
};
// Floppy-like drive codes that count as present.
bool FloppyLike(uint16_t code);

// The device page (dialog 104).
struct DevicePage {
  std::string text;
  const DriveEntry* drives = nullptr;  // 26 entries
  bool driveChoice = false;            // 0 disables the drive list and the radio buttons
  int16_t drive = 0;                   // 0 = A:; in: to pre-select; out: -1 none
  int32_t option = 5;                  // the radio buttons 0 to 4, other values none
  int16_t code = kPageClosed;
};

// What the device page shows of the drive table: the super disk and USB letters ("B: "),
// the ordinary floppy drives for the list, and whether those controls are enabled.
struct DeviceView {
  std::string superDisk, usb;
  std::vector<int> listDrives;  // drive numbers
  int listSelected = -1;        // index into listDrives
  bool enabled = false;
};
DeviceView ViewOfDevicePage(const DevicePage& page);

// The automatic-judgement page (dialog 105).
struct AutoJudgePage {
  std::string texts[2];
  bool backLabel = true;    // the button reads "戻る(&B)", else "ｷｬﾝｾﾙ(&B)"
  bool makeFloppy = false;  // the make-floppy button is shown
  int16_t code = kPageClosed;
};

}  // namespace modelpick
