/*
 * Builds the list of recommended types and converts it to and from the stored candidate text. With
 * a special or judged type set, the list grows level by level from 9 down to 1, so its order is
 * the order of preference; otherwise it follows the candidates as they stand. Rows are first
 * appended without a name, and FillRecommendNames completes them from the disk table afterwards.
 * The candidates, types and disk tables must therefore be loaded before BuildRecommendList runs.
 */
#include "modelpick/core/recommend.h"

#include <cstdio>

namespace modelpick {

namespace {

bool Listed(const MachineDb& db, uint16_t type) {
  for (uint16_t i = 0; i < db.recommended.count(); ++i)
    if (db.recommended[i].type == type) return true;
  return false;
}

int16_t Add(MachineDb& db, uint16_t type, uint16_t level, uint16_t third) {
  TypeListRow row{{}, type, 0, 0, level, third};
  return db.recommended.Append(row);
}

uint16_t LastThird(const MachineDb& db, uint16_t type) {
  const TypeRow* t = db.LastType(type);
  return t ? t->third : 0;
}

}  // namespace

int16_t BuildRecommendList(MachineDb& db, const Preferences& pref) {
  db.recommended.Clear();
  if (db.disk.count() == 0) return kDiskBad;
  int16_t fi = db.env().pcFamilyIndex;
  if ((fi == 0 || fi == 3) && db.types.count() == 0) return kKisyuBad;
  int16_t r = kOk;
  if (!IsSet(pref.special) && !IsSet(pref.judged)) {
    r = BuildRecommendFromCandidates(db);
  } else {
    for (uint16_t level = 9; level >= 1; --level) r = AddRecommendLevel(db, pref, level);
  }
  FillRecommendNames(db);
  return r;
}

int16_t AddRecommendLevel(MachineDb& db, const Preferences& pref, uint16_t level) {
  int16_t r;
  // A special type takes the place of the driver, judged and candidate types at its own level
  // only; the typeMe types below still join.
  if (IsSet(pref.special) && pref.special.level == level) {
    if ((r = Add(db, pref.special.type, level, pref.special.third))) return r;
  } else {
    const PreferredType& d = pref.driver;
    if (d.type != kNoType) {
      if (d.level == level) {
        if ((r = Add(db, d.type, level, LastThird(db, d.type)))) return r;
      } else if (d.level == 0) {
        // Level 0 means the driver's type has no fixed place: it enters where its own rank falls,
        // and its row carries level 0 instead of that rank.
        for (uint16_t i = 0; i < db.types.count(); ++i) {
          const TypeRow t = db.types[i];
          if (t.type == d.type && t.rank == level && !Listed(db, t.type))
            if ((r = Add(db, t.type, 0, t.third))) return r;
        }
      }
    }
    const PreferredType& j = pref.judged;
    if (IsSet(j) && j.level == level) {
      if ((r = Add(db, j.type, level, LastThird(db, j.type)))) return r;
    } else {
      // Candidates fill the levels the judged type does not hold.
      for (uint16_t c = 0; c < db.candidates.count(); ++c) {
        const CandidateRow cand = db.candidates[c];
        for (uint16_t i = 0; i < db.types.count(); ++i) {
          const TypeRow t = db.types[i];
          if (t.type != cand.type) continue;
          // A boosted type of rank 3 is added at level 8, and Listed keeps it out when level 3
          // comes; its row still says 3. Rank 5 would give 10, above the highest level, so it
          // enters at 5. The 0 for no boost matches no level from 9 to 1.
          uint32_t boosted = cand.autoFlag && t.boost ? t.rank + 5u : 0u;
          if ((level == t.rank || level == boosted) && !Listed(db, t.type))
            if ((r = Add(db, t.type, t.rank, t.third))) return r;
        }
      }
    }
  }
  for (uint16_t m = 0; m < db.typeMe.count(); ++m) {
    const uint16_t type = db.typeMe[m];
    for (uint16_t i = 0; i < db.types.count(); ++i) {
      const TypeRow t = db.types[i];
      if (t.type == type && t.rank == level && !Listed(db, t.type))
        if ((r = Add(db, t.type, t.rank, t.third))) return r;
    }
  }
  return kOk;
}

int16_t BuildRecommendFromCandidates(MachineDb& db) {
  int16_t r;
  // Candidate order decides here, not rank; a candidate without a type row is left out.
  for (uint16_t c = 0; c < db.candidates.count(); ++c) {
    const uint16_t type = db.candidates[c].type;
    const TypeRow* t = db.FirstType(type);
    if (t && !Listed(db, type))
      if ((r = Add(db, type, t->rank, t->third))) return r;
  }
  for (uint16_t m = 0; m < db.typeMe.count(); ++m) {
    const uint16_t type = db.typeMe[m];
    const TypeRow* t = db.FirstType(type);
    if (t && !Listed(db, type))
      if ((r = Add(db, type, t->rank, t->third))) return r;
  }
  return kOk;
}

void FillRecommendNames(MachineDb& db) {
  for (uint16_t i = 0; i < db.recommended.count(); ++i) {
    TypeListRow& row = db.recommended[i];
    // The search runs on after a match, so the last disk row of a type supplies the name and
    // marks. A type without one keeps its empty name.
    for (uint16_t d = 0; d < db.disk.count(); ++d) {
      const TypeListRow& disk = db.disk[d];
      if (disk.type != row.type) continue;
      std::memcpy(row.name, disk.name, sizeof row.name);
      row.sd2hd = disk.sd2hd;
      row.sd2dd = disk.sd2dd;
    }
  }
}

int16_t BuildAllTypeList(MachineDb& db) {
  db.allTypes.Clear();
  if (db.disk.count() == 0) return kDiskBad;
  for (uint16_t d = 0; d < db.disk.count(); ++d) {
    TypeListRow row = db.disk[d];
    row.level = 0;
    row.third = LastThird(db, row.type);
    if (int16_t r = db.allTypes.Append(row)) return r;
  }
  return kOk;
}

std::string MakeCandidateText(const MachineDb& db) {
  std::string text;
  char piece[16];
  for (uint16_t i = 0; i < db.recommended.count(); ++i) {
    std::snprintf(piece, sizeof piece, "%d,", int(db.recommended[i].type));
    // Whole entries only: a cut number would read back as another type.
    if (text.size() + std::strlen(piece) > kCandidateMax) break;
    text += piece;
  }
  return text;
}

int16_t ParseCandidateText(MachineDb& db, const std::string& stored, uint16_t autoFlag) {
  db.candidates.Clear();
  std::string text = stored.substr(0, kCandidateMax);
  // A full-length text may end in a piece that was cut: without its "," it is dropped.
  if (stored.size() >= kCandidateMax && !text.empty() && text.back() != ',') {
    size_t comma = text.rfind(',');
    text.resize(comma == std::string::npos ? 0 : comma + 1);
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t comma = text.find(',', pos);
    size_t end = comma == std::string::npos ? text.size() : comma;
    // Empty pieces are skipped: "200,,201" also gives two rows.
    if (end > pos) {
      CandidateRow row{Num16(text.substr(pos, end - pos)), autoFlag};
      if (int16_t r = db.candidates.Append(row)) return r;
    }
    pos = end + 1;
  }
  return kOk;
}

}  // namespace modelpick
