// Registry key chains, the product key, the machine (PC and floppy-controller) type kept in
// zqlib.ini and in the floppy driver service, and which floppy driver is installed.
// Strings handed back are allocated with new[]; the caller frees them with delete[].
#pragma once
#include <cstdint>

// Which floppy driver an ImagePath of the Flpydisk service names: 2 the NEC PC-98 driver,
// 3 the Fujitsu FMV driver, 4 any other (also for a missing or empty path).
int FloppyDriverKindOfImagePath(const char* imagePath);
// Whether an ImagePath names the word-processor family's generic driver zqflpy.sys.
bool ImagePathIsZqflpy(const char* imagePath);

#ifdef _WIN32
// The key handle type as <windows.h> declares it, so that includers do not get all of it;
// the roots (HKEY_LOCAL_MACHINE...) come from <windows.h> where they are used.
struct HKEY__;
typedef struct HKEY__* HKEY;

constexpr int kRegKeyMaxLevels = 255;

// Handle 0 is the root the chain was opened from; handles 1..depth the opened levels;
// handle [depth] is the current key. 64-bit handles here: the chain never leaves the process.
struct regkey_s {
  HKEY key[256];
  uint32_t depth;
};

regkey_s* RegKeyOpen(HKEY root, const char* path, int create);
regkey_s* RegKeyOpenSub(regkey_s* chain, const char* path, int create);
regkey_s* RegKeyOpenPath(HKEY root, const char* path, int create);
void RegKeyClose(regkey_s* chain);
char* RegKeyGetStr(regkey_s* chain, const char* name);
uint32_t RegKeyGetDword(regkey_s* chain, const char* name);
int RegKeySetStr(regkey_s* chain, const char* name, const char* value);
int RegKeySetDword(regkey_s* chain, const char* name, uint32_t value);

// The product key; when it is missing the program is told and ends (exit code 10).
regkey_s* RegKeyOpenProduct();
// The same for code loaded into another program's process: 0 when the key is missing.
regkey_s* RegKeyTryOpenProduct();
char* GetConfigMachine();

int ReadOmachineType();
int WriteOmachineType(int type);
int GetFdcMachineType();
int SetFdcMachineType(int type);
int GetFloppyDriverKind();

// Where the routines above look; tests point them at keys and files of their own.
struct RegistryPlaces {
  const char* productPath;  // under HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER
  HKEY productRootFirst;
  HKEY productRootSecond;
  HKEY serviceRoot;         // the floppy driver service key
  const char* servicePath;
  const char* iniFile;      // a bare name lands in the Windows folder
};
const RegistryPlaces& DefaultRegistryPlaces();
void SetRegistryPlaces(const RegistryPlaces& places);
void ResetRegistryPlaces();
#endif
