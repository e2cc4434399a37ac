// A workbook stream held in memory, for records built by hand.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/buffile.h"

// Feeds hand-built workbook bytes to code that reads through a CBufStream. Record bodies, cell
// records starting with the six bytes of Cell6, are gathered into separate globals and sheet
// buffers, and Build frames them into one complete stream. That vector is moved into the stream
// object, where Read and Seek share one position.
class MemStream final : public CBufStream {
 public:
  explicit MemStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  int32_t Read(void* buf, uint32_t n, uint32_t* got) override {
    // A position at or past the end gives 0 bytes; testing it first keeps the unsigned subtraction
    // from wrapping. A short read still returns 0, so only got reveals it.
    size_t k = pos_ < data_.size() ? std::min<size_t>(n, data_.size() - pos_) : 0;
    if (k) std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    if (got) *got = static_cast<uint32_t>(k);
    return 0;
  }
  int32_t Write(const void*, uint32_t, uint32_t* put) override {
    if (put) *put = 0;
    return static_cast<int32_t>(0x80030005u);
  }
  int32_t Seek(int64_t offset, uint32_t origin, uint64_t* newPos) override {
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(pos_) : static_cast<int64_t>(data_.size());
    // A target before the start fails and leaves the position alone, while one past the end is
    // accepted.
    if (base + offset < 0) return static_cast<int32_t>(0x80030001u);
    pos_ = static_cast<size_t>(base + offset);
    if (newPos) *newPos = pos_;
    return 0;
  }
  int32_t Stat(uint64_t* size) override {
    *size = data_.size();
    return 0;
  }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// Records of a hand-made workbook: globals with one BOUNDSHEET, then one sheet.
struct RawBook {
  std::vector<uint8_t> globals, sheet;
  // Type and length go out low byte first. The length field has 16 bits, so data must stay within
  // 65,535 bytes.
  static void Rec(std::vector<uint8_t>& v, uint16_t type, const std::vector<uint8_t>& data) {
    v.push_back(static_cast<uint8_t>(type));
    v.push_back(static_cast<uint8_t>(type >> 8));
    v.push_back(static_cast<uint8_t>(data.size()));
    v.push_back(static_cast<uint8_t>(data.size() >> 8));
    v.insert(v.end(), data.begin(), data.end());
  }
  void G(uint16_t type, const std::vector<uint8_t>& data) { Rec(globals, type, data); }
  void S(uint16_t type, const std::vector<uint8_t>& data) { Rec(sheet, type, data); }
  // BIFF8 when biff8; the sheet is named "S1".
  std::vector<uint8_t> Build(bool biff8) const {
    std::vector<uint8_t> head, tail;
    std::vector<uint8_t> bof = biff8 ? std::vector<uint8_t>{0x00, 0x06, 0x05, 0x00, 0, 0, 0, 0,
                                                            0, 0, 0, 0, 0, 0, 0, 0}
                                     : std::vector<uint8_t>{0x00, 0x05, 0x05, 0x00, 0, 0, 0, 0};
    Rec(head, 0x0809, bof);
    std::vector<uint8_t> bs = {0, 0, 0, 0, 0, 0, 2};
    if (biff8) bs.push_back(0);
    bs.push_back('S');
    bs.push_back('1');
    // Taken before the BOUNDSHEET is appended: its data, which opens with the sheet offset, starts
    // after the 4-byte record header.
    size_t bsAt = head.size() + 4;
    Rec(head, 0x0085, bs);
    head.insert(head.end(), globals.begin(), globals.end());
    Rec(head, 0x000A, {});
    // Known only once the globals are closed. With no extra globals in BIFF8 it is 20 + 14 + 4 =
    // 38, patched in as 26 00 00 00.
    uint32_t bofPos = static_cast<uint32_t>(head.size());
    for (int i = 0; i < 4; ++i) head[bsAt + i] = static_cast<uint8_t>(bofPos >> (8 * i));
    // Turns the globals BOF (type 5) into a worksheet BOF.
    bof[2] = 0x10;
    Rec(head, 0x0809, bof);
    head.insert(head.end(), sheet.begin(), sheet.end());
    Rec(head, 0x000A, {});
    return head;
  }
};

inline std::vector<uint8_t> Cell6(uint16_t row, uint16_t col, uint16_t xf) {
  return {static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col),
          static_cast<uint8_t>(col >> 8), static_cast<uint8_t>(xf), static_cast<uint8_t>(xf >> 8)};
}
