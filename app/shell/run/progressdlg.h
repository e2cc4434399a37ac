// The window in which the engine runs: its first paint calls the engine, the callbacks move
// its counter, bar and list, and the stop button sets the flag the engine polls.
#pragma once
#include <cstdint>

#include "app/shell/framework/dlgbase.h"

class CRecordCounter;
class CConvListWnd;
class CProgressCtrl;

constexpr UINT kMsgProgressAsk = 0x1400;  // wParam message number -> button id
constexpr int kIdStop = 7007;
constexpr int kIdCounter = 8001;
constexpr int kIdList = 8002;
constexpr int kIdPath = 8003;
constexpr int kIdBar = 8004;
constexpr int kIdStepText = 8005;

class CProgressDlg : public CDlgBase {
 public:
  CProgressDlg(UINT dialogId, uint32_t job, CWnd* parent);
  ~CProgressDlg() override;

  int32_t PumpMessages();
  int32_t IsAborted() const { return abort_; }
  int32_t Ask(int32_t number);
  int32_t PhaseInit();
  int32_t PhaseConv();
  int32_t PhaseTerm();
  int32_t Step();
  int32_t SetPos(int32_t value);
  int32_t Refresh();
  int32_t SetPos2(int32_t value);
  void SelectEntry(int32_t index);
  void SetComment(const char* text);
  int32_t Count() const { return counter_; }

  void RunUtility();
  void RunConvert();

  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter never closes it
  void OnCancel() override;
  void OnCtlCommand(int id, int code) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void SetRunning(int32_t running) { running_ = running; }
  int32_t Running() const { return running_; }
  uint32_t Job() const { return job_; }
  UINT DialogId() const { return dialogId_; }
  CConvListWnd* ListWnd() const { return list_; }
  CRecordCounter* CounterCtl() const { return counterCtl_; }

 private:
  void SetListComment(const char* text);
  int32_t PumpQueue(bool force);
  void ShowCounter();
  void Ending(int32_t result);
  void OnSize();
  LRESULT OnAsk(int32_t number);

  RECT windowRect_{};
  int32_t listLeft_ = 0, listTop_ = 0, listRight_ = 0, listBottom_ = 0;
  int32_t pathLeft_ = 0, pathRight_ = 0, pathHeight_ = 0;
  int32_t stopRight_ = 0, stopTop_ = 0, stopWidth_ = 0, stopHeight_ = 0;
  int32_t firstPaint_ = 1;
  uint64_t lastPump_ = 0;
  uint32_t job_ = 0;
  int32_t counter_ = 0;
  int32_t abort_ = 0;
  int32_t stopAll_ = 0;  // the abort came from "全て中止"

  int32_t running_ = 0;
  CRecordCounter* counterCtl_ = nullptr;
  CConvListWnd* list_ = nullptr;
  CProgressCtrl* bar_ = nullptr;
  int32_t counterShown_ = 0;
  int32_t barShown_ = 0;
};
