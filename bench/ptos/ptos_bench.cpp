// Reading every record of a PTOS sequential file of 120-byte records (3,840-byte blocks) on a
// hard-disk image through ibm_sread, beside dd over the same bytes.
//
//   ptos_bench --make DIR [MB]   writes DIR/ptos.hdd (a file of MB megabytes of records, 200
//                                unless told) and DIR/rawfdd.ini; prints the dd arguments
//                                that read the file's bytes (skip= and count= in bytes)
//   ptos_bench --read DIR [OUT]  reads every record in order, checks each one's number, and
//                                writes the records to OUT (default: nothing written)
//   ptos_bench --runs DIR [OUT]  the same in runs of records read in place (ibm_sread_run)
//   ptos_bench [WORKDIR]         both in one run beside dd (best of three each) and prints
//                                the times and their ratio
//
// bench/ptos/run_vs_dd.py times --read beside dd as whole processes at two sizes.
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
constexpr int kIdx = 1272;
// 512-byte sectors, 16 heads, 63 sectors a track; the partition from cylinder 1.
constexpr uint16_t kHeads = 16, kSpt = 63;

int Fail(const char* what) {
  std::fprintf(stderr, "ptos_bench: %s\n", what);
  return 1;
}

struct Layout {
  int32_t blocks;
  int32_t records;
  uint16_t cyls;  // of the disk
  uint64_t fileAt, fileBytes;
};

Layout LayoutFor(double mb) {
  Layout l;
  l.blocks = int32_t(mb * 1048576 / kBlklen);  // 200 MB: 54,613 blocks
  if (l.blocks < 1) l.blocks = 1;
  l.records = l.blocks * kRpb;
  const int64_t sectors = kIdx + int64_t(l.blocks) * kSpb + 64;
  const int64_t perCyl = int64_t(kHeads) * kSpt * 2;  // PTOS sectors a cylinder
  l.cyls = uint16_t(1 + (sectors + perCyl - 1) / perCyl + 1);
  l.fileAt = 512 + uint64_t(1) * kHeads * kSpt * 512 + uint64_t(kIdx) * 256;
  l.fileBytes = uint64_t(l.blocks) * kSpb * 256;
  return l;
}

bool WriteAll(const std::string& path, const void* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(p, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

int Make(const std::string& dir, double mb, Layout* out) {
  const Layout l = LayoutFor(mb);
  ptosimg::Disk d;
  d.secLen = 512;
  d.cyls = l.cyls;
  d.heads = kHeads;
  d.spt = kSpt;
  ptosimg::Volume v;
  v.firstCyl = 1;
  v.lastCyl = uint16_t(l.cyls - 1);
  v.idxSize = kIdx;
  ptosimg::File f;
  f.name = "BIGFILE";
  f.reclen = kReclen;
  f.blklen = kBlklen;
  f.first = 0;
  f.last = l.blocks * kSpb - 1;
  f.count = l.records;
  v.files = {f};
  const int64_t dataSectors = int64_t(l.cyls - 1) * kHeads * kSpt * 2 - kIdx;
  v.freeAreas = {{f.last + 1, int32_t(dataSectors - f.last - 1)}};
  d.volumes = {v};
  ptosimg::Image img(d);
  for (int32_t b = 0; b < l.blocks; ++b) {
    uint8_t* blk = img.At(d.volumes[0], kIdx + int64_t(b) * kSpb);
    for (int r = 0; r < kRpb; ++r) {
      uint8_t* rec = blk + r * kReclen;
      std::memset(rec, 0x40, kReclen);
      uint32_t n = uint32_t(b) * kRpb + uint32_t(r);
      std::memcpy(rec, &n, 4);
    }
  }
  std::vector<uint8_t> bytes = img.WithHeader();
  const std::string image = dir + "/ptos.hdd";
  if (!WriteAll(image, bytes.data(), bytes.size())) return Fail("cannot write the image");
  const std::string text = "[hd0]\nimage = " + image + "\nformat = hdd\n";
  if (!WriteAll(dir + "/rawfdd.ini", text.data(), text.size())) return Fail("cannot write the settings");
  if (out) *out = l;
  return 0;
}

// Every record in order; each begins with its number. Records go to out when given.
int Read(const std::string& dir, FILE* out, int32_t* count) {
  static ptosimg::LinkedHost host;
  rawfdd::Reset();
  rawfdd::SetSettingsFile(dir + "/rawfdd.ini");
  rawfddio::SetHost(&host);
  ibm_drvmod_set(0, 1, 0x0080);
  ibmhdl_s h;
  if (ibm_drv_init(0, &h, 65535) != 3) return Fail("ibm_drv_init");
  std::snprintf(h.fname, sizeof(h.fname), "BIGFILE");
  h.ptdrv = 0;
  h.opnmode = 0;
  h.reclen = kReclen;
  h.blklen = kBlklen;
  if (ibm_open(&h) != 0) return Fail("ibm_open");
  std::vector<uint8_t> buf(size_t(1) << 20);
  size_t used = 0;
  int32_t n = 0;
  while (ibm_sread(&h, buf.data() + used) == 0) {
    uint32_t k;
    std::memcpy(&k, buf.data() + used, 4);
    if (k != uint32_t(n)) return Fail("a record out of place");
    ++n;
    if (out) {
      used += kReclen;
      if (used + kReclen > buf.size()) {
        if (std::fwrite(buf.data(), 1, used, out) != used) return Fail("cannot write the records");
        used = 0;
      }
    }
  }
  if (ibm_errno(&h) != 35) return Fail("a read failed");
  if (out && used && std::fwrite(buf.data(), 1, used, out) != used) return Fail("cannot write the records");
  ibm_close(&h);
  ibm_drv_term(&h);
  *count = n;
  return 0;
}

// The same through the record layer's runs (ibm_sread_run over pt_sread_run, as the
// converters read): the records in place in the read-ahead window, a run of them a call,
// written straight from there.
int ReadRuns(const std::string& dir, FILE* out, int32_t* count) {
  static ptosimg::LinkedHost host;
  rawfdd::Reset();
  rawfdd::SetSettingsFile(dir + "/rawfdd.ini");
  rawfddio::SetHost(&host);
  ibm_drvmod_set(0, 1, 0x0080);
  ibmhdl_s h;
  if (ibm_drv_init(0, &h, 65535) != 3) return Fail("ibm_drv_init");
  std::snprintf(h.fname, sizeof(h.fname), "BIGFILE");
  h.ptdrv = 0;
  h.opnmode = 0;
  h.reclen = kReclen;
  h.blklen = kBlklen;
  if (ibm_open(&h) != 0) return Fail("ibm_open");
  int rc = 0;
  int32_t n = 0;
  const uint8_t* run = nullptr;
  int32_t got = 0, len = 0;
  int16_t r;
  while (rc == 0 && (r = ibm_sread_run(&h, &run, &got, &len)) == 0) {
    for (int32_t k = 0; k < got; ++k) {
      uint32_t id;
      std::memcpy(&id, run + size_t(k) * kReclen, 4);
      if (id != uint32_t(n + k)) rc = Fail("a record out of place");
    }
    n += got;
    if (out && std::fwrite(run, kReclen, size_t(got), out) != size_t(got))
      rc = Fail("cannot write the records");
  }
  if (rc == 0 && (r != -1 || ibm_errno(&h) != 35)) rc = Fail("a read failed");
  if (ibm_close(&h) != 0 && rc == 0) rc = Fail("ibm_close");
  ibm_drv_term(&h);
  *count = n;
  return rc;
}

std::string DdCommand(const std::string& dir, const Layout& l) {
  char dd[1024];
  std::snprintf(dd, sizeof(dd),
                "dd if='%s/ptos.hdd' of=/dev/null bs=1M iflag=skip_bytes,count_bytes skip=%llu "
                "count=%llu status=none",
                dir.c_str(), static_cast<unsigned long long>(l.fileAt),
                static_cast<unsigned long long>(l.fileBytes));
  return dd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--make") == 0) {
    Layout l;
    if (Make(argv[2], argc > 3 ? std::atof(argv[3]) : 200, &l) != 0) return 1;
    std::printf("skip=%llu count=%llu records=%d\n", static_cast<unsigned long long>(l.fileAt),
                static_cast<unsigned long long>(l.fileBytes), l.records);
    return 0;
  }
  const bool runs = argc >= 3 && std::strcmp(argv[1], "--runs") == 0;
  if (argc >= 3 && (runs || std::strcmp(argv[1], "--read") == 0)) {
    FILE* out = argc > 3 ? std::fopen(argv[3], "wb") : nullptr;
    if (argc > 3 && !out) return Fail("cannot open the output");
    int32_t n = 0;
    int rc = runs ? ReadRuns(argv[2], out, &n) : Read(argv[2], out, &n);
    if (out && std::fclose(out) != 0) return Fail("cannot write the records");
    return rc;
  }
  std::string dir = argc > 1 ? argv[1] : std::string();
  if (dir.empty()) {
    const char* t = std::getenv("TMPDIR");
    dir = std::string(t && *t ? t : "/tmp") + "/ptos_bench." + std::to_string(std::rand());
  }
  std::system(("mkdir -p '" + dir + "'").c_str());
  Layout l;
  if (Make(dir, 200, &l) != 0) return 1;
  const std::string dd = DdCommand(dir, l);
  uint64_t best = ~uint64_t(0), bestDd = ~uint64_t(0);
  if (std::system(dd.c_str()) != 0) return Fail("dd failed");  // warms the page cache
  for (int run = 0; run < 3; ++run) {
    uint64_t t0 = sysclock::TickMs();
    if (std::system(dd.c_str()) != 0) return Fail("dd failed");
    uint64_t t1 = sysclock::TickMs();
    if (t1 - t0 < bestDd) bestDd = t1 - t0;
    t0 = sysclock::TickMs();
    int32_t n = 0;
    if (Read(dir, nullptr, &n) != 0) return 1;
    if (n != l.records) return Fail("not every record was read");
    t1 = sysclock::TickMs();
    if (t1 - t0 < best) best = t1 - t0;
  }
  std::printf("PTOS file of %d records of %d bytes (%llu bytes in %d-byte blocks)\n", l.records,
              kReclen, static_cast<unsigned long long>(l.fileBytes), kBlklen);
  std::printf("ibm_sread, every record: %llu ms\n", static_cast<unsigned long long>(best));
  std::printf("dd bs=1M, the same bytes: %llu ms\n", static_cast<unsigned long long>(bestDd));
  std::printf("ratio: %.2f (target: at most 1.5)\n", bestDd ? double(best) / double(bestDd) : 0.0);
  std::remove((dir + "/ptos.hdd").c_str());
  std::remove((dir + "/rawfdd.ini").c_str());
  std::system(("rmdir '" + dir + "' 2>/dev/null").c_str());
  return 0;
}
