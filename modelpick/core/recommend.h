// The recommended-type list and the all-type list the wizard offers.
#pragma once
#include <cstdint>
#include <string>

#include "modelpick/core/db.h"

namespace modelpick {

struct PreferredType {
  uint16_t type = kNoType;
  uint16_t level = 0;
  uint16_t third = 0;
};

struct Preferences {
  PreferredType special;  // the device page's special type
  PreferredType driver;   // the installed driver's recommendation
  PreferredType judged;   // the automatic judgement's or the judgement floppy's type
};

// The special and judged types count as unset only with type 9999 and level 0.
inline bool IsSet(const PreferredType& p) { return p.type != kNoType || p.level != 0; }

int16_t BuildRecommendList(MachineDb& db, const Preferences& pref);
int16_t AddRecommendLevel(MachineDb& db, const Preferences& pref, uint16_t level);
int16_t BuildRecommendFromCandidates(MachineDb& db);
void FillRecommendNames(MachineDb& db);
int16_t BuildAllTypeList(MachineDb& db);

// The stored candidate text: whole "%d," entries of the recommended list, at most
// kCandidateMax characters.
constexpr size_t kCandidateMax = 259;
std::string MakeCandidateText(const MachineDb& db);
// Fills the candidate list from the stored text; 0 or 8.
int16_t ParseCandidateText(MachineDb& db, const std::string& text, uint16_t autoFlag);

}  // namespace modelpick
