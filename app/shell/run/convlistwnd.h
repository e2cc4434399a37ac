// The list of a conversion run: one row per entry, source -> target and its comment, the
// running entry yellow with a moving arrow, finished ones grey.
#pragma once
#include <cstdint>

#include "engine/core/xfm.h"
#include "platform/classlib/classlib.h"

struct ConvListEntry {
  const char* first;   // the source
  const char* second;  // the target
  const char* comment;
  int32_t kind;
};

class CConvListWnd : public CListBox {
 public:
  CConvListWnd(CDialog* parent, int id, int bitmapId);
  ~CConvListWnd() override;

  void SetCurrent(int32_t index);
  void SetComment(const char* text);
  void SetFinished() { finished_ = 1; }
  int32_t GetCount() const { return list_ ? list_->Count() : 0; }
  ConvListEntry* GetEntry(int32_t i) const;  // new; the caller deletes it
  int First();
  int Next();
  qbnprm_s* GetPrm(int32_t i) { return list_->SetPrm(i); }
  CConvList* List() const { return list_; }
  int32_t Current() const { return current_; }
  int32_t Frame() const { return frame_; }
  bool Finished() const { return finished_ != 0; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  void DrawItem(DRAWITEMSTRUCT* d) override;
  void MeasureItem(MEASUREITEMSTRUCT* m) override;

 private:
  int32_t finished_ = 0;
  uint32_t direction_ = 0;
  HBRUSH yellow_ = nullptr;
  HBITMAP arrows_ = nullptr;
  HFONT commentFont_ = nullptr;
  HFONT nameFont_ = nullptr;
  int32_t frame_ = 1;
  int32_t itemHeight_ = 0;
  int32_t arrowWidth_ = 0;
  int32_t current_ = 0;
  int32_t longestFirst_ = 0;
  int32_t longestSecond_ = 0;
  int32_t cursor_ = 0;
  int32_t xWidth_ = 0;
  int32_t xHeight_ = 0;
  bool access_ = false;
  CConvList* list_ = nullptr;
};
