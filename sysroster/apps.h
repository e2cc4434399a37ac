// Target applications, suite programs, help, the automatic-repair parameter and the
// component groups.
#pragma once
#include <cstddef>
#include <cstdint>

// One row of the application table. It only passes between functions of one process, so
// its texts are real pointers (wider than the 30 bytes of the 32-bit build).
struct DefAppInfo {
  uint8_t code;
  uint8_t kasira;
  int16_t group;
  const char* docClass;
  const char* displayName;
  const char* internalName;
  const char* version;
  int16_t compareLength;
  uint16_t testMode;
  uint16_t flags;
  uint16_t language;
  uint16_t codePage;
};

#pragma pack(push, 1)
struct AppInfoRec {
  uint8_t code;
  uint8_t kasira;
  int16_t row;
  uint16_t testMode;
  uint16_t flags;
  char path[262];
};
#pragma pack(pop)
static_assert(sizeof(AppInfoRec) == 270);

extern "C" {

const DefAppInfo* getDefAppInfo(int16_t row);
const DefAppInfo* kasira1ToDefAppInfo(int16_t* position, int16_t code);
const DefAppInfo* kasira2ToDefAppInfo(int16_t* position, int16_t kasira);
int16_t kasiraToAppExist(uint16_t value, int16_t which);
AppInfoRec* createAppInfo(uint16_t* count);
void freeAppInfo(AppInfoRec* array);
uint8_t setAutoRepParm(uint8_t code, uint16_t value);
uint8_t getAutoRepParm(uint16_t* valid, uint8_t* code, uint16_t* value);
void clrAutoRepParm();
void callHelp(int32_t context);
void callHelpVrn(int32_t context);
void callHelpQxs(int32_t context);
void callHelpImg(int32_t context);
int16_t getSetFdIoModeParm(int16_t flag);
int16_t setFdIoModeParmAdjust(int16_t mode, int16_t flag);
int16_t checkLeadTools10();
int16_t isMoveBrightquillApp(int16_t appNo);
void setActiveAppNo(int16_t appNo);
void quillExeEndLoop();
uint32_t GetVersionStringCom(uint16_t language, uint16_t codePage, const char* file,
                             char* fileVersion, char* internalName);
int16_t isWpDllWin32SOk(int32_t converter);
const char* getWpGrpName(int16_t number);
const char* getWpGrpNameInst(uint8_t code);
int16_t getWpGrpNoInst(uint8_t code);

}  // extern "C"

namespace sysroster {
// The program file named by a document class's open command: leading quotes dropped, cut
// before the last "." and ".exe" put back.
bool ProgramOfCommand(const char* command, char* out, size_t size);
// One row installed? (its program file path into out)
bool AppRowInstalled(int row, char* out, size_t size);
}  // namespace sysroster
