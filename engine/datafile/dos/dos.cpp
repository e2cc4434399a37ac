// The MS-DOS record copy and the PC line routines of the record converters.
#include <algorithm>
#include <cstring>

#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/session.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"
#include "engine/core/pcline.h"

namespace {

int32_t Load(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
void Store(void* p, int32_t v) { std::memcpy(p, &v, sizeof(v)); }
void Bump(void* p) { Store(p, Load(p) + 1); }

}  // namespace

namespace datafile {

int OfficeRecLen() {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c) return 0;
  return c->hdl.ireclen ? c->hdl.ireclen : c->hdl.reclen;
}

int16_t WriteOfficeRecord(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  c->waiting = 0;
  switch (ibm_wrt(&c->hdl, c->recbuf)) {
    case 0: Bump(&prm->convcount); return 1;
    case 2: c->waiting = 1; return XR_NEXTVOL;
    case 4: return XR_IBMWRITE;
    case 5: return XR_NOROOM;
    default: return 999;
  }
}

int16_t ReadOfficeRecord(ibxfmprm_s* prm, uint8_t* rec, int16_t deleted) {
  ibxfmctx_s* c = ibxfm_getxfm();
  int32_t counter = Load(&prm->reccount);
  int16_t r = ibm_red(&c->hdl, rec, prm->startrec, prm->endrec, &counter, deleted);
  Store(&prm->reccount, counter);
  switch (r) {
    case 1: return 1;
    case 0: return 0;
    case 2: return XR_NEXTVOL;
    case 3: return XR_READERR;
    default: return 999;
  }
}

int16_t ReadOfficeRecord(ibxfmprm_s* prm, uint8_t* rec, int16_t deleted, OfficeRecordRun* run,
                         int32_t* copied) {
  ibxfmctx_s* c = ibxfm_getxfm();
  *copied = 0;
  if (run->single) {
    *copied = OfficeRecLen();
    return ReadOfficeRecord(prm, rec, deleted);
  }
  // As ibm_red, the records taken from the run in place.
  int32_t n = Load(&prm->reccount);
  const int32_t start = prm->startrec, end = prm->endrec;
  int16_t r;
  for (;;) {
    if (n >= end) {
      r = 0;
      break;
    }
    if (run->left == 0) {
      int16_t g = ibm_sread_run(&c->hdl, &run->next, &run->left, &run->reclen);
      if (g == 1) {
        run->single = true;
        Store(&prm->reccount, n);
        return ReadOfficeRecord(prm, rec, deleted, run, copied);
      }
      if (g != 0) {
        const int16_t e = ibm_errno(&c->hdl);
        r = e == 3 ? 2 : e == 35 ? 0 : 3;
        break;
      }
    }
    const uint8_t* p = run->next;
    run->next += run->reclen;
    --run->left;
    ++n;
    if (!deleted && p[0] == 0xFF) continue;
    if (n < start) continue;
    if (n <= end) {
      std::memcpy(rec, p, size_t(run->reclen));
      *copied = run->reclen;
      r = 1;
      break;
    }
    n = end;
    r = 0;
    break;
  }
  Store(&prm->reccount, n);
  switch (r) {
    case 1: return 1;
    case 0: return 0;
    case 2: return XR_NEXTVOL;
    default: return XR_READERR;
  }
}

int16_t ReadOfficeRecords(ibxfmprm_s* prm, uint8_t* recs, size_t stride, int most, uint8_t fill,
                          OfficeRecordRun* run, int32_t* counts, int* taken) {
  ibxfmctx_s* c = ibxfm_getxfm();
  *taken = 0;
  int i = 0;
  int16_t result = 1;
  const int32_t start = prm->startrec, end = prm->endrec;
  int32_t n = Load(&prm->reccount);
  while (i < most) {
    uint8_t* rec = recs + size_t(i) * stride;
    if (run->single) {
      Store(&prm->reccount, n);
      std::memset(rec, fill, stride);
      int32_t got = 0;
      result = ReadOfficeRecord(prm, rec, 0, run, &got);
      n = Load(&prm->reccount);
      if (result != 1) break;
      if (size_t(got) < stride) std::memset(rec + got, fill, stride - size_t(got));
      counts[i++] = n;
      continue;
    }
    if (n >= end) {
      result = 0;
      break;
    }
    if (run->left == 0) {
      const int16_t g = ibm_sread_run(&c->hdl, &run->next, &run->left, &run->reclen);
      if (g == 1) {
        run->single = true;
        continue;
      }
      if (g != 0) {
        const int16_t e = ibm_errno(&c->hdl);
        result = e == 3 ? XR_NEXTVOL : e == 35 ? 0 : XR_READERR;
        break;
      }
    }
    // The records of the run up to the range's end, past those before its start and the
    // deleted ones, copied together where they lie side by side as the slots do.
    const size_t len = size_t(run->reclen);
    int32_t k = std::min<int32_t>(run->left, std::min<int32_t>(most - i, end - n));
    if (n + 1 < start) k = std::min<int32_t>(k, start - 1 - n);
    int32_t whole = 0;  // records taken from the run here
    if (n + 1 >= start) {
      while (whole < k && run->next[size_t(whole) * len] != 0xFF) ++whole;
      if (whole > 0) {
        if (len == stride) {
          std::memcpy(rec, run->next, size_t(whole) * len);
        } else {
          for (int32_t j = 0; j < whole; ++j) {
            std::memcpy(rec + size_t(j) * stride, run->next + size_t(j) * len, len);
            if (len < stride) std::memset(rec + size_t(j) * stride + len, fill, stride - len);
          }
        }
        for (int32_t j = 0; j < whole; ++j) counts[i + j] = n + 1 + j;
        i += whole;
        n += whole;
      }
    } else {
      whole = k;  // before the range: only counted
      n += whole;
    }
    run->next += size_t(whole) * len;
    run->left -= whole;
    if (whole == k && k > 0) continue;
    if (run->left > 0 && n < end && i < most && run->next[0] == 0xFF) {
      // A deleted record: counted, not taken.
      run->next += len;
      --run->left;
      ++n;
    }
  }
  Store(&prm->reccount, n);
  *taken = i;
  return result;
}

int16_t OpenRecordSession(int16_t direction, ibxfmprm_s* prm, uint16_t recbuf, uint16_t pcbuf) {
  prm->recbufsize = recbuf;
  prm->pcbufsize = pcbuf;
  prm->fldflag = 1;
  return ibxfm_init(direction == 0 ? 0 : 1, prm);
}

namespace {

// dos_red's loop: lines read by `read` (their length, or below zero the result to give;
// *tooLong for a line longer than the buffer) until one of the range, with the bytes
// before `keep` cleared before each read and the line's end marked past them.
template <class Read>
int16_t LinesOfRange(Read read, char* buffer, int16_t size, int32_t start, int32_t end,
                     int32_t* counter, int32_t keep) {
  if (Load(counter) > end) return 0;
  if (size < 0) return 2;
  // dos_red clears the whole buffer before each read; the bytes before keep are cleared
  // the same way.
  const size_t clear = size_t(std::clamp<int32_t>(keep, 0, int32_t(size) + 1));
  for (;;) {
    std::memset(buffer, 0, clear);
    bool tooLong = false;
    const int32_t n = read(&tooLong);
    if (n < 0) return int16_t(-n - 1);
    const size_t written = tooLong ? size_t(size) : size_t(n);
    if (written >= clear && written <= size_t(size)) buffer[written] = 0;
    Bump(counter);
    int32_t c = Load(counter);
    if (c < start) continue;
    if (c > end) {
      Store(counter, end);
      return 0;
    }
    return tooLong ? 3 : 1;
  }
}

// A line of dos_red's mode 0 from ms_fgets' length: the length, or -1 - the result.
int32_t TextLine(int32_t n, bool* tooLong) {
  // A line longer than the buffer is one record that cannot be read, not two records.
  if (n == MS_LINE_TOO_LONG) {
    *tooLong = true;
    return 0;
  }
  if (n < 0) return -1 - 2;
  if (n == 0) return -1 - 0;
  return n;
}

}  // namespace

int16_t ReadPcLine(int16_t mode, CBufFile* file, char* buffer, int16_t size, int32_t start,
                   int32_t end, int32_t* counter, int32_t keep, int32_t* length) {
  if (mode == 0 && length) {
    *length = 0;
    return LinesOfRange(
        [&](bool* tooLong) {
          const int32_t n = xfm::PcGets(file, buffer, size);
          *length = n == MS_LINE_TOO_LONG ? size : n < 0 ? 0 : n;
          return TextLine(n, tooLong);
        },
        buffer, size, start, end, counter, keep);
  }
  auto read = [&](bool* tooLong) -> int32_t {
    int32_t n;
    switch (mode) {
      case 0:
        return TextLine(xfm::PcGets(file, buffer, size), tooLong);
      case 1:
        n = xfm::PcRead(file, buffer, size);
        if (n == 0) return -1 - 0;
        if (n == 1 && uint8_t(buffer[0]) == 0x1A) return -1 - 0;
        if (n != size) return -1 - 2;
        return n;
      case 2:
        n = int32_t(file->Read(buffer, uint32_t(size)));
        // A record cut by a failed read is not a short last record.
        if (file->m_dwLastError == BF_ERR_PAGELOAD) return -1 - 2;
        if (n == 0)
          return -1 - (file->m_dwLastError == 0 || file->m_dwLastError == BF_ERR_EOF ? 0 : 2);
        if (n == 1 && uint8_t(buffer[0]) == 0x1A) return -1 - 0;
        return n;
      default:
        return -1 - 2;
    }
  };
  return LinesOfRange(read, buffer, size, start, end, counter, keep);
}

}  // namespace datafile

extern "C" {

int16_t dos_wrt(CBufFile* file, const char* data, int16_t length) {
  if (length <= 0) return 0;
  return xfm::PcWrite(file, data, length) == length ? 0 : 3;
}

int16_t dos_red(int16_t mode, CBufFile* file, char* buffer, int16_t size, int32_t start,
                int32_t end, int32_t* counter) {
  return datafile::ReadPcLine(mode, file, buffer, size, start, end, counter, int32_t(size) + 1);
}

int16_t ibdos_init(int16_t mode, ibxfmprm_s* prm) {
  prm->recbufsize = 8192;
  prm->pcbufsize = 8192;
  prm->fldflag = 0;
  int16_t r = ibxfm_init(mode, prm);
  if (r != 0) return r;
  if (prm->endrec == 999999) prm->endrec = 2147483647;
  return 0;
}

int16_t ibtodos_xfm(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  // Reading stops at the end record: one more read could ask for a diskette that holds
  // nothing wanted.
  for (;;) {
    if (Load(&prm->reccount) >= prm->endrec) return 0;
    if (ibm_sread(&c->hdl, c->recbuf) != 0) {
      int16_t e = ibm_errno(&c->hdl);
      return e == 3 ? datafile::XR_NEXTVOL : e == 35 ? 0 : datafile::XR_READERR;
    }
    Bump(&prm->reccount);
    if (Load(&prm->reccount) >= prm->startrec) break;
  }
  uint32_t n = uint32_t(datafile::OfficeRecLen());
  if (c->pcfile->Write(c->recbuf, n) != n) return datafile::XR_PCWRITE;
  Bump(&prm->convcount);
  return 1;
}

int16_t dostoib_xfm(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c->waiting) {
    uint32_t len = uint32_t(datafile::OfficeRecLen());
    uint32_t n;
    for (;;) {
      if (Load(&prm->reccount) >= prm->endrec) return 0;
      n = c->pcfile->Read(c->recbuf, len);
      // A file that cannot be read to its end has not ended.
      if (c->pcfile->m_dwLastError == BF_ERR_PAGELOAD) return datafile::XR_PCREAD;
      if (n < 1 || n > len) return 0;
      Bump(&prm->reccount);
      if (Load(&prm->reccount) >= prm->startrec) break;
    }
    // A short last record is padded with zero bytes.
    if (n < len) std::memset(c->recbuf + n, 0, len - n);
  }
  return datafile::WriteOfficeRecord(prm);
}

int16_t ibdos_term(int16_t result, int32_t written) { return ibxfm_term(result, written); }

}  // extern "C"
