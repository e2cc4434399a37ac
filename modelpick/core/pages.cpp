/*
 * Turns row choices into action codes and table rows into the text cells the lists draw. On the
 * check-list page a change runs downwards: a new maker rereads its series through GroupReload,
 * which picks one by machine family and then has ModelReload read its models. Both reloads leave
 * their result in code, the field that also carries the page's action. The device view is worked
 * out afresh from the drive table.
 */
#include "modelpick/core/pages.h"

#include "sysroster/drives.h"

namespace modelpick {

void ComputerPage::Next(int row) {
  // Every row is chosen alike, the second one too.
  if (row < 0) {
    code = kPageNothingSelected;
    return;
  }
  selected = uint16_t(row);
  if (code != kPageNothingSelected) code = kPageNext;
}

int16_t ModelPage::Init() {
  code = 0;
  brandRow = -1;
  for (uint16_t i = 0; i < db->brands.count(); ++i)
    if (db->brands[i].number == brand) {
      brandRow = i;
      break;
    }
  // 99 gives way to the first maker if there is one. Another number missing from the table is
  // kept, with brandRow at -1.
  if (brand == 99 && db->brands.count() != 0) {
    brandRow = 0;
    brand = db->brands[0].number;
  }
  if (db->groups.count() != 0 && GroupReload() != 0) return code;
  columns = true;
  if (db->machines.count() != 0) ModelReload();
  return code;
}

int16_t ModelPage::GroupReload() {
  code = db->ReadGroupSection(int16_t(brand));
  if (code != 0) {
    // The tables were read anew: the lists show none of their old rows.
    groupsShown = modelsShown = false;
    groupRow = modelRow = -1;
    return code;
  }
  groupsShown = true;
  groupRow = -1;
  switch (familyIndex) {
    case 1:
    case 2: {
      // Index 1 wants series number 1, index 2 number 0. group takes that number even if no row
      // carries it; groupRow then stays -1 and the models are still read for it.
      const uint16_t want = familyIndex == 1 ? 1 : 0;
      for (uint16_t i = 0; i < db->groups.count(); ++i)
        if (db->groups[i].number == want) groupRow = i;
      group = want;
      break;
    }
    case 0:
      if (db->groups.count() != 0) {
        groupRow = 0;
        group = db->groups[0].number;
      }
      break;
    default:
      code = kUnsupported;
      return code;
  }
  return ModelReload();
}

int16_t ModelPage::ModelReload() {
  code = db->ReadMachineSection(int16_t(group));
  if (code != 0) {
    modelsShown = false;
    modelRow = -1;
    return code;
  }
  modelsShown = true;
  modelRow = db->machines.count() != 0 ? 0 : -1;
  selected = 0;
  return code;
}

void ModelPage::ChooseBrand(uint16_t number) {
  if (number == brand) {
    code = 0;
    return;
  }
  // Set before GroupReload, which reads the section of this field.
  brand = number;
  for (uint16_t i = 0; i < db->brands.count(); ++i)
    if (db->brands[i].number == number) brandRow = i;
  GroupReload();
}

void ModelPage::ChooseGroup(uint16_t number) {
  if (number == group) {
    code = 0;
    return;
  }
  group = number;
  for (uint16_t i = 0; i < db->groups.count(); ++i)
    if (db->groups[i].number == number) groupRow = i;
  ModelReload();
}

void ModelPage::ReadSelection(int row) {
  if (row < 0 || !modelsShown || row >= db->machines.count()) {
    code = kPageNothingSelected;
    return;
  }
  selected = uint16_t(row);
  code = kPageNext;
}

const char* MediaMark(uint16_t code) {
  switch (code) {
    case 0: case 1: case 3: case 5: return "○";
    case 2: return "×";
    default: return "？";
  }
}

const char* SingleDensityMark(uint16_t code) {
  switch (code) {
    case 0: return "○";
    case 1: case 2: case 4: return "×";
    default: return "？";
  }
}

// A checkClass of 0 settles it; otherwise the 2DD code in the high byte decides, so media 0x0102
// with a non-zero class gives △.
const char* CheckClassMark(const MachineRow& row) {
  if (row.checkClass == 0) return "○";
  switch (row.media >> 8) {
    case 1: return "△";
    case 8: return "？";
    default: return "×";
  }
}

std::vector<std::string> ModelCells(const MachineRow& row) {
  // media packs two codes: 0x0102 splits into 2HD code 2 (×, ×) and 2DD code 1 (○, ×).
  const uint16_t hd = row.media & 0xFF, dd = row.media >> 8;
  std::vector<std::string> c = {row.name, MediaMark(hd), SingleDensityMark(hd), MediaMark(dd),
                                SingleDensityMark(dd), std::to_string(row.autoClass)};
  for (uint16_t t : row.rec) c.push_back(std::to_string(t));
  c.push_back(CheckClassMark(row));
  return c;
}

std::vector<std::string> ComputerCells(const KaniRow& row) {
  std::vector<std::string> c = {row.name, std::to_string(row.hd2), std::to_string(row.autoClass)};
  for (uint16_t t : row.rec) c.push_back(std::to_string(t));
  return c;
}

bool FloppyLike(uint16_t code) {
  return code == kDrvFloppy || code == kDrvFloppyOther || code == kDrvFloppy525 ||
         code == kDrvLs120 || code == 16 || code == kDrvLs240;
}

DeviceView ViewOfDevicePage(const DevicePage& page) {
  DeviceView v;
  if (!page.drives) return v;
  int ordinary = 0;
  for (int d = 0; d < 26; ++d) {
    const DriveEntry& e = page.drives[d];
    if (!e.present) continue;
    const std::string letter = std::string(1, char('A' + d)) + ": ";
    if (e.code == kDrvLs120 || e.code == kDrvLs240) {
      v.superDisk += letter;
    } else if (e.code == kDrvFloppyOther) {
      v.usb += letter;
    } else {
      ++ordinary;
      v.listDrives.push_back(d);
      // A position in the list, not a drive number: with A: and C: ordinary and drive 2, it
      // becomes 1.
      if (d == page.drive) v.listSelected = int(v.listDrives.size()) - 1;
    }
  }
  // Without a drive choice the letters go, but listDrives stays filled and the list is merely
  // disabled.
  if (!page.driveChoice) {
    v.superDisk.clear();
    v.usb.clear();
  }
  v.enabled = page.driveChoice && ordinary > 0;
  if (v.listSelected < 0 && !v.listDrives.empty()) v.listSelected = 0;
  return v;
}

}  // namespace modelpick
