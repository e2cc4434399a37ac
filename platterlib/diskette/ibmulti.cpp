// Files that continue on further diskettes: a series of files of one name whose labels carry
// "C" (continued) or "L" (last) and the diskette's sequence number.
#include <cstring>

#include "platterlib/diskette/ib_internal.h"

using namespace diskette;

extern "C" {

int16_t mlt_ib_open(ibfil_s* f) {
  int16_t r = ib_open(f);
  if (r != 0) return r;
  Multi& m = St().multi;
  if (f->mode != 0) {
    m.state = m.seq = 1;
    f->mltind = f->mltseq = 1;
  } else {
    m.state = f->mltind;
    m.seq = f->mltseq;
  }
  m.next = 0;
  return 0;
}

int16_t mlt_ib_next(ibfil_s* f, int16_t write) {
  Multi& m = St().multi;
  int16_t r = ib_probemach(f->dev);
  if (r != 0 && !(r == -3 && !write)) return r;
  if (write) {
    // The diskette still in the drive holds an earlier part of this file: not swapped.
    if (ib_vload(f->dev) == 0) {
      int16_t slot = ibfil_check(f->dev, f->name);
      if (slot >= 0) {
        const uint8_t* l = St().vol[f->dev & 0x0F].labels + slot * kIbLabelSize;
        if (l[44] == 'C' && static_cast<int8_t>(Digits(l + 45, 2)) <= static_cast<int8_t>(m.seq)) {
          SetErr(3);
          return -99;
        }
      }
    }
    // Only a diskette that is written on loses its default label.
    ib_data_unlnk(f);
    f->maxrec = 0;
  }
  r = ib_open(f);
  if (r != 0) return r;
  if (write) {
    ++m.seq;
    m.state = 1;
    f->mltseq = static_cast<uint8_t>(m.seq);
    f->mltind = 1;
  } else {
    if (m.seq != 0 && static_cast<int8_t>(f->mltseq) != static_cast<int8_t>(m.seq + 1)) {
      ib_close(f);
      SetErr(3);
      return -99;
    }
    m.state = f->mltind;
    m.seq = f->mltseq;
  }
  m.next = 0;
  return 0;
}

int16_t mlt_ib_sread(ibfil_s* f, uint8_t* buf) {
  Multi& m = St().multi;
  if (m.next) {
    int16_t r = mlt_ib_next(f, 0);
    if (r != 0) {
      SetErr(3);
      return r;
    }
  }
  int16_t r = ib_sread(f, buf);
  if (r != 0 && m.state == 1 && ibmio_errno() == 35) {
    if (ib_close(f) != 0) return r;
    SetErr(3);
    m.next = 1;
  }
  return r;
}

int16_t mlt_ib_swrite(ibfil_s* f, const uint8_t* buf) {
  Multi& m = St().multi;
  if (m.next) {
    int16_t r = mlt_ib_next(f, 1);
    if (r != 0) {
      SetErr(3);
      return r;
    }
  }
  int16_t r = ib_write(f, f->pos, buf);
  if (r == 0) {
    ++f->pos;
    return 0;
  }
  if (ibmio_errno() == 35 && m.state != 0) {
    f->mltind = 1;
    f->mltseq = static_cast<uint8_t>(m.seq);
    if (ib_close(f) != 0) return -1;
    SetErr(3);
    m.next = 1;
  }
  return r;
}

int16_t mlt_ib_close(ibfil_s* f) {
  Multi& m = St().multi;
  if (f->mode != 0) {
    if (m.seq > 1) {
      m.state = 2;
    } else {
      m.state = 0;
      m.seq = 0;
    }
    f->mltind = static_cast<uint8_t>(m.state);
    f->mltseq = static_cast<uint8_t>(m.seq);
  }
  return ib_close(f);
}

}  // extern "C"
