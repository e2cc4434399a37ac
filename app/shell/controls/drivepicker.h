// The office-computer drive strip of the pages: one small button per diskette unit and per
// PTOS volume of the chosen hard disk, and SELECT, which opens the list of hard disks.
#pragma once
#include <cstdint>
#include <vector>

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/drivelayout.h"
#include "platform/classlib/classlib.h"

class CDriveList;

class CDrivePicker : public CWnd {
 public:
  CDrivePicker();
  CDrivePicker(CDialog* parent, int id);
  ~CDrivePicker() override;

  // codes: the device list ended by 0. A selected index outside the buttons becomes 0.
  void SetDrives(int32_t noHardDisk, const uint16_t* codes, int32_t selected);
  void SelectIndex(int32_t i);
  void SelectValue(int32_t value);
  int32_t GetIndex();  // -1 once after SELECT was pressed
  int32_t GetValue() const;
  void OpenHddList();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  int Count() const { return buttons_.Count(); }
  const DriveButtons& Buttons() const { return buttons_; }
  const DriveStripLayout& Layout() const { return layout_; }
  int FirstVisible() const { return layout_.firstVisible; }
  int Selected() const { return layout_.selected; }
  CDriveList* HddList() const { return list_; }
  void ListGone() { list_ = nullptr; }

  // Seams for tests: the device list (getdevlist2) and the hard-disk change.
  using DeviceListFn = const uint16_t* (*)();
  using DriveModeFn = void (*)(uint16_t pcFiles, uint16_t ptos, uint16_t hddNo);
  static void SetDeviceSource(DeviceListFn list, DriveModeFn mode);
  static const uint16_t* DeviceList();
  static void ChangeDriveMode(uint16_t pcFiles, uint16_t ptos, uint16_t hddNo);

 private:
  void Paint();
  void DrawButton(HDC dc, const RECT& r, int index, bool selected, bool pressedLook);
  void DrawArrow(HDC dc, const RECT& r, int dir, bool held, bool enabled);
  void Scroll(int dir);
  void OnLButtonDown(int x, int y);
  void OnKey(UINT vk);
  void ShowCaret();
  RECT SlotRect(int slot) const;
  void RepaintIndex(int i);

  DriveButtons buttons_;
  DriveStripLayout layout_;
  int32_t held_ = 0;
  int32_t repeat_ = 0;
  int32_t mouseDown_ = 0;
  int32_t selectPressed_ = 0;
  int32_t pressedSlot_ = -1;
  int32_t caretShown_ = 0;
  int32_t deleteOnDestroy_ = 0;
  int32_t noHardDisk_ = 0;
  CDriveList* list_ = nullptr;
};

class CDrivePopup : public CListBox {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }
};

class CDriveList : public CWnd {
 public:
  // A bordered popup under the picker's right end listing the hard-disk codes.
  CDriveList(CDrivePicker* picker, const uint16_t* codes);
  ~CDriveList() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  CDrivePopup* List() const { return list_; }
  int Rows() const { return static_cast<int>(codes_.size()); }

 private:
  CDrivePicker* picker_;
  CDrivePopup* list_ = nullptr;
  std::vector<uint16_t> codes_;
};
