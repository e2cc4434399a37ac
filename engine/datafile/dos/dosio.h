// PC-side lines and records of the record converters, and the MS-DOS record copy.
#pragma once
#include <cstdint>

#include "common/buffile.h"
#include "engine/datafile/xfmprm.h"

extern "C" {
// 0, or 3 when fewer bytes were taken.
int16_t dos_wrt(CBufFile* file, const char* data, int16_t length);
// Mode 0 a text line (at most `size` bytes; a longer line is a read error of that record),
// 1 a fixed record of `size` bytes, 2 up to `size` bytes. `buffer` holds size + 1 bytes.
// 1 a record, 0 no more, 2 read error, 3 a text line longer than `size` (counted as a
// record and stepped over; the line reader keeps room in `size` for the CR).
int16_t dos_red(int16_t mode, CBufFile* file, char* buffer, int16_t size, int32_t start,
                int32_t end, int32_t* counter);
}  // extern "C"

namespace datafile {
constexpr int16_t XR_PCREAD = 1201;     // PC record cannot be read
constexpr int16_t XR_FLDTOOBIG = 1407;  // a field or line does not fit
// The office-computer record length of the open session.
int OfficeRecLen();
// Session result of a record write (ibm_wrt) as a converter's per-record result: 1 written
// (counted), 1400 (kept pending), 1106, 1107, 999.
int16_t WriteOfficeRecord(ibxfmprm_s* prm);
// The next office record of the read range into rec (ibm_red; deleted: deleted records
// too) as a converter's per-record result: 1 read (counted), 0 the end, 1400 (the next
// volume), 1104 (read error), 999.
int16_t ReadOfficeRecord(ibxfmprm_s* prm, uint8_t* rec, int16_t deleted = 0);
// The records of a file read in order taken by runs (ibm_sread_run) where the file gives
// them, one by one through ibm_sread otherwise. One per conversion, started empty.
struct OfficeRecordRun {
  const uint8_t* next = nullptr;
  int32_t left = 0;
  int32_t reclen = 0;
  bool single = false;  // the file gives no runs
};
// ReadOfficeRecord through a run: the same records, counts and results; rec gets the
// record's bytes (the rest of the buffer untouched). *copied gets the bytes written: the
// run's record length, or OfficeRecLen() where ibm_sread read the record.
int16_t ReadOfficeRecord(ibxfmprm_s* prm, uint8_t* rec, int16_t deleted, OfficeRecordRun* run,
                         int32_t* copied);
// Up to `most` records as that many calls of the run's ReadOfficeRecord, stopping after the
// first that gives no record: record i into recs + i * stride (stride at least the record
// length) with the rest of its slot filled with `fill`, counts[i] the record count after
// its read. *taken gets the records read; the result is that of the read that gave no
// record, or 1 when `most` were read (nothing read past them).
int16_t ReadOfficeRecords(ibxfmprm_s* prm, uint8_t* recs, size_t stride, int most, uint8_t fill,
                          OfficeRecordRun* run, int32_t* counts, int* taken);
// dos_red for a caller that looks at no byte from `keep` on but the line read and the NUL
// after it: the same records, counts and results, and the same bytes in the buffer before
// keep and up to the end of the line read and its NUL; the bytes past both are left as they
// were (dos_red clears size + 1 bytes a line, this only keep). With `length`, a text line
// (mode 0) also gives the bytes it took in the buffer (a line too long: all of them; 0 when
// no line was read). Text lines are ms_fgets' own, which a thread other than the run's may
// read from a file that has its own line buffer (platter::PcFileHasOwnBuffer).
int16_t ReadPcLine(int16_t mode, CBufFile* file, char* buffer, int16_t size, int32_t start,
                   int32_t end, int32_t* counter, int32_t keep, int32_t* length = nullptr);
// The opening of a converter over the record session: its buffer sizes, the field file and
// the session in the converter's direction (0 office computer to PC).
int16_t OpenRecordSession(int16_t direction, ibxfmprm_s* prm, uint16_t recbuf, uint16_t pcbuf);
}  // namespace datafile
