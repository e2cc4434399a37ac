// Preparing an empty RERARID volume: on a diskette every track is formatted, the index
// track gets its VOL1 label and SYS@DOC is created over 962 records with its header and an
// empty directory; on a PTOS volume only the library is created. One step per Conv call, so
// that the user can cancel between tracks.
#include <cstdio>
#include <cstring>
#include <new>

#include "common/clock.h"
#include "engine/core/jobrun.h"
#include "engine/document/lanw.h"
#include "engine/document/lwfmt.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace {

// state numbers the step that the next LWDfmt_Conv call runs: 1 to 4 prepare a diskette, 5 and 6
// build the library, 7 releases the drive after a failed track, and 8 falls to the default case,
// which reports the stored result.
struct FmtState {
  lwdprm_s* p = nullptr;
  int16_t kind = 0;
  int16_t state = 8;
  int16_t result = 0;
  int32_t done = 0;
  int32_t total = 1;
  int16_t cyl = 0, head = 0;
  bool ready = false;
};
FmtState& F() { return xfm::JobRun::Current().Part<FmtState>(); }

// Writes whole two-byte characters; with an odd n the last byte is left as it was.
void Pattern(uint8_t* dst, const char* two, int n) {
  for (int i = 0; i + 1 < n; i += 2) dst[i] = uint8_t(two[0]), dst[i + 1] = uint8_t(two[1]);
}
// Copies no terminator, so a field keeps whatever follows the text.
void Text(uint8_t* dst, const char* text) { std::memcpy(dst, text, std::strlen(text)); }

}  // namespace

// The empty slot of a prepared library: its text fields hold Shift-JIS as it stands.
void LwdFmtEmptySlot(uint8_t* s, const char* media) {
  // Bytes that no later line sets stay zero.
  std::memset(s, 0, 256);
  Pattern(s + 2, "　", 40);
  std::memset(s + 42, ' ', 3);
  Text(s + 45, "　");
  std::memset(s + 47, ' ', 5);
  Pattern(s + 52, "０", 4);
  Pattern(s + 56, "　", 4);
  Text(s + 60, "Ａ４");
  Text(s + 64, "縦");
  Text(s + 66, "　");
  Text(s + 68, "００１");
  Text(s + 74, "000");
  Text(s + 78, "000000");
  Text(s + 84, "000000");
  Text(s + 90, "0000");
  Text(s + 94, "000000");
  // media is four bytes without a terminator, so it is copied behind a zero fifth byte. The format
  // pads a short name: "AB" gives "AB  000000", exactly the ten bytes copied.
  char m[5] = {};
  std::memcpy(m, media, 4);
  char name[16];
  std::snprintf(name, sizeof name, "%-4.4s%06d", m, 0);
  std::memcpy(s + 100, name, 10);
  Text(s + 120, "４０");
  Text(s + 124, "横書");
  Text(s + 128, "１");
  Text(s + 130, "１");
  Text(s + 132, "３０");
  Text(s + 140, "００");
  Pattern(s + 144, "　", 4);
  Text(s + 148, "０８");
  Text(s + 152, "００");
}

// Returns -6 or -5 when the drive cannot be initialised, -1 for a later failure and 0 on success.
// Once the drive is initialised, each way out ends with ibm_drv_term.
int16_t LwdFmtCreateLib(uint16_t drive) {
  ibmhdl_s h;
  const int16_t k = int16_t(ibm_drv_init(drive, &h, 0));
  if (k == -2) return -6;
  if (k < 1) return -5;
  if (k == 1) {
    if (fd_rdychk(int16_t(drive), 0) != 0) {
      ibm_drv_term(&h);
      return -1;
    }
    ibm_data_unlink(&h);
    std::memcpy(h.fname, "SYS@DOC          ", 18);
  } else if (k == 3) {
    std::memcpy(h.fname, "SYS@DOC ", 9);
    h.ptdrv = drive;
  } else {
    ibm_drv_term(&h);
    return -1;
  }
  h.reclen = h.blklen = kLwRecLen;
  h.opnmode = 2;
  if (ibm_open(&h) != 0) {
    ibm_drv_term(&h);
    return -1;
  }
  // An allocation of fewer than 962 records is refused before anything is written to it.
  if (h.maxrec < kLwRecords) {
    ibm_close(&h);
    ibm_drv_term(&h);
    return -1;
  }
  // The end of data covers the whole library: every record is written blank (EBCDIC), the
  // header and the directory over them next.
  uint8_t blank[kLwRecLen];
  std::memset(blank, 0x40, sizeof blank);
  int16_t w = 0;
  for (int32_t n = 0; w == 0 && n < kLwRecords; ++n) w = ibm_swrite(&h, blank);
  // The close runs even after a failed write, and a failure of either makes the result -1.
  const int16_t c = ibm_close(&h);
  ibm_drv_term(&h);
  return c != 0 || w != 0 ? -1 : 0;
}

// LwdFmtCreateLib must have run first, since this opens the library it made. Record 0 becomes the
// header, and records 1 to 12 take four empty 256-byte slots each, 48 in all.
int16_t LwdFmtInitLib(const lwdprm_s* block) {
  lwdprm_s p;
  std::memcpy(&p, block, sizeof p);
  uint8_t* rec = new (std::nothrow) uint8_t[kLwRecLen];
  if (!rec) return -1;
  if (LwDocOpen(&p, 1) != 0) {
    delete[] rec;
    return -1;
  }
  int16_t r = 0;
  std::memset(rec, ' ', kLwRecLen);
  std::memset(rec + 14, 0, 6);
  rec[20] = 0, rec[21] = 4, rec[22] = 0, rec[23] = 1;
  rec[24] = rec[25] = rec[26] = 0;
  rec[30] = '1', rec[31] = ' ';
  std::memcpy(rec + 32, p.mediaName, 4);
  std::memset(rec + 256, 0, 256);
  rec[256] = 0x1F, rec[257] = 0xFF;
  if (LwDocWriteRec(rec, 0) != 0) r = -1;
  for (int n = 1; r == 0 && n <= 12; ++n) {
    for (int k = 0; k < 4; ++k) LwdFmtEmptySlot(rec + 256 * k, p.mediaName);
    if (LwDocWriteRec(rec, n) != 0) r = -1;
  }
  // Reached after a failed write too, so that the library does not stay open.
  if (LwDocClose() != 0) r = -1;
  delete[] rec;
  return r;
}

namespace {

// Builds the index track in the volume's memory image, then ib_vsave2 saves it. If the index or
// label buffer is absent, it returns -1 with nothing changed.
int16_t WriteIndexTrack(uint16_t drive, const lwdprm_s* p) {
  ibvol_s* v = ibvol_get() + (drive & 0x0F);
  if (!v->index || !v->labels) return -1;
  uint8_t* ix = v->index;
  std::memset(ix, ' ', kIbIndexImage);
  // In the first five 128-byte stretches, bytes 80 to 127 are zero while the rest stays blank.
  for (int s = 0; s < 5; ++s) std::memset(ix + s * 128 + 80, 0, 48);
  std::memcpy(ix + 200, "256", 3);
  std::memcpy(ix + 512, "ERMAP", 5);
  std::memcpy(ix + 768, "VOL1", 4);
  ix[839] = 'M';
  ix[843] = '1';
  ix[847] = 'W';
  v->density = 1;
  v->secsize = 256;
  v->spt = 26;
  for (int s = 0; s < kIbSlots; ++s) _ib_fatclr(v->labels + s * kIbLabelSize, 1, int16_t(s));
  sjtoint(ix + 772, "DEDIZO", 6, 0);
  sjtoint(ix + 805, "              ", 14, 0);
  (void)p;
  return ib_vsave2(drive) != 0 ? -1 : 0;
}

}  // namespace

extern "C" {

int16_t LWDfmt_Init(lwdprm_s* p) {
  FmtState& s = F();
  lwdprm_s* b = LwdBlock();
  if (p != b) std::memcpy(b, p, sizeof *b);
  s.p = b;
  // Stays false until the drive kind is known, so after a failed start LWDfmt_Conv answers
  // LW_KIND.
  s.ready = false;
  const uint16_t d = b->drive;
  ibv_term(d);
  sysclock::Pause(2500);
  fdd_init(d);
  sysclock::Pause(500);
  if (fd_rdychk(int16_t(d), 2) != 0) return LW_FMTREADY;
  sysclock::Pause(1500);
  s.kind = ibm_drv_check(d);
  if (s.kind == 1) {
    s.state = 1;
    // One count for each Conv call: the start, cylinder 0, 76 cylinders of two heads (152), the
    // index track, two library steps and the closing call make 158.
    s.total = 158;
  } else if (s.kind == 3) {
    s.state = 5;
    // The two library steps and the closing call.
    s.total = 3;
  } else {
    return LW_FMTDRIVE;
  }
  s.result = 0;
  s.done = 0;
  s.cyl = s.head = 0;
  s.ready = true;
  return 0;
}

int16_t LWDfmt_Conv() {
  FmtState& s = F();
  if (!s.ready) return LW_KIND;
  const uint16_t d = s.p->drive;
  if (s.done < s.total) ++s.done;
  switch (s.state) {
    case 1: {
      int16_t r = -1;
      if ((d & 0x90) == 0x90) {
        r = ibv_init(d);
        sysclock::Pause(1500);
        fdd_init(d);
        sysclock::Pause(500);
      }
      s.result = r == 0 ? 0 : -1;
      s.state = s.result == 0 ? 2 : 8;
      break;
    }
    case 2: {
      s.result = -1;
      // Only result 0x106 leads to another try, after the drive is set up again. Any other code
      // leaves the loop, and 62 failed tries leave result at -1.
      for (int attempt = 0; attempt < 62; ++attempt) {
        sysclock::Pause(1500);
        const int32_t a = dskfmt(d, 0, 0, 0, 0, 0x40, 0);
        sysclock::Pause(200);
        if (a == 0x106) {
          fdd_init(d);
          sysclock::Pause(100);
          ibv_init(d);
          continue;
        }
        if (a == 0) {
          dskfmt(d, 1, 1, 0, 1, 0x40, 1);
          sysclock::Pause(200);
          s.result = 0;
        }
        break;
      }
      s.cyl = 1;
      s.head = 0;
      s.state = s.result == 0 ? 3 : 7;
      break;
    }
    case 3:
      if (dskfmt(d, 1, 1, s.cyl, s.head, 0x40, 1) != 0) {
        s.result = -1;
        s.state = 7;
        break;
      }
      // Tracks go head 0, then head 1, then the next cylinder: (1,0), (1,1), (2,0) and so on to
      // (76,1).
      if (++s.head > 1) {
        s.head = 0;
        ++s.cyl;
      }
      if (s.cyl > 76) s.state = 4;
      break;
    case 4:
      s.result = WriteIndexTrack(d, s.p);
      // The volume is released before step 5 initialises the same drive again through
      // ibm_drv_init.
      ibv_term(d);
      s.state = s.result == 0 ? 5 : 8;
      break;
    case 5:
      s.result = LwdFmtCreateLib(d) == 0 ? 0 : -3;
      s.state = s.result == 0 ? 6 : 8;
      break;
    case 6:
      s.result = LwdFmtInitLib(s.p) == 0 ? 0 : -4;
      s.state = 8;
      break;
    // result is still -1 here, so the call after this one returns LW_WRITE.
    case 7:
      ibv_term(d);
      s.state = 8;
      break;
    // The state does not change here, so further calls repeat the same answer.
    default:
      return s.result == 0 ? LW_END : LW_WRITE;
  }
  return LW_MORE;
}

int32_t LWDfmt_Count() {
  const FmtState& s = F();
  // On a diskette, 79 calls of 158 give 50 percent.
  return s.total > 0 ? s.done * 100 / s.total : 0;
}

int16_t LWDfmt_Term() {
  FmtState& s = F();
  // After a failed start, or on a second call, ready is false and the volume is left alone.
  if (s.ready && s.p) ibv_term(s.p->drive);
  s.ready = false;
  return 0;
}

}  // extern "C"

void RegisterFmtConverter() {
  LanwAddConverter(LK_FMT, {&LWDfmt_Init, &LWDfmt_Conv, &LWDfmt_Count, &LWDfmt_Term});
}
