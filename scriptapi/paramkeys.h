// The macro language's parameter keys and their fixed value words.
#pragma once
#include <cstdint>
#include <string>

namespace scriptapi {

// code: the number of a fixed word; for a free value (value "") -2 passes the text and
// -1 passes the text read as a decimal number.
struct ConvParamRow {
  const char* key;
  const char* value;
  int32_t code;
};

// 314 rows in the writer's order, ended by a row without a key.
extern const ConvParamRow ConvParamTable[];

int32_t SetConvParam(const char* key, const char* value);
// Upper-cases the single-byte letters a-z, stepping over Shift-JIS double-byte characters.
std::string UpperMb(const char* text);

}  // namespace scriptapi
