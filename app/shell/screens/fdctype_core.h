// The floppy-controller type screen without its window: the maker and model lists read from
// KisyuMst.txt and Kisyu.txt, the judgement floppy's FDCREG.SYS, and what each control does.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fdctype {

constexpr int32_t kNone = 9999;            // no type chosen
constexpr int32_t kJudgementMaker = 9998;  // the maker entry that reads the floppy

struct Maker {
  int32_t number;
  std::string text;
};
struct Model {
  int32_t maker;
  std::string name;               // 30 bytes as stored, blanks kept
  std::array<int16_t, 5> types;   // first to fifth choice
};

// The lines a text-mode read with a buffer of 8192 gives: CR LF read as LF, each piece
// keeping its LF; a longer line comes in pieces of 8191 bytes.
std::vector<std::string> TextLines(const std::string& bytes);
// The number at the start of a text as atoi reads it (blanks, a sign, digits), clamped.
int32_t LeadingNumber(const std::string& text);

// KisyuMst.txt's entries in file order (nullopt: the file could not be opened, nothing is
// listed); the judgement-floppy entry comes last.
std::vector<Maker> ReadMakers(const std::optional<std::string>& kisyuMst);
// Kisyu.txt's model lines of one maker that name at least one type.
std::vector<Model> ReadModels(const std::optional<std::string>& kisyu, int32_t maker);
// FDCREG.SYS: the type its first line names, or nullopt when it names none of 1 to 9998.
std::optional<int32_t> ReadFdcReg(const std::string& bytes);

// The screen's state; the window shows it and sends it the user's acts.
class Screen {
 public:
  enum class End { kOpen, kOk, kCancel };
  enum class Note { kNone, kNotJudgementFd, kTypeRead, kTypeUnreadable };

  Screen(std::optional<std::string> kisyuMst, std::optional<std::string> kisyu);

  const std::vector<Maker>& Makers() const { return makers_; }
  int MakerIndex() const { return makerIndex_; }
  // The model list's texts (the placeholder first when more than one model) and selection.
  std::vector<std::string> ModelTexts() const;
  int ModelSelection() const { return modelSel_; }
  bool JudgementMode() const { return judgement_; }
  // The five slots: the value text (" " when cleared) and whether it is enabled.
  const std::array<std::string, 5>& SlotTexts() const { return slotText_; }
  const std::array<bool, 5>& SlotEnabled() const { return slotOn_; }
  int32_t Chosen() const { return chosen_; }
  End Ended() const { return end_; }

  void SelectMaker(int index);
  void SelectModel(int index);
  void PressSlot(int slot);
  // The judgement floppy: null when a:\FDCREG.SYS cannot be opened.
  Note ReadJudgementFloppy(const std::optional<std::string>& fdcreg);
  void Ok() { end_ = End::kOk; }
  void Cancel() { end_ = End::kCancel; }

 private:
  void ClearSlots();
  void FillModels();

  std::optional<std::string> kisyu_;
  std::vector<Maker> makers_;
  std::vector<Model> models_;
  int makerIndex_ = -1;
  int32_t maker_ = 0;
  int modelSel_ = -1;
  int modelIndex_ = -1;
  bool judgement_ = false;
  std::array<std::string, 5> slotText_;
  std::array<bool, 5> slotOn_{};
  int32_t chosen_ = kNone;
  End end_ = End::kOpen;
};

}  // namespace fdctype
