// The message catalogue: every message the program shows, and every result the engine
// returns, is a number of this table (text, caption, icon style, buttons and answers).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

// Answers of the catalogue's buttons.
enum MsgButtonId : int32_t {
  kMsgOk = 1,
  kMsgCancel = 2,
  kMsgYes = 6,
  kMsgNo = 7,
  kMsgSaveAs = 901,
  kMsgOverwriteSave = 902,
  kMsgNormalRead = 903,
  kMsgTextRead = 904,
  kMsgStopFile = 905,
  kMsgDeleteConvert = 906,
  kMsgAppend = 907,
  kMsgConvertInto = 908,
  kMsgDeleteCopy = 909,
  kMsgStopAll = 910,
};

constexpr int kMsgEntryMax = 4096;   // one entry record, packed
constexpr int kMsgTextBuffer = 256;  // what GetMessageText fills

struct MsgButtonDef {
  const char* label;
  int32_t answer;
};

// One entry read back from its packed record.
struct MsgView {
  int32_t number;
  const char* text;
  const char* caption;
  uint32_t style;
  std::vector<MsgButtonDef> buttons;
};

// Appends one entry: label, answer pairs ended by a null label. Duplicate numbers are
// kept; lookups take the first. An entry that does not fit its record is not added (0).
int AddMessage(int32_t number, const char* text, const char* caption, uint32_t style, ...);
int AddMessageList(int32_t number, const char* text, const char* caption, uint32_t style,
                   std::initializer_list<MsgButtonDef> buttons);

int32_t MsgCatalogueCount();
// The first entry with the number; false when the catalogue has none.
bool FindMessage(int32_t number, MsgView* out);
// Registration order: entry i (0-based).
bool MessageAt(int32_t index, MsgView* out);

// Copies the text into buffer (kMsgTextBuffer bytes); with a null buffer a new one of that
// size is allocated (new[], the caller frees it). Fixed texts for an empty catalogue and
// for a number it does not hold.
char* GetMessageText(int32_t number, char* buffer);

// The program's full table (registered at static initialisation); tests may empty it and
// fill it again.
void MsgCatalogueFill();
void MsgCatalogueClear();

extern const char kMsgCatalogueEmpty[];
extern const char kMsgNotFound[];
