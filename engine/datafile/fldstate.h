// The run's storage of the field definitions, shared by the table and file layers.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/datafile/fldtbl.h"

namespace datafile {

// A field's number reading compiled from its entry (recfld.cpp): kept per run and field
// index, and used while the entry holds the bytes it was compiled from (attribute to offset).
struct FieldOp {
  uint64_t key[2] = {~uint64_t(0), ~uint64_t(0)};  // entry bytes 0-7 and 3-10
  int16_t (*read)(double* out, const uint8_t* field) = nullptr;  // the value, for kind 1; 0
  uint8_t kind = 0;        // 0 none, 1 read, 2 u_im, 3 p_im
  bool overpunch = false;  // signed zoned: the communication data's sign first
  // Whether msrec_numset may read it in one call: 0 always (kind 1, no sign to rewrite),
  // 1 while the session's signs are known plain (TableCache::gate), 2 never.
  uint8_t gate = 2;
};

// A layout of the loaded multi-layout table as parsed once in this session: its field set
// and, for the last kanji kind and SK flag asked, its flattened table.
struct KeptLayout {
  bool parsed = false;
  std::unique_ptr<fldset_s> set;
  int recs = 0;  // slots of the set that were read
  bool built = false;
  uint16_t kanji = 0;
  int16_t skflag = 0;
  int16_t result = 0;
  int16_t count = 0, reclen = 0;
  uint32_t serial = 0;  // of the table it built
  int16_t setCount = 0;  // the set's record count (fldcnt_get) as built
  std::vector<fldent_s> ents;
  std::vector<FieldOp> ops;  // its fields compiled (kFldEntMax once read through)
};

struct FieldState {
  fldset_s* set = nullptr;
  fldtbl_s* tbl = nullptr;
  uint8_t* work = nullptr;
  mltinf_s* mlt = nullptr;
  int16_t cur = -1;
  int setRecs = kFldRecMax;  // slots of the live set that may be non-zero
  uint32_t serial = 1;       // names the live table's contents (TableSerial)
  uint32_t nextSerial = 1;
  KeptLayout kept[kMltMax];
  // The compiled fields by index (kFldEntMax of them): `ops` for a table of its own, a kept
  // layout's while that layout is installed, so alternating layouts keep theirs. Each
  // field is checked against its entry, so whichever is live only decides what is reused.
  std::vector<FieldOp> ops;
  int liveKept = -1;         // the installed layout, or -1
  FieldOp* live = nullptr;   // the live table's, once LiveOps made them
  FieldOp* LiveOps();
  FieldState() = default;
  FieldState(const FieldState&) = delete;
  FieldState& operator=(const FieldState&) = delete;
  ~FieldState();
};

FieldState& Fs();

// The calling thread's last table found, for the field routines that look it up once a
// field: kept for the run that was current (null: the thread's own run) while no field
// state ended and no table was made or freed anywhere (each bumps the generation).
struct TableCache {
  xfm::JobRun* run = nullptr;
  uint32_t gen = 0;  // 0: nothing kept
  fldtbl_s* tbl = nullptr;  // never null while the cache holds (no table is not kept)
  FieldState* state = nullptr;  // the run's field state (LiveOps); set with tbl
  int8_t ibm = -1;         // What_IBM() == 1 once asked; -1 not yet
  uint8_t gate = 0;        // 1 once ibm is known 0: the compiled fields of gate 1 read directly
};
extern std::atomic<uint32_t> g_tableGen;
extern thread_local constinit TableCache t_table;
fldtbl_s* FindTable();  // looks the table up in the run and keeps it
// Whether the thread's cache holds: then its table (and field state) are the run's.
inline bool Holds(const TableCache& c) {
  return c.run == xfm::runs::current && c.gen == g_tableGen.load(std::memory_order_relaxed);
}
inline fldtbl_s* CurrentTable() {
  const TableCache& c = t_table;
  if (Holds(c)) return c.tbl;
  return FindTable();
}
// What the cache keeps is stale: the tables, or the session rules the compiled fields read
// once (What_IBM), moved.
void TablesMoved();
void ForgetLayouts();
// Reads a field file ("V30", "QB6", "IBF") into set; nrec gets the slots read. The result
// is fldlod's: 0, -1 (open or short header), -2 (unknown magic), -3 (a bad record), -11
// ("WM1").
int16_t ReadFieldFile(const char* path, fldset_s* set, int* nrec);
// Loads layout i of the multi-layout table into the live set and table, from what was
// kept when it was parsed before: 0, -1 (load failed), -2 (table not built).
int16_t InstallLayout(int i, uint16_t kanji, int16_t skflag);
// Decimals, office-computer length and PC width of a record from its attribute and digits.
int16_t DeriveLengths(fldrec_s& r);

}  // namespace datafile
