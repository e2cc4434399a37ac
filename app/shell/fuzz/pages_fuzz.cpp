// Zelk32.PRM bytes and typed text through the page's control binding, the rules applied on
// leaving a field and the PC file name. Input: op byte, control id (u16), job code (u32),
// text length byte, the text, then Zelk32.PRM (its first word, the main and option blocks).
// Nothing may be written outside the field (and its documented side fields), a stored text
// never ends in half a kanji, and no path reaches 256 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/shell/pages/binding.h"
#include "app/shell/pages/fieldrules.h"
#include "app/shell/pages/fieldtext.h"
#include "common/cp932.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Bytes that may change besides the field itself.
bool SideField(size_t off) {
  return off == 10 ||                      // multiple-files flag
         (off >= 3077 && off < 3081);      // LANFILE data kind
}

void SameOutside(const qbnprm_s& a, const qbnprm_s& b, size_t from, size_t to, size_t from2 = 0, size_t to2 = 0) {
  const uint8_t* x = reinterpret_cast<const uint8_t*>(&a);
  const uint8_t* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof a; ++i) {
    if ((i >= from && i < to) || (i >= from2 && i < to2) || SideField(i)) continue;
    Check(x[i] == y[i]);
  }
}

// The text of the field does not end in a lead byte whose trail byte is missing.
void WholeCharacters(const uint8_t* f, size_t width) {
  size_t i = 0;
  while (i < width && f[i]) {
    if (cp932::IsLead(f[i])) {
      Check(i + 1 < width && f[i + 1] != 0);
      i += 2;
    } else {
      ++i;
    }
  }
}

bool HasNul(const char* f, size_t n) { return std::memchr(f, 0, n) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t op = data[0];
  const uint16_t id = static_cast<uint16_t>(data[1] | data[2] << 8);
  uint32_t job;
  std::memcpy(&job, data + 3, 4);
  size_t len = data[7];
  if (8 + len > size) len = size - 8;
  std::string text(reinterpret_cast<const char*>(data + 8), len);
  text = text.substr(0, text.find('\0'));  // a control's text ends at its NUL
  const uint8_t* prmBytes = data + 8 + len;
  size_t prmSize = size - 8 - len;

  static PrmSet set;
  std::memset(&set, 0, sizeof set);
  if (prmSize > 2) {
    size_t n = prmSize - 2 < sizeof set.prm + sizeof set.opt ? prmSize - 2 : sizeof set.prm + sizeof set.opt;
    uint8_t blocks[sizeof set.prm + sizeof set.opt] = {};
    std::memcpy(blocks, prmBytes + 2, n);
    std::memcpy(&set.prm, blocks, sizeof set.prm);
    std::memcpy(&set.opt, blocks + sizeof set.prm, sizeof set.opt);
  }
  const qbnprm_s before = set.prm;

  // Any bound id, by index, or the id as given.
  const auto& ids = pages::BoundIds();
  const pages::Binding* b = pages::FindBinding(id);
  if (!b) b = pages::FindBinding(ids[id % ids.size()]);

  switch (op % 4) {
    case 0: {  // show, then store the typed text
      (void)pages::ShowText(set.prm, *b);
      pages::StoreText(set, *b, text);
      size_t from = b->offset, to = b->offset + b->width;
      if (b->kind == pages::BindKind::DataName) from = pages::kLabelOffset;
      SameOutside(before, set.prm, from, to);
      uint8_t* f = reinterpret_cast<uint8_t*>(&set.prm) + b->offset;
      if (b->kind != pages::BindKind::Number && b->kind != pages::BindKind::Radio &&
          b->kind != pages::BindKind::Drive && b->kind != pages::BindKind::Check &&
          b->kind != pages::BindKind::KanjiList && b->kind != pages::BindKind::ViewerList &&
          b->kind != pages::BindKind::SheetList && b->kind != pages::BindKind::TableList) {
        if (b->kind != pages::BindKind::DataName) WholeCharacters(f, b->width);
        if (b->kind == pages::BindKind::Path) Check(HasNul(reinterpret_cast<char*>(f), 256));
      }
      break;
    }
    case 1: {  // the leave rules
      auto r = pages::LeaveFieldText(b->id, text, set.prm);
      SameOutside(before, set.prm, 0, 0);
      if (r && pages::IsPathField(b->id)) Check(r->size() < 256 || *r == text);
      break;
    }
    case 2: case 3: {  // the PC file name, forced or not
      auto r = pages::CompletePcFileName(set.prm, set.opt, job, op % 4 == 3, text);
      SameOutside(before, set.prm, offsetof(qbnprm_s, MF), offsetof(qbnprm_s, MF) + 256,
                  offsetof(qbnprm_s, pcExt), offsetof(qbnprm_s, pcExt) + sizeof set.prm.pcExt);
      Check(!r || r->size() < 256);
      if (r) Check(std::string(set.prm.MF) == *r);
      if (std::memcmp(set.prm.MF, before.MF, sizeof before.MF) != 0) Check(HasNul(set.prm.MF, 256));
      for (int i = 0; i < 5; ++i) {
        if (std::memcmp(set.prm.pcExt[i], before.pcExt[i], 11) == 0) continue;
        Check(HasNul(set.prm.pcExt[i], 11));
        WholeCharacters(reinterpret_cast<uint8_t*>(set.prm.pcExt[i]), 11);
      }
      break;
    }
  }
  return 0;
}
