/*
 * Parses the maker, model and type files from byte strings and keeps the state of the selection
 * screen built on them. Choosing a maker rereads the model list, choosing a model fills the five
 * slots, and pressing an enabled slot sets the chosen type and ends the screen. The judgement
 * floppy is a second way to the same end. The window passes in indexes and file contents and reads
 * the state back, so no file is opened here.
 */
#include "app/shell/screens/fdctype_core.h"

#include <cstdio>

namespace fdctype {

// A CR is dropped only directly before an LF; a lone CR stays in the line. The LF counts towards
// the 8191 bytes, so 8191 characters followed by LF give two pieces, the second just the LF.
std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    cur += c;
    if (c == '\n' || cur.size() == 8191) {
      lines.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

int32_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Capping at each digit keeps any number of digits from overflowing the 64-bit value. The cap
    // is 0x80000000 rather than 0x7FFFFFFF so that the smallest negative int32_t can still be
    // reached.
    if (v > 0x80000000ll) v = 0x80000000ll;
  }
  if (neg) v = -v;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<int32_t>(v);
}

std::vector<Maker> ReadMakers(const std::optional<std::string>& kisyuMst) {
  std::vector<Maker> out;
  if (!kisyuMst) return out;
  for (const std::string& line : TextLines(*kisyuMst)) {
    // The last byte is taken for the line break, also on a last line without one.
    std::string text = line.size() > 6 ? line.substr(5, line.size() - 6) : std::string();
    out.push_back({LeadingNumber(line), text});
  }
  // Added even when the file is empty, so an empty maker list means that the file could not be
  // opened.
  out.push_back({kJudgementMaker, "機種判定用 FD から機種タイプを設定します"});
  return out;
}

std::vector<Model> ReadModels(const std::optional<std::string>& kisyu, int32_t maker) {
  std::vector<Model> out;
  if (!kisyu) return out;
  for (const std::string& line : TextLines(*kisyu)) {
    // A model line needs its 67th byte to be 0 or 1. The five type columns are 5 bytes wide from
    // offset 37, so the last one covers 57 to 61 and lies inside any line that passes.
    if (line.size() < 67 || (line[66] != '0' && line[66] != '1')) continue;
    if (LeadingNumber(line.substr(0, 5)) != maker) continue;
    Model m{maker, line.substr(5, 30), {}};
    bool any = false;
    for (int k = 0; k < 5; ++k) {
      m.types[k] = static_cast<int16_t>(LeadingNumber(line.substr(37 + 5 * k, 5)));
      if (m.types[k] != 0 && m.types[k] != kNone) any = true;
    }
    if (any) out.push_back(m);
  }
  return out;
}

std::optional<int32_t> ReadFdcReg(const std::string& bytes) {
  // Only the first 255 bytes are looked at, so a number after that is not found.
  std::vector<std::string> lines = TextLines(bytes.substr(0, 255));
  if (lines.empty()) return std::nullopt;
  int32_t v = LeadingNumber(lines[0]);
  if (v < 1 || v > 9998) return std::nullopt;
  return v;
}

Screen::Screen(std::optional<std::string> kisyuMst, std::optional<std::string> kisyu)
    : kisyu_(std::move(kisyu)), makers_(ReadMakers(kisyuMst)) {
  if (!makers_.empty()) {
    makerIndex_ = 0;
    maker_ = makers_[0].number;
  }
  judgement_ = false;
  // The slots are cleared before FillModels, because a maker with a single model has it selected
  // there at once, which fills them again.
  ClearSlots();
  FillModels();
  chosen_ = kNone;
}

void Screen::ClearSlots() {
  for (int k = 0; k < 5; ++k) {
    slotText_[k] = " ";
    slotOn_[k] = false;
  }
}

std::vector<std::string> Screen::ModelTexts() const {
  std::vector<std::string> t;
  if (models_.size() > 1) t.push_back("***** 機種名を選択して下さい *****");
  for (const Model& m : models_) t.push_back(m.name);
  return t;
}

void Screen::FillModels() {
  models_ = ReadModels(kisyu_, maker_);
  modelIndex_ = -1;
  if (!kisyu_) {
    modelSel_ = -1;
    return;
  }
  modelSel_ = models_.empty() ? -1 : 0;
  if (models_.size() == 1) SelectModel(0);
}

void Screen::SelectMaker(int index) {
  if (index < 0 || index >= static_cast<int>(makers_.size())) return;
  makerIndex_ = index;
  maker_ = makers_[index].number;
  judgement_ = maker_ == kJudgementMaker;
  ClearSlots();
  FillModels();
}

void Screen::SelectModel(int index) {
  modelIndex_ = -1;
  const int shown = static_cast<int>(ModelTexts().size());
  if (index < 0 || index >= shown) return;
  modelSel_ = index;
  if (models_.size() > 1 && index == 0) return;
  // With several models, row 0 is the placeholder and the list runs one ahead of models_: row 2 is
  // models_[1]. A single model has no placeholder.
  const int m = models_.size() > 1 ? index - 1 : index;
  modelIndex_ = m;
  ClearSlots();
  for (int k = 0; k < 5; ++k) {
    int16_t t = models_[m].types[k];
    // Only types 1 to 9998 enable a slot; 0 and kNone leave it blank and disabled.
    if (t > 0 && t < kNone) {
      slotText_[k] = std::to_string(t);
      slotOn_[k] = true;
    }
  }
}

void Screen::PressSlot(int slot) {
  if (slot < 0 || slot >= 5 || !slotOn_[slot]) return;
  int32_t v = LeadingNumber(slotText_[slot]);
  if (v > 0) {
    chosen_ = v;
    end_ = End::kOk;
  }
}

// Only a readable type ends the screen; the other two notes leave it open and the earlier choice
// unchanged.
Screen::Note Screen::ReadJudgementFloppy(const std::optional<std::string>& fdcreg) {
  if (!fdcreg) return Note::kNotJudgementFd;
  std::optional<int32_t> v = ReadFdcReg(*fdcreg);
  if (!v) return Note::kTypeUnreadable;
  chosen_ = *v;
  end_ = End::kOk;
  return Note::kTypeRead;
}

}  // namespace fdctype
