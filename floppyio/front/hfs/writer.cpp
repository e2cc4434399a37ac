// Writing files onto a loaded volume: allocation from the volume bitmap, the data, and the
// catalog record (replaced in place, or inserted with node splits and catalog growth).
#include <algorithm>
#include <cstring>

#include "floppyio/front/hfs/volume.h"

namespace hfs {
namespace {

using Rec = std::vector<uint8_t>;

// Bit 7 of each byte stands for the lowest block number: block 10 is byte 1, mask 0x20. There is
// no range check, so b must stay below nmAlBlks.
bool BitUsed(const std::vector<uint8_t>& bm, uint32_t b) { return bm[b / 8] & (0x80 >> (b % 8)); }

// Key order of records of either tree (catalog: parent, name; extents: fork, file, block).
int CompareRecKeys(const uint8_t* a, const uint8_t* b, bool catalog) {
  // Name lengths are capped at 31 before the strings are built, so a larger length byte cannot
  // stretch the copy past the longest legal name.
  if (catalog) {
    CatKey ka{Be32(a + 2), std::string(reinterpret_cast<const char*>(a + 7), std::min<uint8_t>(a[6], 31))};
    CatKey kb{Be32(b + 2), std::string(reinterpret_cast<const char*>(b + 7), std::min<uint8_t>(b[6], 31))};
    return CompareCatKeys(ka, kb);
  }
  // The extents key is packed into one integer with the most significant part first: fork type
  // from bit 48, file number in bits 16 to 47, starting block in the low 16. One unsigned
  // comparison then orders by fork, file and block in turn.
  uint64_t x = static_cast<uint64_t>(a[1]) << 48 | static_cast<uint64_t>(Be32(a + 2)) << 16 | Be16(a + 6);
  uint64_t y = static_cast<uint64_t>(b[1]) << 48 | static_cast<uint64_t>(Be32(b + 2)) << 16 | Be16(b + 6);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The index record pointing at a node whose first record is rec.
Rec IndexRecord(const Rec& rec, bool catalog, uint32_t child) {
  Rec r;
  if (catalog) {
    // Catalog index keys always take the longest key length (37).
    r.assign(42, 0);
    // The length byte is 37 however short the name is; the true name length goes in r[6] and the
    // rest of the key stays zero. The key takes 1 + 37 = 38 bytes, so the child pointer lies at 38
    // and the record is 42 bytes long. With one fixed size, exchanging one such entry for another
    // does not change how full the node is.
    r[0] = 37;
    std::memcpy(r.data() + 2, rec.data() + 2, 4);
    uint8_t nl = std::min<uint8_t>(rec[6], 31);
    r[6] = nl;
    std::memcpy(r.data() + 7, rec.data() + 7, nl);
    Put32(r.data() + 38, child);
  } else {
    // Eight key bytes, the length byte included, and a four-byte child pointer make 12.
    r.assign(12, 0);
    std::memcpy(r.data(), rec.data(), 8);
    r[0] = 7;
    Put32(r.data() + 8, child);
  }
  return r;
}

// An editable copy of a node. The records are owned copies, so an image stays valid while the
// node's own bytes are overwritten or the tree's buffer is reallocated. Changes reach the tree
// only through Encode, and the medium only through WriteNode.
struct NodeImage {
  uint32_t flink = 0, blink = 0;
  int8_t type = 0;
  uint8_t height = 0;
  std::vector<Rec> recs;
};

// Returns false when NodeView rejects the node, and leaves out untouched in that case.
bool Decode(const uint8_t* p, NodeImage* out) {
  NodeView v;
  if (!v.Parse(p)) return false;
  out->flink = v.flink;
  out->blink = v.blink;
  out->type = v.type;
  out->height = v.height;
  out->recs.clear();
  for (uint16_t i = 0; i < v.nrecs; ++i) out->recs.emplace_back(v.Rec(i), v.Rec(i) + v.RecLen(i));
  return true;
}

// Size of a node holding records from..to-1: the 14-byte descriptor, the records, and one offset
// more than there are records. Eleven 42-byte index entries need 14 + 24 + 462 = 500 bytes and fit
// in 512; twelve need 544 and do not.
size_t NodeBytes(const std::vector<Rec>& recs, size_t from, size_t to) {
  size_t n = 14 + 2 * (to - from + 1);
  for (size_t i = from; i < to; ++i) n += recs[i].size();
  return n;
}

// Builds a whole node from records from..to-1, with the links, type and height of the image.
// Nothing is checked against the node size here, so a caller that has added records must test
// NodeBytes first.
void Encode(const NodeImage& img, size_t from, size_t to, uint8_t* p) {
  std::memset(p, 0, kBlock);
  Put32(p, img.flink);
  Put32(p + 4, img.blink);
  p[8] = static_cast<uint8_t>(img.type);
  p[9] = img.height;
  Put16(p + 10, static_cast<uint32_t>(to - from));
  uint16_t off = 14;
  for (size_t i = from; i < to; ++i) {
    // Offsets grow backwards from the end of the node: the first, 14, goes to byte 510, the second
    // to 508 and so on.
    Put16(p + kBlock - 2 * (i - from + 1), off);
    std::memcpy(p + off, img.recs[i].data(), img.recs[i].size());
    off = static_cast<uint16_t>(off + img.recs[i].size());
  }
  // One closing offset marks where free space begins, and it also gives the length of the last
  // record. Three records of 100 bytes yield 14, 114, 214 and 314.
  Put16(p + kBlock - 2 * (to - from + 1), off);
}

// The pointer of an index record.
uint32_t ChildOf(const Rec& r) { return r.size() >= 4 ? Be32(r.data() + r.size() - 4) : 0; }

// Offsets are relative to the header record, which starts at byte 14 of node 0. As used below, 0
// is the depth, 2 the root, 6 the record count, 10 and 14 the first and last leaf, 22 the node
// count and 26 the free nodes. Only memory changes; node 0 has to be written afterwards.
void SetHeader32(Tree* t, int off, uint32_t v) { Put32(t->Node(0) + 14 + off, v); }
void SetHeader16(Tree* t, int off, uint32_t v) { Put16(t->Node(0) + 14 + off, v); }

}  // namespace

// Changes the bitmap in memory only and leaves freeBks alone, so callers keep the count in step
// and write both out. Blocks at or past nmAlBlks are ignored.
void Volume::SetBits(const Extent& e, bool used) {
  for (uint32_t b = e.start; b < static_cast<uint32_t>(e.start) + e.count && b < mdb_.nmAlBlks; ++b) {
    if (used)
      bitmap_[b / 8] = static_cast<uint8_t>(bitmap_[b / 8] | (0x80 >> (b % 8)));
    else
      bitmap_[b / 8] = static_cast<uint8_t>(bitmap_[b / 8] & ~(0x80 >> (b % 8)));
  }
}

// Takes the longest free run again and again, at most three times, because a file record has room
// for three extents. With free runs of 5, 10 and 3 blocks, a request for 12 gets all 10 and then 2
// of the 5. Zero blocks give an empty list and kOk. The bits are set in memory, but freeBks and
// the medium are left to the caller.
int16_t Volume::Allocate(uint32_t n, std::vector<Extent>* out) {
  out->clear();
  uint32_t left = n;
  while (left > 0 && out->size() < 3) {
    uint32_t bestStart = 0, bestLen = 0;
    for (uint32_t b = 0; b < mdb_.nmAlBlks;) {
      if (BitUsed(bitmap_, b)) {
        ++b;
        continue;
      }
      uint32_t s = b;
      while (b < mdb_.nmAlBlks && !BitUsed(bitmap_, b)) ++b;
      // The strict comparison lets the lowest run win among equals.
      if (b - s > bestLen) {
        bestLen = b - s;
        bestStart = s;
      }
    }
    if (bestLen == 0) break;
    Extent e{static_cast<uint16_t>(bestStart), static_cast<uint16_t>(std::min(bestLen, left))};
    // Marking the run at once keeps the next pass from finding the same blocks again.
    SetBits(e, true);
    out->push_back(e);
    left -= e.count;
  }
  // Three runs were not enough, or nothing is free: the bits set so far are cleared, so a failed
  // call leaves the bitmap as it found it.
  if (left > 0) {
    for (const Extent& e : *out) SetBits(e, false);
    out->clear();
    return kDiskFull;
  }
  return kOk;
}

int16_t Volume::WriteNode(Tree* t, uint32_t n) {
  if (n >= t->Nodes()) return kNoCode;
  return WriteSectors(t->nodeSector[n], 1, t->Node(n));
}

int16_t Volume::WriteBitmap() {
  return WriteSectors(mdb_.vbmSt, static_cast<uint32_t>(bitmap_.size() / kBlock), bitmap_.data());
}

// Order on the medium: MDB, alternate MDB, bitmap. An error stops the sequence, so the later parts
// may still hold their earlier contents.
int16_t Volume::WriteMdbAndBitmap() {
  mdb_.Encode();
  uint8_t s[kBlock] = {};
  std::memcpy(s, mdb_.raw, sizeof mdb_.raw);
  int16_t rc = WriteSectors(2, 1, s);
  if (rc) return rc;
  // The alternate MDB lies in the next-to-last sector of the volume, as published; a volume
  // whose blocks reach that far has none to update.
  uint32_t end = BlockSector(mdb_.nmAlBlks);
  if (sectors_ >= 2 && sectors_ - 2 >= end) {
    rc = WriteSectors(sectors_ - 2, 1, s);
    if (rc) return rc;
  }
  return WriteBitmap();
}

// Takes the first free node from the map in the header node, zeroes it in memory and writes the
// header. The new node itself is not written; the caller fills it and does that. When the map has
// no free node, the catalog is grown once and searched again, while the extents tree gets
// kCatalogFull.
int16_t Volume::AllocNode(Tree* t, uint32_t* out) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    NodeView v;
    // Parsed anew on each attempt, because GrowCatalog resizes the catalog's buffer and a map
    // pointer from the first pass could dangle.
    if (!v.Parse(t->Node(0)) || v.nrecs < 3) return kNotHfs;
    uint8_t* map = t->Node(0) + v.off[2];
    uint32_t mapBits = static_cast<uint32_t>(v.RecLen(2)) * 8;
    // The lowest bound wins: nodes the header counts, nodes actually loaded, and bits present in
    // the map record.
    uint32_t limit = std::min<uint32_t>({t->NNodes(), t->Nodes(), mapBits, 2048});
    for (uint32_t n = 0; n < limit; ++n) {
      if (map[n / 8] == 0xFF) {
        // Jumps to the last node of a full byte, and the loop's increment moves on to the next
        // byte: from 8 to 15, then 16.
        n |= 7;
        continue;
      }
      if (map[n / 8] & (0x80 >> (n % 8))) continue;
      map[n / 8] = static_cast<uint8_t>(map[n / 8] | (0x80 >> (n % 8)));
      if (t->Free() > 0) SetHeader32(t, 26, t->Free() - 1);
      std::memset(t->Node(n), 0, kBlock);
      *out = n;
      return WriteNode(t, 0);
    }
    if (t != &cat_ || attempt > 0) return kCatalogFull;
    int16_t rc = GrowCatalog();
    if (rc) return rc;
  }
  return kCatalogFull;
}

// Adds one contiguous run of blocks to the catalog file and keeps five things in step: the extent
// list, the bitmap with freeBks, the loaded nodes, the header's counts, and the file size in the
// MDB. The clump size sets how much is added, at least one block.
int16_t Volume::GrowCatalog() {
  uint32_t k = mdb_.alBlkSiz / kBlock;
  uint32_t fileBlocks = cat_.Nodes() / k;
  // Nodes are 512 bytes; a block may hold several.
  if (static_cast<uint64_t>(fileBlocks) * k < cat_.NNodes()) return kCatalogFull;
  // The header node's map covers 2048 nodes; growing past them would only waste blocks.
  uint32_t need = std::max<uint32_t>(1, mdb_.ctClpSiz / mdb_.alBlkSiz);
  if (cat_.NNodes() >= 2048) return kCatalogFull;
  // Trims the growth to what the map can still describe. With two nodes per block and 2040 nodes
  // in use, at most 4 blocks are added.
  need = std::min(need, std::max<uint32_t>(1, (2048 - cat_.NNodes()) / k));
  int64_t found = -1;
  for (uint32_t b = 0; b < mdb_.nmAlBlks && found < 0;) {
    if (BitUsed(bitmap_, b)) {
      ++b;
      continue;
    }
    uint32_t s = b;
    while (b < mdb_.nmAlBlks && !BitUsed(bitmap_, b)) ++b;
    // The run must begin on an even block. In a free run of blocks 7 to 12 the start moves to 8,
    // which leaves 5 usable blocks; the first run that is long enough is taken.
    uint32_t st = s % 2 ? s + 1 : s;
    if (b > st && b - st >= need) found = st;
  }
  if (found < 0) return kCatalogFull;
  Extent e{static_cast<uint16_t>(found), static_cast<uint16_t>(need)};
  uint16_t fabn = static_cast<uint16_t>(fileBlocks);
  // The new run continues the last extent, takes a free slot, or goes to the overflow tree.
  int slot = 3, inSlots = 0;
  for (int i = 0; i < 3; ++i) {
    if (mdb_.ctExt[i].count == 0) {
      slot = i;
      break;
    }
    inSlots += mdb_.ctExt[i].count;
  }
  Extent* last = slot > 0 ? &mdb_.ctExt[slot - 1] : nullptr;
  // Lengthening the last extent is right only when the MDB slots cover the whole file. With
  // overflow records present, blocks added there would land in the middle of the file and shift
  // the numbering of those that follow.
  if (last && static_cast<uint32_t>(inSlots) == fileBlocks && last->start + last->count == e.start &&
      last->count + e.count <= 0xFFFF) {
    last->count = static_cast<uint16_t>(last->count + e.count);
  } else if (slot < 3) {
    mdb_.ctExt[slot] = e;
  } else {
    int16_t rc = AddCatalogOverflow(e, fabn);
    if (rc) return rc;
  }
  // The blocks are marked only once the extent has found a place, so a refusal by the overflow
  // tree leaves bitmap and free count unchanged.
  SetBits(e, true);
  mdb_.freeBks = static_cast<uint16_t>(mdb_.freeBks - need);
  uint32_t add = need * k;
  // Each node is one sector, so the new nodes map to consecutive sectors from the start of the
  // run. The buffer is resized to match, which invalidates pointers into catalog nodes.
  for (uint32_t s = 0; s < add; ++s) cat_.nodeSector.push_back(BlockSector(e.start) + s);
  cat_.bytes.resize(static_cast<size_t>(cat_.Nodes()) * kBlock, 0);
  SetHeader32(&cat_, 22, cat_.NNodes() + add);
  SetHeader32(&cat_, 26, cat_.Free() + add);
  // NNodes is read back from the header and already includes the added nodes.
  mdb_.ctFlSize = cat_.NNodes() * kBlock;
  int16_t rc = WriteNode(&cat_, 0);
  if (rc) return rc;
  return WriteMdbAndBitmap();
}

// Records a catalog extent that no longer fits in the MDB; fabn is the number of file blocks that
// come before it. Only an extents tree that is empty or a single leaf is handled, and a deeper one
// returns kNoCode.
int16_t Volume::AddCatalogOverflow(const Extent& e, uint16_t fabn) {
  if (ext_.Depth() > 1) return kNoCode;
  uint32_t leaf = ext_.Root();
  // An empty tree gets its first leaf here, which becomes root, first leaf and last leaf at once.
  // The header changes reach the medium with the final write of node 0.
  if (ext_.Depth() == 0 || leaf == 0) {
    int16_t rc = AllocNode(&ext_, &leaf);
    if (rc) return rc;
    NodeImage img;
    img.type = -1;
    img.height = 1;
    Encode(img, 0, 0, ext_.Node(leaf));
    SetHeader16(&ext_, 0, 1);
    SetHeader32(&ext_, 2, leaf);
    SetHeader32(&ext_, 6, 0);
    SetHeader32(&ext_, 10, leaf);
    SetHeader32(&ext_, 14, leaf);
  }
  NodeImage img;
  if (!Decode(ext_.Node(leaf), &img)) return kNotHfs;
  // A record of the catalog with an empty slot takes the extent.
  for (Rec& r : img.recs) {
    // Only data fork records of file 4, the catalog itself, are of interest.
    if (r.size() < 20 || r[1] != 0 || Be32(r.data() + 2) != 4) continue;
    uint32_t covered = Be16(r.data() + 6);
    for (int j = 0; j < 3; ++j) {
      uint16_t cnt = Be16(r.data() + 10 + 4 * j);
      if (cnt == 0) {
        // An empty slot may be used only if the record's blocks end exactly where the new extent
        // begins. A record starting at block 100 with counts 20, 20 and 0 accepts an extent whose
        // fabn is 140.
        if (covered != fabn) break;
        Put16(r.data() + 8 + 4 * j, e.start);
        Put16(r.data() + 10 + 4 * j, e.count);
        Encode(img, 0, img.recs.size(), ext_.Node(leaf));
        return WriteNode(&ext_, leaf);
      }
      covered += cnt;
    }
  }
  Rec r(20, 0);
  r[0] = 7;
  Put32(r.data() + 2, 4);
  Put16(r.data() + 6, fabn);
  Put16(r.data() + 8, e.start);
  Put16(r.data() + 10, e.count);
  size_t pos = 0;
  while (pos < img.recs.size() && CompareRecKeys(img.recs[pos].data(), r.data(), false) < 0) ++pos;
  img.recs.insert(img.recs.begin() + static_cast<std::ptrdiff_t>(pos), r);
  // The record was added to the image alone, so a leaf that is too full is left as it was.
  if (NodeBytes(img.recs, 0, img.recs.size()) > kBlock) return kExtentsLeafFull;
  Encode(img, 0, img.recs.size(), ext_.Node(leaf));
  SetHeader32(&ext_, 6, ext_.NRecs() + 1);
  int16_t rc = WriteNode(&ext_, leaf);
  if (rc) return rc;
  return WriteNode(&ext_, 0);
}

// Inserts a record in key order, splitting nodes from the leaf upwards as needed. When a node's
// first key changes, the index entries above are rewritten, since each entry repeats the first key
// of its child.
int16_t Volume::InsertRecord(Tree* t, const Rec& rec, bool catalog) {
  if (t->Depth() == 0 || t->Root() == 0 || t->Root() >= t->Nodes()) return kNotHfs;
  // Descend from the root, remembering the path and the entry taken at each level.
  struct Step {
    uint32_t node;
    size_t entry;
  };
  std::vector<Step> path;
  uint32_t n = t->Root();
  NodeImage img;
  for (uint32_t level = 0;; ++level) {
    // The level limit ends the descent if damaged pointers form a loop.
    if (level > 16 || !Decode(t->Node(n), &img)) return kNotHfs;
    if (img.type == -1) break;
    if (img.type != 0 || img.recs.empty()) return kNotHfs;
    size_t pick = 0;
    for (size_t i = 0; i < img.recs.size(); ++i) {
      // Picks the last entry whose key is not above the new one: among A, F and M, a key H goes
      // down through F. A key below all of them keeps entry 0 and will become the new first key of
      // that subtree.
      if (CompareRecKeys(img.recs[i].data(), rec.data(), catalog) <= 0) pick = i;
    }
    path.push_back({n, pick});
    n = ChildOf(img.recs[pick]);
    if (n == 0 || n >= t->Nodes()) return kNotHfs;
  }
  // Insert into the leaf, then carry splits and changed first keys upwards.
  Rec carry = rec;
  size_t pos = 0;
  while (pos < img.recs.size() && CompareRecKeys(img.recs[pos].data(), carry.data(), catalog) < 0) ++pos;
  // A duplicate key is refused before anything has been changed.
  if (pos < img.recs.size() && CompareRecKeys(img.recs[pos].data(), carry.data(), catalog) == 0) return kNoCode;
  SetHeader32(t, 6, t->NRecs() + 1);
  bool pendingFirst = false;  // the node's first key changed below it
  for (;;) {
    img.recs.insert(img.recs.begin() + static_cast<std::ptrdiff_t>(pos), carry);
    bool firstChanged = pos == 0 || pendingFirst;
    Rec newFirst = img.recs.front();
    uint32_t right = 0;
    Rec rightFirst;
    if (NodeBytes(img.recs, 0, img.recs.size()) <= kBlock) {
      Encode(img, 0, img.recs.size(), t->Node(n));
      int16_t rc = WriteNode(t, n);
      if (rc) return rc;
    } else {
      // The first half (the larger one for an odd count) stays, the rest moves.
      size_t cnt = img.recs.size(), keep = (cnt + 1) / 2;
      while (keep > 1 && NodeBytes(img.recs, 0, keep) > kBlock) --keep;
      while (keep < cnt - 1 && NodeBytes(img.recs, keep, cnt) > kBlock) ++keep;
      // Both halves must fit before a node is allocated.
      if (NodeBytes(img.recs, 0, keep) > kBlock || NodeBytes(img.recs, keep, cnt) > kBlock) return kNotHfs;
      // For the catalog this may grow the file and move its buffer. That is harmless here because
      // the loop holds node numbers and images, and asks for node pointers afresh.
      int16_t rc = AllocNode(t, &right);
      if (rc) return rc;
      NodeImage r = img;
      r.blink = n;
      r.flink = img.flink;
      img.flink = right;
      Encode(r, keep, cnt, t->Node(right));
      Encode(img, 0, keep, t->Node(n));
      // The former right neighbour must point back to the new node, or the backward chain would
      // skip it.
      if (r.flink && r.flink < t->Nodes()) {
        Put32(t->Node(r.flink) + 4, right);
        rc = WriteNode(t, r.flink);
        if (rc) return rc;
      }
      // A split of the last leaf moves bthLNode.
      if (img.type == -1 && t->LNode() == n) SetHeader32(t, 14, right);
      rc = WriteNode(t, right);
      if (rc) return rc;
      rc = WriteNode(t, n);
      if (rc) return rc;
      // The image still holds all the records after the split, so this is the first one of the
      // right node.
      rightFirst = img.recs[keep];
    }
    if (path.empty()) {
      if (right) {
        // A split root: a new root one level higher.
        uint32_t root = 0;
        int16_t rc = AllocNode(t, &root);
        if (rc) return rc;
        // The left half keeps the old root's number; the new root starts with just two entries,
        // one for each half.
        NodeImage top;
        top.type = 0;
        top.height = static_cast<uint8_t>(img.height + 1);
        top.recs.push_back(IndexRecord(newFirst, catalog, n));
        top.recs.push_back(IndexRecord(rightFirst, catalog, right));
        Encode(top, 0, top.recs.size(), t->Node(root));
        rc = WriteNode(t, root);
        if (rc) return rc;
        SetHeader32(t, 2, root);
        SetHeader16(t, 0, t->Depth() + 1);
      }
      break;
    }
    Step up = path.back();
    path.pop_back();
    uint32_t child = n;
    n = up.node;
    if (!Decode(t->Node(n), &img)) return kNotHfs;
    // This entry is refreshed before any split entry is added, so up.entry still refers to the
    // right record.
    if (firstChanged) img.recs[up.entry] = IndexRecord(newFirst, catalog, child);
    // The change travels further only when the entry is the first of its own node.
    pendingFirst = firstChanged && up.entry == 0;
    if (!right) {
      Encode(img, 0, img.recs.size(), t->Node(n));
      int16_t rc = WriteNode(t, n);
      if (rc) return rc;
      // Only keys change further up, as long as each is the first of its node.
      while (pendingFirst && !path.empty()) {
        Step pp = path.back();
        path.pop_back();
        NodeImage parent;
        if (!Decode(t->Node(pp.node), &parent)) return kNotHfs;
        parent.recs[pp.entry] = IndexRecord(newFirst, catalog, n);
        Encode(parent, 0, parent.recs.size(), t->Node(pp.node));
        rc = WriteNode(t, pp.node);
        if (rc) return rc;
        n = pp.node;
        pendingFirst = pp.entry == 0;
      }
      break;
    }
    // The new right node needs an entry of its own, placed directly after that of its left half.
    // The next round inserts it and may split this node in turn.
    carry = IndexRecord(rightFirst, catalog, right);
    pos = up.entry + 1;
  }
  return WriteNode(t, 0);
}

// Overwrites the start of a record's data in place; key and record length stay the same, so no
// other record moves. Data that would run past the record is refused.
int16_t Volume::UpdateRecordData(Tree* t, uint32_t node, uint16_t index, const uint8_t* data, uint16_t len) {
  NodeView v;
  if (!v.Parse(t->Node(node)) || index >= v.nrecs) return kNotHfs;
  uint8_t* r = t->Node(node) + v.off[index];
  // Data begins at the next even offset after the length byte and key: a key length of 12 occupies
  // 13 bytes, so data starts at 14, while 11 occupies 12 and data starts at 12.
  uint16_t d = static_cast<uint16_t>((1 + r[0] + 1) & ~1);
  if (d + len > v.RecLen(index)) return kNotHfs;
  std::memcpy(r + d, data, len);
  return WriteNode(t, node);
}

// Later records of the node move down by one, so an index or record pointer obtained before the
// call must not be used after it.
int16_t Volume::RemoveRecord(Tree* t, uint32_t node, uint16_t index) {
  NodeImage img;
  if (!Decode(t->Node(node), &img) || index >= img.recs.size()) return kNotHfs;
  img.recs.erase(img.recs.begin() + index);
  if (t->NRecs() > 0) SetHeader32(t, 6, t->NRecs() - 1);
  if (img.recs.empty() && t->Depth() == 1 && t->Root() == node) {
    // The tree's only leaf is empty: the tree becomes empty, the node free.
    NodeView hv;
    if (hv.Parse(t->Node(0)) && hv.nrecs >= 3 && node / 8 < hv.RecLen(2)) {
      uint8_t* map = t->Node(0) + hv.off[2];
      map[node / 8] = static_cast<uint8_t>(map[node / 8] & ~(0x80 >> (node % 8)));
      SetHeader32(t, 26, t->Free() + 1);
    }
    // Zero depth and zero root are what AddCatalogOverflow takes as an empty tree, and it then
    // builds a new leaf.
    SetHeader16(t, 0, 0);
    SetHeader32(t, 2, 0);
    SetHeader32(t, 10, 0);
    SetHeader32(t, 14, 0);
    std::memset(t->Node(node), 0, kBlock);
  } else {
    Encode(img, 0, img.recs.size(), t->Node(node));
  }
  int16_t rc = WriteNode(t, node);
  if (rc) return rc;
  return WriteNode(t, 0);
}

// Clears the fork's blocks in the in-memory bitmap, reports how many there were, and removes its
// overflow records. The caller adds the number to freeBks and writes the bitmap. The extents are
// collected first, as they can no longer be read once the records are gone.
int16_t Volume::FreeFork(const CatRecord& file, uint8_t forkType, uint32_t* freed) {
  *freed = 0;
  std::vector<Extent> exts;
  int16_t rc = ForkExtents(file, forkType, &exts);
  if (rc == kNoExtent) return kNoOverflowRecord;
  if (rc) return rc;
  for (const Extent& e : exts) {
    SetBits(e, false);
    *freed += e.count;
  }
  // The fork's overflow records go with its blocks.
  for (;;) {
    bool removed = false;
    NodeView v;
    // The walk restarts at the first leaf after each removal, because the removal shifts the
    // records and may have emptied the tree. The step count stops a chain of leaves that loops.
    uint32_t n = ext_.Nodes() ? ext_.FNode() : 0, steps = 0;
    while (n && !removed && steps++ < ext_.Nodes() && v.Parse(ext_.Node(n))) {
      for (uint16_t i = 0; i < v.nrecs; ++i) {
        const uint8_t* r = v.Rec(i);
        if (v.RecLen(i) >= 20 && r[0] == 7 && r[1] == forkType && Be32(r + 2) == file.fileNum) {
          rc = RemoveRecord(&ext_, n, i);
          if (rc) return rc;
          removed = true;
          break;
        }
      }
      n = v.flink;
    }
    if (!removed) break;
  }
  return kOk;
}

// A folder's record is keyed by its parent and name, so its thread is looked up first to learn
// both. If thread or folder is not found, the count is left alone and kOk is returned.
int16_t Volume::BumpValence(uint32_t folder, int delta, uint32_t now) {
  CatRecord th, dir;
  if (FindThread(folder, &th) != kOk) return kOk;
  if (FindByName(th.threadParent, th.threadName, &dir) != kOk || dir.type != 1) return kOk;
  uint8_t data[70];
  NodeView v;
  v.Parse(cat_.Node(dir.node));
  const uint8_t* r = v.Rec(dir.index);
  uint16_t d = static_cast<uint16_t>((1 + r[0] + 1) & ~1);
  std::memcpy(data, r + d, 70);
  Put16(data + 4, static_cast<uint32_t>(dir.valence + delta));
  return UpdateRecordData(&cat_, dir.node, dir.index, data, 70);
}

int16_t Volume::SetDates(uint32_t folder, uint32_t fileNum, uint32_t crDate, uint32_t mdDate) {
  CatRecord f;
  if (FindByNumber(folder, fileNum, &f) != kOk) return kNoFile;
  NodeView v;
  v.Parse(cat_.Node(f.node));
  const uint8_t* r = v.Rec(f.index);
  uint16_t d = static_cast<uint16_t>((1 + r[0] + 1) & ~1);
  uint8_t data[102];
  std::memcpy(data, r + d, 102);
  // Creation and modification dates lie at 44 and 48 of the file data, as in WriteFile; the other
  // bytes go back unchanged.
  Put32(data + 44, crDate);
  Put32(data + 48, mdDate);
  return UpdateRecordData(&cat_, f.node, f.index, data, 102);
}

// Allocates blocks and writes the data before the catalog is touched, then either updates the
// existing record or inserts a new one. src is read from its current position and must supply size
// bytes, else kWinFile is returned.
int16_t Volume::WriteFile(uint32_t folder, const std::string& nameIn, std::FILE* src, uint64_t size,
                          const uint8_t type[4], const uint8_t creator[4], uint32_t now, uint32_t* fileNum) {
  if (!loaded_) return kNotHfs;
  if (dev_->ReadOnly()) return 7;
  std::string name = CatalogName(nameIn);
  uint64_t blocks64 = (size + mdb_.alBlkSiz - 1) / mdb_.alBlkSiz;
  if (blocks64 > mdb_.nmAlBlks || size > 0xFFFFFFFFull) return kDiskFull;
  uint32_t blocks = static_cast<uint32_t>(blocks64);
  CatRecord old;
  bool replace = FindByName(folder, name, &old) == kOk;
  // The name belongs to something other than a file, such as a folder, which is not replaced.
  if (replace && old.type != 2) return kNoCode;
  CatRecord th;
  if (folder != 2 && FindThread(folder, &th) != kOk) return kNoFile;

  // Allocate first: a full volume leaves everything as it was.
  std::vector<Extent> exts;
  int16_t rc = Allocate(blocks, &exts);
  if (rc) return rc;
  // Until now the allocation exists only in the bitmap in memory, so clearing the bits is enough
  // to withdraw it.
  auto undo = [&] {
    for (const Extent& e : exts) SetBits(e, false);
  };
  // The data, 64 sectors at a time.
  std::vector<uint8_t> buf(64 * kBlock);
  uint64_t left = size;
  uint32_t k = mdb_.alBlkSiz / kBlock;
  for (const Extent& e : exts) {
    uint64_t sectors = static_cast<uint64_t>(e.count) * k;
    for (uint64_t done = 0; done < sectors && left > 0;) {
      // The last piece is rounded up to whole sectors: 1000 remaining bytes are written as 2
      // sectors, and the cleared buffer pads the other 24 bytes with zeros.
      uint32_t n = static_cast<uint32_t>(std::min<uint64_t>({64, sectors - done, (left + kBlock - 1) / kBlock}));
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(n) * kBlock));
      std::fill(buf.begin(), buf.end(), 0);
      if (std::fread(buf.data(), 1, want, src) != want) {
        undo();
        return kWinFile;
      }
      rc = WriteSectors(BlockSector(e.start) + static_cast<uint32_t>(done), n, buf.data());
      if (rc) {
        undo();
        return rc;
      }
      left -= want;
      done += n;
    }
  }

  if (replace) {
    // The new blocks are marked used on the medium before the record points at them, and the
    // old ones are freed only after it does.
    mdb_.freeBks = static_cast<uint16_t>(mdb_.freeBks - blocks);
    rc = WriteMdbAndBitmap();
    if (rc) return rc;
    NodeView v;
    v.Parse(cat_.Node(old.node));
    const uint8_t* r = v.Rec(old.index);
    uint16_t d = static_cast<uint16_t>((1 + r[0] + 1) & ~1);
    uint8_t data[102];
    // Starting from the old data keeps what is not set below, such as the file number and the
    // resource fork fields.
    std::memcpy(data, r + d, 102);
    std::memcpy(data + 4, type, 4);
    std::memcpy(data + 8, creator, 4);
    Put16(data + 24, exts.empty() ? 0 : exts[0].start);
    Put32(data + 26, static_cast<uint32_t>(size));
    Put32(data + 30, blocks * mdb_.alBlkSiz);
    Put32(data + 44, now);
    Put32(data + 48, now);
    Put32(data + 52, 0);
    // All three extent slots are cleared first, so a file with fewer runs than before keeps none
    // of the old ones.
    std::memset(data + 74, 0, 12);
    for (size_t i = 0; i < exts.size(); ++i) {
      Put16(data + 74 + 4 * i, exts[i].start);
      Put16(data + 76 + 4 * i, exts[i].count);
    }
    rc = UpdateRecordData(&cat_, old.node, old.index, data, 102);
    if (rc) return rc;
    uint32_t freed = 0;
    rc = FreeFork(old, 0, &freed);
    if (rc) return rc;
    mdb_.freeBks = static_cast<uint16_t>(mdb_.freeBks + freed);
    for (const Extent& e : exts) SetBits(e, true);  // old and new never overlap; kept for safety
    // The volume's modification date has no decoded field in Mdb, so it goes straight into the raw
    // bytes.
    Put32(mdb_.raw + 6, now);
    rc = WriteMdbAndBitmap();
    if (rc) return rc;
    if (fileNum) *fileNum = old.fileNum;
    return kOk;
  }

  Rec rec;
  // The key length counts a reserved byte, four of parent id, the name length byte and the name. A
  // 6-letter name gives 12; the key then fills 13 bytes and a pad byte puts the data at 14, where
  // UpdateRecordData expects it.
  uint8_t kl = static_cast<uint8_t>(6 + name.size());
  rec.push_back(kl);
  rec.push_back(0);
  rec.resize(6);
  Put32(rec.data() + 2, folder);
  rec.push_back(static_cast<uint8_t>(name.size()));
  rec.insert(rec.end(), name.begin(), name.end());
  if (rec.size() % 2) rec.push_back(0);
  size_t d = rec.size();
  rec.resize(d + 102, 0);
  uint8_t* p = rec.data() + d;
  uint32_t num = mdb_.nxtCNID;
  p[0] = 2;
  std::memcpy(p + 4, type, 4);
  std::memcpy(p + 8, creator, 4);
  Put32(p + 20, num);
  Put16(p + 24, exts.empty() ? 0 : exts[0].start);
  Put32(p + 26, static_cast<uint32_t>(size));
  Put32(p + 30, blocks * mdb_.alBlkSiz);
  Put32(p + 44, now);
  Put32(p + 48, now);
  for (size_t i = 0; i < exts.size(); ++i) {
    Put16(p + 74 + 4 * i, exts[i].start);
    Put16(p + 76 + 4 * i, exts[i].count);
  }
  rc = InsertRecord(&cat_, rec, true);
  if (rc) {
    undo();
    // A failed insert may already have grown the catalog and written a bitmap with this file's
    // blocks marked used, so the corrected bitmap is written again.
    WriteMdbAndBitmap();
    return rc;
  }
  // The number is used up only after the record is in the catalog.
  mdb_.nxtCNID = num + 1;
  // nmFls counts only files directly in the root folder, filCnt those of the whole volume.
  if (folder == 2) mdb_.nmFls = static_cast<uint16_t>(mdb_.nmFls + 1);
  mdb_.filCnt += 1;
  mdb_.freeBks = static_cast<uint16_t>(mdb_.freeBks - blocks);
  Put32(mdb_.raw + 6, now);
  rc = WriteMdbAndBitmap();
  if (rc) return rc;
  rc = BumpValence(folder, 1, now);
  if (rc) return rc;
  if (fileNum) *fileNum = num;
  return kOk;
}

}  // namespace hfs
