// The RERARID document list. The document converters are not part of this engine yet, so
// no RERARID volume is found: the list stays as it is and the answer is "file not found".
#include <cstdint>

extern "C" int32_t LANW_List(void* block, void* list) {
  (void)block;
  (void)list;
  return -2;
}
