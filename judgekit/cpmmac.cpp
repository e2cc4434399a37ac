// The CP/M directory recheck after a geometry judge, and the kind of a large Mac medium.
#include <cstring>

#include "judgekit/internal.h"
#include "sysroster/atapi.h"

namespace judgekit {

// Block numbers must rise strictly up to the first zero, and only zeros may follow. 3, 4, 9, 0, 0
// passes, as does an all-zero list; 3, 0, 4 and 4, 4 fail.
int16_t cpmBlockListOk(const int16_t* v, int16_t n) {
  for (int16_t i = 0; i < n - 1; ++i) {
    if (v[i] == 0) {
      for (int16_t j = i; j < n; ++j)
        if (v[j] != 0) return 0;
      return 1;
    }
    if (v[i + 1] != 0 && !(v[i] < v[i + 1])) return 0;
  }
  return 1;
}

int16_t cpmBlocks16(const uint8_t* e) {
  int16_t v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = static_cast<int16_t>(e[16 + 2 * i] | (e[17 + 2 * i] << 8));
  return cpmBlockListOk(v, 8);
}

int16_t cpmBlocks8(const uint8_t* e) {
  int16_t v[16];
  for (int i = 0; i < 16; ++i) v[i] = e[16 + i];
  return cpmBlockListOk(v, 16);
}

// Returns whether the 32-byte entry is plausible. Kind 0 is an entry never used, with four 0xE5
// bytes in front; kind 4 is any other.
int16_t cpmDirEntry(const uint8_t* e, int16_t* kind) {
  if (e[0] == 0xE5 && e[1] == 0xE5 && e[2] == 0xE5 && e[3] == 0xE5) {
    *kind = 0;
    return 1;
  }
  *kind = 4;
  // A deleted entry keeps stale contents, so it is accepted without looking further.
  if (e[0] == 0xE5) return 1;
  for (int i = 1; i <= 8; ++i)
    if (e[i] < 0x20 || e[i] > 0x7E) return 0;
  for (int i = 9; i <= 11; ++i) {
    // CP/M keeps file attributes in the top bits of the extension, so they are masked off before
    // the printable test.
    uint8_t c = e[i] & 0x7F;
    if (c < 0x20 || c > 0x7E) return 0;
  }
  // Nothing here tells whether the disk uses 8-bit or 16-bit block numbers, so either reading may
  // pass.
  return cpmBlocks16(e) || cpmBlocks8(e) ? 1 : 0;
}

int16_t cpmDirEntries(const uint8_t* s, int16_t count) {
  int16_t firstUnused = -1;
  for (int16_t i = 0; i < count; ++i) {
    int16_t kind;
    if (!cpmDirEntry(s + 32 * i, &kind)) return 0;
    // Entries are used from the front, so one in use after an unused one means this is no
    // directory.
    if (firstUnused >= 0 && kind == 4) return 0;
    if (kind == 0 && firstUnused < 0) firstUnused = i;
  }
  // 12 means no unused entry, 14 used entries followed by unused ones, and 8 a sector unused from
  // its first entry on.
  if (firstUnused < 0) return 12;
  return firstUnused == 0 ? 8 : 14;
}

int16_t cpmDirSector(int16_t bytes, const uint8_t* s) {
  if (bytes <= 0 || bytes > 1024) return 0;
  int16_t r = cpmDirEntries(s, static_cast<int16_t>(bytes / 32));
  // A result of 8 is not accepted: a blank sector is no evidence of a directory.
  return r == 12 || r == 14 ? 1 : 0;
}

// Looks for a directory sector first on cylinder 0 of head 1, if there are two heads, then on
// cylinders 1 to 8 of each head. A failed read ends the search with 0. Each read reuses w.
int16_t cpmRecheck(int16_t drive, FdDiskParm z0, FdDiskParm z1, FdDiskParm z2, uint8_t* w,
                   JudgeResult* r) {
  const int16_t heads = (z0.media & 4) ? 2 : 1;
  bool found = false;
  if (heads == 2) {
    if (!judge_read(drive, z1, w, 1, 0, 1, 1)) return 0;
    found = cpmDirSector(SectorBytes(z1.sizeCode), w) == 1;
  }
  FdDiskParm z = z2;
  for (int16_t h = 0; !found && h < heads; ++h)
    for (int16_t c = 1; !found && c <= 8; ++c) {
      if (!judge_read(drive, z, w, h, c, 1, 1)) return 0;
      found = cpmDirSector(SectorBytes(z.sizeCode), w) == 1;
    }
  if (!found) return 0;
  r[FindJudgeRow(45, r)].medium = DensityClass(z2.media) == 0 ? 12 : 13;
  return 45;
}

namespace {

// While null, reads go to the open drive; tests can put their own reader here.
MacReader g_reader = nullptr;

int16_t Read(void* vol, int16_t bytes, uint32_t block, uint8_t* out) {
  if (g_reader) return g_reader(vol, bytes, block, out);
  // The volume record does not select the device: the layer's open drive answers.
  return MacMediaRead(static_cast<uint16_t>(Ctx().macDrive), bytes, block, out);
}

bool Bd(const uint8_t* p) { return p[0] == 0x42 && p[1] == 0x44; }

// The HFS Plus test: the master directory block's embedded signature.
int16_t PlusTest(void* vol, int16_t size, uint32_t l, uint8_t* a, int16_t* kind) {
  // l counts 512-byte units whatever the block size. With l = 2 and size 2048, the record is in
  // block 0 at offset 1024.
  const uint32_t per = static_cast<uint32_t>(size / 512);
  const uint32_t block = l / per, offset = (l % per) * 512;
  int16_t res = Read(vol, size, block, a);
  if (res == 0) *kind = a[offset + 0x7C] == 0x48 && a[offset + 0x7D] == 0x2B ? 3 : 1;
  return res;
}

}  // namespace

void SetMacReaderForTests(MacReader reader) { g_reader = reader; }

// Returns the position in 512-byte units: block 1, part 2 of 2048-byte blocks gives 6. A failed
// read or no find gives 0.
uint32_t findHfsMdb(void* vol, int16_t size) {
  if (size != 512 && size != 1024 && size != 2048) return 0;
  uint8_t buf[2048];
  const uint32_t per = static_cast<uint32_t>(size / 512);
  for (uint32_t b = 0; b < 1024; ++b) {
    if (Read(vol, size, b, buf) != 0) return 0;
    for (uint32_t p = 0; p < per; ++p)
      if (Bd(buf + 512 * p)) return b * per + p;
  }
  return 0;
}

// Sets kind to 1 for HFS, 3 for HFS Plus and 2 for neither. The return value is the reader's
// status, so 0 does not mean a Mac volume was found.
int16_t macMediaKind(void* vol, int16_t* kind) {
  uint8_t a[2048], b[2048];
  *kind = 2;
  int16_t res = Read(vol, 2048, 0, a);
  if (res != 0) return res;
  res = Read(vol, 2048, 1, b);
  if (res != 0) return res;
  const bool zero = a[0] == 0 && a[1] == 0;
  if ((a[0] == 0x45 && a[1] == 0x52) || (zero && b[0] == 0x50 && b[1] == 0x4D)) {
    // The block size is stored high byte first after the signature; without that signature 2048 is
    // assumed.
    const int16_t size = zero ? 2048 : static_cast<int16_t>((a[2] << 8) | a[3]);
    if (!(b[0] == 0x50 && b[1] == 0x4D)) return res;
    // Block sizes other than these would divide by zero or overrun the 2048-byte buffers.
    if (size != 512 && size != 1024 && size != 2048) return res;
    uint32_t l = findHfsMdb(vol, size);
    return PlusTest(vol, size, l, a, kind);
  }
  // 0xEB is the x86 jump that commonly opens a DOS boot sector, so kind stays 2.
  if (a[0] == 0xEB) return res;
  res = Read(vol, 512, 2, a);
  int16_t size = 512;
  uint32_t l = 0;
  if (res == 0 && Bd(a)) {
    l = 2;
    *kind = 1;
  } else {
    // Looks at byte 1024 again, this time inside one 2048-byte block. size must follow the read
    // that worked, since PlusTest repeats it.
    res = Read(vol, 2048, 0, a);
    if (res == 0 && Bd(a + 1024)) {
      size = 2048;
      l = 2;
      *kind = 1;
    } else {
      l = findHfsMdb(vol, 512);
      *kind = l == 0 ? 2 : 1;
    }
  }
  if (*kind != 1) return res;
  return PlusTest(vol, size, l, a, kind);
}

}  // namespace judgekit
