// The machine-type database: DISK.MNU and KISYU.MNU as Modelpick reads them, and the tables
// the wizard lists are built from.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace modelpick {

// Result codes shared by every step of the program.
enum : int16_t {
  kOk = 0,
  kUnsupported = 7,
  kNoMemory = 8,
  kDiskOpen = 9,
  kKisyuOpen = 10,
  kDiskBad = 12,
  kKisyuBad = 13,
  kTypeBad = 15,
  kTypeMeBad = 16,
  kDriverBad = 17,
  kKaniBad = 18,
  kBrandBad = 19,
  kGroupNone = 20,
  kGroupBad = 21,
  kMachineNone = 22,
  kMachineBad = 23,
};

constexpr uint16_t kNoType = 9999;

struct TypeListRow {
  char name[32];
  uint16_t type, sd2hd, sd2dd, level, third;
};
struct SysVerRow {
  char driver[32];
  uint32_t minVersion;
};
struct TypeRow {
  uint16_t type, rank, boost, third, nt5Code;
};
struct TypeSubRow {
  uint16_t key;
  uint16_t sub[5];
};
struct DriverRow {
  char file[24];
  char text[32];
  uint16_t recType, level, notInstalled, computer;
};
struct KaniRow {
  char name[56];
  uint16_t hd2, autoClass, rec[5];
};
struct BrandRow {
  char name[32];
  uint16_t number;
};
struct GroupRow {
  char name[48];
  uint16_t number;
};
struct MachineRow {
  char name[48];
  uint16_t autoClass, media, rec[5], checkClass;
};
struct CandidateRow {
  uint16_t type, autoFlag;
};

// Allocation of table blocks; tests make it fail. Blocks are zero-filled on growth.
struct TableAlloc {
  static void* Grow(void* block, size_t oldBytes, size_t newBytes);
  // Tests: the n-th following allocation fails (0 = none fails).
  static void FailAfter(int n);
};

// A block of rows with 16-bit count and capacity. The row at index count is the slot being
// read; it is counted only once accepted.
template <class T>
class GrowTable {
 public:
  GrowTable(uint16_t step, const T& preset) : step_(step), preset_(preset) {}
  GrowTable(const GrowTable&) = delete;
  GrowTable& operator=(const GrowTable&) = delete;
  ~GrowTable() { Free(); }

  // Makes room for the slot at index count: 0, or 8 with the table unchanged.
  int16_t Prepare() {
    if (count_ + 1u < capacity_) return kOk;
    uint32_t cap = uint32_t(capacity_) + step_;
    if (cap > 0xFFFF) return kNoMemory;  // the 16-bit capacity would wrap
    void* p = TableAlloc::Grow(rows_, sizeof(T) * capacity_, sizeof(T) * cap);
    if (!p) return kNoMemory;
    rows_ = static_cast<T*>(p);
    for (uint32_t i = count_; i < cap; ++i) rows_[i] = preset_;
    capacity_ = uint16_t(cap);
    return kOk;
  }
  // The slot at index count, reset to the preset (Prepare first).
  T& Slot() {
    rows_[count_] = preset_;
    return rows_[count_];
  }
  void Accept() { ++count_; }
  int16_t Append(const T& row) {
    int16_t r = Prepare();
    if (r) return r;
    rows_[count_++] = row;
    return kOk;
  }
  void Clear() { count_ = 0; }
  void Free() {
    std::free(rows_);
    rows_ = nullptr;
    count_ = capacity_ = 0;
  }
  uint16_t count() const { return count_; }
  uint16_t capacity() const { return capacity_; }
  T& operator[](size_t i) { return rows_[i]; }
  const T& operator[](size_t i) const { return rows_[i]; }

 private:
  uint16_t step_;
  T preset_;
  T* rows_ = nullptr;
  uint16_t count_ = 0, capacity_ = 0;
};

// Where the two files come from; the program reads the suite folder, tests hand in text.
class MnuSource {
 public:
  virtual ~MnuSource() = default;
  virtual bool Read(const std::string& path, std::string* out) = 0;
};

struct Environment {
  int16_t osKind = 0;         // 1, 2, 3, 6: 9x family; 4: NT 4; 5: NT 5 and later
  int16_t pcFamily = 0;       // 1 PC/AT, 2 PC-98, 0 unknown
  int16_t pcFamilyIndex = 3;  // 0..2 supported
  std::string suiteFolder;    // with its trailing backslash
};

inline bool Is9x(int16_t k) { return k == 1 || k == 2 || k == 3 || k == 6; }
// The OS group of the KISYU.MNU sub-blocks: 1 9x, 2 NT 4, 3 NT 5; 0 none.
inline int OsGroup(int16_t k) { return Is9x(k) ? 1 : k == 4 ? 2 : k == 5 ? 3 : 0; }
// 0 PC/AT on any kind; 1 PC-98 on kind 1; 2 PC-98 on kinds 2-6; 3 not supported.
int16_t PcFamilyIndexOf(int16_t osKind, int16_t pcFamily);

class MachineDb {
 public:
  MachineDb(Environment* env, MnuSource* src) : env_(env), src_(src) {}

  int16_t Load();  // grows every table once, DISK.MNU, KISYU.MNU, #TYPE, #DRIVER
  void Free();

  int16_t ReadDiskMnu();
  int16_t OpenKisyuMnu();
  void CloseKisyuMnu();
  bool KisyuOpen() const { return kisyuOpen_; }
  int16_t ReadTypeSection();
  int16_t ReadTypeMeSection();
  int16_t ReadTypeSubSection();
  int16_t ReadDriverSection();
  int16_t ReadKaniSection();
  int16_t ReadBrandSection();
  int16_t ReadGroupSection(int16_t brand);
  int16_t ReadMachineSection(int16_t group);

  // The first / last row of a type in the type table, or null.
  const TypeRow* FirstType(uint16_t type) const;
  const TypeRow* LastType(uint16_t type) const;

  Environment& env() { return *env_; }
  const Environment& envc() const { return *env_; }

  GrowTable<TypeListRow> disk{50, TypeListRow{}};
  GrowTable<SysVerRow> sysVer{50, SysVerRow{}};
  GrowTable<TypeRow> types{50, TypeRow{}};
  GrowTable<uint16_t> typeMe{50, kNoType};
  GrowTable<TypeSubRow> typeSub{50, TypeSubRow{kNoType, {}}};
  GrowTable<DriverRow> drivers{50, DriverRow{}};
  GrowTable<KaniRow> kani{50, KaniRow{}};
  GrowTable<BrandRow> brands{50, BrandRow{}};
  GrowTable<GroupRow> groups{50, GroupRow{}};
  GrowTable<MachineRow> machines{50, MachineRow{}};
  GrowTable<CandidateRow> candidates{50, CandidateRow{kNoType, 0}};
  GrowTable<TypeListRow> recommended{100, TypeListRow{{}, kNoType, 0, 0, 0, 0}};
  GrowTable<TypeListRow> allTypes{100, TypeListRow{{}, kNoType, 0, 0, 0, 0}};

 private:
  Environment* env_;
  MnuSource* src_;
  std::string kisyu_;
  bool kisyuOpen_ = false;
};

// Helpers of the readers, open for tests and the fuzz targets.
// Splits at any byte of seps (runs count as one); a Shift-JIS trail byte never splits.
void SplitFields(const std::string& line, const char* seps, std::string* fields, int maxFields,
                 int* count);
// Decimal with leading blanks, as the C library's atoi, kept in 16 bits.
uint16_t Num16(const std::string& s);
// Copies into a field of width bytes (NUL included), cut at a character boundary, trailing
// blanks removed.
void CopyText(char* dst, size_t width, const std::string& s);

}  // namespace modelpick
