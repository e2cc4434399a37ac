// The RERARID converter dispatcher.
#include "engine/document/lanw.h"

#include <cstring>

#include "engine/core/jobrun.h"
#include "engine/xfm_wiring.h"

namespace {

// Keeps a table of converters by kind and passes each call to the one the run has selected.
// LANW_Init copies the caller's block into the shared one, settles the kind and calls the
// converter's init; Conv, Count and Term look up the same kind again, so they depend on an earlier
// LANW_Init in the same run. The table is shared by the process, the selection belongs to the run.
struct Entry {
  int16_t kind;
  LanwConverter c;
};
struct Table {
  Entry e[32];
  int n = 0;
};
// The converters the engine's start-up registers: the same for every run of the process.
Table& T() {
  static Table t;
  return t;
}
// The converters are registered once for the process; the one chosen is the run's.
struct SelectedKind {
  int16_t kind = 0;
};
int16_t& Selected() { return xfm::JobRun::Current().Part<SelectedKind>().kind; }

const LanwConverter* Find(int16_t kind) {
  for (int i = 0; i < T().n; ++i)
    if (T().e[i].kind == kind) return &T().e[i].c;
  return nullptr;
}

void Upper(char* s, int n) {
  for (int i = 0; i < n && s[i]; ++i) {
    const uint8_t c = uint8_t(s[i]);
    // The second byte of a double-byte character can lie between 'a' and 'z', as in 0x83 0x61, and
    // changing it would give another character; both bytes are passed over.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') s[i] = char(c - 32);
  }
}

}  // namespace

void LanwAddConverter(int16_t kind, const LanwConverter& c) {
  Table& t = T();
  for (int i = 0; i < t.n; ++i)
    if (t.e[i].kind == kind) {
      t.e[i].c = c;
      return;
    }
  if (t.n < 32) t.e[t.n++] = {kind, c};
}

int16_t LanwSelectedKind() { return Selected(); }

extern "C" {

int16_t LANW_Init(lwdprm_s* p, int16_t kind) {
  xfm::StartEngine();  // the converters are registered there
  lwdprm_s* b = LwdBlock();
  if (p != b) std::memcpy(b, p, sizeof *b);
  Upper(b->docName, 10);
  Upper(b->mediaName, 4);
  // Kind 21 covers several formats, and the last four characters of the file name, compared in
  // capitals, pick the converter: .JAW turns 21 into 23, while another extension leaves 21.
  if (kind == 21) {
    const size_t len = strnlen(p->pcFile, sizeof p->pcFile);
    if (len > 4) {
      char ext[5];
      for (int i = 0; i < 4; ++i) {
        const char c = p->pcFile[len - 4 + i];
        ext[i] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
      }
      ext[4] = 0;
      if (std::strcmp(ext, ".JSW") == 0) kind = 22;
      else if (std::strcmp(ext, ".JAW") == 0) kind = 23;
      else if (std::strcmp(ext, ".JBW") == 0) kind = 24;
    }
  }
  // Stored before the lookup, so that after an unknown kind the later calls answer LW_KIND too
  // instead of reaching the previous converter.
  Selected() = kind;
  const LanwConverter* c = Find(kind);
  if (!c) return LW_KIND;
  return c->init(b);
}

int16_t LANW_Conv() {
  const LanwConverter* c = Find(Selected());
  return c ? c->conv() : int16_t(LW_KIND);
}

int32_t LANW_Count() {
  const LanwConverter* c = Find(Selected());
  return c ? c->count() : int32_t(LW_KIND);
}

int16_t LANW_Term() {
  const LanwConverter* c = Find(Selected());
  return c ? c->term() : int16_t(LW_KIND);
}

int32_t LANW_List(void* block, void* list) {
  if (!block || !list) return LW_NOLIB;
  return LwDocReadDir(static_cast<const lwdprm_s*>(block), static_cast<LwDocDirectory*>(list));
}

}  // extern "C"
