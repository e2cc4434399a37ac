// Automatic-conversion records (.AUT): the 1,818 bytes laid out like the start of the
// engine's main parameter block, then 55 bytes of options and the record's kind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace scriptapi {

constexpr size_t kAutoMainBytes = 1818;
constexpr size_t kAutoOptionBytes = 55;
constexpr size_t kAutoRecordBytes = kAutoMainBytes + kAutoOptionBytes;

// One parameter handed to the engine: a text with set-string, else a number with set-number.
struct AutoParam {
  std::string key;
  bool isText = false;
  std::string text;
  int32_t number = 0;
};

struct AutoRecord {
  std::vector<AutoParam> params;  // in the record's order
  uint32_t jobCode = 0;
  std::string mf;                 // the PC file
  int8_t ev = 0;                  // the source spreadsheet's version
};

// The record's fields and job; `data` holds kAutoRecordBytes bytes.
AutoRecord DecodeAutoRecord(const uint8_t* data);
// The JobCode of a record kind with its option bytes (the 55 bytes).
uint32_t AutoJobCode(const uint8_t* options);

int32_t RunAutoRecord(const char* fileName);

}  // namespace scriptapi
