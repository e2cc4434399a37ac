// The progress dialog over the real engine: a communication-data file made here, exported
// to CSV and imported back, with the test's keys posted from inside the engine's own cancel
// polls (so the run is still going when they arrive). The exported CSV and the screenshots
// are left in <build>/run-peer for the outside reader (progress_peer.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/catalogue/msgcat.h"
#include "app/shell/controls/reccounter.h"
#include "app/shell/run/progressdlg.h"
#include "app/shell/run/runjob.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

// Ten digits plus ten blanks. The field definition, the record data and the MIR and MIB parameters
// must all agree on this length.
constexpr int kRecLen = 20;

std::string Win(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// Text that doesn't fit is cut to size - 1 bytes, and the zero fill supplies the terminator:
// "ABCD" in a 4-byte field becomes "ABC". size must not be 0, because size - 1 would wrap.
void SetText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size - 1);
}

// Builds the title by which a message's dialog is awaited, the caption followed by the number, as
// in "... (517)".
std::string TitleOf(int32_t number) {
  MsgView v{};
  if (!FindMessage(number, &v)) return "?";
  return std::string(v.caption) + " (" + std::to_string(number) + ")";
}

// Posting returns before the dialog reacts, so a handler can press a button and still register the
// next expected dialog before this one closes.
void Press(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Binary mode keeps CR LF pairs as they are. A file that can't be opened reads as an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// The field file: "V30", the count, one 23-byte definition per field.
void WriteFieldFile(const std::string& path) {
  std::string f = "V30";
  // The explicit length keeps the zero byte, at which a plain literal would end.
  f += std::string("\x01\x00", 2);
  std::string name = "NUMBER    ";
  f += name + "AK";
  // Low byte first, so 20 is written as 14 00.
  auto u16 = [&](int v) { f += static_cast<char>(v & 0xFF); f += static_cast<char>(v >> 8); };
  u16(kRecLen);  // digits
  u16(0);        // decimals
  f += '\x01';   // level
  f += '\x01';   // repeat
  u16(kRecLen);  // bytes in the record
  u16(kRecLen);  // characters on the PC side
  f += '\x00';
  Write(path, f);
}

// Records of ten EBCDIC digits (their number) and ten EBCDIC blanks.
void WriteCommFile(const std::string& path, int records) {
  std::string all;
  all.reserve(size_t(records) * kRecLen);
  char digits[16];
  // Record 1 is nine F0 bytes, one F1 and ten 40 bytes. Numbering starts at 1, so the last record
  // carries the count.
  for (int n = 1; n <= records; ++n) {
    std::snprintf(digits, sizeof digits, "%010d", n);
    for (int k = 0; k < 10; ++k) all += static_cast<char>(0xF0 + (digits[k] - '0'));
    all.append(10, '\x40');
  }
  Write(path, all);
}

std::string PeerDir() {
  std::string d = testsupport::BinaryDir() + "/run-peer";
  // The result is ignored because the folder may remain from an earlier run.
  CreateDirectoryA(d.c_str(), nullptr);
  return d;
}

// The engine as it is, with the test's hand at one of its cancel polls.
int32_t (*g_realPoll)() = nullptr;
int g_polls = 0, g_actAt = -1;
std::function<void()> g_act;
// Polls count from 1, and the equality test lets the action run once, even if polling goes on
// while it is active. The default of -1 is never reached.
int32_t PollWithHand() {
  if (++g_polls == g_actAt && g_act) g_act();
  return g_realPoll();
}
// Saves the engine block's own poll and puts PollWithHand in its place before the conversion
// starts. The block must arrive with the real poll, or PollWithHand would end up calling itself.
uint32_t ConvertWithHand(tagSCRIPTAPIPRM* h) {
  g_realPoll = h->IsCancel;
  h->IsCancel = PollWithHand;
  return ConvertDLL(h);
}
const RunEngine kWithHand{ConvertWithHand, nullptr};

// Texts of the dialog before its picture, then the picture and its size for the reader.
void Picture(HWND d, const std::string& name, const char* stopText) {
  char t[64] = {};
  GetDlgItemTextA(d, kIdStop, t, sizeof t);
  EXPECT_STREQ(t, stopText) << name;
  char* prog = GetProgramName(PrmMain(0)->PG);
  char title[128] = {};
  GetWindowTextA(d, title, sizeof title);
  EXPECT_STREQ(title, prog) << name;
  // GetProgramName returns an array the caller frees, here after its last use in the title check.
  delete[] prog;
  GetDlgItemTextA(d, kIdPath, t, sizeof t);
  EXPECT_NE(std::string(t).find("＝>"), std::string::npos) << name;
  std::string png = uitest::ScreenshotPath(name + ".png");
  EXPECT_TRUE(testsupport::CaptureWindowPng(d, png)) << name;
  RECT r;
  GetWindowRect(d, &r);
  // Append mode collects the pictures of several calls, and of repeated runs, in one list.
  std::ofstream sizes(PeerDir() + "/pictures.txt", std::ios::app);
  sizes << name << ".png " << (r.right - r.left) << " " << (r.bottom - r.top) << "\n";
}

// The parameter blocks and the poll hook are globals shared by the tests, so SetUp resets them
// before each run. Tests then set only what differs, and RunJob does the work.
class EngineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY k;
    RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k);
    RegCloseKey(k);
    *PrmMain(0) = qbnprm_s{};
    *PrmOpt(0) = optprm_s{};
    *PrmFilSel() = filprm_s{};
    // Defaults go onto zeroed blocks, and the settings below must follow this call so that it
    // can't replace them.
    GetInitPrm(PrmMain(0), PrmOpt(0));
    PrmOpt(0)->IBMFLG = '1';
    PrmOpt(0)->MSG = 1;
    qbnprm_s* p = PrmMain(0);
    p->MIR = p->MIB = kRecLen;
    fld = Win(dir.path() + "/NUMBER.FLD");
    WriteFieldFile(fld);
    SetText(p->FF, sizeof p->FF, fld);
    g_polls = 0;
    g_actAt = -1;
    g_act = nullptr;
    SetRunEngine(&kWithHand);
    owner = new CWnd;
    owner->CreateEx(0, "Static", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  }
  void TearDown() override {
    SetRunEngine(nullptr);
    delete owner;
    // Handles messages still queued, so that they don't reach the next test's windows.
    uitest::Pump();
  }
  // An export of `records` records of the communication-data file to `csv`.
  void Export(int records, const std::string& csv) {
    std::string comm = Win(dir.path() + "/NUMBERS.DAT");
    WriteCommFile(comm, records);
    PrmMain(0)->PG = 0x81100005;
    SetText(PrmMain(0)->MIF, sizeof PrmMain(0)->MIF, comm);
    SetText(PrmMain(0)->MF, sizeof PrmMain(0)->MF, Win(csv));
    // An export left by an earlier run can't satisfy the line count this way.
    std::remove(csv.c_str());
  }
  static int Lines(const std::string& path) {
    std::string b = Bytes(path);
    int n = 0;
    for (char c : b) n += c == '\n';
    return n;
  }
  testsupport::TempDir dir;
  std::string fld;
  CWnd* owner = nullptr;
};

TEST_F(EngineRun, NoToTheStopQuestionFinishesWithEveryRecord) {
  constexpr int kRecords = 30000;
  std::string csv = PeerDir() + "/export.csv";
  Export(kRecords, csv);
  int shown = -1;
  std::vector<std::string> seen;
  // Must fall before the engine's last poll for 30000 records. Otherwise the action never runs and
  // seen stays empty.
  g_actAt = 10000;
  g_act = [&] {
    HWND d = CurrentProgressDlg()->m_hWnd;
    CurrentProgressDlg()->Refresh();
    // Paints at once, so the capture shows the current state.
    UpdateWindow(d);
    Picture(d, "progress_2500_running", "中止(&S)");
    testsupport::PostKey(VK_RETURN, d);  // nothing
    testsupport::PostKey(VK_ESCAPE, d);
    // The handler runs after this action has returned, so d is captured by value. seen and shown
    // can be references because the test body is still waiting in RunJob.
    uitest::OnDialog(TitleOf(517), [&, d](HWND m) {
      seen.push_back("517");
      // 7 answers No, and the next test sends 6 for Yes.
      Press(m, 7);
      uitest::OnDialog(TitleOf(84), [&, d](HWND m2) {
        seen.push_back("84");
        // Read while message 84 is still open, since the progress dialog has to exist for its
        // counter to be asked.
        shown = CurrentProgressDlg()->CounterCtl()->Value();
        CurrentProgressDlg()->CounterCtl()->Update();
        Picture(d, "progress_2500_finished", "終了(&X)");
        Press(m2, 1);
      });
    });
  };
  EXPECT_EQ(RunJob(owner), 84);
  EXPECT_EQ(PrmMain(0)->result, 84u);
  EXPECT_EQ(seen, (std::vector<std::string>{"517", "84"}));
  EXPECT_EQ(shown, kRecords) << "the counter shows the entry's count";
  EXPECT_EQ(Lines(csv), kRecords);
  std::ofstream(PeerDir() + "/export.count") << kRecords << "\n";
}

TEST_F(EngineRun, YesToTheStopQuestionGives85ShownAndStored) {
  std::string csv = dir.path() + "/stopped.csv";
  Export(30000, csv);
  bool shown85 = false;
  g_actAt = 100;
  g_act = [&] {
    HWND d = CurrentProgressDlg()->m_hWnd;
    testsupport::PostKey(VK_ESCAPE, d);
    uitest::OnDialog(TitleOf(517), [&, d](HWND m) {
      Press(m, 6);
      uitest::OnDialog(TitleOf(85), [&, d](HWND m2) {
        shown85 = true;
        Press(m2, 1);
        // Esc after the end closes the dialog.
        char* name = GetProgramName(PrmMain(0)->PG);
        // After 85 the progress dialog stays up under the program's name, and RunJob returns only
        // once it is closed.
        uitest::OnDialog(name, [](HWND idle) { testsupport::PostKey(VK_ESCAPE, idle); });
        delete[] name;
      });
    });
  };
  EXPECT_EQ(RunJob(owner), 85);
  EXPECT_TRUE(shown85);
  EXPECT_EQ(PrmMain(0)->result, 85u);
  EXPECT_EQ(LastRunResult(), 85);
}

// No dialog handler is registered here, so the run has to end without waiting for an answer.
TEST_F(EngineRun, MessagesOffCloseTheDialogByItself) {
  std::string csv = dir.path() + "/quiet.csv";
  Export(500, csv);
  PrmOpt(0)->MSG = 0;
  EXPECT_EQ(RunJob(owner), 84);
  EXPECT_EQ(Lines(csv), 500);
}

TEST_F(EngineRun, ImportOntoExistingFilesStopAllLeavesBothUntouched) {
  // Two CSV files imported into communication data whose files are already there.
  std::string in = dir.path() + "/in", out = dir.path() + "/out";
  CreateDirectoryA(in.c_str(), nullptr);
  CreateDirectoryA(out.c_str(), nullptr);
  Write(in + "/A.CSV", "0000000001\r\n0000000002\r\n");
  Write(in + "/B.CSV", "0000000003\r\n");
  // The old contents are as long as the imported records would be, two and one times 20 bytes, but
  // use bytes no such record holds. Only a comparison of contents can show an overwrite.
  const std::string oldA(40, '\x5C'), oldB(20, '\x7B');
  Write(out + "/A.CSV", oldA);
  Write(out + "/B.CSV", oldB);
  PrmMain(0)->PG = 0x81000005;
  SetText(PrmMain(0)->MF, sizeof PrmMain(0)->MF, Win(in + "/*.CSV"));
  SetText(PrmMain(0)->MIF, sizeof PrmMain(0)->MIF, Win(out + "/*.*"));
  PrmMain(0)->DM = 0;  // ask what to do with an existing file
  bool asked = false;
  // Registered before RunJob, not from a poll, because the engine raises this question itself. It
  // is answered once for both files.
  uitest::OnDialog(TitleOf(534), [&](HWND m) {
    asked = true;
    Press(m, 910);  // 全て中止
    uitest::OnDialog(TitleOf(85), [](HWND m2) {
      Press(m2, 1);
      char* name = GetProgramName(PrmMain(0)->PG);
      uitest::OnDialog(name, [](HWND idle) { testsupport::PostKey(VK_ESCAPE, idle); });
      delete[] name;
    });
  });
  EXPECT_EQ(RunJob(owner), 85);
  EXPECT_TRUE(asked);
  EXPECT_EQ(PrmMain(0)->result, 85u);
  EXPECT_EQ(Bytes(out + "/A.CSV"), oldA);
  EXPECT_EQ(Bytes(out + "/B.CSV"), oldB);
}

}  // namespace
