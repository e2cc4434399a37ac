/*
 * Keeps the program's messages in memory as packed records and looks them up by number or
 * position. Both Add functions end in Pack, which copies everything into one allocated block;
 * Unpack turns a block back into a MsgView. A static object fills the table at start-up and frees
 * it at exit, and g_entries and g_count are the only state.
 */
#include "app/shell/catalogue/msgcat.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

const char kMsgCatalogueEmpty[] = "まだ、メッセージがエントリされていません";
const char kMsgNotFound[] = "メッセージが見つかりません";

namespace {

// A growing array of packed records: number, text, caption, style, then label + answer
// per button, then one 0 byte.
uint8_t** g_entries = nullptr;
int32_t g_count = 0;

// Sizes the record first, then writes it in one pass. Text "AB", caption "C" and one button "OK"
// take 4+3+2+4+1 bytes plus 3+4 for the button, 21 in all.
bool Pack(int32_t number, const char* text, const char* caption, uint32_t style,
          const MsgButtonDef* buttons, size_t nButtons) {
  size_t size = 4 + std::strlen(text) + 1 + std::strlen(caption) + 1 + 4 + 1;
  for (size_t i = 0; i < nButtons; ++i) size += std::strlen(buttons[i].label) + 1 + 4;
  if (size > static_cast<size_t>(kMsgEntryMax)) return false;
  auto* rec = static_cast<uint8_t*>(std::malloc(size));
  if (!rec) return false;
  uint8_t* p = rec;
  // Copies bytewise, because the numbers follow strings of any length and so are not aligned.
  auto put = [&p](const void* d, size_t n) {
    std::memcpy(p, d, n);
    p += n;
  };
  put(&number, 4);
  put(text, std::strlen(text) + 1);
  put(caption, std::strlen(caption) + 1);
  put(&style, 4);
  for (size_t i = 0; i < nButtons; ++i) {
    put(buttons[i].label, std::strlen(buttons[i].label) + 1);
    put(&buttons[i].answer, 4);
  }
  *p = 0;
  // The result goes to a separate pointer, so the old array survives a failed realloc. With
  // g_entries null this acts as the first allocation.
  auto** grown = static_cast<uint8_t**>(std::realloc(g_entries, sizeof(uint8_t*) * (g_count + 1)));
  if (!grown) {
    std::free(rec);
    return false;
  }
  g_entries = grown;
  g_entries[g_count++] = rec;
  return true;
}

// The strings in the view point into the record and stay valid until MsgCatalogueClear; adding
// entries moves only the array of pointers.
void Unpack(const uint8_t* rec, MsgView* out) {
  const uint8_t* p = rec;
  std::memcpy(&out->number, p, 4);
  p += 4;
  out->text = reinterpret_cast<const char*>(p);
  p += std::strlen(out->text) + 1;
  out->caption = reinterpret_cast<const char*>(p);
  p += std::strlen(out->caption) + 1;
  std::memcpy(&out->style, p, 4);
  p += 4;
  out->buttons.clear();
  // The first byte of a label is tested against the closing 0, so a label needs at least one
  // character.
  while (*p) {
    MsgButtonDef b;
    b.label = reinterpret_cast<const char*>(p);
    p += std::strlen(b.label) + 1;
    std::memcpy(&b.answer, p, 4);
    p += 4;
    out->buttons.push_back(b);
  }
}

}  // namespace

// The arguments must alternate label pointer and 32-bit answer and end with a null pointer, the
// only thing that stops the loop.
int AddMessage(int32_t number, const char* text, const char* caption, uint32_t style, ...) {
  std::vector<MsgButtonDef> buttons;
  va_list ap;
  va_start(ap, style);
  for (;;) {
    const char* label = va_arg(ap, const char*);
    if (!label) break;
    buttons.push_back({label, va_arg(ap, int32_t)});
  }
  va_end(ap);
  return Pack(number, text, caption, style, buttons.data(), buttons.size());
}

int AddMessageList(int32_t number, const char* text, const char* caption, uint32_t style,
                   std::initializer_list<MsgButtonDef> buttons) {
  return Pack(number, text, caption, style, buttons.begin(), buttons.size());
}

int32_t MsgCatalogueCount() { return g_count; }

bool MessageAt(int32_t index, MsgView* out) {
  if (index < 0 || index >= g_count) return false;
  Unpack(g_entries[index], out);
  return true;
}

bool FindMessage(int32_t number, MsgView* out) {
  for (int32_t i = 0; i < g_count; ++i) {
    int32_t n;
    std::memcpy(&n, g_entries[i], 4);
    if (n == number) {
      Unpack(g_entries[i], out);
      return true;
    }
  }
  return false;
}

char* GetMessageText(int32_t number, char* buffer) {
  if (!buffer) buffer = new char[kMsgTextBuffer];
  MsgView v;
  const char* text = g_count == 0 ? kMsgCatalogueEmpty : FindMessage(number, &v) ? v.text : kMsgNotFound;
  // strncpy pads with zeros up to 255 bytes, so the buffer needs its full size even for a short
  // text. Longer texts are cut there, and the next line ends them.
  std::strncpy(buffer, text, kMsgTextBuffer - 1);
  buffer[kMsgTextBuffer - 1] = 0;
  return buffer;
}

// The null pointer and zero count allow another fill or a second clear.
void MsgCatalogueClear() {
  for (int32_t i = 0; i < g_count; ++i) std::free(g_entries[i]);
  std::free(g_entries);
  g_entries = nullptr;
  g_count = 0;
}

void MsgCatalogueFill() {
#define MSG(n, text, caption, style, ...) AddMessageList(n, text, caption, style, {__VA_ARGS__});
#include "app/shell/catalogue/msgcat_data.inc"
#undef MSG
}

namespace {
// Filled before any screen runs, freed at exit.
struct CatalogueRegistrar {
  CatalogueRegistrar() { MsgCatalogueFill(); }
  ~CatalogueRegistrar() { MsgCatalogueClear(); }
} g_catalogueRegistrar;
}  // namespace
