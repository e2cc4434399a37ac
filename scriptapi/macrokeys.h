// The keyword table of the macro language and its look-up.
#pragma once
#include <cstdint>
#include <string>

namespace scriptapi {

struct MacroKeyword {
  const char* text;
  int32_t code;
};

// 396 rows in the writer's order (statements, value names, punctuation, then the
// MessageNumber names), ended by a row without a text.
extern const MacroKeyword kMacroKeywords[];

// Statement and punctuation codes.
enum KeyCode : int32_t {
  kKwConvParam = 10000, kKwConvStart = 10001, kKwIf = 10002, kKwGoto = 10003,
  kKwAssign = 10005, kKwNotEqual = 10006, kKwConvMessage = 10007, kKwOpen = 10008,
  kKwClose = 10009, kKwComment = 10010, kKwLineEnd = 10011, kKwSuccess = 10013,
  kKwComma = 10014, kKwDim = 10016, kKwAs = 10017, kKwNumberType = 10018,
  kKwStringType = 10019, kKwCall = 10020, kKwThen = 10021, kKwColon = 10022,
  kKwConvBegin = 10023, kKwConvEnd = 10024, kKwConvMacro = 10025, kKwPlus = 10026,
  kKwLess = 10027, kKwGreater = 10028, kKwMinus = 10029, kKwTimes = 10030,
  kKwDivide = 10031, kKwPrint = 10033, kKwElse = 10034, kKwOr = 10035, kKwAnd = 10036,
  kKwEnd = 10037, kKwElseIf = 10039, kKwSelect = 10040, kKwCase = 10041, kKwTo = 10042,
  kKwEndIf = 10043, kKwEndSelect = 10044, kKwLessEqual = 10045, kKwGreaterEqual = 10046,
  kKwFor = 10048, kKwStep = 10049, kKwNext = 10050, kKwExit = 10051, kKwExitFor = 10052,
  kKwTrue = 10053, kKwFalse = 10054, kKwDo = 10055, kKwWhile = 10056, kKwUntil = 10057,
  kKwLoop = 10061, kKwExitDo = 10062, kKwStr = 10063, kKwMsgBox = 10064,
  kKwInpBegin = 10065, kKwInpEnd = 10066, kKwConvInput = 10067, kKwInpDialog = 10068,
  kKwContinue = 10069, kKwChr = 10070, kKwPrmBegin = 10072, kKwPrmEnd = 10073,
  kKwKill = 10074, kKwScreenOff = 10075, kKwScreenOn = 10076,
};

// States of the block stacks that are not keyword codes.
constexpr int32_t kStateSkipToEnd = 10038;
constexpr int32_t kStateDoWhile = 10058, kStateDoUntil = 10059, kStateDoDone = 10060;

struct KeywordHit {
  int32_t code = 0;   // the row's code; SUCCESS, TRUE and FALSE give their values
  int32_t raw = 0;    // the row's code as stored
  bool found = false;
};

// Compares upper-cased a-z on both sides, so every row can match.
KeywordHit LookupKeyword(const std::string& token);

}  // namespace scriptapi
