// The run's state of the document library: the open volume, its record buffers and the
// document being written. A run that ends with the library open closes it; a document it
// was writing is not entered in the directory.
#pragma once
#include <cstdint>
#include <new>

#include "engine/document/lwdoc.h"
#include "platterlib/record/record.h"

namespace lwd {

struct LibState {
  ibmhdl_s hdl{};
  bool open = false;
  bool write = false;
  uint8_t* buf = nullptr;   // text and directory records
  uint8_t* buf2 = nullptr;  // extended records
  // The document being written.
  int16_t slot = 0;
  int16_t released = -1;    // the slot a replaced document gave up
  uint16_t* groups = nullptr;
  int16_t nGroups = 0;
  int16_t curGroup = 0;
  int16_t inGroup = 0;
  int32_t curRec = 0;
  uint8_t* index = nullptr;
  int32_t indexLen = 0;
  uint8_t* text = nullptr;
  int32_t fill = 0;
  uint16_t runPitch = 0xFFFF;
  int32_t runCount = 0;
  int16_t pages = 1;
  int32_t inPage = 0;
  bool pageFull = false;
  // The reader.
  uint16_t next = 0xFFFF;
  int32_t pos = 0;
  int32_t count = 0;
  uint8_t seen[256 / 8] = {};

  LibState() = default;
  LibState(const LibState&) = delete;
  LibState& operator=(const LibState&) = delete;
  ~LibState() {
    if (open) {
      ibm_close(&hdl);
      ibm_drv_term(&hdl);
    }
    delete[] buf;
    delete[] buf2;
    delete[] groups;
    delete[] index;
    delete[] text;
  }
};

LibState& Lib();
void FreeWriter();
void MarkRecord(LwDocDirectory* d, int32_t rec);

}  // namespace lwd
