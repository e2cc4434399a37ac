// The ATAPI/SCSI command layer over the pass-through transport.
#include "sysroster/atapi.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/devices/devices.h"
#include "sysroster/drives.h"

namespace sysroster {
namespace {

// Turns operation codes and a block of sixteen 32-bit words into SCSI command bytes, sends them to
// the one open drive and reports the outcome as a sense word. zq_ATASPI_Open comes first: it
// provides the parameter block, unless the caller has set one, and selects the drive. The caller
// then fills words in the block, and each command reads them through BuildCdb on its way to the
// transport. Block reads and writes set their own words and pass the data through the shared
// buffer. zq_ATASPI_Close drops block and drive, so the pointer from zq_ATASPI_Parm_Get must not
// be used after it.
struct State {
  uint32_t* parm = nullptr;   // the current block
  uint32_t* owned = nullptr;  // the block this layer allocated
  int openDrive = -1;         // the drive the commands go to
  uint8_t buffer[kAtaspiBufferBytes];
};
State g;

enum class BackEnd { kNone, kAspi, kPassThrough };

// Asked afresh on every use and not stored; a version outside 2 to 4 has no back end.
BackEnd Back() {
  switch (getWinVerEX()) {
    case 2: return BackEnd::kAspi;
    case 3:
    case 4: return BackEnd::kPassThrough;
    default: return BackEnd::kNone;
  }
}

uint8_t Lo(uint32_t w) { return static_cast<uint8_t>(w); }

// SCSI command fields are big-endian: 0x00012345 is stored as 00 01 23 45.
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Returns 0 on success, kSenseNotSent when the command never went out, and otherwise the drive's
// sense word. length serves twice, as the transfer size and as a field in some commands, so buffer
// must really hold that many bytes.
uint32_t Send(uint16_t op, void* buffer, uint32_t length) {
  if (!g.parm) return kSenseNotSent;
  Cdb c = BuildCdb(op, g.parm, length);
  if (Back() != BackEnd::kPassThrough) {
    // Windows 95/98/Me (ASPI) cannot run here; nothing is sent.
    return kSenseNotSent;
  }
  devices::PassThrough req;
  req.pathId = 0;
  req.targetId = 1;
  req.lun = 0;
  req.cdbLength = c.length;
  req.senseInfoLength = 24;
  req.dataIn = c.dataIn ? 1 : 0;
  req.dataTransferLength = length;
  req.timeOutValue = 20;
  req.dataBuffer = static_cast<uint8_t*>(buffer);
  // The size comes from the request's field, which must not be larger than the 16 bytes of Cdb.
  std::memcpy(req.cdb, c.bytes, sizeof req.cdb);
  devices::ScsiTransport& t = devices::Transport();
  if (!t.IsOpen() || !t.Send(req)) return kSenseNotSent;
  if (req.scsiStatus != 0) return SenseWord(req.sense);
  return 0;
}

// A drive reports these unit-attention states once and does not carry out the command, so sending
// the same command again is enough.
bool IsAttention(uint32_t s) { return s == kSenseMediumChanged || s == kSensePowerOn; }

// Block transfers through the module buffer; the drive must be the one that is open.
uint32_t Blocks(bool write, uint16_t drive, int16_t n, uint32_t first, uint32_t count) {
  if (!g.parm || g.openDrive < 0 || drive != g.openDrive) return kSenseNotSent;
  // An empty transfer succeeds before the block length is even looked at.
  if (count == 0) return 0;
  // Multiplied in 64 bits so that a huge count cannot wrap round and pass the test. With 512-byte
  // blocks the limit is 256; 257 blocks would need 131584 bytes.
  if (n <= 0 || uint64_t{count} * static_cast<uint64_t>(n) > kAtaspiBufferBytes)
    return kSenseNotSent;
  g.parm[9] = 0;
  // One block per command: word 15 becomes the transfer length, and word 3 is moved on for each
  // block. Both keep their last values afterwards.
  g.parm[15] = 1;
  uint32_t last = 0;
  uint16_t op = write ? 0x2A : 0x28;
  for (uint32_t i = 0; i < count; ++i) {
    g.parm[3] = first + i;
    uint8_t* at = g.buffer + static_cast<size_t>(i) * static_cast<size_t>(n);
    last = Send(op, at, static_cast<uint32_t>(n));
    if (IsAttention(last)) last = Send(op, at, static_cast<uint32_t>(n));
    // Stops at the first block that fails, with the earlier ones already transferred. The result
    // does not say which block it was.
    if (last != 0) break;
  }
  return last;
}

// The medium-type byte of the open drive's medium; false when it cannot be read.
bool MediumType(uint16_t drive, uint8_t* type) {
  if (!g.parm || drive != g.openDrive) return false;
  // 0xEE is a marker: if byte 2 still holds it after a command, the drive has returned no medium
  // type.
  std::vector<uint8_t> buf(262144, 0xEE);
  uint32_t s = Send(0x00, buf.data(), 2);
  // Other sense values are let through, since a pending medium change may be reported here and the
  // next command can still work.
  if (s == kSenseNoMedium || s == kSenseNotSent) return false;
  s = Send(0x5A, buf.data(), 24);
  if (s == kSenseMediumChanged) s = Send(0x5A, buf.data(), 24);
  // One more attempt when the marker is untouched, whatever the sense was; the test below then
  // judges this last attempt.
  if (buf[2] == 0xEE) s = Send(0x5A, buf.data(), 24);
  if (s != 0) return false;
  *type = buf[2];
  return true;
}

struct SenseRow {
  uint32_t sense;
  int16_t err;
};
// Keys have the layout made by SenseWord: 0x023A0000, no medium, gives 6. Values not listed get 24
// from zq_ATASPI_ErrCdChg.
const SenseRow kSenseTable[] = {
    {0x00000000, 0},  {0x04100000, 24}, {0x03020000, 24}, {0x03030000, 24}, {0x02040100, 24},
    {0x03060000, 24}, {0x03090000, 24}, {0x03100000, 10}, {0x03110000, 24}, {0x03120000, 14},
    {0x03130000, 14}, {0x03140000, 12}, {0x03150000, 24}, {0x01170100, 24}, {0x01180000, 24},
    {0x05190100, 24}, {0x051A0000, 24}, {0x011C0000, 24}, {0x05200000, 24}, {0x05210000, 3},
    {0x05240000, 24}, {0x05260000, 24}, {0x05260200, 24}, {0x07270000, 7},  {0x06280000, 17},
    {0x06290000, 24}, {0x03300100, 4},  {0x03310000, 21}, {0x03310100, 21}, {0x04320000, 24},
    {0x03320100, 24}, {0x05390000, 24}, {0x023A0000, 6},  {0x04440100, 24}, {0x04440200, 24},
    {0x04440300, 24}, {0x0B4E0000, 24}, {0x04530000, 24},
};

}  // namespace

// Starts from zeroed bytes, length 12 and direction "in"; each case changes what differs. Codes
// above 0xFF carry the command in the high byte and a sub-function in the low byte, as 0x3D37
// gives bytes 3D 37. words must point to at least sixteen entries, as word 15 is read.
Cdb BuildCdb(uint16_t op, const uint32_t* w, uint32_t L) {
  Cdb c{};
  c.length = 12;
  c.dataIn = true;
  uint8_t* b = c.bytes;
  // Packs the low 7 bits of word 1 above bit 0 of word 2: 5 and 1 give 0x0B.
  const uint8_t A = static_cast<uint8_t>(((Lo(w[1]) & 0x7F) << 1) | (Lo(w[2]) & 1));
  switch (op) {
    case 0x00: break;
    case 0x01: c.length = 6; b[0] = 0x01; break;
    case 0x03: c.length = 6; b[0] = 0x03; b[4] = 64; break;
    case 0x12: c.length = 6; b[0] = 0x12; b[4] = 128; break;
    case 0x25: c.length = 10; b[0] = 0x25; break;
    case 0x28:
    case 0x2A:
      c.length = 10;
      c.dataIn = op == 0x28;
      b[0] = static_cast<uint8_t>(op);
      PutBe32(b + 2, w[3]);
      b[7] = static_cast<uint8_t>(w[15] >> 8);
      b[8] = Lo(w[15]);
      break;
    case 0x3C:
      b[0] = 0x3C; b[1] = 2;
      b[6] = static_cast<uint8_t>(L >> 16); b[7] = static_cast<uint8_t>(L >> 8); b[8] = Lo(L);
      break;
    case 0x3E:
      b[0] = 0x3E;
      if (w[11] != 0) b[1] = 2;
      PutBe32(b + 2, w[3]);
      b[7] = static_cast<uint8_t>(L >> 8); b[8] = Lo(L);
      break;
    // Announces 20 bytes of outgoing data whatever L is.
    case 0x55: c.dataIn = false; b[0] = 0x55; b[1] = 0x10; b[8] = 20; break;
    case 0x5A: c.length = 10; b[0] = 0x5A; b[2] = Lo(w[13]); b[8] = Lo(w[14]); break;
    case 0xC0: b[0] = 0xC0; b[8] = Lo(L); break;
    case 0xC1:
      b[0] = 0xC1;
      // Four small fields share this byte: words 4 to 7 holding 1, 2, 0 and 3 give 0xA3. The masks
      // keep an oversized word from spilling into its neighbour.
      b[2] = static_cast<uint8_t>(((Lo(w[4]) & 1) << 7) | ((Lo(w[5]) & 3) << 4) |
                                  ((Lo(w[6]) & 1) << 3) | (Lo(w[7]) & 3));
      b[3] = Lo(w[12]);
      break;
    case 0xC2: b[0] = 0xC2; b[8] = Lo(L); break;
    case 0xC3: b[0] = 0xC3; break;
    case 0xC4: b[0] = 0xC4; b[2] = A; break;
    case 0xC7:
      b[0] = 0xC7; b[2] = A; b[7] = static_cast<uint8_t>(L >> 8); b[8] = Lo(L);
      break;
    case 0xC8:
    case 0xCA:
      // The two codes share one layout and differ in direction: 0xC8 reads, 0xCA writes.
      c.dataIn = op == 0xC8;
      b[0] = static_cast<uint8_t>(op); b[2] = A; b[3] = Lo(w[3]); b[4] = Lo(w[8]) & 1;
      PutBe32(b + 6, w[15]);
      break;
    case 0xCB: b[0] = 0xCB; b[2] = A; break;
    case 0xCF: b[0] = 0xCF; b[2] = A; b[3] = Lo(w[3]); PutBe32(b + 6, w[15]); break;
    case 0x1B02: b[0] = 0x1B; b[4] = 2; break;
    case 0x3D03: b[0] = 0x3D; b[1] = 3; break;
    case 0x3D37: {
      b[0] = 0x3D; b[1] = 0x37;
      uint32_t v = w[3];
      // Word 10 decides which address is sent: word 3 as it stands, or word 1 with word 2 choosing
      // between 2 and 3 in byte 2.
      if (w[10] == 1) {
        b[2] = w[2] == 1 ? 3 : 2;
        v = w[1];
      }
      b[3] = static_cast<uint8_t>(v >> 16); b[4] = static_cast<uint8_t>(v >> 8); b[5] = Lo(v);
      break;
    }
    case 0x3D38: b[0] = 0x3D; b[1] = 0x38; if (w[9] != 0) b[2] = 1; break;
    case 0x3D39:
      b[0] = 0x3D; b[1] = 0x39;
      if (w[11] != 0) b[2] = 2;
      // Word 3 counts from 1 here and the command from 0, so 1 is sent as 0.
      b[3] = static_cast<uint8_t>(Lo(w[3]) - 1);
      b[4] = Lo(w[15]);
      break;
    // An unknown code becomes a one-block read at address 0, so a new operation needs its own
    // case.
    default: c.length = 10; b[0] = 0x28; b[8] = 1; break;
  }
  return c;
}

// Joins sense key, additional code and qualifier; the low byte stays 0. Bytes 2, 12 and 13 holding
// 06, 28 and 00 give 0x06280000. At least 14 bytes must be readable.
uint32_t SenseWord(const uint8_t* s) {
  return (uint32_t{s[2]} << 24) | (uint32_t{s[12]} << 16) | (uint32_t{s[13]} << 8);
}

void ResetAtaspiForTests() {
  devices::Transport().Close();
  std::free(g.owned);
  g.owned = nullptr;
  g.parm = nullptr;
  g.openDrive = -1;
}

}  // namespace sysroster

using sysroster::g;

extern "C" {

// Returns 0 when the drive is open, 1 on failure and -1 without a back end. The parameter block
// stays in place after a failure, until zq_ATASPI_Close.
int32_t zq_ATASPI_Open(uint16_t drive) {
  if (!g.parm) {
    g.owned = static_cast<uint32_t*>(std::calloc(16, sizeof(uint32_t)));
    if (!g.owned) return 1;
    g.parm = g.owned;
  }
  switch (sysroster::Back()) {
    case sysroster::BackEnd::kAspi: {
      uint16_t code = getdrvInf(drive);
      if (code != 2 && code != 8 && code != 0x40 && code != 0x80 && code != 0x400 &&
          code != 0x800 && code != 0x2000)
        return 1;
      const DrvMapEntry& m = getPtrdrvMap()[drive];
      // Adapter, target and unit take one byte each from the bottom up: 1, 2 and 0 give
      // 0x00000201. The casts prevent a negative value from setting the higher bytes.
      g.parm[0] = uint32_t{static_cast<uint8_t>(m.adapter)} |
                  uint32_t{static_cast<uint8_t>(m.target)} << 8 |
                  uint32_t{static_cast<uint8_t>(m.lun)} << 16;
      g.openDrive = drive;
      return 0;
    }
    case sysroster::BackEnd::kPassThrough: {
      devices::ScsiTransport& t = devices::Transport();
      t.Close();
      // Cleared before the checks, so a failed open leaves no drive selected and block transfers
      // are refused.
      g.openDrive = -1;
      if (drive > 25) return 1;
      if (!t.Open(drive, true) && !t.Open(drive, false)) return 1;
      g.openDrive = drive;
      return 0;
    }
    default:
      return -1;
  }
}

// Sends once without a retry, so the caller has to handle the attention states itself.
uint32_t zq_ATASPI_Control(uint16_t op, void* buffer, uint32_t length) {
  return sysroster::Send(op, buffer, length);
}

int32_t zq_ATASPI_Close() {
  sysroster::BackEnd b = sysroster::Back();
  if (b == sysroster::BackEnd::kPassThrough) devices::Transport().Close();
  // A block the caller put in place is the caller's to free.
  std::free(g.owned);
  g.owned = nullptr;
  g.parm = nullptr;
  g.openDrive = -1;
  return b == sysroster::BackEnd::kNone ? -1 : 0;
}

uint32_t* zq_ATASPI_Parm_Get() { return g.parm; }

// The block must have sixteen words and stay valid until it is replaced or the layer is closed.
// Set before Open, it also stops Open from allocating one.
uint32_t* zq_ATASPI_Parm_Set(uint32_t* block) {
  g.parm = block;
  return block;
}

int16_t zq_ATASPI_ErrCdChg(uint32_t sense) {
  for (const auto& r : sysroster::kSenseTable)
    if (r.sense == sense) return r.err;
  return 24;
}

uint32_t ZqAspiRead(uint16_t drive, int16_t n, uint32_t first, uint32_t count) {
  return sysroster::Blocks(false, drive, n, first, count);
}

// The data must already lie in the buffer from ZqAspiGetBuffer, block after block from its start.
uint32_t ZqAspiWrite(uint16_t drive, int16_t n, uint32_t first, uint32_t count) {
  return sysroster::Blocks(true, drive, n, first, count);
}

uint8_t* ZqAspiGetBuffer() { return g.buffer; }

// Reads one block straight into the caller's memory, leaving the shared buffer alone; buffer must
// hold n bytes. The sense word is reduced to 0 for success and 1 for failure.
int16_t MacMediaRead(uint16_t drive, int16_t n, uint32_t block, void* buffer) {
  if (!g.parm || drive != g.openDrive || n <= 0 || !buffer) return 1;
  g.parm[9] = 0;
  g.parm[3] = block;
  g.parm[15] = 1;
  uint32_t s = sysroster::Send(0x28, buffer, static_cast<uint32_t>(n));
  if (sysroster::IsAttention(s)) s = sysroster::Send(0x28, buffer, static_cast<uint32_t>(n));
  return s != 0 ? 1 : 0;
}

// A medium that cannot be read counts as not big. The drive must be the open one, and words 13 and
// 14 of the block supply the page and length of the query.
int16_t isBigMedia(uint16_t drive) {
  if (getdrvInf(drive) != 0x800) return 0;
  uint8_t t = 0;
  if (!sysroster::MediumType(drive, &t)) return 0;
  return (t == 0x26 || t == 0x28 || t == 0x30 || t == 0x31 || t == 0x32) ? 1 : 0;
}

int16_t isFormatOK(uint16_t drive) {
  if (getdrvInf(drive) != 0x800) return 1;
  uint8_t t = 0;
  // The fallback is the opposite of isBigMedia: an unknown medium counts as formattable. Types
  // 0x26 and 0x28 are big there but not refused here.
  if (!sysroster::MediumType(drive, &t)) return 1;
  return (t == 0x30 || t == 0x31 || t == 0x32) ? 0 : 1;
}

}  // extern "C"
