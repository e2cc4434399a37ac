// The layout-data file set: names, opening, the LI index, and the assembly of the LD file at close.
#include <cstring>

#include "figwright/internal.h"

using figwright::CurrentFileSystem;
using figwright::LdStream;

namespace {

constexpr char kMagic[] = "ZQLDv3";
constexpr size_t kCopyBuf = 8096;

uint32_t rdU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void wrU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool closeStream(LdStream*& s) {
  if (!s) return true;
  bool ok = s->Close();
  s = nullptr;
  return ok;
}

bool upperEq(char a, char b) {
  if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
  return a == b;
}

void makeName(char* out, const char* path, const char* two) {
  std::memset(out, 0, 262);
  std::strncpy(out, path, 261);
  char* name = getFileNamePtr(out);
  name[0] = two[0];
  name[1] = two[1];
}

// Index growth: a zero-filled area of ((count + 99) / 100 + 1) x 100 entries.
bool growIndex(ldContext* c, int64_t need) {
  int64_t cap = ((need + 99) / 100 + 1) * 100;
  if (cap > 0x10000000) {
    fw::setErr(1, 306);
    return false;
  }
  auto* t = static_cast<int32_t*>(memAlloc(static_cast<uint32_t>(cap), 8));
  if (!t) {
    fw::setErr(1, 306);
    return false;
  }
  if (c->idxTbl) {
    std::memcpy(t, c->idxTbl, static_cast<size_t>(c->idxCnt) * 8);
    memFree(c->idxTbl);
  }
  c->idxTbl = t;
  c->idxCap = static_cast<int32_t>(cap);
  return true;
}

bool readIndex(ldContext* c) {
  LdStream* f = CurrentFileSystem().Open(c->liPath, "rb");
  if (!f) {
    fw::setErr(2, 104);
    return false;
  }
  uint8_t b[4];
  bool ok = f->Read(b, 4) == 4;
  uint32_t n = ok ? rdU32(b) : 0;
  // The count is outside input: it may promise no more entries than the file holds.
  uint64_t size = f->Size();
  if (ok && (size < 4 || n > (size - 4) / 8)) ok = false;
  if (ok && n > 0) {
    if (!growIndex(c, n)) {
      f->Close();
      return false;
    }
    ok = f->Read(c->idxTbl, static_cast<size_t>(n) * 8) == static_cast<size_t>(n) * 8;
    if (ok) {
      // Stored little-endian; convert in place.
      auto* raw = reinterpret_cast<uint8_t*>(c->idxTbl);
      for (uint32_t i = 0; i < 2 * n; ++i) c->idxTbl[i] = static_cast<int32_t>(rdU32(raw + 4 * i));
      c->idxCnt = static_cast<int32_t>(n);
    }
  }
  f->Close();
  if (!ok) {
    fw::setErr(2, 104);
    c->idxCnt = 0;
  }
  return ok;
}

void sortIndex(ldContext* c) {
  int32_t* t = c->idxTbl;
  for (int32_t i = 0; i + 1 < c->idxCnt; ++i)
    for (int32_t j = i + 1; j < c->idxCnt; ++j)
      if (t[2 * i] > t[2 * j]) {
        std::swap(t[2 * i], t[2 * j]);
        std::swap(t[2 * i + 1], t[2 * j + 1]);
      }
}

// 0 copied; otherwise the error detail (0xFFFF: the temporary did not reopen, no code).
int copyTemp(ldContext* c, const char* path) {
  LdStream* in = CurrentFileSystem().Open(path, "rb");
  if (!in) return 0xFFFF;
  static uint8_t buf[kCopyBuf];
  int rc = 0;
  for (;;) {
    size_t got = in->Read(buf, kCopyBuf);
    if (got < kCopyBuf && in->Error()) {
      rc = 209;
      break;
    }
    if (got && c->ldFp->Write(buf, got) != got) {
      rc = 210;
      break;
    }
    if (got < kCopyBuf) break;
  }
  in->Close();
  return rc;
}

bool writeAll(LdStream* s, const void* p, size_t n) { return n == 0 || s->Write(p, n) == n; }

// Returns false after recording the failing step.
bool assemble(ldContext* c) {
  if (!writeAll(c->ldFp, kMagic, 6)) {
    fw::setErr(5, 205);
    return false;
  }
  uint8_t h[16];
  wrU32(h, static_cast<uint32_t>(c->grpTblBytes));
  wrU32(h + 4, static_cast<uint32_t>(c->grpDatBytes));
  wrU32(h + 8, static_cast<uint32_t>(c->figTblBytes));
  wrU32(h + 12, static_cast<uint32_t>(c->figDatBytes));
  if (!writeAll(c->ldFp, h, 16)) {
    fw::setErr(5, 206);
    return false;
  }
  auto writeTable = [&](const uint32_t* t, int32_t bytes, uint16_t code) {
    // Each table goes out as one block, so an empty one fails as a zero-length block write did.
    bool ok = bytes > 0 && t;
    for (int32_t i = 0; ok && i < bytes / 4; ++i) {
      uint8_t b[4];
      wrU32(b, t[i]);
      ok = c->ldFp->Write(b, 4) == 4;
    }
    if (!ok) fw::setErr(5, code);
    return ok;
  };
  if (!writeTable(c->grpTbl, c->grpTblBytes, 207)) return false;
  int rc = copyTemp(c, c->l1Path);
  if (rc) {
    if (rc != 0xFFFF) fw::setErr(5, static_cast<uint16_t>(rc));
    return false;
  }
  if (!writeTable(c->figTbl, c->figTblBytes, 208)) return false;
  rc = copyTemp(c, c->l2Path);
  if (rc) {
    if (rc != 0xFFFF) fw::setErr(5, static_cast<uint16_t>(rc));
    return false;
  }
  return true;
}

bool writeIndexFile(ldContext* c) {
  sortIndex(c);
  LdStream* f = CurrentFileSystem().Open(c->liPath, "wb");
  if (!f) {
    fw::setErr(5, 210);
    return false;
  }
  uint8_t b[8];
  wrU32(b, static_cast<uint32_t>(c->idxCnt));
  bool ok = f->Write(b, 4) == 4;
  for (int32_t i = 0; ok && i < c->idxCnt; ++i) {
    wrU32(b, static_cast<uint32_t>(c->idxTbl[2 * i]));
    wrU32(b + 4, static_cast<uint32_t>(c->idxTbl[2 * i + 1]));
    ok = f->Write(b, 8) == 8;
  }
  if (!f->Close()) ok = false;
  if (!ok) fw::setErr(5, 210);
  return ok;
}

void freeTable(uint32_t*& t) {
  if (t) memFree(t);
  t = nullptr;
}

}  // namespace

namespace fw {

bool growIndexFor(ldContext* c) { return c->idxCnt < c->idxCap || growIndex(c, c->idxCnt); }

void freeReadList(ldContext* c) {
  if (c->rdRecs) ldInfoBlockFree(c->rdRecs, true);
  c->rdRecs = nullptr;
  c->rdCnt = c->rdCursor = 0;
}

}  // namespace fw

extern "C" {

ldContext* ld_open(const char* path, int32_t flags, int16_t mode) {
  auto* c = static_cast<ldContext*>(memAlloc(1, sizeof(ldContext)));
  if (!c) {
    fw::setErr(1, 305);
    return nullptr;
  }
  c->ajHorPos = c->ajPerPos = -1;
  c->mode = mode == 1 ? 1 : 0;
  c->keepNameFlg = (flags & 1) ? 1 : 0;
  const bool writing = c->mode == 1;

  // A path that does not fit the buffers would be cut, and the cut names could hit other files.
  bool bad = !path || std::strlen(path) > 261;
  if (!bad) {
    char given[262] = {};
    std::strncpy(given, path, 261);
    const char* name = getFileNamePtr(given);
    if (!std::strcmp(name, "ST$$9998.000") || !std::strcmp(name, "ST$$9999.000")) c->FillFlg = 1;
    // Keeping a name that begins with L1, L2 or LI would make the LD file one of the others,
    // which closing overwrites or removes.
    if (c->keepNameFlg && upperEq(name[0], 'L') &&
        (name[1] == '1' || name[1] == '2' || upperEq(name[1], 'I')))
      bad = true;
    makeName(c->ldPath, path, "LD");
    if (c->keepNameFlg) std::memcpy(c->ldPath, given, sizeof given);
    if (writing) {
      makeName(c->l1Path, path, "L1");
      makeName(c->l2Path, path, "L2");
    }
    makeName(c->liPath, path, "LI");
  }
  if (bad) {
    c->l1Path[0] = c->l2Path[0] = 0;  // nothing of ours to remove
    fw::setErr(writing ? 3 : 2, writing ? 105 : 104);
    ld_close(c);
    return nullptr;
  }

  auto& fs = CurrentFileSystem();
  bool opened = true;
  c->ldFp = fs.Open(c->ldPath, writing ? "wb" : "rb");
  if (!c->ldFp) opened = false;
  if (opened && writing) {
    c->l1Fp = fs.Open(c->l1Path, "wb");
    if (c->l1Fp) c->l2Fp = fs.Open(c->l2Path, "wb");
    if (!c->l1Fp || !c->l2Fp) opened = false;
  }
  if (!opened) {
    closeStream(c->ldFp);
    closeStream(c->l1Fp);
    closeStream(c->l2Fp);
    fw::setErr(writing ? 3 : 2, writing ? 105 : 104);
    if (writing) {
      ld_close(c);
      return nullptr;
    }
  }
  if (writing) return c;

  bool headerOk = false;
  if (opened) {
    uint8_t h[22];
    c->ldLength = c->ldFp->Size();
    if (c->ldFp->Read(h, 6) < 6) {
      fw::setErr(2, 101);
    } else if (std::memcmp(h, kMagic, 5) != 0) {
      fw::setErr(2, 102);
    } else if (c->ldFp->Read(h + 6, 16) < 16) {
      fw::setErr(2, 103);
    } else {
      c->hdrSize = 22;
      // Sizes are kept as read; the reader bounds every use against the file's length.
      c->grpTblBytes = static_cast<int32_t>(rdU32(h + 6) & 0x7FFFFFFF);
      c->grpDatBytes = static_cast<int32_t>(rdU32(h + 10) & 0x7FFFFFFF);
      c->figTblBytes = static_cast<int32_t>(rdU32(h + 14) & 0x7FFFFFFF);
      c->figDatBytes = static_cast<int32_t>(rdU32(h + 18) & 0x7FFFFFFF);
      if (c->figTblBytes == 0)
        fw::setErr(2, 106);
      else
        headerOk = true;
    }
  }
  bool indexOk = readIndex(c);
  if (indexOk || headerOk) return c;
  ld_close(c);
  return nullptr;
}

int16_t ld_close(ldContext* c) {
  if (!c) return 1;
  bool failed = false;
  auto& fs = CurrentFileSystem();
  if (c->mode == 0) {
    if (c->ldFp && !closeStream(c->ldFp)) {
      fw::setErr(5, 201);
      failed = true;
    }
    fw::freeReadList(c);
    freeTable(c->memberList);
    freeTable(c->figTbl);
  } else {
    do {
      if (c->l1Fp && !closeStream(c->l1Fp)) {
        fw::setErr(5, 202);
        failed = true;
        break;
      }
      if (c->l2Fp && !closeStream(c->l2Fp)) {
        fw::setErr(5, 203);
        failed = true;
        break;
      }
      if (!c->ldFp) {
        failed = true;  // the open itself failed
        break;
      }
      // A record that failed half-way left the tables and the temporaries disagreeing:
      // write neither index nor data, so no half set is left behind.
      if (c->writeBroken) {
        failed = true;
        break;
      }
      if (c->idxCnt > 0 && !writeIndexFile(c)) {
        failed = true;
        break;
      }
      if (c->figCnt == 0) break;
      if (!assemble(c)) failed = true;
    } while (false);
    closeStream(c->l2Fp);
    if (c->ldFp && !closeStream(c->ldFp)) {
      fw::setErr(5, 204);
      failed = true;
    }
    if (c->l1Path[0]) fs.Remove(c->l1Path);
    if (c->l2Path[0]) fs.Remove(c->l2Path);
    freeTable(c->grpTbl);
    freeTable(c->memberList);
    freeTable(c->figTbl);
  }
  if (c->supZukeiList) memFree(c->supZukeiList);
  if (c->supFillList) memFree(c->supFillList);
  if (c->supLineList) memFree(c->supLineList);
  if (c->idxTbl) memFree(c->idxTbl);
  memFree(c);
  return failed ? 1 : 0;
}

}  // extern "C"
