// Reads every record of a 200 MB PTOS sequential file of 120-byte records from a hard-disk
// image through ibm_sread, and in the same run reads the file's bytes with dd bs=1M (the page
// cache warm for both; best of three each). Prints both times and the ratio.
//
//   ptos_bench [WORKDIR]     (default: a fresh folder under the temporary folder)
//
// The image (about 217 MB) is made at run time and removed at the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/record/record.h"

namespace {

constexpr int kReclen = 120, kBlklen = 3840;  // 32 records, 15 sectors a block
constexpr int kRpb = kBlklen / kReclen, kSpb = (kBlklen + 255) / 256;
constexpr int32_t kBlocks = 54613;            // 209,713,920 bytes of records
constexpr int32_t kRecords = kBlocks * kRpb;
constexpr int kIdx = 1272;

uint64_t Ms() { return sysclock::TickMs(); }

int Fail(const char* what) {
  std::fprintf(stderr, "ptos_bench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : std::string();
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    dir = std::string(t && *t ? t : "/tmp") + "/ptos_bench." + std::to_string(std::rand());
  }
  std::system(("mkdir -p '" + dir + "'").c_str());
  std::string image = dir + "/ptos.hdd", ini = dir + "/rawfdd.ini";

  // 512-byte sectors, 16 heads, 63 sectors a track; one PTOS partition on cylinders 1-419.
  ptosimg::Disk d;
  d.secLen = 512;
  d.cyls = 420;
  d.heads = 16;
  d.spt = 63;
  ptosimg::Volume v;
  v.firstCyl = 1;
  v.lastCyl = 419;
  v.idxSize = kIdx;
  ptosimg::File f;
  f.name = "BIGFILE";
  f.reclen = kReclen;
  f.blklen = kBlklen;
  f.first = 0;
  f.last = kBlocks * kSpb - 1;
  f.count = kRecords;
  v.files = {f};
  const int64_t dataSectors = int64_t(419) * 16 * 63 * 2 - kIdx;
  v.freeAreas = {{f.last + 1, int32_t(dataSectors - f.last - 1)}};
  d.volumes = {v};
  {
    ptosimg::Image img(d);
    for (int32_t b = 0; b < kBlocks; ++b) {
      uint8_t* blk = img.At(d.volumes[0], kIdx + int64_t(b) * kSpb);
      for (int r = 0; r < kRpb; ++r) {
        uint8_t* rec = blk + r * kReclen;
        std::memset(rec, 0x40, kReclen);
        uint32_t n = uint32_t(b) * kRpb + uint32_t(r);
        std::memcpy(rec, &n, 4);
      }
    }
    std::vector<uint8_t> bytes = img.WithHeader();
    FILE* out = std::fopen(image.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out))
      return Fail("cannot write the image");
  }
  FILE* out = std::fopen(ini.c_str(), "wb");
  std::string text = "[hd0]\nimage = " + image + "\nformat = hdd\n";
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out))
    return Fail("cannot write the settings");
  static ptosimg::LinkedHost host;
  rawfdd::SetSettingsFile(ini);
  rawfddio::SetHost(&host);

  // The file's bytes in the image: the header, the partition's first cylinder, the index area.
  const uint64_t fileAt = 512 + uint64_t(1) * 16 * 63 * 512 + uint64_t(kIdx) * 256;
  const uint64_t fileBytes = uint64_t(kBlocks) * kSpb * 256;
  char dd[1024];
  std::snprintf(dd, sizeof(dd),
                "dd if='%s' of=/dev/null bs=1M iflag=skip_bytes,count_bytes skip=%llu count=%llu "
                "status=none",
                image.c_str(), static_cast<unsigned long long>(fileAt),
                static_cast<unsigned long long>(fileBytes));

  ibm_drvmod_set(0, 1, 0x0080);
  std::vector<uint8_t> rec(kReclen);
  uint64_t best = ~uint64_t(0), bestDd = ~uint64_t(0);
  if (std::system(dd) != 0) return Fail("dd failed");  // warms the page cache
  for (int run = 0; run < 3; ++run) {
    uint64_t t0 = Ms();
    if (std::system(dd) != 0) return Fail("dd failed");
    uint64_t t1 = Ms();
    if (t1 - t0 < bestDd) bestDd = t1 - t0;

    t0 = Ms();
    ibmhdl_s h;
    if (ibm_drv_init(0, &h, 65535) != 3) return Fail("ibm_drv_init");
    std::snprintf(h.fname, sizeof(h.fname), "BIGFILE");
    h.ptdrv = 0;
    h.opnmode = 0;
    h.reclen = kReclen;
    h.blklen = kBlklen;
    if (ibm_open(&h) != 0) return Fail("ibm_open");
    int32_t n = 0;
    while (ibm_sread(&h, rec.data()) == 0) {
      uint32_t k;
      std::memcpy(&k, rec.data(), 4);
      if (k != uint32_t(n)) return Fail("a record out of place");
      ++n;
    }
    if (ibm_errno(&h) != 35 || n != kRecords) return Fail("not every record was read");
    ibm_close(&h);
    ibm_drv_term(&h);
    t1 = Ms();
    if (t1 - t0 < best) best = t1 - t0;
  }
  std::printf("PTOS file of %d records of %d bytes (%llu bytes in %d-byte blocks)\n", kRecords,
              kReclen, static_cast<unsigned long long>(fileBytes), kBlklen);
  std::printf("ibm_sread, every record: %llu ms\n", static_cast<unsigned long long>(best));
  std::printf("dd bs=1M, the same bytes: %llu ms\n", static_cast<unsigned long long>(bestDd));
  std::printf("ratio: %.2f (target: at most 3)\n", bestDd ? double(best) / double(bestDd) : 0.0);
  std::remove(image.c_str());
  std::remove(ini.c_str());
  std::system(("rmdir '" + dir + "' 2>/dev/null").c_str());
  return 0;
}
