// The HFS volume engine: master directory block, volume bitmap, catalog and extents B*-trees,
// as published for the classic Hierarchical File System. The catalog and extents files are held
// in memory once the volume is loaded; every change is written to the medium when it is made.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "floppyio/front/hfs/device.h"

namespace hfs {

// Result codes (the documented ones).
enum : int16_t {
  kOk = 0,
  kNoSlot = 1,
  kNoMemory = 3,
  kWinFile = 4,
  kNotHfs = 5,
  kNoFile = 6,
  kNoExtent = 8,
  kCatalogFull = 9,
  kExtentsLeafFull = 10,
  kNoOverflowRecord = 14,
  kDiskFull = 15,
  kNotInMap = 16,
  kNoVolume = 17,
  kAtapiFailed = 18,
  kNoCode = -1,
};

// How the volume sits on its medium.
enum class Medium {
  kWhole,      // floppies and image drives: the volume starts at block 0
  kCd,         // an Apple partition map in 2048-byte blocks, the volume in its Apple_HFS entry
  kRemovable,  // MO, Zip, LS-120/240: a partition map or a bare volume somewhere near the start
};

struct Extent {
  uint16_t start = 0;
  uint16_t count = 0;
};
using ExtRec = Extent[3];

// The MDB fields the engine uses, decoded; raw keeps the 162 bytes as on disk.
struct Mdb {
  uint8_t raw[162] = {};
  uint16_t nmFls = 0, vbmSt = 0, nmAlBlks = 0, alBlSt = 0, freeBks = 0;
  uint32_t alBlkSiz = 0, clpSiz = 0, nxtCNID = 0, ctClpSiz = 0, xtClpSiz = 0;
  uint32_t filCnt = 0, dirCnt = 0, xtFlSize = 0, ctFlSize = 0;
  uint16_t nmRtDirs = 0;
  ExtRec xtExt{}, ctExt{};
  std::string volumeName;
  void Decode();
  void Encode();  // writes the decoded fields back into raw
};

struct CatKey {
  uint32_t parent = 0;
  std::string name;  // Mac Roman / Shift-JIS bytes, at most 31
};

// A catalog record found in a leaf: where it lies and what it says.
struct CatRecord {
  uint32_t node = 0;
  uint16_t index = 0;
  CatKey key;
  int8_t type = 0;  // 1 folder, 2 file, 3 folder thread, 4 file thread
  // Folders
  uint16_t valence = 0;
  uint32_t dirId = 0;
  // Files
  uint8_t fileType[4] = {}, creator[4] = {};
  uint32_t fileNum = 0;
  uint32_t dataLen = 0, dataPhys = 0, rsrcLen = 0, rsrcPhys = 0;
  ExtRec dataExt{}, rsrcExt{};
  // Both
  uint32_t crDate = 0, mdDate = 0, bkDate = 0;
  // Threads
  uint32_t threadParent = 0;
  std::string threadName;
};

// A B*-tree file held in memory: 512-byte nodes, the header node first.
struct Tree {
  uint32_t fileId = 0;
  std::vector<uint8_t> bytes;              // every node of the file
  std::vector<uint32_t> nodeSector;        // volume sector of each node
  uint32_t Nodes() const { return static_cast<uint32_t>(nodeSector.size()); }
  uint8_t* Node(uint32_t n) { return n < Nodes() ? bytes.data() + static_cast<size_t>(n) * kBlock : nullptr; }
  const uint8_t* Node(uint32_t n) const {
    return n < Nodes() ? bytes.data() + static_cast<size_t>(n) * kBlock : nullptr;
  }
  // Header record fields (node 0).
  uint16_t Depth() const;
  uint32_t Root() const;
  uint32_t NRecs() const;
  uint32_t FNode() const;
  uint32_t LNode() const;
  uint32_t NNodes() const;
  uint32_t Free() const;
};

// The records of one node, checked: offsets ascending and inside the node.
struct NodeView {
  const uint8_t* p = nullptr;
  uint32_t flink = 0, blink = 0;
  int8_t type = 0;
  uint8_t height = 0;
  uint16_t nrecs = 0;
  uint16_t off[256] = {};  // record i spans off[i] .. off[i + 1]
  bool Parse(const uint8_t* node);
  const uint8_t* Rec(uint16_t i) const { return p + off[i]; }
  uint16_t RecLen(uint16_t i) const { return static_cast<uint16_t>(off[i + 1] - off[i]); }
};

class Volume {
 public:
  // The device stays the caller's; it must outlive every call that touches the medium.
  void Attach(BlockDevice* dev) { dev_ = dev; }
  BlockDevice* device() const { return dev_; }

  // Finds the volume on the medium. 0, 17 none found, or a read code.
  int16_t Probe(Medium medium);
  // Reads MDB, bitmap, catalog and extents files. 0, 5 not a consistent HFS volume, 3, a read code.
  int16_t Load();
  bool loaded() const { return loaded_; }

  uint32_t partitionStart() const { return start_; }
  uint32_t volumeSectors() const { return sectors_; }
  const Mdb& mdb() const { return mdb_; }
  const std::vector<uint8_t>& bitmap() const { return bitmap_; }
  const Tree& catalog() const { return cat_; }
  const Tree& extents() const { return ext_; }

  // Sector access relative to the volume.
  int16_t ReadSectors(uint32_t s, uint32_t n, uint8_t* out);
  int16_t WriteSectors(uint32_t s, uint32_t n, const uint8_t* in);
  uint32_t BlockSector(uint32_t b) const { return mdb_.alBlSt + b * (mdb_.alBlkSiz / kBlock); }

  // Catalog look-ups, walking the leaves from bthFNode.
  // The folder id of a path of names from the root (2); -1 when a name is missing.
  int64_t ResolveFolder(const std::vector<std::string>& names) const;
  // Every record whose parent is the folder, in catalog order.
  std::vector<CatRecord> Children(uint32_t folder) const;
  // 0 found, 6 not.
  int16_t FindByName(uint32_t folder, const std::string& name, CatRecord* out) const;
  int16_t FindByNumber(uint32_t folder, uint32_t fileNum, CatRecord* out) const;
  int16_t FindThread(uint32_t id, CatRecord* out) const;

  // The data fork's extents in order, the overflow records included. 0, or 8 when one is missing.
  int16_t ForkExtents(const CatRecord& file, uint8_t forkType, std::vector<Extent>* out) const;
  // Writes the data fork to a file. 0, 4 the file, 8 a missing extent record, a read code.
  int16_t ReadDataFork(const CatRecord& file, const std::string& path);
  int16_t ReadDataFork(const CatRecord& file, std::vector<uint8_t>* out);

  // Writing (writer.cpp). now is the Mac date of the change.
  // Writes size bytes of src into the folder under the name; a file of that name is replaced.
  int16_t WriteFile(uint32_t folder, const std::string& name, std::FILE* src, uint64_t size,
                    const uint8_t type[4], const uint8_t creator[4], uint32_t now, uint32_t* fileNum);
  int16_t SetDates(uint32_t folder, uint32_t fileNum, uint32_t crDate, uint32_t mdDate);
  // The blocks of the longest free runs, as the allocator would take them (tests).
  int16_t Allocate(uint32_t n, std::vector<Extent>* out);

  // Parses the record at (node, index) of the catalog; false when it is not a valid record.
  bool ParseCatRecord(uint32_t node, uint16_t index, CatRecord* out) const;

 private:
  int16_t ProbeMap(uint32_t blockSize, bool retry512);
  bool MdbConsistent(const uint8_t* sector, uint32_t sectorsAvail) const;
  int16_t LoadTree(Tree* t, uint32_t fileId, const ExtRec& first, uint32_t flSize);
  bool TreeHeaderSane(const Tree& t) const;
  // Writer helpers
  int16_t WriteNode(Tree* t, uint32_t n);
  int16_t WriteMdbAndBitmap();
  int16_t WriteBitmap();
  void SetBits(const Extent& e, bool used);
  int16_t FreeFork(const CatRecord& file, uint8_t forkType, uint32_t* freed);
  int16_t InsertRecord(Tree* t, const std::vector<uint8_t>& rec, bool catalog);
  int16_t AllocNode(Tree* t, uint32_t* n);
  int16_t GrowCatalog();
  int16_t AddCatalogOverflow(const Extent& e, uint16_t fabn);
  int16_t UpdateRecordData(Tree* t, uint32_t node, uint16_t index, const uint8_t* data, uint16_t len);
  int16_t RemoveRecord(Tree* t, uint32_t node, uint16_t index);
  int16_t BumpValence(uint32_t folder, int delta, uint32_t now);

  BlockDevice* dev_ = nullptr;
  Medium medium_ = Medium::kWhole;
  uint32_t start_ = 0;    // 512-byte sector of the volume on the medium
  uint32_t sectors_ = 0;  // 512-byte sectors of the volume
  bool loaded_ = false;
  Mdb mdb_;
  std::vector<uint8_t> bitmap_;
  Tree cat_, ext_;
};

// A name as the catalog holds it: 31 bytes at most, a double-byte character never cut in two.
std::string CatalogName(const std::string& name);

// Catalog key comparison by the classic HFS ordering of names.
int CompareNames(const std::string& a, const std::string& b);
int CompareCatKeys(const CatKey& a, const CatKey& b);
// The weight of a Mac Roman character in that ordering.
uint16_t NameWeight(uint8_t c);

// Big-endian access.
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace hfs
