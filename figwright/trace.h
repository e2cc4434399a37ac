// Outlines traced from region rectangles, and the collinear overlap test they use.
#pragma once

#include <cstdint>

#include "figwright/region.h"

namespace fw {

struct OutlineSeg {
  int32_t startX, startY, endX, endY;
  int32_t segCap;  // first element only
  int32_t bottomFlg;
  int32_t stepCnt;
};

struct Outline {
  OutlineSeg* segs;
  int32_t segCnt;
  int32_t outlineCap;  // first entry only
};

struct Overlap {
  int code;
  int points;
};

int isInSegBox(const OutlineSeg& g, int32_t px, int32_t py);
int classifySegPoint(const OutlineSeg& g, int32_t px, int32_t py);
Overlap segOverlapOneWay(const OutlineSeg& a, const OutlineSeg& b);
Overlap segOverlap(const OutlineSeg& a, const OutlineSeg& b);

int outlineListAppend(Outline** list, int32_t* count, const Outline* e, int32_t n);
void outlineListFree(Outline* list);
int segArrayAppend(OutlineSeg** arr, int32_t* count, const OutlineSeg* s, int32_t n);
int segArrayInsert(OutlineSeg** arr, int32_t* count, int32_t pos, const OutlineSeg* s, int32_t n);
void segArrayFree(OutlineSeg* arr);

// The outlines of the rectangles (y-x banded order); null and 0 when there are none.
Outline* rgnToOutlines(const figwright::RgnRect* rects, int32_t n, int32_t* count);

}  // namespace fw
