// ld_open and the reader over arbitrary LD and LI bytes, served from memory.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "figwright/figwright.h"
#include "figwright/ldfs.h"

// Opens a figure set made of arbitrary bytes, sets the reading options, walks up to four of its
// groups and asks for index tables. The options are set between ld_open and the first read, so
// they apply to the records that ld_rFirst and ld_rNext deliver.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // Byte 0: options; bytes 1-2: length of the LI part; then LI, then LD.
  const uint8_t opt = data[0];
  size_t liLen = static_cast<size_t>(data[1] | (data[2] << 8));
  data += 3;
  size -= 3;
  // A length beyond the input is cut to what arrived, which leaves the LD part empty.
  if (liLen > size) liLen = size;
  figwright::MemoryFileSystem fs;
  // Bit 0x80 leaves this file out, so the open also runs without it.
  if (!(opt & 0x80)) fs.files["LI1.TMP"].assign(data, data + liLen);
  fs.files["LD1.TMP"].assign(data + liLen, data + size);
  figwright::SetFileSystem(&fs);
  ldContext* c = ld_open("AB1.TMP", 0, 0);
  if (c) {
    uint16_t types[31];
    int16_t n = 0;
    for (uint16_t t = 0; t <= 30; ++t)
      if (!((opt & 1) && (t == 13 || t == 14)) && !((opt & 2) && t == 0) && !((opt & 4) && t == 29)) types[n++] = t;
    ld_setSupZukeiPat(n, types, c);
    ld_setFillFlg(opt & 8, c);
    ld_setStrGrpFlg(opt & 16, c);
    ld_setTurnFlg(opt & 32, c);
    ld_setAjustPos(1, 4, 100, -100, c);
    ld_setAjustPos2(50, c);
    uint32_t groups = ld_rGetZukeiGrpCnt(c);
    for (uint32_t g = 0; g < groups && g < 4; ++g) {
      ldInfo r{};
      if (ld_rFirst(c, &r, static_cast<int16_t>(g)) > 0) {
        while (ld_rNext(c, &r) == 0) {
        }
      }
      ld_rFlash(&r);
    }
    int32_t cnt = 0;
    ld_rGetLdIndxTbl(-1, &cnt, c);
    ld_rGetLdIndxTbl(5, &cnt, c);
    ld_close(c);
  }
  // fs is a local object and ends with this call, so it must not stay installed.
  figwright::SetFileSystem(nullptr);
  return 0;
}
