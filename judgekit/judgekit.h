// judgekit: which medium is in a drive and which word processor wrote it; the name tables of the
// answers; the repair of floppies touched by Windows 95/98.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One zone of a diskette: zone 0 is cylinder 0 head 0, zone 1 cylinder 0 head 1, zone 2 every
// other track. The judgement reads and writes media, sizeCode and sectorsPerTrack only.
struct FdDiskParm {
  int16_t first;
  int16_t media;            // FdMediaCode
  int16_t sizeCode;         // sectors of 128 << sizeCode bytes
  int16_t sectorsPerTrack;  // 0: the zone was not found
  uint8_t rest[88];
};
// One row per JudgeType 0 to 63; the caller fills type (row i holds i).
struct JudgeResult {
  int16_t type;
  int16_t medium;   // FdBaitaiCode
  int16_t subType;
};
#pragma pack(pop)
static_assert(sizeof(FdDiskParm) == 96);
static_assert(sizeof(JudgeResult) == 6);

constexpr int kJudgeRows = 64;

struct MnuDiskInfo;

extern "C" {

// Judgement.
int16_t jud_exe_auto(int16_t drive, int16_t* judgeType, FdDiskParm* zones, JudgeResult* results,
                     int16_t densityMode, int16_t* densityUsed);
int16_t jud_exe_autoEx(int16_t drive, int16_t* judgeType, FdDiskParm* zones,
                       JudgeResult* results, int16_t densityMode, int16_t* densityUsed);
void jud_recover(int16_t drive);
int16_t judge_read(int16_t drive, FdDiskParm zone, uint8_t* buffer, int16_t head,
                   int16_t cylinder, int16_t sector, int16_t count);
int16_t fd_access(const char* name, const uint8_t* sector, int16_t sizeCode);

// Tables.
void getFdTypeJudge(int16_t judgeType, JudgeResult* results, char* out);
void getFdBaitaiStr(int16_t judgeType, JudgeResult* results, char* out);
uint8_t getFdBaitaiToKasira(int16_t judgeType);
int16_t fdBaitaiComp(int16_t judgeType, JudgeResult* results, int16_t row);
int16_t fdTypeComp(int16_t judgeType, JudgeResult* results, int16_t row);
int16_t fd_dataJug_wpNo_comp(int16_t judgeType, JudgeResult* results, int16_t value);
int16_t get_fdTypeJug_fdType(int16_t row);
int16_t get_wpTypeJug_wpType(int16_t row);
int16_t get_wpTypeJug_judge(int16_t row);
int16_t get_subTypeJug_subType(int16_t row);
int16_t get_fd_data_wpsub(JudgeResult* results, int16_t judgeType);
int16_t fd_type_jud_cnt();
int16_t wp_type_jud_cnt();
int16_t get_data_size();
void set_fdType_string(int16_t fdType, char* out);
void set_oasysSubType(int16_t subType, char* out);
void set_bun5SubType(int16_t subType, char* out);
void set_bun7SubType(int16_t subType, char* out);
void set_rupoSubType(int16_t subType, char* out);
void set_toswSubType(int16_t subType, char* out);
void set_bungSubType(int16_t subType, char* out);
void set_ripoSubType(int16_t subType, char* out);
void set_wpalSubType(int16_t subType, char* out);
void set_canoSubType(int16_t subType, char* out);
void set_bankSubType(int16_t subType, char* out);
void set_panaSubType(int16_t subType, char* out);
int16_t get_OkasiraToWpNo();
int16_t get_OkasiraToWpNo_kasira(int16_t row);
int16_t get_OkasiraToWpNo_wpNo(int16_t row);
int16_t get_OwpNameSize();
void set_OwpNameType_name(int16_t wpType, char* out);
int16_t get_OwpNameType_wrt_sw(int16_t wpType);
int16_t get_OwpNameType_subType(int16_t wpType);

// Repair and drive speed by head letter.
int16_t fdAutoRepair(int16_t drive, int16_t pcFddType, uint8_t headLetter, int16_t densityFlag);
int16_t fdAutoRepairND(int16_t drive, int16_t pcFddType, uint8_t headLetter,
                       int16_t densityFlag);
int16_t fdpat(int16_t drive, int16_t judgeType, FdDiskParm* zone, int16_t hdFlag);
int16_t fdWriteWarn(int16_t drive, int16_t ioModeWord, uint8_t headLetter, int16_t densityFlag);
int16_t chgRpmAutoWpKasira(MnuDiskInfo* diskInfo, int16_t drive, uint8_t headLetter,
                           int16_t mode);

}  // extern "C"
