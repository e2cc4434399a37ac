// The block of a member's type view: the member's lines one after the other, each with its
// NUL, as many as fit. A zero-filled heap block stands for the movable global memory block
// that the viewer takes; it stays until released.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace libxfm {

class TypeView {
 public:
  // A new block of `size` bytes; false without one (no size or no memory).
  bool Take(int32_t size) {
    block_ = size > 0 ? static_cast<char*>(std::calloc(size_t(size), 1)) : nullptr;
    if (block_) size_ = size;
    return block_ != nullptr;
  }
  void Release() {
    std::free(block_);
    *this = TypeView();
  }
  // Copies a line and its NUL, never more than the space left; false when the block is full.
  bool Add(const char* line, int32_t len) {
    int32_t n = len + 1, left = size_ - used_;
    if (n > left) n = left;
    std::memcpy(block_ + used_, line, size_t(n));
    used_ += n;
    ++lines_;
    return used_ < size_;
  }
  char* Data() const { return block_; }
  int32_t Used() const { return used_; }
  int16_t Lines() const { return lines_; }

 private:
  char* block_ = nullptr;
  int32_t size_ = 0, used_ = 0;
  int16_t lines_ = 0;
};

}  // namespace libxfm
