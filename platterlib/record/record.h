// The record-file interface: one handle (ibmhdl_s) for files of IBM-format diskettes, PC
// files used as record files, and files of PTOS volumes on hard-disk partitions.
#pragma once
#include <cstdint>

constexpr uint16_t kDevPcFile = 42;

#pragma pack(push, 1)
// 310 bytes as documented. The four context fields are 32-bit keys into this process's
// handle table (the contexts themselves hold real pointers).
struct ibmhdl_s {
  uint8_t drvkind;     // 1 diskette, 2 PC file, 3 PTOS
  char fname[256];
  uint16_t reclen;
  uint16_t blklen;
  uint16_t ireclen;
  uint16_t iblklen;
  uint16_t ptdrv;
  uint16_t opnmode;
  uint32_t ibf;
  uint32_t mibf;
  uint32_t ptv;
  uint32_t ptf;
  int32_t maxrec;
  int32_t numrec;
  int32_t bgnsct;
  int32_t eoesct;
  int32_t eodsct;
  uint8_t ismflg;
  uint8_t ismorg;
  uint8_t ismprm[3];
};
#pragma pack(pop)
static_assert(sizeof(ibmhdl_s) == 310, "ibmhdl_s layout");

struct ibfil_s;
struct mibfil_s;
struct ptvol_s;
struct ptfil_s;

extern "C" {

uint16_t* ibm_drvmod_set(uint16_t pcFiles, uint16_t ptos, uint16_t ptosDevice);
int16_t ibm_drv_check(uint16_t dev);
uint16_t ibm_drv_init(uint16_t dev, ibmhdl_s* hdl, uint16_t multi);
int16_t ibm_drv_term(ibmhdl_s* hdl);
int16_t ibm_open(ibmhdl_s* hdl);
int16_t ibm_alloc(ibmhdl_s* hdl);
int16_t ibm_close(ibmhdl_s* hdl);
int16_t ibm_sread(ibmhdl_s* hdl, uint8_t* buffer);
int16_t ibm_sread2(ibmhdl_s* hdl, uint8_t* buffer);
// The next records of a file read in order, in place: *records points at the first of
// *count (at least 1), *reclen bytes apart, valid until the next call on the handle; the
// position moves past them, as that many ibm_sread calls would move it. 0; -1 as ibm_sread
// fails (ibm_errno: 35 at the end); 1 when the file gives no runs (diskettes, PTOS indexed
// files, files open for writing): read it by ibm_sread, nothing moved.
int16_t ibm_sread_run(ibmhdl_s* hdl, const uint8_t** records, int32_t* count, int32_t* reclen);
int16_t ibm_swrite(ibmhdl_s* hdl, const uint8_t* buffer);
int16_t ibm_read(ibmhdl_s* hdl, int32_t rec, uint8_t* buffer);
int16_t ibm_write(ibmhdl_s* hdl, int32_t rec, const uint8_t* buffer);
int16_t ibm_seek(ibmhdl_s* hdl, int32_t offset, int16_t origin);
int16_t ibm_unlink(ibmhdl_s* hdl);
int16_t ibm_data_unlink(ibmhdl_s* hdl);
int16_t ibm_errno(ibmhdl_s* hdl);
// Diskette handles: with a nonzero flag a file that a later ibm_open of this handle creates
// is an item-type file (label format "I"), as if ibm_itype had switched item types on; the
// flag stays with the handle's diskette-file context until ibm_drv_term, so the parts that
// continue the file on further diskettes are item-type as well. Existing files keep the
// format of their label. 0; -1 for a handle without a diskette-file context, or with a file
// open (ibmio_errno 31).
int16_t ibm_itype_set(ibmhdl_s* hdl, int16_t itype);
// PTOS handles: the creation date of the open file as its label gives it, the number YYMMDD
// (0 when the label has none, and for a file the open created); -1 for any other handle or
// when no file is open.
int32_t ibm_ptfdate(const ibmhdl_s* hdl);
int16_t ibm_lp_open(ibmhdl_s* hdl, int16_t load);
int16_t ibm_lp_read(ibmhdl_s* hdl, uint8_t* buffer);
int16_t ibm_lp_write(ibmhdl_s* hdl, const uint8_t* buffer);
int16_t ibm_lp_close(ibmhdl_s* hdl);
uint16_t* getdevlist2(void);
int16_t GetFddDrv(int16_t dev);
int16_t fd_rdychk(int16_t dev, int16_t mode);
void ibm_SingleSecterRead_init(void);
void skip_byte(int16_t count);
int16_t ptos_hdd_get(uint16_t* devno);
int16_t ptos_hdd_check(void);

}  // extern "C"

namespace record {
// The contexts behind a handle (nullptr when it has none).
ibfil_s* Ibf(const ibmhdl_s* hdl);
mibfil_s* Mibf(const ibmhdl_s* hdl);
ptvol_s* Ptv(const ibmhdl_s* hdl);
ptfil_s* Ptf(const ibmhdl_s* hdl);
// Switches, the device list and the handle table back to the start-up state (tests).
void ResetState();
// The registry values read by ibm_SingleSecterRead_init (0 when missing).
void ReadSingleSectorValues(uint32_t* v0, uint32_t* v1);
}  // namespace record
