// The run: RunJob's paths, the progress dialog and its callbacks, with a scripted engine
// (every question and answer at a known record) and with the real engine over a
// communication-data file made here. The test acts while the run is going: its keys are
// posted from inside the engine's own callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/catalogue/msgcat.h"
#include "app/shell/controls/reccounter.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/run/convlistwnd.h"
#include "app/shell/run/progressdlg.h"
#include "app/shell/run/runjob.h"
#include "app/shell/run/runplan.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "testsupport/gui/guidrive.h"
#include "common/codetbl.h"
#include "testsupport/testsupport.h"

namespace {

// Takes its argument by value, so the caller's string keeps its slashes. The tests join TempDir
// paths with "/", while the parameter fields are filled with backslash paths.
std::string Win(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// Clears the whole field before copying, so nothing of an earlier, longer text stays behind. At
// most size - 1 bytes are copied: the result always ends in a NUL, and a text as long as the field
// loses its last byte. The size must be at least 1.
void SetText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size - 1);
}

// Builds the title a message window is looked up by: the catalogue caption, a space and the number
// in brackets, so 517 gives "<caption> (517)". An unknown number gives "?", which a waiting action
// would then look for.
std::string TitleOf(int32_t number) {
  MsgView v{};
  if (!FindMessage(number, &v)) return "?";
  return std::string(v.caption) + " (" + std::to_string(number) + ")";
}

// Runs `action` on message `number` once it shows.
void OnMessage(int32_t number, std::function<void(HWND)> action) { uitest::OnDialog(TitleOf(number), std::move(action)); }

// Posts the click instead of sending it, so the call returns before the dialog has handled it.
// Actions rely on this: they press a button and then still arm the next expected message in the
// same breath.
void Press(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void Esc(HWND h) { testsupport::PostKey(VK_ESCAPE, h); }

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Binary mode keeps the "\r\n" of the CSV lines as written; text mode would turn it into "\r\r\n".
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// --- the scripted engine ---

struct Script {
  int records = 0;             // records reported before the end may come
  bool holdUntilReleased = false;  // go on counting until the test releases the run
  // The loop counts from 0, so the default of -1 matches no record and asks nothing.
  int askAt = -1, ask = 0;     // a question at that record
  uint32_t result = 0;
  uint32_t cancelResult = 85;  // what a stopped run answers
  int recordsAfterCancel = 0;  // records the engine still reports once it saw the stop
  // what the engine saw
  int calls = 0, utilityCalls = 0, answer = -1, counted = 0;
  bool hadList = false;
  std::function<void(int)> atRecord;  // the test's hand while the run goes on
} g_script;
// Only looked at when holdUntilReleased is set; SetUp puts it back to false for the next test.
bool g_release = false;

// Plays an engine through the callback block alone. Each round runs the test's hook, asks the
// question if it is due, checks for the end, reports one record and then polls for a stop. With
// records = 3 it steps for i = 0, 1 and 2, and the hook runs once more with i = 3 before the loop
// ends with counted = 3.
uint32_t ScriptRun(tagSCRIPTAPIPRM* h) {
  g_script.hadList = h->list != nullptr;
  h->PhaseInit();
  h->SelectEntry(0);
  h->PhaseConv();
  DWORD start = GetTickCount();
  for (int i = 0;; ++i) {
    // Comes before the end check, so keys posted here are waiting when Step and IsCancel are
    // called for the same record.
    if (g_script.atRecord) g_script.atRecord(i);
    if (i == g_script.askAt) g_script.answer = h->Message(g_script.ask);
    // A held run goes past its record count until g_release is set, so counted may end above
    // records. A test that holds and never releases can end only through a stop or the time limit
    // below.
    if (i >= g_script.records && (!g_script.holdUntilReleased || g_release)) break;
    // The unsigned difference stays right when the tick count wraps. 999 is a result that no test
    // expects, so a run that hangs fails its test instead of blocking the whole program.
    if (GetTickCount() - start > 20000) return 999;  // a test that never released its run
    h->Step();
    // Set before the stop is polled, so the record during which the stop is noticed still counts.
    g_script.counted = i + 1;
    if (h->IsCancel()) {
      for (int k = 0; k < g_script.recordsAfterCancel; ++k) {
        // Records after the stop reach the hook as -1, -2 and so on, which keeps them apart from
        // the normal ones. They are stepped but not added to counted.
        if (g_script.atRecord) g_script.atRecord(-1 - k);
        h->Step();
      }
      // A stopped run leaves without PhaseTerm; only a run that reaches its end makes that call.
      return g_script.cancelResult;
    }
  }
  h->PhaseTerm();
  return g_script.result;
}
// Differs from ScriptUtility only in the counter it raises, which lets a test see which of the two
// engine calls RunJob chose.
uint32_t ScriptConvert(tagSCRIPTAPIPRM* h) {
  ++g_script.calls;
  return ScriptRun(h);
}
uint32_t ScriptUtility(tagSCRIPTAPIPRM* h) {
  ++g_script.utilityCalls;
  return ScriptRun(h);
}
// The order matters: the conversion call first, then the utility call. SetUp hands out the address
// of this object, so it has to outlive every test.
const RunEngine kScripted{ScriptConvert, ScriptUtility};

// Gives each test cleared parameter blocks, the scripted engine and a hidden owner window. The
// blocks belong to a store shared by all screen tests, so whatever a test needs in them it must
// set itself.
class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    // RegCreateKeyA opens the key if it exists already, so doing this before each test changes
    // nothing after the first time.
    HKEY k;
    RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k);
    RegCloseKey(k);
    g_script = Script{};
    g_release = false;
    *PrmMain(0) = qbnprm_s{};
    *PrmOpt(0) = optprm_s{};
    *PrmFilSel() = filprm_s{};
    // With MSG at 1 the closing message is shown and the dialog waits for an answer. Tests that
    // arm no closing message set it to 0, otherwise RunJob would wait for a person.
    PrmOpt(0)->MSG = 1;
    SetRunEngine(&kScripted);
    SetLastRunResult(0);
    owner = new CWnd;
    owner->CreateEx(0, "Static", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  }
  void TearDown() override {
    SetRunEngine(nullptr);
    delete owner;
    // Empties the queue after the owner is gone, so that messages left over from this test do not
    // reach the next one.
    uitest::Pump();
  }
  // A communication-data export of one file: one list entry.
  void OneEntry(uint32_t pg = 0x81100005) {
    // Bit 0x00100000 of the code gives the direction. It is set in 0x81100005, so MIF is the
    // source and MF the target; 0x81000005, used for the imports below, turns the two round.
    PrmMain(0)->PG = pg;
    PrmOpt(0)->IBMFLG = '1';
    SetText(PrmMain(0)->MIF, sizeof PrmMain(0)->MIF, "C:\\COMM\\DATA.DAT");
    SetText(PrmMain(0)->MF, sizeof PrmMain(0)->MF, "C:\\OUT\\DATA.CSV");
  }
  INT_PTR RunIt() { return RunJob(owner); }
  CWnd* owner = nullptr;
};

TEST_F(Run, EmptyListEndsWith90AndNeverRunsTheEngine) {
  testsupport::TempDir dir;
  for (uint32_t msg : {1u, 0u}) {
    PrmMain(0)->PG = 0x81000005;  // an import of every CSV of a folder that has none
    PrmOpt(0)->IBMFLG = '1';
    PrmOpt(0)->MSG = msg;
    SetText(PrmMain(0)->MF, sizeof PrmMain(0)->MF, Win(dir.path() + "/*.CSV"));
    SetText(PrmMain(0)->MIF, sizeof PrmMain(0)->MIF, "C:\\COMM\\*.*");
    PrmMain(0)->result = 84;  // the previous run's
    SetLastRunResult(84);
    bool shown = false;
    // Armed only when a message is expected. With MSG at 0 nothing would answer it, so RunJob has
    // to return by itself.
    if (msg) OnMessage(90, [&](HWND m) { shown = true; Press(m, 1); });
    EXPECT_EQ(RunIt(), 90);
    // The 84 put in beforehand proves that 90 is really written to both places and not just left
    // over.
    EXPECT_EQ(PrmMain(0)->result, 90u);
    EXPECT_EQ(LastRunResult(), 90);
    EXPECT_EQ(shown, msg == 1);
    EXPECT_EQ(g_script.calls, 0);
    EXPECT_EQ(CurrentProgressDlg(), nullptr);
  }
}

// A guard against a question that should not come: answers No and notes it.
bool g_guardAnswered = false;
// A timer procedure that does nothing until a window with exactly this title exists, then answers
// No (7). Without it a question opened inside SendMessage would block the test.
void CALLBACK AnswerNoTo517(HWND, UINT, UINT_PTR, DWORD) {
  HWND m = FindWindowA(nullptr, TitleOf(517).c_str());
  if (!m) return;
  g_guardAnswered = true;
  Press(m, 7);
}

// Acts on the progress dialog once it is idle (the run over), from a timer.
void WhenIdle(std::function<void(HWND)> action) {
  // GetProgramName hands over an array that the caller must delete, and it may be null. The
  // progress dialog carries this name as its title. Only the title is matched, so callers arm this
  // after dealing with the run's last message; that is what makes the dialog idle.
  char* name = GetProgramName(PrmMain(0)->PG);
  std::string title = name ? name : "";
  delete[] name;
  uitest::OnDialog(title, std::move(action));
}

TEST_F(Run, StopAsksNoGoesOnYesStopsWith85ShownAndStored) {
  OneEntry();
  g_script.records = 50;
  // g_release stays false in this test, so the run can end only by the second question being
  // answered Yes.
  g_script.holdUntilReleased = true;
  g_script.recordsAfterCancel = 2;
  std::vector<std::string> seen;
  bool openAfterEnter = false;
  g_script.atRecord = [&](int i) {
    if (i == -1) {
      // Stopping: a further press does nothing (were it asked, the guard would answer No).
      UINT_PTR guard = SetTimer(nullptr, 0, 100, AnswerNoTo517);
      HWND d = CurrentProgressDlg()->m_hWnd;
      // Sent, not posted: when it returns, the press has been handled completely, including any
      // question it might have opened.
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(kIdStop, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, kIdStop)));
      KillTimer(nullptr, guard);
      if (g_guardAnswered) seen.push_back("asked again");
      return;
    }
    if (i == -2) {
      HWND d = CurrentProgressDlg()->m_hWnd;
      // The hook call with -2 is the last one before the engine returns, so the result message has
      // to be armed here. The handle d is captured by value because this hook has long returned
      // when the action runs; the test's own variables may be taken by reference.
      OnMessage(85, [&, d](HWND m3) {
        seen.push_back("85");
        Press(m3, 1);
        // The dialog stays open, idle: Enter does nothing there either, Esc closes it.
        WhenIdle([&, d](HWND) {
          testsupport::PostKey(VK_RETURN, d);
          // WM_TIMER is delivered only when no posted message is waiting, so the Enter has been
          // handled by the time this action looks at the window.
          WhenIdle([&, d](HWND) {
            openAfterEnter = IsWindowVisible(d) != 0;
            Esc(d);
          });
        });
      });
      return;
    }
    if (i != 5) return;
    HWND d = CurrentProgressDlg()->m_hWnd;
    testsupport::PostKey(VK_RETURN, GetDlgItem(d, kIdStop));  // Enter: nothing
    Esc(d);                                                    // Esc: the question
    OnMessage(517, [&, d](HWND m) {
      seen.push_back("517 no");
      Press(m, 7);
      // Posted after the No, and posted messages keep their order, so the first question is
      // answered before this press reaches the dialog.
      Press(d, kIdStop);  // a second press asks again
      OnMessage(517, [&](HWND m2) {
        seen.push_back("517 yes");
        Press(m2, 6);
      });
    });
  };
  // With a null parent RunJob returns the dialog object itself as an INT_PTR. Running it modally
  // and deleting it are then up to the caller.
  auto* dlg = reinterpret_cast<CProgressDlg*>(RunJob(nullptr));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(g_script.calls, 0) << "a null parent only makes the dialog";
  dlg->DoModal();
  delete dlg;
  EXPECT_EQ(seen, (std::vector<std::string>{"517 no", "517 yes", "85"}));
  EXPECT_TRUE(openAfterEnter);
  EXPECT_EQ(LastRunResult(), 85);
  EXPECT_EQ(PrmMain(0)->result, 85u);
  EXPECT_EQ(g_script.calls, 1);
  EXPECT_TRUE(g_script.hadList);
  EXPECT_EQ(CurrentProgressDlg(), nullptr);
}

TEST_F(Run, NoGoesOnToTheEndAnd84ClosesTheDialog) {
  OneEntry();
  g_script.records = 40;
  g_script.holdUntilReleased = true;
  std::string stopText;
  int counterShown = -1;
  g_script.atRecord = [&](int i) {
    if (i != 3) return;
    HWND d = CurrentProgressDlg()->m_hWnd;
    Esc(d);
    OnMessage(517, [&](HWND m) {
      Press(m, 7);
      // Released only from inside the answer, so the run cannot end before the question has come
      // and been refused.
      g_release = true;
      OnMessage(84, [&](HWND m2) {
        CProgressDlg* p = CurrentProgressDlg();
        char t[64] = {};
        GetDlgItemTextA(p->m_hWnd, kIdStop, t, sizeof t);
        stopText = t;
        // -2 means the dialog has no counter, -1 that this action never ran; a failure therefore
        // tells which of the two happened.
        counterShown = p->CounterCtl() ? p->CounterCtl()->Value() : -2;
        Press(m2, 1);
      });
    });
  };
  EXPECT_EQ(RunIt(), 84);
  EXPECT_EQ(PrmMain(0)->result, 84u);
  EXPECT_GE(g_script.counted, 40) << "every record after the No";
  EXPECT_EQ(counterShown, g_script.counted) << "the counter shows the last count";
  EXPECT_EQ(stopText, "終了(&X)");
}

TEST_F(Run, MessagesOffTheDialogClosesByItselfAlsoAfterAFailure) {
  OneEntry();
  PrmOpt(0)->MSG = 0;
  for (uint32_t result : {0u, 239u}) {
    // Resets the call counters too, so that each pass can expect exactly one call.
    g_script = Script{};
    g_script.records = 10;
    g_script.result = result;
    // An engine result of 0 is reported as 84, the message number of a normal end; 239 passes
    // through unchanged.
    EXPECT_EQ(RunIt(), result ? 239 : 84);
    EXPECT_EQ(PrmMain(0)->result, result ? 239u : 84u);
    EXPECT_EQ(g_script.calls, 1);
  }
}

TEST_F(Run, FailureIsShownAndTheDialogWaits) {
  OneEntry();
  // records stays 0, so the engine fails in its first round without reporting a record.
  g_script.result = 239;
  bool shown = false;
  OnMessage(239, [&](HWND m) {
    shown = true;
    Press(m, 1);
    WhenIdle([](HWND d) { Press(d, kIdStop); });  // "終了(&X)" now ends it
  });
  EXPECT_EQ(RunIt(), 239);
  EXPECT_TRUE(shown);
}

TEST_F(Run, EngineMessage76ShowsTheFreeSpaceWarning) {
  OneEntry();
  g_script.askAt = 2;
  g_script.ask = 76;
  g_script.records = 5;
  PrmOpt(0)->MSG = 0;
  std::string text;
  // This warning is a plain system message box, not a catalogue dialog, so it is found by its
  // caption. It appears even with MSG at 0.
  uitest::OnDialog("エラー", [&](HWND box) {
    char t[512] = {};
    GetDlgItemTextA(box, 0xFFFF, t, sizeof t);  // the message box's text
    text = t;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  RunIt();
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  // GetTempPathA ends its path with a backslash, and the message text follows directly after it.
  EXPECT_EQ(text, std::string(temp) + " に空き領域がない恐れがあります。");
  // The engine receives the box's own answer, IDOK, which is 1.
  EXPECT_EQ(g_script.answer, 1);
}

TEST_F(Run, SeveralEntriesOfferStopAllFirst) {
  // Two CSV files of a folder into communication data: two entries.
  testsupport::TempDir dir;
  WriteAll(dir.path() + "/A.CSV", "1\r\n");
  WriteAll(dir.path() + "/B.CSV", "2\r\n");
  PrmMain(0)->PG = 0x81000005;
  PrmOpt(0)->IBMFLG = '1';
  SetText(PrmMain(0)->MF, sizeof PrmMain(0)->MF, Win(dir.path() + "/*.CSV"));
  SetText(PrmMain(0)->MIF, sizeof PrmMain(0)->MIF, Win(dir.path() + "/OUT/*.*"));
  {
    // Builds the same list from the same parameters first. If the folder gave some other number of
    // entries, the test stops here and not at a question that never comes.
    CConvList list(PrmMain(0), PrmOpt(0), PrmFilSel(), PrmLfSel(), PrmLwSel());
    ASSERT_EQ(list.Count(), 2);
  }
  g_script.askAt = 1;
  // The engine asks 512, but with two entries the user sees 534 in its place, which is the number
  // armed below.
  g_script.ask = 512;
  g_script.records = 100;
  HWND focusAfterAlt = nullptr, focusAfterChar = nullptr, first = nullptr, second = nullptr;
  bool stillOpen = false;
  PrmOpt(0)->MSG = 0;
  OnMessage(534, [&](HWND m) {
    first = GetDlgItem(m, 910);
    second = GetDlgItem(m, 905);
    SetFocus(first);
    // Alt+B names both "全て中止(&B)" and "中止(&B)": it moves the focus, presses neither.
    PostMessageA(first, WM_SYSKEYDOWN, 'B', 0x20000000);
    // Waiting for the same title again proves that the dialog survived the key and gives the key
    // time to be handled first.
    uitest::OnDialog(TitleOf(534), [&](HWND m2) {
      stillOpen = true;
      focusAfterAlt = GetFocus();
      // The plain letter does the same: back to the first of the two.
      PostMessageA(GetFocus(), WM_CHAR, 'b', 0);
      uitest::OnDialog(TitleOf(534), [&](HWND m3) {
        focusAfterChar = GetFocus();
        Press(m3, 910);
      });
    });
  });
  EXPECT_EQ(RunIt(), 85);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(focusAfterAlt, second);
  EXPECT_EQ(focusAfterChar, first);
  EXPECT_EQ(g_script.answer, 910);
  // Record 0 is stepped; at record 1 the question is answered 910, that record is still stepped,
  // and the poll right after it sees the stop. That makes 2 of the 100.
  EXPECT_EQ(g_script.counted, 2) << "the engine stops at its next poll";
}

TEST_F(Run, OneEntryKeepsTheEnginesQuestion) {
  OneEntry();
  g_script.askAt = 1;
  g_script.ask = 512;
  g_script.records = 3;
  PrmOpt(0)->MSG = 0;
  bool asked = false;
  OnMessage(512, [&](HWND m) {
    asked = true;
    Press(m, 905);
  });
  RunIt();
  EXPECT_TRUE(asked);
  EXPECT_EQ(g_script.answer, 905);
}

TEST_F(Run, UtilityDialogStoppedWithZeroReports85) {
  PrmMain(0)->PG = 0x06000024;  // PTOS file copy: dialog 2501, the utility call
  g_script.records = 30;
  g_script.holdUntilReleased = true;
  g_script.result = 0;
  PrmOpt(0)->MSG = 0;
  g_script.atRecord = [&](int i) {
    if (i != 2) return;
    Esc(CurrentProgressDlg()->m_hWnd);
    OnMessage(517, [&](HWND m) { Press(m, 6); });
  };
  g_script.cancelResult = 0;  // the utility ends a stopped run with 0
  // The same 0 from a utility that runs to its end is reported as 84, as the pictures test shows
  // for this job code. Here the user's stop decides.
  EXPECT_EQ(RunIt(), 85);
  EXPECT_EQ(PrmMain(0)->result, 85u);
  EXPECT_EQ(g_script.utilityCalls, 1);
  EXPECT_EQ(g_script.calls, 0);
  EXPECT_FALSE(g_script.hadList) << "no conversion list for a utility";
}

TEST_F(Run, DirectUtilityRunsWithoutADialog) {
  PrmMain(0)->PG = 0x06000025;  // rename
  g_script.records = 3;
  // A value the run cannot produce, to show that the 0 below is really written. This path stores
  // the engine's 0 as it is and does not turn it into 84.
  PrmMain(0)->result = 77;
  EXPECT_EQ(RunJob(nullptr), 0) << "the direct path runs whatever the parent";
  EXPECT_EQ(PrmMain(0)->result, 0u);
  EXPECT_EQ(g_script.utilityCalls, 1);
  EXPECT_FALSE(g_script.hadList);
  EXPECT_EQ(CurrentProgressDlg(), nullptr);
}

TEST_F(Run, DeletionOfSelectedFilesRunsTheConversionCall) {
  // The code belongs to the 0x06 family like the utilities above, yet its dialog makes the
  // conversion call and gets a list of the selected files.
  PrmMain(0)->PG = 0x06000026;
  SetText(PrmMain(0)->IF, sizeof PrmMain(0)->IF, "CUSTMAST");
  PrmOpt(0)->MSG = 0;
  g_script.records = 2;
  EXPECT_EQ(RunIt(), 84);
  EXPECT_EQ(g_script.calls, 1);
  EXPECT_EQ(g_script.utilityCalls, 0);
  EXPECT_TRUE(g_script.hadList);
}

TEST_F(Run, CallbacksWithoutADialog) {
  ASSERT_EQ(CurrentProgressDlg(), nullptr);
  EXPECT_EQ(HostIsCancel(), 0);
  EXPECT_EQ(HostPumpIsCancel(), 0);
  EXPECT_EQ(HostMessage(517), 0);
  EXPECT_EQ(HostGetCount(), 0);
  // These four return nothing that could be checked; the test only requires that they come back
  // without a dialog to act on.
  HostStep();
  HostSetPos(5);
  HostSelectEntry(0);
  HostSetComment("x");
  char* t = HostGetMessageText(84);
  EXPECT_STREQ(t, "正常終了しました");
  delete[] t;
  tagSCRIPTAPIPRM b;
  // Filled with a pattern so that a field BuildHostBlock leaves out shows up as garbage. In
  // particular, list has to be set to null and cannot just happen to be.
  std::memset(&b, 0xAB, sizeof b);
  BuildHostBlock(&b);
  EXPECT_EQ(b.IsCancel, &HostIsCancel);
  EXPECT_EQ(b.prm, PrmMain(0));
  EXPECT_EQ(b.lfdir, PrmLfDir());
  EXPECT_EQ(b.list, nullptr);
}

TEST_F(Run, LaunchersAreRegistered) {
  EXPECT_EQ(reinterpret_cast<void*>(CodeTblGet(0x19000000)), reinterpret_cast<void*>(&RunJob));
  EXPECT_EQ(reinterpret_cast<void*>(CodeTblGet(0x93)), reinterpret_cast<void*>(&RunJob));
  EXPECT_EQ(reinterpret_cast<void*>(CodeTblGet(0x23000000)), reinterpret_cast<void*>(&PlanProgressStep));
  for (uint32_t c : kRunUtilityCodes) EXPECT_EQ(reinterpret_cast<void*>(CodeTblGet(c)), reinterpret_cast<void*>(&RunJob));
  PrmMain(0)->PG = 0x81100005;
  // Called with no parent, this launcher returns the program name for the current PG as an
  // integer. The array belongs to the caller.
  char* name = reinterpret_cast<char*>(FindLauncher(0x91)(nullptr));
  ASSERT_NE(name, nullptr);
  char* expected = GetProgramName(0x81100005);
  EXPECT_STREQ(name, expected);
  delete[] name;
  delete[] expected;
}

TEST_F(Run, PlanProgressSteps) {
  PrmMain(0)->PG = 0x83100002;
  EXPECT_EQ(PlanProgressStep(owner, 4), 0);  // nothing open: nothing happens
  EXPECT_EQ(PlanProgressStep(owner, 9), 0);
  EXPECT_EQ(PlanProgressStep(owner, 6), 0);
  // Step 1 opens the dialog without running it modally, so it returns at once and the later steps
  // act on the open window.
  EXPECT_EQ(PlanProgressStep(owner, 1), 0);
  CProgressDlg* d = PlanProgressDlg();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(CurrentProgressDlg(), d);
  EXPECT_EQ(PlanProgressStep(owner, 1), 0);
  EXPECT_EQ(PlanProgressDlg(), d) << "a second step 1 keeps the open dialog";
  char* name = GetProgramName(0x83100002);
  EXPECT_EQ(d->GetWindowText(), name);
  delete[] name;
  PlanProgressStep(owner, 2);
  PlanProgressStep(owner, 3);
  PlanProgressStep(owner, 3);
  // Each step 3 counts one record; the other steps so far add nothing.
  EXPECT_EQ(d->Count(), 2);
  PlanProgressStep(owner, 4);
  char t[64] = {};
  GetDlgItemTextA(d->m_hWnd, kIdStepText, t, sizeof t);
  EXPECT_STREQ(t, "LANPLAN -> ﾜｰｸﾌｧｲﾙ");
  PlanProgressStep(owner, 5);
  GetDlgItemTextA(d->m_hWnd, kIdStepText, t, sizeof t);
  EXPECT_STREQ(t, "ﾜｰｸﾌｧｲﾙ -> Excel");
  EXPECT_EQ(PlanProgressStep(owner, 7), 0);
  EXPECT_EQ(PlanProgressStep(owner, 8), 0);
  EXPECT_EQ(PlanProgressStep(owner, 42), 0);
  // Its button asks 517 for the whole of its life; yes makes step 6 answer 1.
  OnMessage(517, [](HWND m) { Press(m, 6); });
  Press(d->m_hWnd, kIdStop);
  // The timer behind OnMessage ticks every 30 ms until its window is found, so 200 ms of quiet
  // normally sets in only after the question has been answered.
  uitest::Pump(200);
  EXPECT_EQ(PlanProgressStep(owner, 6), 1);
  EXPECT_TRUE(IsWindow(d->m_hWnd)) << "only step 9 closes it";
  EXPECT_EQ(PlanProgressStep(owner, 9), 0);
  EXPECT_EQ(PlanProgressDlg(), nullptr);
  EXPECT_EQ(CurrentProgressDlg(), nullptr);
  EXPECT_EQ(PlanProgressStep(owner, 9), 0);
}

TEST_F(Run, ResizingKeepsTheListAndButtonAnchored) {
  OneEntry();
  PrmOpt(0)->MSG = 0;
  g_script.records = 20;
  RECT list0{}, list1{}, stop0{}, stop1{};
  SIZE minimum{};
  g_script.atRecord = [&](int i) {
    if (i != 5) return;
    HWND d = CurrentProgressDlg()->m_hWnd;
    RECT w;
    GetWindowRect(d, &w);
    MINMAXINFO mm{};
    SendMessageA(d, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    minimum = {mm.ptMinTrackSize.x, mm.ptMinTrackSize.y};
    EXPECT_EQ(minimum.cx, w.right - w.left) << "no smaller than its first size";
    EXPECT_EQ(minimum.cy, w.bottom - w.top);
    EXPECT_EQ(mm.ptMaxTrackSize.x, GetSystemMetrics(SM_CXSCREEN));
    GetWindowRect(GetDlgItem(d, kIdList), &list0);
    GetWindowRect(GetDlgItem(d, kIdStop), &stop0);
    // SWP_NOMOVE keeps the top left corner in place, so the screen rectangles taken before and
    // after can be compared directly: 100 wider and 50 higher.
    SetWindowPos(d, nullptr, 0, 0, w.right - w.left + 100, w.bottom - w.top + 50, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(GetDlgItem(d, kIdList), &list1);
    GetWindowRect(GetDlgItem(d, kIdStop), &stop1);
  };
  RunIt();
  EXPECT_EQ(list1.left, list0.left);
  EXPECT_EQ(list1.top, list0.top);
  EXPECT_EQ(list1.right - list0.right, 100) << "the list keeps its distance to the right edge";
  EXPECT_EQ(list1.bottom - list0.bottom, 50);
  EXPECT_EQ(stop1.left - stop0.left, 100) << "the button keeps its distance to the right edge";
  EXPECT_EQ(stop1.top, stop0.top);
  EXPECT_EQ(stop1.right - stop1.left, stop0.right - stop0.left);
}

TEST_F(Run, AQuitTakenByThePumpIsKept) {
  OneEntry();
  PrmOpt(0)->MSG = 0;
  g_script.records = 200;
  g_script.atRecord = [](int i) {
    // The quit is posted early in a run of 200 records, so the message pump of the run takes it
    // long before the end and has to put it back.
    if (i == 3) PostQuitMessage(7);
  };
  RunIt();
  EXPECT_EQ(g_script.counted, 200) << "the run goes on";
  MSG m;
  bool quit = false;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message == WM_QUIT) quit = m.wParam == 7;
  EXPECT_TRUE(quit) << "the loop that waits for it still gets it";
}

TEST_F(Run, ListWindowRowsRunningEntryAndAnimation) {
  testsupport::TempDir dir;
  // Names from F100 to F129, all of the same length, give 30 entries, more than the list can show
  // at once.
  for (int i = 0; i < 30; ++i) WriteAll(dir.path() + "/F" + std::to_string(100 + i) + ".CSV", "1\r\n");
  PrmMain(0)->PG = 0x81000005;
  PrmOpt(0)->IBMFLG = '1';
  SetText(PrmMain(0)->MF, sizeof PrmMain(0)->MF, Win(dir.path() + "/*.CSV"));
  SetText(PrmMain(0)->MIF, sizeof PrmMain(0)->MIF, "C:\\COMM\\*.*");
  CDialog host;
  ASSERT_TRUE(host.Create(2503, nullptr));
  host.ShowWindow(SW_SHOW);
  auto* list = new CConvListWnd(&host, kIdList, 15003);
  ASSERT_NE(list->m_hWnd, nullptr);
  uitest::Pump();
  ASSERT_EQ(list->GetCount(), 30);
  // The qualified call asks the list box for its rows, while the class's own GetCount gives the
  // number of entries.
  EXPECT_EQ(list->CListBox::GetCount(), 30) << "one row per entry";
  ConvListEntry* e = list->GetEntry(0);
  // An import: the PC file is the source, the communication-data file the target.
  EXPECT_NE(std::string(e->first).find(".CSV"), std::string::npos);
  EXPECT_EQ(std::string(e->second).rfind("C:\\COMM\\", 0), 0u);
  // GetEntry returns an object that the caller must delete.
  delete e;
  // First's return value starts the count and each successful Next adds one, so together they must
  // come to the 30 entries.
  int steps = list->First();
  while (list->Next()) ++steps;
  EXPECT_EQ(steps, 30);
  list->SetCurrent(1);
  EXPECT_EQ(list->GetCurSel(), 1);
  list->SetCurrent(25);  // past the visible rows: running, but the list does not scroll
  EXPECT_EQ(list->Current(), 25);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(list->SendMessage(LB_GETTOPINDEX), 0);
  list->SetComment("変換中");
  EXPECT_STREQ((*list->List())[25]->comment, "変換中");
  // The ticks are sent straight to the window and no messages are pumped in between, so the frame
  // does not depend on real time.
  for (int i = 0; i < 6; ++i) list->SendMessage(WM_TIMER, 100);
  EXPECT_EQ(list->Frame(), 1) << "six frames, then the first again";
  list->SetFinished();
  list->SendMessage(WM_TIMER, 100);
  EXPECT_TRUE(list->Finished());
  host.DestroyWindow();
  uitest::Pump();
}

TEST_F(Run, ListWindowWithoutSourceNamesHasNoArrows) {
  // A deletion of selected files: office names only.
  PrmMain(0)->PG = 0x06000026;
  filprm_s* f = PrmFilSel();
  f->count = 2;
  f->selCount = 2;
  // Copied without a NUL: SetUp has cleared the block, so the bytes that follow are already zero.
  std::memcpy(f->name[0], "CUSTMAST", 8);
  std::memcpy(f->name[1], "SALES", 5);
  f->sel[0] = f->sel[1] = '1';
  CDialog host;
  ASSERT_TRUE(host.Create(2503, nullptr));
  auto* list = new CConvListWnd(&host, kIdList, 15003);
  ASSERT_EQ(list->GetCount(), 2);
  ConvListEntry* e = list->GetEntry(1);
  EXPECT_STREQ(e->first, "");
  EXPECT_STREQ(e->second, "SALES");
  delete e;
  host.DestroyWindow();
  uitest::Pump();
}

// Pictures of each progress dialog while its run goes on and when it has finished; the
// texts are checked first.
TEST_F(Run, PicturesOfEachProgressDialog) {
  struct Case {
    uint32_t pg;
    const char* name;
    bool bar;
  } cases[] = {
      {0x81100005, "progress_2500", false},
      {0x06000024, "progress_2501", false},
      {0x06000028, "progress_2502", true},
      {0x06000026, "progress_2503", false},
  };
  std::string peer = testsupport::BinaryDir() + "/run-peer";
  CreateDirectoryA(peer.c_str(), nullptr);
  for (const Case& c : cases) {
    OneEntry(c.pg);
    SetText(PrmMain(0)->IF, sizeof PrmMain(0)->IF, "CUSTMAST");
    PrmMain(0)->ID = 0x90;
    g_script = Script{};
    g_script.records = 40;
    // Checks the button text and the title before it takes the picture, then notes the picture's
    // name and size for this dialog.
    auto picture = [&](HWND d, const std::string& name, const char* stop) {
      char t[64] = {};
      GetDlgItemTextA(d, kIdStop, t, sizeof t);
      EXPECT_STREQ(t, stop) << name;
      char* prog = GetProgramName(c.pg);
      EXPECT_EQ(CWnd::FromHandlePermanent(d)->GetWindowText(), prog) << name;
      delete[] prog;
      std::string png = uitest::ScreenshotPath(name + ".png");
      EXPECT_TRUE(testsupport::CaptureWindowPng(d, png)) << name;
      RECT r;
      GetWindowRect(d, &r);
      // Opened for appending, so the lines of all dialogs collect in one file, and running the
      // test again adds to it.
      std::ofstream(peer + "/pictures.txt", std::ios::app)
          << name << ".png " << (r.right - r.left) << " " << (r.bottom - r.top) << "\n";
    };
    g_script.atRecord = [&](int i) {
      if (i != 20) return;
      CProgressDlg* p = CurrentProgressDlg();
      // Only the dialog marked with a bar gets a position; 50 puts it halfway, in step with record
      // 20 of 40.
      if (c.bar) p->SetPos2(50);
      p->Refresh();
      HostSetComment("変換中");
      // No messages are dispatched between here and the capture, so the pending paint has to be
      // forced now or the picture would miss the comment.
      UpdateWindow(p->m_hWnd);
      picture(p->m_hWnd, std::string(c.name) + "_running", "中止(&S)");
    };
    // Armed before the run starts. There is only one slot for an expected dialog, so the record
    // hook must not arm another one in the meantime.
    OnMessage(84, [&](HWND m) {
      HWND d = CurrentProgressDlg()->m_hWnd;
      UpdateWindow(d);
      picture(d, std::string(c.name) + "_finished", "終了(&X)");
      Press(m, 1);
    });
    EXPECT_EQ(RunIt(), 84) << c.name;
  }
  // The LANPLAN reading progress, open between its steps 1 and 9.
  PrmMain(0)->PG = 0x83100002;
  PlanProgressStep(owner, 1);
  PlanProgressStep(owner, 2);
  for (int i = 0; i < 1234; ++i) PlanProgressStep(owner, 3);
  PlanProgressStep(owner, 4);
  PlanProgressStep(owner, 7);
  HWND plan = PlanProgressDlg()->m_hWnd;
  UpdateWindow(plan);
  char t[64] = {};
  GetDlgItemTextA(plan, kIdStepText, t, sizeof t);
  // Still the text of step 4: step 7 leaves it alone.
  EXPECT_STREQ(t, "LANPLAN -> ﾜｰｸﾌｧｲﾙ");
  EXPECT_EQ(PlanProgressDlg()->CounterCtl()->Value(), 1234);
  std::string png = uitest::ScreenshotPath("progress_2505_running.png");
  EXPECT_TRUE(testsupport::CaptureWindowPng(plan, png));
  RECT r;
  GetWindowRect(plan, &r);
  std::ofstream(peer + "/pictures.txt", std::ios::app)
      << "progress_2505_running.png " << (r.right - r.left) << " " << (r.bottom - r.top) << "\n";
  // Closes the dialog, which would otherwise stay the current one for later tests that expect
  // none.
  PlanProgressStep(owner, 9);
}

}  // namespace
