// The options screen (101): the option block's controls, the machine-type button and the
// commit check of options_core, as a popup (0x1C000000) or an embedded page (0x1C020000).
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/screens/options_core.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "common/registry.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"

namespace {

// The dialog keeps the options in three forms: the controls on screen, the options::Controls that
// Read builds from them, and the option block m_pOpt, which options::Commit updates when the page
// is left.
constexpr UINT kDlgOptions = 101;

// One set of radio buttons bound to one character of Controls: button ids[i] stands for values[i].
// An id of 0 ends the row, so a set of two leaves its third place unused.
struct Group {
  char options::Controls::*field;
  int ids[3];
  char values[3];
};
// The pairing is by position, not by id order. PTOS_HDD runs the other way round from its
// neighbours, so '1' checks 10304 and '0' checks 10305, and DCOD keeps its lowest id, 10314, for
// '2'.
const Group kGroups[] = {
    {&options::Controls::IBMFLG, {10301, 10302, 0}, {'0', '1'}},
    {&options::Controls::PTOS_HDD, {10304, 10305, 0}, {'1', '0'}},
    {&options::Controls::EOFWRT, {10307, 10308, 0}, {'0', '1'}},
    {&options::Controls::FAT256, {10310, 10311, 0}, {'0', '1'}},
    {&options::Controls::FATJIS, {10312, 10313, 0}, {'0', '1'}},
    {&options::Controls::DCOD, {10315, 10316, 10314}, {'0', '1', '2'}},
    {&options::Controls::DKCHG, {10318, 10319, 0}, {'0', '1'}},
    {&options::Controls::ITYPE, {10324, 10325, 0}, {'0', '1'}},
};

constexpr const char* kAppTitle = "Velmora32";

class COptionDlg : public CPrmDlg {
 public:
  explicit COptionDlg(CWnd* parent) : CPrmDlg(kDlgOptions, parent) {}

  BOOL OnInitDialog() override {
    CPrmDlg::OnInitDialog();
    for (int id : {10320, 10321, 10322}) SendItem(id, EM_LIMITTEXT, 4, 0);
    for (const char* t : {"00", "40", "50", "60", "70"}) SendItem(10332, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    for (const char* t : {"88", "25", "28"}) SendItem(10331, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // These blocks only disable, so their order does not matter. A disabled button keeps its check
    // mark, and Read still returns the value that Show put there.
    if (m_pPrm->rawFddIo == 0 || !isRAWFDDIO())
      for (int id : {10301, 10302, 10304, 10305}) Enable(id, false);
    if (GetMachineType() != 0 || !m_pPrm->ptosHddPresent)
      for (int id : {10304, 10305}) Enable(id, false);
    if (m_pPrm->osKind > 1)
      for (int id : {10310, 10311}) Enable(id, false);
    // GetConfigMachine hands over a new[] string that has to be deleted here; on null, 12101 keeps
    // the text it has.
    if (char* machine = GetConfigMachine()) {
      SetText(12101, machine);
      delete[] machine;
    }
    Show(options::Show(*m_pOpt));
    closing_ = false;
    return TRUE;
  }

  // Returns 0 when the page may be left and 1 when it must stay. OnCancel and the close command
  // both rely on this result, so the commit runs inside the question itself.
  int OnQueryLeavePage() override {
    // The copy has to come before Commit, which is given m_pOpt to change; afterwards the earlier
    // values would be gone.
    PrmOpt(1)[0] = *m_pOpt;  // the options as they were
    const options::Controls c = Read();
    // Asked with the choice on screen, not the stored one, so that Commit gets the devices that
    // belong to that choice. The list ends at a 0 entry, and a null list gives no devices.
    const uint16_t* list = ibm_drvmod_set(1, c.PTOS_HDD == '1' ? 1 : 0, m_pOpt->HDD_NO);
    std::vector<uint16_t> devices;
    for (int i = 0; list && list[i] != 0; ++i) devices.push_back(list[i]);
    const options::Check r = options::Commit(c, m_pOpt, devices, [] {
      switch (ShowMessage(535)) {
        case IDYES: return options::Answer::kYes;
        case IDNO: return options::Answer::kNo;
        // Closing the question without Yes or No counts as cancel.
        default: return options::Answer::kCancel;
      }
    });
    // Called again with what m_pOpt holds after Commit. If the screen said '1' but the block still
    // holds '0', the first call passed 1 and this one goes back to 0.
    ibm_drvmod_set(1, m_pOpt->PTOS_HDD == '1' ? 1 : 0, m_pOpt->HDD_NO);
    // The message does not depend on r.close: text can be shown whether or not the page may be
    // left.
    if (!r.message.empty()) {
      ::MessageBoxA(m_hWnd, r.message.c_str(), kAppTitle, MB_OK);
      if (HWND f = GetDlgItem(r.focus)) ::SetFocus(f);
    }
    return r.close ? 0 : 1;
  }

  void OnCancel() override {
    // After an accepted close command closing_ is still true, so a cancel that follows does not
    // run the commit a second time.
    if (closing_ || OnQueryLeavePage() == 0) CPrmDlg::OnCancel();
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Windows uses the low four bits of wParam for itself in WM_SYSCOMMAND, so they are masked off
    // before comparing.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
      closing_ = true;
      if (OnQueryLeavePage() == 0) {
        CPrmDlg::OnCancel();
        return 0;
      }
      // A refused close clears the flag, or the next cancel would skip the commit check. Returning
      // 0 keeps the close from the base class.
      closing_ = false;
      return 0;
    }
    return CPrmDlg::WindowProc(message, wParam, lParam);
  }

  void OnCtlNotify(int id, int code) override {
    if (code == BN_CLICKED) {
      // The second button of each pair is tested for the new state: 10319 opens the three size
      // fields, 10318 locks them.
      if (id == 10318 || id == 10319) EnableForced(id == 10319);
      if (id == 10329 || id == 10330) EnableYears(id == 10329);
    }
    if (id >= 10320 && id <= 10322) {
      if (code == EN_SETFOCUS) SendItem(id, EM_SETSEL, 0, -1);
      // Leaving the field rewrites it as a number padded to four places: "80" becomes "  80", and
      // an empty field becomes "   0".
      if (code == EN_KILLFOCUS) SetText(id, Fmt("%4d", Number(id)));
    }
    if (id == 10331 && code == CBN_KILLFOCUS) SetText(id, Fmt("%2d", Number(id)));
    CPrmDlg::OnCtlNotify(id, code);
  }

  void OnCtlCommand(int id, int code) override {
    if (id == 10328 && code == BN_CLICKED) {
      // Only IDOK from the machine-type screen ends the program; after any other result the
      // options screen simply goes on.
      if (RunJobCode(0x27000000u) == IDOK) {
        ::MessageBoxA(m_hWnd,
                      "設定の変更により Velmora32 を終了します。\nもう一度 Velmora32 を起動させて下さい。",
                      "確認", MB_OK | MB_ICONINFORMATION);
        ::PostQuitMessage(0);  // every modal loop ends, then the program
      }
      return;
    }
    CPrmDlg::OnCtlCommand(id, code);
  }
  // The options are bound here, not through the fields of the pages.
  void StoreCtl(int id, int code) override {
    // With nothing stored here, an edit stays in its control until Read and Commit take it over.
    if (id >= 10301 && id <= 10332) return;
    CPrmDlg::StoreCtl(id, code);
  }
  void LoadCtl(int id) override {
    if (id >= 10301 && id <= 10332) return;
    CPrmDlg::LoadCtl(id);
  }

 private:
  // A control that does not exist answers 0, which Checked then reads as not checked.
  LRESULT SendItem(int id, UINT m, WPARAM w, LPARAM l) {
    HWND h = GetDlgItem(id);
    return h ? ::SendMessageA(h, m, w, l) : 0;
  }
  void Enable(int id, bool on) {
    if (HWND h = GetDlgItem(id)) ::EnableWindow(h, on ? TRUE : FALSE);
  }
  bool Checked(int id) { return SendItem(id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Check(int id, bool on) { SendItem(id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
  static std::string Fmt(const char* f, int v) {
    char b[16];
    wsprintfA(b, f, v);
    return b;
  }
  // Leading blanks count among the four characters, so " 1234" is cut to " 123" and gives 123.
  // Reading stops at the first character that is no digit, and no digits give 0; the result stays
  // within 0 to 9999, which fits the buffer of Fmt.
  int Number(int id) {
    std::string t = Text(id).substr(0, 4);
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    int v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    return v;
  }
  void EnableForced(bool on) {
    for (int id : {10320, 10321, 10322}) Enable(id, on);
  }
  void EnableYears(bool fourDigits) {
    Enable(10332, fourDigits);
    Enable(10331, !fourDigits);
  }
  void Show(const options::Controls& c) {
    // A stored character that matches none of the values leaves the whole set unchecked.
    for (const Group& g : kGroups)
      for (int i = 0; i < 3 && g.ids[i]; ++i) Check(g.ids[i], c.*g.field == g.values[i]);
    Check(10326, c.TRKFLG == '1');
    Check(10327, c.CLDFLG == '1');
    EnableForced(c.DKCHG == '1');
    SetText(10320, c.recSize);
    SetText(10321, c.blkSize);
    SetText(10322, c.skip);
    Check(10329, c.AD2000 == 0);
    Check(10330, c.AD2000 != 0);
    EnableYears(c.AD2000 == 0);
    SetText(10332, c.adyy1900);
    SetText(10331, c.adyy);
  }
  options::Controls Read() {
    options::Controls c;
    // If no button of a set is checked, the field keeps the value a new Controls starts with.
    for (const Group& g : kGroups)
      for (int i = 0; i < 3 && g.ids[i]; ++i)
        if (Checked(g.ids[i])) c.*g.field = g.values[i];
    c.TRKFLG = Checked(10326) ? '1' : '0';
    c.CLDFLG = Checked(10327) ? '1' : '0';
    // The sense is reversed: 0 stands for 10329, the choice that opens 10332, and 1 for 10330 with
    // 10331.
    c.AD2000 = Checked(10329) ? 0 : 1;
    c.recSize = Text(10320);
    c.blkSize = Text(10321);
    c.skip = Text(10322);
    c.adyy1900 = Text(10332);
    c.adyy = Text(10331);
    return c;
  }

  bool closing_ = false;
};

// Without a parent the dialog is returned unrun and the caller takes it over; with one it runs
// modally, is deleted here and the result is 0.
INT_PTR OptionsLauncher(CWnd* parent) {
  auto* dlg = new COptionDlg(parent);
  if (!parent) return reinterpret_cast<INT_PTR>(dlg);
  dlg->DoModal();
  delete dlg;
  return 0;
}
INT_PTR OptionsPageLauncher(CWnd*) { return reinterpret_cast<INT_PTR>(new COptionDlg(nullptr)); }

void RegisterOptions() {
  CodeTblAdd(0x1C000000u, &OptionsLauncher);
  CodeTblAdd(0x1C020000u, &OptionsPageLauncher);
}
CCodeTblReg g_register(RegisterOptions);

}  // namespace
