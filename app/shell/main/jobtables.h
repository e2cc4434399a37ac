// Which pages the conversion tabs offer, which of them a job code selects, the job code a
// shown page stands for, and the main dialog's choices of container page and menu command.
// Window-free, so the screens and the tests share it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pages {

struct PageEntry {
  uint16_t idd;
  std::string label;  // Shift-JIS
};

// What the lists depend on.
struct TabConditions {
  bool comm = false;         // optprm_s IBMFLG '1': the data lies in PC files
  bool dao = true;           // the DAO engine is installed
  bool rawFdd = true;        // the low-level floppy driver is used
  bool ntPc98 = false;       // the NT family on an NEC PC-98
  bool formatPages = true;   // format and diskette copy are offered
};

// The editor pages, destroyed whenever another page of their tab is shown.
bool DestroyWhenLeft(uint32_t idd);

// Tabs of the main dialog's container pages.
std::vector<PageEntry> PtosTabPages(uint32_t tabId, const TabConditions& c);
// The template the tab selects for PG; 0 when PG selects nothing (the tab keeps its page).
uint32_t PtosTabSelect(uint32_t tabId, uint32_t pg, const TabConditions& c);

// Tabs of the fixed-choice pages: at most one entry, chosen by PG.
std::vector<PageEntry> LanTabPages(uint32_t tabId, uint32_t pg, const TabConditions& c);
uint32_t LanTabSelect(uint32_t tabId, uint32_t pg, const TabConditions& c);
// The job code of a fixed-choice page holding tab 4025 or 4026, by its selected page.
uint32_t LanPageJobCode(uint32_t selectedIdd);

// The tab of the PC-side format that a page asks for its job code, 0 for none.
uint32_t FormatTabOf(uint32_t idd);
// The job code of a visible page: `hasTab` false when the page lacks its format tab.
uint32_t PageJobCode(uint32_t idd, bool hasTab, uint32_t selectedIdd);

// Main dialog.
constexpr uint32_t kBtnPtos = 10801, kBtnLanfile = 10802, kBtnLanplan = 10803, kBtnRerarid = 10804,
                   kBtnDevel = 10805, kBtnUtility = 10806, kBtnOption = 10807, kBtnToPc = 10808,
                   kBtnToPtos = 10809, kBtnY2k = 10810;
// The container page of a family button, 0 for none (the options page is 101).
uint32_t ContainerPage(uint32_t familyButton, bool toPc, bool comm);
// The direction button a saved job code presses at start.
uint32_t StartDirectionButton(uint32_t pg);
// The family button a saved job code presses at start (0 for none).
uint32_t StartFamilyButton(uint32_t pg, bool comm);
// The family button a menu command's job code presses.
uint32_t MoveFamilyButton(uint32_t jobCode);
// The job code of a menu command that moves to a job, 0 for the other commands.
uint32_t MenuJobCode(uint32_t command);
// Every menu command with a job code, in menu order.
const std::vector<uint32_t>& JobMenuCommands();

}  // namespace pages
