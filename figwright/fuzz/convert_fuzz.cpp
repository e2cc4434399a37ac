// The figure converters, sizes and outlines over arbitrary records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "figwright/internal.h"
#include "figwright/region.h"
#include "figwright/trace.h"

// Runs one arbitrary record through the figure converters, the outline builder, the size functions
// and the curve functions. The first byte gives options, the next 158 bytes a packed record, and
// the rest its points as pairs of 32-bit values. The same record and context go through the calls
// in turn, so a later call sees whatever an earlier one left in them. Each returned block is freed
// before the next conversion, and the record and context go last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 159) return 0;
  const uint8_t opt = data[0];
  ldInfo r{};
  uint32_t pres[4];
  fw::unpackLdInfo(data + 1, &r, pres);
  data += 159;
  size -= 159;
  // Points from the rest; the count is what the record says, bounded by what came.
  int32_t n = r.cnt < 0 ? 0 : r.cnt;
  // Keeps the copies below inside the input: a cnt of 100 with 40 bytes left becomes 5.
  if (static_cast<size_t>(n) > size / 8) n = static_cast<int32_t>(size / 8);
  r.cnt = static_cast<int16_t>(n);
  if (ld_ldInfoCreate(&r, static_cast<uint16_t>(r.type), r.cnt)) return 0;
  if (r.xArray)
    for (int32_t i = 0; i < n; ++i) {
      // Copied as bytes because the input need not be aligned for 32-bit reads.
      std::memcpy(&r.xArray[i], data + 8 * i, 4);
      std::memcpy(&r.yArray[i], data + 8 * i + 4, 4);
    }
  if (opt & 1) ld_grInfoCreate(&r, static_cast<uint16_t>(r.type), 3);

  ldContext* c = static_cast<ldContext*>(memAlloc(1, sizeof(ldContext)));
  uint16_t types[31];
  int16_t k = 0;
  // Each of the bits 0 to 6 switches the types with the same remainder by 7, so bit 0 covers 0, 7,
  // 14, 21 and 28.
  for (uint16_t t = 0; t <= 30; ++t)
    if ((opt >> (t % 7)) & 1) types[k++] = t;
  ld_setSupZukeiPat(k, types, c);
  ld_setTurnFlg(opt & 0x80, c);
  ld_setZahyoMax(static_cast<uint16_t>(2 + (opt & 0x3F) * 7), c);
  ld_setGrpOneMax(opt & 0x40 ? 0xFFFF : 3, c);

  int32_t cnt = 0;
  ldInfo* b = fw::zukeiConvByType(c, &r, &cnt, 0);
  fw::ldInfoBlockFree(b, true);
  b = fw::zukeiConvByType(c, &r, &cnt, 1);
  fw::ldInfoBlockFree(b, true);
  b = ld_zukeiConvPoly(c, &r);
  fw::ldInfoBlockFree(b, true);
  b = eZukeiConvPoly2(c, &r);
  if (b && b[0].type == 13 && b[0].cnt > 0 && b[0].xArray) {
    // Outlines of the first polygon, brought into a small grid as the merge does.
    std::vector<ZahyoPt> p;
    // The cast to unsigned brings negative coordinates into 0 to 127 as well: -1 becomes 127.
    for (int i = 0; i < b[0].cnt && i < 32; ++i)
      p.push_back({static_cast<int32_t>(static_cast<uint32_t>(b[0].xArray[i]) % 128),
                   static_cast<int32_t>(static_cast<uint32_t>(b[0].yArray[i]) % 128)});
    auto rects = figwright::Region::FromPolygon(p.data(), static_cast<int32_t>(p.size())).Rects();
    int32_t no = 0;
    fw::Outline* ol = fw::rgnToOutlines(rects.data(), static_cast<int32_t>(rects.size()), &no);
    fw::outlineListFree(ol);
  }
  fw::ldInfoBlockFree(b, true);
  ZahyoPt a, z;
  ld_getZukeiSize(c, &r, &a, &z, 1);
  ld_getZukeiSize(c, &r, &a, &z, 0);
  std::vector<ZahyoPt> buf(static_cast<size_t>(n) * 10 + 64);
  ld_convArc(&r, buf.data(), &cnt);
  ld_convFanShape(&r, buf.data(), &cnt);
  ld_convFanShape2(&r, buf.data(), &cnt);
  ld_convEllipseArc(&r, buf.data(), &cnt);
  ld_convSpline(c, &r, buf.data(), &cnt);
  ld_convSploop(c, &r, buf.data(), &cnt);
  ld_convSpline2(c, &r, buf.data(), &cnt);
  ld_convSploop2(c, &r, buf.data(), &cnt);
  ld_ldZukeiPosAjust(&r, static_cast<int32_t>(opt) << 24, -1, opt & 1);
  ld_ldInfoRelease(&r);
  // The list is a separate allocation reached through the context, so it has to go first.
  memFree(c->supZukeiList);
  memFree(c);
  return 0;
}
