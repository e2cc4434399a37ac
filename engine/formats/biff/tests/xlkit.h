// Whole workbooks through the XL_* layer, the way the export and import jobs drive it:
// cells spooled per sheet, the workbook made, the spools copied in; and every cell read back.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xlkit {

struct Cell {
  int col = 0;
  uint8_t type = 1;  // 1 text, 2 number, 3/4 formula data, 5 bordered blank
  std::string text;  // Shift-JIS, or the raw data of a formula
  double number = 0;
  uint8_t align = 1, kind = 0, decimals = 10;
  uint8_t top = 0, left = 0, bottom = 0, right = 0;
};
struct Row {
  uint32_t row = 1;  // 1-based
  std::vector<Cell> cells;
};
struct Sheet {
  std::string name;
  std::vector<Row> rows;
  std::vector<std::pair<int, int>> widths;  // column, width (others 8)
};

// 0, or the first failing step's result (the step in *where when given).
int WriteWorkbook(const std::string& path, int flavour, const std::vector<Sheet>& sheets,
                  std::string* where = nullptr);

struct ReadCell {
  uint8_t type = 0, align = 0, kind = 0, decimals = 0;
  uint8_t top = 0, left = 0, bottom = 0, right = 0;
  std::string data;
};
struct ReadSheet {
  std::string name;
  uint32_t rowBound = 0;
  std::vector<uint8_t> widths;
  std::map<std::pair<int, int>, ReadCell> cells;  // (0-based row, column)
};
// Every sheet that has cells; 0 or the failing step's result.
int ReadWorkbook(const std::string& path, std::vector<ReadSheet>* out, int* flavour = nullptr);

double AsNumber(const ReadCell& c);

}  // namespace xlkit
