/*
 * Finds an HFS volume on a block device, loads its MDB, block bitmap and two B-trees into memory,
 * and answers lookups from those copies. Probe settles where the volume starts and how long it is;
 * Load then has to succeed before folders and files can be looked up. Load takes the extents tree
 * before the catalog, because the catalog may itself continue in extents records. Fork data is
 * read from the device on demand, through the extents that ForkExtents collects. Sector numbers
 * passed between methods count from the volume's start, and a return code other than 0 means
 * failure.
 */
#include "floppyio/front/hfs/volume.h"

#include <algorithm>
#include <cstring>

namespace hfs {

void Mdb::Decode() {
  const uint8_t* m = raw;
  nmFls = Be16(m + 12);
  vbmSt = Be16(m + 14);
  nmAlBlks = Be16(m + 18);
  alBlkSiz = Be32(m + 20);
  clpSiz = Be32(m + 24);
  alBlSt = Be16(m + 28);
  nxtCNID = Be32(m + 30);
  freeBks = Be16(m + 34);
  // The name field has a length byte and 27 characters, bytes 37 to 63; a larger length would read
  // into the fields behind it.
  uint8_t vl = m[36] > 27 ? 27 : m[36];
  volumeName.assign(reinterpret_cast<const char*>(m + 37), vl);
  xtClpSiz = Be32(m + 74);
  ctClpSiz = Be32(m + 78);
  nmRtDirs = Be16(m + 82);
  filCnt = Be32(m + 84);
  dirCnt = Be32(m + 88);
  xtFlSize = Be32(m + 130);
  ctFlSize = Be32(m + 146);
  for (int i = 0; i < 3; ++i) {
    xtExt[i] = {Be16(m + 134 + 4 * i), Be16(m + 136 + 4 * i)};
    ctExt[i] = {Be16(m + 150 + 4 * i), Be16(m + 152 + 4 * i)};
  }
}

// Puts back just the fields that change as files are written; the rest of raw stays as it was
// read. A change to another decoded field, such as vbmSt or xtExt, is not stored unless it is
// added here.
void Mdb::Encode() {
  uint8_t* m = raw;
  Put16(m + 12, nmFls);
  Put32(m + 30, nxtCNID);
  Put16(m + 34, freeBks);
  Put16(m + 82, nmRtDirs);
  Put32(m + 84, filCnt);
  Put32(m + 88, dirCnt);
  Put32(m + 146, ctFlSize);
  for (int i = 0; i < 3; ++i) {
    Put16(m + 150 + 4 * i, ctExt[i].start);
    Put16(m + 152 + 4 * i, ctExt[i].count);
  }
}

// These getters read the header node in place, so they follow each change to bytes. Byte 14 is the
// first one after the node descriptor. They check nothing, so the tree must hold at least one
// node.
uint16_t Tree::Depth() const { return Be16(bytes.data() + 14); }
uint32_t Tree::Root() const { return Be32(bytes.data() + 16); }
uint32_t Tree::NRecs() const { return Be32(bytes.data() + 20); }
uint32_t Tree::FNode() const { return Be32(bytes.data() + 24); }
uint32_t Tree::LNode() const { return Be32(bytes.data() + 28); }
uint32_t Tree::NNodes() const { return Be32(bytes.data() + 36); }
uint32_t Tree::Free() const { return Be32(bytes.data() + 40); }

// Accepts a node when its record offsets start at 14, rise strictly and stop before the offset
// table. After that the records can be used without further bounds checks on the node; what is
// inside a record is still unchecked. A null node is refused.
bool NodeView::Parse(const uint8_t* node) {
  p = node;
  if (!node) return false;
  flink = Be32(node);
  blink = Be32(node + 4);
  type = static_cast<int8_t>(node[8]);
  height = node[9];
  nrecs = Be16(node + 10);
  // Each record needs at least its offset word and two bytes.
  if (nrecs > 124) return false;
  // The offsets run backwards from the end of the node, with one more for the start of free space.
  // Two records have words at 510, 508 and 506, so their data must end by 506.
  for (uint16_t i = 0; i <= nrecs; ++i) off[i] = Be16(node + kBlock - 2 * (i + 1));
  uint16_t limit = static_cast<uint16_t>(kBlock - 2 * (nrecs + 1));
  if (off[0] != 14) return false;
  for (uint16_t i = 0; i < nrecs; ++i) {
    if (off[i + 1] <= off[i] || off[i + 1] > limit) return false;
  }
  return true;
}

int16_t Volume::ReadSectors(uint32_t s, uint32_t n, uint8_t* out) {
  if (!dev_) return kNoCode;
  // Compares n with what is left instead of adding, as s + n could wrap around in 32 bits. With 12
  // sectors, s = 10 and n = 3 gives 3, since only 2 are left.
  if (s > sectors_ || n > sectors_ - s) return 3;
  return dev_->Read(start_ + s, n, out);
}

int16_t Volume::WriteSectors(uint32_t s, uint32_t n, const uint8_t* in) {
  if (!dev_) return kNoCode;
  if (s > sectors_ || n > sectors_ - s) return 3;
  return dev_->Write(start_ + s, n, in);
}

// Tells a real MDB from a chance "BD": the sizes must fit each other and the avail sectors counted
// from the volume's start. Load relies on this before it uses any of the fields.
bool Volume::MdbConsistent(const uint8_t* m, uint32_t avail) const {
  if (m[0] != 'B' || m[1] != 'D') return false;
  uint32_t blk = Be32(m + 20);
  uint16_t nblocks = Be16(m + 18), vbm = Be16(m + 14), alst = Be16(m + 28), freeb = Be16(m + 34);
  if (blk < kBlock || blk % kBlock != 0 || blk > (1u << 26) || nblocks == 0) return false;
  // One bitmap sector covers 4096 blocks, so 1600 blocks need 1 sector and 4097 need 2.
  uint32_t bitmapSectors = (nblocks + 4095u) / 4096u;
  if (vbm < 3 || alst < vbm + bitmapSectors) return false;
  // Needs 64 bits: 65535 blocks of the largest accepted size come to over 8 billion sectors.
  uint64_t end = alst + static_cast<uint64_t>(nblocks) * (blk / kBlock);
  if (end > avail) return false;
  if (freeb > nblocks) return false;
  uint32_t ctSize = Be32(m + 146), xtSize = Be32(m + 130);
  if (ctSize < kBlock || xtSize < kBlock) return false;
  for (int i = 0; i < 3; ++i) {
    for (int base : {134, 150}) {
      uint32_t st = Be16(m + base + 4 * i), ct = Be16(m + base + 2 + 4 * i);
      if (st + ct > nblocks) return false;
    }
  }
  // Both trees need a first extent; without one LoadTree would have no node to read.
  return Be16(m + 136) != 0 && Be16(m + 152) != 0;
}

// Walks the partition map, which starts at block 1, and takes the first Apple_HFS entry. bs is the
// unit both of the map's layout and of the addresses in it. start_ and sectors_ are set only once
// the MDB there has passed.
int16_t Volume::ProbeMap(uint32_t bs, bool retry512) {
  std::vector<uint8_t> blk(bs);
  uint32_t per = bs / kBlock;
  uint32_t total = dev_->BlockCount();
  for (uint32_t i = 1; i < 64; ++i) {
    if (static_cast<uint64_t>(i + 1) * per > total) return kNoVolume;
    int16_t rc = dev_->Read(i * per, per, blk.data());
    if (rc) return rc;
    if (blk[0] == 0 && blk[1] == 0) return kNoVolume;
    if (blk[0] != 'P' || blk[1] != 'M') continue;
    // Ten bytes take in the closing zero, so a longer type that merely begins with Apple_HFS
    // doesn't match.
    if (std::memcmp(blk.data() + 48, "Apple_HFS", 10) != 0) continue;
    // Converts from map blocks to sectors: with 2048-byte blocks, start 16 becomes sector 64.
    uint64_t st = static_cast<uint64_t>(Be32(blk.data() + 8)) * per;
    uint64_t cnt = static_cast<uint64_t>(Be32(blk.data() + 12)) * per;
    if (st >= total) return kNoVolume;
    // A length that is zero or runs past the medium is cut to the medium's end instead of being
    // refused.
    if (cnt == 0 || st + cnt > total) cnt = total - st;
    uint8_t m[kBlock];
    if (cnt < 3 || dev_->Read(static_cast<uint32_t>(st) + 2, 1, m) != 0 ||
        !MdbConsistent(m, static_cast<uint32_t>(cnt))) {
      // The entry may count in 512-byte units after all, so the map is read once more that way;
      // passing false keeps this to one retry.
      if (retry512) return ProbeMap(kBlock, false);
      return kNoVolume;
    }
    start_ = static_cast<uint32_t>(st);
    sectors_ = static_cast<uint32_t>(cnt);
    return kOk;
  }
  return kNoVolume;
}

int16_t Volume::Probe(Medium medium) {
  if (!dev_) return kNoCode;
  medium_ = medium;
  loaded_ = false;
  uint32_t total = dev_->BlockCount();
  start_ = 0;
  sectors_ = total;
  // The caller vouches for the layout here, so nothing is searched; Load still checks the MDB.
  if (medium == Medium::kWhole) return kOk;
  if (total < 4) return kNoVolume;
  uint8_t b0[2048];
  int16_t rc = dev_->Read(0, 4, b0);
  if (rc) return rc;
  bool er = b0[0] == 'E' && b0[1] == 'R';
  if (medium == Medium::kCd && !er) return kNoVolume;
  // The driver descriptor's block size says how the map is laid out (genisoimage writes
  // 512-byte entries even on a CD).
  if (er) {
    uint32_t bs = Be16(b0 + 2);
    if (bs != 512 && bs != 2048) bs = medium == Medium::kCd ? 2048 : 512;
    rc = ProbeMap(bs, false);
    // A CD ends here whatever the map gave. Other media go on to the search for a bare volume.
    if (rc == kOk || medium == Medium::kCd) return rc;
  } else if (total >= 8) {
    uint8_t b1[2048];
    // Sector 4 is byte 2048, where block 1 of a map with 2048-byte blocks lies. For 512-byte
    // blocks it lies at byte 512, which b0 already holds.
    rc = dev_->Read(4, 4, b1);
    if (rc) return rc;
    if (b1[0] == 'P' && b1[1] == 'M') {
      if (ProbeMap(2048, true) == kOk) return kOk;
    } else if (b0[512] == 'P' && b0[513] == 'M') {
      if (ProbeMap(512, false) == kOk) return kOk;
    }
  }
  // A bare volume: the first consistent MDB near the start (a "BD" alone is not enough; a DOS
  // disk may hold those bytes anywhere).
  uint32_t limit = std::min<uint32_t>(total, 4096);
  std::vector<uint8_t> run(64 * kBlock);
  for (uint32_t s = 2; s < limit; s += 64) {
    uint32_t n = std::min<uint32_t>(64, limit - s);
    rc = dev_->Read(s, n, run.data());
    if (rc) return rc;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* m = run.data() + i * kBlock;
      if (m[0] == 'B' && m[1] == 'D' && MdbConsistent(m, total - (s + i - 2))) {
        // The MDB is in the volume's sector 2, so a hit in sector 66 means the volume starts at
        // 64. The search begins at sector 2, so this can't go below zero.
        start_ = s + i - 2;
        sectors_ = total - start_;
        return kOk;
      }
    }
  }
  return kNoVolume;
}

// Node 0 has to be a header node (type 1) with its three records: tree header, reserved space and
// node map. The node size must equal kBlock, because the rest of the code treats a node as one
// sector.
bool Volume::TreeHeaderSane(const Tree& t) const {
  NodeView v;
  if (t.Nodes() == 0 || !v.Parse(t.Node(0)) || v.type != 1 || v.nrecs < 3) return false;
  if (v.RecLen(0) < 106 || v.RecLen(2) < 1) return false;
  const uint8_t* h = v.Rec(0);
  if (Be16(h + 18) != kBlock) return false;
  return true;
}

// Fills nodeSector with the place of each node, so that node n can be found although the tree's
// file is scattered, then reads the nodes into bytes.
int16_t Volume::LoadTree(Tree* t, uint32_t fileId, const ExtRec& first, uint32_t flSize) {
  t->fileId = fileId;
  t->bytes.clear();
  t->nodeSector.clear();
  uint32_t k = mdb_.alBlkSiz / kBlock;
  uint32_t nodes = flSize / kBlock;
  std::vector<Extent> exts;
  uint32_t blocks = 0;
  for (int i = 0; i < 3 && first[i].count; ++i) {
    exts.push_back(first[i]);
    blocks += first[i].count;
  }
  // The catalog may continue in extents-overflow records (file id 4, data fork).
  while (fileId == 4 && static_cast<uint64_t>(blocks) * k < nodes && ext_.Nodes()) {
    bool found = false;
    std::vector<Extent> more;
    NodeView v;
    uint32_t n = ext_.FNode(), steps = 0;
    while (n && !found && steps++ < ext_.Nodes() && v.Parse(ext_.Node(n))) {
      for (uint16_t i = 0; i < v.nrecs; ++i) {
        const uint8_t* r = v.Rec(i);
        if (v.RecLen(i) < 20 || r[0] != 7) continue;
        // An overflow record is keyed by the first file block it describes. If the extents so far
        // cover 60 blocks, the next record is the one that starts at 60.
        if (r[1] == 0 && Be32(r + 2) == fileId && Be16(r + 6) == blocks) {
          for (int j = 0; j < 3; ++j) {
            Extent e{Be16(r + 8 + 4 * j), Be16(r + 10 + 4 * j)};
            if (e.count) more.push_back(e);
          }
          found = true;
          break;
        }
      }
      n = v.flink;
    }
    if (!found || more.empty()) break;
    for (const Extent& e : more) {
      exts.push_back(e);
      blocks += e.count;
    }
  }
  for (const Extent& e : exts) {
    if (static_cast<uint32_t>(e.start) + e.count > mdb_.nmAlBlks) return kNotHfs;
  }
  // A size beyond the extents found is cut to what they hold.
  nodes = std::min<uint64_t>(nodes, static_cast<uint64_t>(blocks) * k);
  if (nodes == 0) return kNotHfs;
  t->nodeSector.reserve(nodes);
  for (const Extent& e : exts) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(e.count) * k && t->nodeSector.size() < nodes; ++s)
      t->nodeSector.push_back(BlockSector(e.start) + s);
  }
  t->bytes.assign(static_cast<size_t>(nodes) * kBlock, 0);
  // Read in contiguous runs of at most 64 sectors.
  for (uint32_t n = 0; n < nodes;) {
    uint32_t run = 1;
    while (n + run < nodes && run < 64 && t->nodeSector[n + run] == t->nodeSector[n] + run) ++run;
    int16_t rc = ReadSectors(t->nodeSector[n], run, t->Node(n));
    if (rc) return rc;
    n += run;
  }
  return TreeHeaderSane(*t) ? kOk : kNotHfs;
}

int16_t Volume::Load() {
  if (!dev_) return kNoCode;
  loaded_ = false;
  // Applies when no size has been set yet. Taking the smaller value keeps the subtraction from
  // wrapping when start_ lies past the end.
  if (sectors_ == 0) sectors_ = dev_->BlockCount() - std::min(start_, dev_->BlockCount());
  if (sectors_ < 3) return kNotHfs;
  uint8_t m[kBlock];
  int16_t rc = ReadSectors(2, 1, m);
  if (rc) return rc;
  if (!MdbConsistent(m, sectors_)) return kNotHfs;
  std::memcpy(mdb_.raw, m, sizeof mdb_.raw);
  mdb_.Decode();
  uint32_t bitmapSectors = (mdb_.nmAlBlks + 4095u) / 4096u;
  bitmap_.assign(static_cast<size_t>(bitmapSectors) * kBlock, 0);
  rc = ReadSectors(mdb_.vbmSt, bitmapSectors, bitmap_.data());
  if (rc) return rc;
  ext_ = Tree{};
  rc = LoadTree(&ext_, 3, mdb_.xtExt, mdb_.xtFlSize);
  if (rc) return rc;
  rc = LoadTree(&cat_, 4, mdb_.ctExt, mdb_.ctFlSize);
  if (rc) return rc;
  // Set last, so a volume whose loading stopped halfway doesn't count as loaded.
  loaded_ = true;
  return kOk;
}

bool Volume::ParseCatRecord(uint32_t node, uint16_t index, CatRecord* out) const {
  NodeView v;
  if (!v.Parse(cat_.Node(node)) || index >= v.nrecs) return false;
  const uint8_t* r = v.Rec(index);
  uint16_t len = v.RecLen(index);
  uint8_t kl = r[0];
  // The smallest key has a reserved byte, four bytes of parent id and the name's length, which
  // makes 6.
  if (kl < 6 || 1u + kl > len) return false;
  uint8_t nl = r[6];
  if (nl > 31 || 7u + nl > 1u + kl) return false;
  *out = CatRecord{};
  out->node = node;
  out->index = index;
  out->key.parent = Be32(r + 2);
  out->key.name.assign(reinterpret_cast<const char*>(r + 7), nl);
  // The data starts at the next even offset after the key: key lengths 6 and 7 both give 8, and 8
  // gives 10.
  uint16_t d = static_cast<uint16_t>((1 + kl + 1) & ~1);
  if (d >= len) return false;
  const uint8_t* p = r + d;
  uint16_t avail = static_cast<uint16_t>(len - d);
  out->type = static_cast<int8_t>(p[0]);
  switch (out->type) {
    case 1:
      // Each record type has a minimum length that covers the fields read below. When the check
      // fails, out already holds the key, so callers must go by the return value.
      if (avail < 70) return false;
      out->valence = Be16(p + 4);
      out->dirId = Be32(p + 6);
      out->crDate = Be32(p + 10);
      out->mdDate = Be32(p + 14);
      out->bkDate = Be32(p + 18);
      return true;
    case 2:
      if (avail < 102) return false;
      std::memcpy(out->fileType, p + 4, 4);
      std::memcpy(out->creator, p + 8, 4);
      out->fileNum = Be32(p + 20);
      out->dataLen = Be32(p + 26);
      out->dataPhys = Be32(p + 30);
      out->rsrcLen = Be32(p + 36);
      out->rsrcPhys = Be32(p + 40);
      out->crDate = Be32(p + 44);
      out->mdDate = Be32(p + 48);
      out->bkDate = Be32(p + 52);
      for (int i = 0; i < 3; ++i) {
        out->dataExt[i] = {Be16(p + 74 + 4 * i), Be16(p + 76 + 4 * i)};
        out->rsrcExt[i] = {Be16(p + 86 + 4 * i), Be16(p + 88 + 4 * i)};
      }
      return true;
    case 3:
    case 4: {
      if (avail < 46) return false;
      out->threadParent = Be32(p + 10);
      uint8_t tl = p[14] > 31 ? 31 : p[14];
      out->threadName.assign(reinterpret_cast<const char*>(p + 15), tl);
      return true;
    }
    default:
      return false;
  }
}

namespace {

// Visits the catalog leaves in order; f returns false to stop. A cyclic or broken chain ends
// after as many nodes as the file holds.
template <class F>
void WalkLeaves(const Tree& t, F f) {
  if (t.Nodes() == 0) return;
  uint32_t n = t.FNode(), steps = 0;
  NodeView v;
  while (n && n < t.Nodes() && steps++ < t.Nodes()) {
    if (!v.Parse(t.Node(n)) || v.type != -1) return;
    for (uint16_t i = 0; i < v.nrecs; ++i) {
      if (!f(n, i)) return;
    }
    n = v.flink;
  }
}

}  // namespace

// Leaves are sorted by parent id first, so a folder's records lie side by side and the walk can
// stop at the first one past them. The folder's thread record has the same parent and is returned
// too.
std::vector<CatRecord> Volume::Children(uint32_t folder) const {
  std::vector<CatRecord> out;
  bool inside = false;
  WalkLeaves(cat_, [&](uint32_t n, uint16_t i) {
    CatRecord r;
    if (!ParseCatRecord(n, i, &r)) return true;
    if (r.key.parent == folder) {
      inside = true;
      out.push_back(std::move(r));
      return true;
    }
    return !inside;
  });
  return out;
}

std::string CatalogName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    uint8_t c = static_cast<uint8_t>(name[i]);
    // These are the lead bytes of Shift-JIS, so such a byte and its successor are kept or dropped
    // together. After 29 single bytes a pair still fits and gives 31; after 30 it doesn't, and the
    // name ends there. A lead byte at the very end counts as one byte.
    size_t w = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < name.size() ? 2 : 1;
    if (out.size() + w > 31) break;
    out.append(name, i, w);
    i += w;
  }
  return out;
}

// Walks the leaves instead of descending through the index nodes. The name is cut as on writing,
// so a file can be found by the long name it was stored from. Threads are passed over, and out
// stays untouched when nothing matches.
int16_t Volume::FindByName(uint32_t folder, const std::string& name, CatRecord* out) const {
  CatKey want{folder, CatalogName(name)};
  bool found = false;
  WalkLeaves(cat_, [&](uint32_t n, uint16_t i) {
    CatRecord r;
    if (ParseCatRecord(n, i, &r) && (r.type == 1 || r.type == 2) && CompareCatKeys(r.key, want) == 0) {
      *out = std::move(r);
      found = true;
      return false;
    }
    return true;
  });
  return found ? kOk : kNoFile;
}

int16_t Volume::FindByNumber(uint32_t folder, uint32_t fileNum, CatRecord* out) const {
  for (CatRecord& r : Children(folder)) {
    if (r.type == 2 && r.fileNum == fileNum) {
      *out = std::move(r);
      return kOk;
    }
  }
  return kNoFile;
}

// A folder's thread is keyed by the folder's own id and an empty name, which allows a lookup
// without knowing its parent. File threads (type 4) don't match.
int16_t Volume::FindThread(uint32_t id, CatRecord* out) const {
  CatKey want{id, ""};
  bool found = false;
  WalkLeaves(cat_, [&](uint32_t n, uint16_t i) {
    CatRecord r;
    if (ParseCatRecord(n, i, &r) && r.type == 3 && r.key.parent == id && r.key.name.empty()) {
      *out = std::move(r);
      found = true;
      return false;
    }
    return true;
  });
  return found ? kOk : kNoFile;
}

// An empty list gives the root, 2. The result is 64 bits wide so that -1 can't be mistaken for a
// 32-bit folder id.
int64_t Volume::ResolveFolder(const std::vector<std::string>& names) const {
  int64_t id = 2;
  for (const std::string& nm : names) {
    CatRecord r;
    if (FindByName(static_cast<uint32_t>(id), nm, &r) != kOk || r.type != 1) return -1;
    id = r.dirId;
  }
  return id;
}

// Collects extents until they cover the fork's length. With 512-byte blocks, a 9000-byte fork
// whose own extents hold 10 blocks covers 5120 bytes, so the overflow record starting at block 10
// is looked up next.
int16_t Volume::ForkExtents(const CatRecord& file, uint8_t forkType, std::vector<Extent>* out) const {
  out->clear();
  const ExtRec& first = forkType == 0 ? file.dataExt : file.rsrcExt;
  uint64_t len = forkType == 0 ? file.dataLen : file.rsrcLen;
  uint64_t blocks = 0;
  for (int i = 0; i < 3 && first[i].count; ++i) {
    out->push_back(first[i]);
    blocks += first[i].count;
  }
  while (blocks * mdb_.alBlkSiz < len) {
    bool found = false;
    NodeView v;
    uint32_t n = ext_.Nodes() ? ext_.FNode() : 0, steps = 0;
    while (n && !found && steps++ < ext_.Nodes() && v.Parse(ext_.Node(n))) {
      for (uint16_t i = 0; i < v.nrecs && !found; ++i) {
        const uint8_t* r = v.Rec(i);
        if (v.RecLen(i) < 20 || r[0] != 7) continue;
        if (r[1] == forkType && Be32(r + 2) == file.fileNum && Be16(r + 6) == blocks) {
          uint64_t before = blocks;
          for (int j = 0; j < 3; ++j) {
            Extent e{Be16(r + 8 + 4 * j), Be16(r + 10 + 4 * j)};
            if (!e.count) break;
            out->push_back(e);
            blocks += e.count;
          }
          // A record that adds no blocks doesn't count as found; otherwise the outer loop would
          // meet it again without end.
          found = blocks > before;
        }
      }
      n = v.flink;
    }
    if (!found) return kNoExtent;
  }
  for (const Extent& e : *out) {
    if (static_cast<uint32_t>(e.start) + e.count > mdb_.nmAlBlks) return kNoExtent;
  }
  return kOk;
}

namespace {

// Hands the first len bytes of the extents to sink, at most 64 sectors at a time. Whole sectors
// are read but the tail is held back: for 1000 bytes it reads 2 sectors and passes on 1000.
// Extents that end too early give kNoExtent.
template <class Sink>
int16_t CopyFork(Volume& vol, const std::vector<Extent>& exts, uint64_t len, Sink sink) {
  uint32_t k = vol.mdb().alBlkSiz / kBlock;
  std::vector<uint8_t> buf(64 * kBlock);
  for (const Extent& e : exts) {
    uint64_t sectors = static_cast<uint64_t>(e.count) * k;
    uint32_t s = vol.BlockSector(e.start);
    for (uint64_t done = 0; done < sectors && len > 0;) {
      uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(64, sectors - done));
      n = static_cast<uint32_t>(std::min<uint64_t>(n, (len + kBlock - 1) / kBlock));
      int16_t rc = vol.ReadSectors(s + static_cast<uint32_t>(done), n, buf.data());
      if (rc) return rc;
      size_t take = static_cast<size_t>(std::min<uint64_t>(len, static_cast<uint64_t>(n) * kBlock));
      if (!sink(buf.data(), take)) return kWinFile;
      len -= take;
      done += n;
    }
  }
  return len == 0 ? kOk : kNoExtent;
}

}  // namespace

int16_t Volume::ReadDataFork(const CatRecord& file, std::vector<uint8_t>* out) {
  std::vector<Extent> exts;
  int16_t rc = ForkExtents(file, 0, &exts);
  if (rc) return rc;
  out->clear();
  return CopyFork(*this, exts, file.dataLen, [&](const uint8_t* p, size_t n) {
    out->insert(out->end(), p, p + n);
    return true;
  });
}

// The extents are worked out before the file is opened, so a fork that can't be located leaves an
// existing file at path untouched.
int16_t Volume::ReadDataFork(const CatRecord& file, const std::string& path) {
  std::vector<Extent> exts;
  int16_t rc = ForkExtents(file, 0, &exts);
  if (rc) return rc;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return kWinFile;
  rc = CopyFork(*this, exts, file.dataLen,
                [&](const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, f) == n; });
  // Closing flushes the last buffered bytes, so a full disk may show up only here. An earlier
  // error code is kept.
  if (std::fclose(f) != 0 && rc == kOk) rc = kWinFile;
  // A failed copy leaves no half-written file behind.
  if (rc) std::remove(path.c_str());
  return rc;
}

}  // namespace hfs
