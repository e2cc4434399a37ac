// RTF reader: an MS-Word document saved as RTF as RERARID lines (internal code pairs with
// decoration codes), tables as ruled lines. Tokens come from CRtfTokenizer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/document/rtf/rtftoken.h"

constexpr int32_t RTFR_NO_MEMORY = -980;
constexpr int32_t RTFR_NOT_RTF = -900;

struct RtfDocInfo {
  std::string fileName;
  std::string title;  // Shift-JIS bytes as decoded
  int32_t paperW = 0, paperH = 0, margL = 0, margT = 0;
  int32_t portrait = 0;
  int32_t vertical = 0;  // \vertdoc seen
};

// One paragraph or one table cell: RERARID code pairs and what the line breaker needs.
struct RtfPara {
  int32_t fi = 0, li = 0;
  int32_t cols = 0, segs = 0;
  std::vector<int32_t> align;  // per segment: 0 left, 1 centred, 2 right
  std::string text;
  void Clear() { *this = RtfPara(); }
};

struct RtfCell {
  int32_t right = 0;
  int32_t linesNeeded = 0;
  int32_t border[4] = {0, 0, 0, 0};  // top, bottom, left, right: 0 none, 1 single, 2 thick, 3 dotted
  RtfPara para;
};

struct RtfRow {
  int32_t left = 0;
  std::vector<RtfCell> cells;
  // Separator between the previous row and this one.
  int32_t sepLeft = 0;
  char sepLeftDir = 'P';
  std::vector<int32_t> sepBounds;
  std::vector<char> sepDirs;
  std::vector<int32_t> sepH;
};

class CRtfReader {
 public:
  static constexpr int kMaxCells = 256;
  static constexpr int kDepths = 32;

  CRtfReader();
  ~CRtfReader() = default;

  int32_t OpenFile(const char* name, int32_t skipLevel);
  void CloseFile();
  int32_t CheckHead();
  int32_t ReadHeader();
  const RtfDocInfo& GetInfo() const { return m_info; }
  RtfDocInfo& Info() { return m_info; }
  void SetPage(int16_t width) { m_width = width; }

  int32_t ReadUnit();
  int32_t NextLine();
  const std::string& GetLine() const { return m_out; }

  static int32_t FindDestination(const char* token);
  static void StripWord(std::string& s);

  // Single steps (tests drive them).
  int32_t HandleToken(int32_t depth, const std::string& name, const std::string& param, int32_t kind,
                      const char* token);
  int32_t BreakLine(int32_t source, int32_t cell, int32_t width);
  int32_t AlignLine(int32_t align, int32_t width, int32_t used, std::string& line);
  int32_t DrawRowLine(int kind);
  int32_t CellWidth(int32_t cell) const;
  const RtfPara& Para() const { return m_para; }
  const RtfRow& Row() const { return m_row; }
  int32_t BodyMode() const { return m_bodyMode; }

  enum LineKind { kTop, kText, kBottom, kSeparator };

 private:
  enum Prod { kTopDue, kTextDue, kSepDue, kTableEnd, kRowDone };
  enum Flag { kBold, kWide, kItalic, kUnder, kSuper, kSub, kJust, kCentre, kRight, kFlagCount };

  int32_t Next(char* tok);
  int32_t NextWord(bool* rose, std::string* word);
  void SkipGroup(int32_t depth);
  void WalkGroup(int32_t depth);
  void HandleInfoWord(const char* tok);
  void HandleText(int32_t depth, const char* tok);
  void AppendChar(int32_t d, int kind, const uint8_t* bytes);
  void PadHalf(RtfPara& p);
  void NewParagraph() { m_para.Clear(); }
  void ResetFormat();
  void NewRow();
  int32_t HandleTableWord(const std::string& name, const std::string& param);
  void AppendCell(int32_t cell);
  void CarryCells();
  void MergeRows();
  int32_t Column(int32_t x) const;
  int32_t TableLine();
  int32_t BreakInto(RtfPara& p, int32_t indentCols, int32_t width, std::string& line, bool cell = true);
  bool Flag(int f, int32_t d) const { return m_flags[f][Clamp(d)] == '1'; }
  static int32_t Clamp(int32_t d) { return d < 0 ? 0 : (d > kDepths - 2 ? kDepths - 2 : d); }

  CRtfTokenizer m_tok;
  RtfDocInfo m_info;
  RtfPara m_para;
  RtfRow m_row, m_prev;
  std::vector<char> m_tokBuf;
  std::string m_out;
  char m_flags[kFlagCount][kDepths];
  int32_t m_skipLevel = 2;
  int32_t m_eof = 0;
  int32_t m_size = 1;
  int32_t m_bodyMode = 0;
  int32_t m_width = 0;
  int32_t m_halfRun = 0;
  int32_t m_ucSkip = 0, m_uc = 1;
  bool m_titlePending = false;
  // Table state.
  int32_t m_rowsRead = 0, m_curCell = 0, m_rowMin = 0, m_rowLines = 0;
  bool m_leftSet = false, m_cellStarted = false, m_vmFirst = false, m_vmCont = false;
  bool m_rowComplete = false, m_tableEnded = false;
  int32_t m_side = -1;
  RtfCell m_next;  // borders of the cell being defined
  Prod m_prod = kTopDue;
  std::vector<bool> m_textWritten;
};
