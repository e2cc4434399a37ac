// A recording view, a scripted host and a binding host over the linked-in rawfdd entry
// points, shared by the probe's tests.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/rawfdd/rawfdd.h"
#include "probemach/probe.h"
#include "testsupport/driverhosts.h"

namespace probetest {

// Sets hold only the exceptions, so a control that was never touched counts as visible, enabled
// and unchecked.
class FakeView : public probemach::View {
 public:
  void SetText(int id, const std::string& t) override { text[id] = t; }
  std::string Text(int id) override { return text[id]; }
  // Taking .second turns the insert result into a bool; without it the two arms of the conditional
  // would have no common type with erase's count.
  void Show(int id, bool s) override { (s ? hidden.erase(id) : hidden.insert(id).second); }
  void Enable(int id, bool e) override { (e ? disabled.erase(id) : disabled.insert(id).second); }
  bool Checked(int id) override { return checked.count(id) != 0; }
  void SetChecked(int id, bool on) override { (on ? checked.insert(id).second : checked.erase(id)); }
  void ListClear(int id) override { lists[id].clear(); }
  void ListAdd(int id, const std::string& t) override { lists[id].push_back(t); }
  void ListSetRow(int id, int row, const std::string& t) override {
    // at() throws for a row that ListAdd has not created, so a wrong index stops the test instead
    // of growing the list.
    lists[id].at(static_cast<size_t>(row)) = t;
  }
  void ListSelect(int id, int row) override { selection[id] = row; }
  // The count check keeps a read from inserting row 0; before any ListSelect the answer is -1.
  int ListSelection(int id) override { return selection.count(id) ? selection[id] : -1; }
  void SetExpanded(bool e) override { expanded = e; }
  void Centre() override { centred = true; }
  void Close() override { closed = true; }

  bool Visible(int id) const { return hidden.count(id) == 0; }
  bool Enabled(int id) const { return disabled.count(id) == 0; }
  // Cell(2, 1) reads id 1040 + 6 + 1 = 1047. It cannot be const, since operator[] adds an empty
  // string for a cell not yet written.
  std::string Cell(int row, int op) { return text[IDC_CELL + row * 3 + op]; }

  std::map<int, std::string> text;
  std::set<int> hidden, disabled, checked;
  std::map<int, std::vector<std::string>> lists;
  std::map<int, int> selection;
  bool expanded = true, centred = false, closed = false;
};

struct Box {
  std::string text, caption;
  bool operator==(const Box&) const = default;
};

class FakeHost : public probemach::Host {
 public:
  uint32_t WindowsVersion() override { return version; }
  bool ShiftHeld() override { return shift; }
  bool CtrlHeld() override { return ctrl; }
  std::string SystemFolder() override { return systemFolder; }
  std::string ProgramFolder() override { return programFolder; }
  std::string CurrentFolder() override { return currentFolder; }
  std::string JudgementFile() override { return judgementFile; }
  bool Ask(const std::string& t, const std::string& c) override {
    asked.push_back({t, c});
    // Scripted answers are used up from the front and then every question gets Yes: {false}
    // refuses the first box and accepts the later ones.
    if (answers.empty()) return true;
    bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void Tell(const std::string& t, const std::string& c) override { told.push_back({t, c}); }
  int GetFdcMachineType() override { return fdc; }
  int ReadOmachineType() override { return ini; }
  int SetFdcMachineType(int t) override {
    setCalls.push_back(t);
    if (setResult == 0) fdc = t;
    // Results -1, -3 and -4 change the stored type but leave fdc alone, 0 changes both, and
    // another value such as -2 changes neither. The call is recorded in each case.
    if (setResult == 0 || setResult == -1 || setResult == -3 || setResult == -4) ini = t;
    return setResult;
  }
  int WriteOmachineType(int t) override {
    writeCalls.push_back(t);
    // Nonzero means success here, the reverse of setResult, where 0 does.
    if (writeResult) ini = t;
    return writeResult;
  }
  bool MakeWritable(const std::string&) override { return writable; }
  const char* EnableShutdownPrivilege() override { return privilegeStep; }
  void Restart() override { ++restarts; }
  void Pump() override {
    ++pumps;
    // The count is raised first, so the callback sees 1 on the first pump and a test can act at a
    // chosen one, for instance by calling SetAbort.
    if (onPump) onPump(pumps);
  }
  void DrawOnScreen(const std::string& t) override { drawn.push_back(t); }

  // Low byte 5 is the major version, the next byte 1 the minor, and 0x0A28 is build 2600; the
  // clear top bit marks the NT family.
  uint32_t version = 0x0A280105;  // Windows XP
  bool shift = false, ctrl = false;
  std::string systemFolder, programFolder, currentFolder, judgementFile;
  std::vector<bool> answers;
  std::vector<Box> asked, told;
  int fdc = -1, ini = 0, setResult = 0, writeResult = 1;
  std::vector<int> setCalls, writeCalls;
  bool writable = true;
  const char* privilegeStep = nullptr;
  int restarts = 0, pumps = 0;
  std::function<void(int)> onPump;
  std::vector<std::string> drawn;
};

// The PC the binding sees; each library number loads the linked-in entry points under the
// library's own name, so the model keys of that library apply.
class BindingHost : public rawfddio::LinkedHost {
 public:
  int WindowsCode() override { return windowsCode; }
  int FloppyDriverKind() override { return driverKind; }
  int FdcMachineType() override { return fdc ? *fdc : -3; }
  int OmachineType() override { return ini ? *ini : 0; }
  int KeyboardSubtype() override { return keyboard; }
  void ShowMessage(const char* t, const char* c) override { messages.push_back({t, c}); }
  void* Load(int number) override {
    static const char* const names[] = {"", "rawfdd32", "rawfddnt", "rawfddntv", "rawfddXP"};
    loads.push_back(number);
    // The name must be set before LinkedHost::Load runs. Numbers outside 1 to 4 keep the previous
    // name and are still passed on.
    if (number >= 1 && number <= 4) rawfdd::SetLibraryName(names[number]);
    return LinkedHost::Load(number);
  }

  int windowsCode = 2001, driverKind = 4, keyboard = 0;
  // Not owned, and read at each call, so later changes in the probe host show through; the
  // pointed-to ints must outlive this object. Left null, fdc reports -3 and ini 0.
  const int* fdc = nullptr;  // the probe host's values, so both sides agree
  const int* ini = nullptr;
  std::vector<int> loads;
  std::vector<Box> messages;
};

}  // namespace probetest
