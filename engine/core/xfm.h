// The engine's public header: the host block, the conversion list and work plan, and the
// entry points exported by XFM under their documented names.
#pragma once
#include <cstdint>

#include "engine/core/prmblock.h"

#if defined(_WIN32) && defined(XFM_BUILD)
#define XFM_API __declspec(dllexport)
#else
#define XFM_API
#endif

class CConvList;

// Host block: 21 slots filled by the caller of ConvertDLL and UtilityDLL. It never leaves
// the process, so the slots are real pointers (168 bytes here, 84 in the 32-bit original).
// Any slot may be null.
struct tagSCRIPTAPIPRM {
  int32_t (*IsCancel)();                // 0: nonzero to stop; the host pumps its messages
  void (*PhaseInit)();                  // 1
  void (*PhaseConv)();                  // 2
  void (*PhaseTerm)();                  // 3
  void (*Step)();                       // 4: record counter + 1
  void (*SetPos)(int32_t n);            // 5: record counter = n
  void (*Refresh)();                    // 6
  void (*SetPos2)(int32_t percent);     // 7: second bar
  int32_t (*Message)(int32_t number);   // 8: catalogue message, returns the button id
  void (*SelectEntry)(int32_t index);   // 9
  void (*SetComment)(const char* text); // 10: status text of the selected entry
  int32_t (*GetCount)();                // 11: record counter of the selected entry
  char* (*GetMessageText)(int32_t n);   // 12: new[] text, freed by the engine with delete[]
  qbnprm_s* prm;                        // 13: current main block
  optprm_s* opt;                        // 14
  lwselprm* lwsel;                      // 15
  lfselprm* lfsel;                      // 16
  filprm_s* fil;                        // 17
  void* lfdir;                          // 18: LANFILE directory list block
  void* lwdoc;                          // 19: RERARID document list block
  CConvList* list;                      // 20: the run's list
};

// Job codes: family in bits 24-27, direction bit 20 (set: office computer to PC), PC
// format in the low byte.
constexpr uint32_t kJobExport = 0x00100000u;
inline uint32_t JobFamily(uint32_t code) { return (code >> 24) & 0x0F; }
inline bool JobIsExport(uint32_t code) { return (code & kJobExport) != 0; }
inline uint32_t JobLow(uint32_t code) { return code & 0xFF; }

// Handlers registered under job codes (CodeTblAdd in a CCodeTblReg function). An ordinary
// handler takes no arguments; the MS-Excel export of a several-entry list is called twice,
// with the entry number from 1, the entry count and the pass (0 first, 1 second, 2 second
// after a cancel).
typedef uint32_t (*JobHandler)();
typedef uint32_t (*JobHandler2Pass)(int32_t entry, int32_t count, int32_t pass);

// One entry of a conversion list.
struct tagCONVLIST {
  char* office;    // office-computer-side name
  char* pc;        // PC-side name: a path, a sheet name or a table name
  char* comment;   // status text, empty when none
  int32_t kind;    // LANFILE: kind of the selected data
};

// The list of conversions of one run, built from the blocks once at construction.
// Process-only (real pointers), so larger than the 36 bytes of the 32-bit original.
class XFM_API CConvList {
 public:
  CConvList(qbnprm_s* main, optprm_s* opt, filprm_s* fil, lfselprm* lfsel, lwselprm* lwsel);
  ~CConvList();
  int32_t Count() const { return count; }
  tagCONVLIST* operator[](int32_t i) const;
  void Add(const char* office, const char* pc, int32_t kind, const char* comment);
  void SetComment(int32_t i, const char* text);
  qbnprm_s* SetPrm(int32_t i);

  int32_t count;
  int32_t unused;
  tagCONVLIST* entries;
  qbnprm_s* prm;   // the per-entry copy, owned
  qbnprm_s* main;
  optprm_s* opt;
  filprm_s* fil;
  lfselprm* lfsel;
  lwselprm* lwsel;
};

// The work-file plan of one run: PC files on a removable drive are converted through work
// files in the temporary folder.
class XFM_API CConvWork {
 public:
  CConvWork(qbnprm_s* p, optprm_s* o);
  ~CConvWork();
  const char* GetWorkName(int32_t i);
  const char* GetFieldName() const { return fieldName; }
  uint32_t FLDtoWORK(qbnprm_s* p);
  uint32_t FDtoWORK(qbnprm_s* p, int32_t i);
  uint32_t WORKtoFD(qbnprm_s* p, int32_t i);

  char* ext;
  char* workName;
  char* fieldName;
  int32_t maxIndex;
  int32_t wholeFile;
  int32_t fromDiskette;
  int32_t toDiskette;
  int32_t fieldCopy;
  int32_t sharedDrive;
};

extern "C" {

uint32_t ConvertDLL(tagSCRIPTAPIPRM* host);
uint32_t UtilityDLL(tagSCRIPTAPIPRM* host);
uint32_t ParamConvertDLL();
uint32_t CheckParam(qbnprm_s* p, optprm_s* o, filprm_s* f, lfselprm* lf, lwselprm* lw,
                    uint32_t* ctlId);

void GetInitPrm(qbnprm_s* p, optprm_s* o);
void GetInitPrm2(qbnprm_s* p, optprm_s* o);
void GetMachinePrm(qbnprm_s* p);
char* GetZelkPath();  // new[]; null when Config\PATH is missing
int32_t GetRAWFDDIO();
qbnprm_s* GetPrmBlock();
optprm_s* GetOptBlock();

int32_t SetData(const char* key, const void* value, int32_t length);
int32_t SetString(const char* key, const char* text);
int32_t SetNumeric(const char* key, int32_t value);
uint32_t SetInput(const char* key);

uint32_t XfmMessage(uint32_t number);
char* GetProgramName(uint32_t code);  // new char[64]; the caller frees it
const char* GetPG(uint32_t code);

void GetShell(const char* file, int32_t format, int32_t* a, int32_t* b, int32_t* c, int32_t* d);
const char* GetShellTitle(int32_t kind);
const char* GetShellFlnm(int32_t kind);
const char* GetShellFlnm2(const char* file, int32_t kind);

int16_t TmpCreate();
int16_t TmpClose();
int16_t TmpCreate2(const char* name);
int16_t TmpOpen2(const char* name);
int16_t TmpClose2(int16_t deleteFile);
int32_t TmpLseek(int32_t offset, int16_t origin);
int16_t Tmp_Fput();
int16_t Tmp_Write(uint16_t tag, uint16_t length, const void* data);
int16_t Tmp_Write2(uint16_t tag, uint16_t length, const void* data, int16_t n);
int16_t Tmp_Read(uint16_t* tag, uint16_t* length, void* buffer);
int16_t Tmp_Read2(uint16_t* a, uint16_t* b);
int16_t Tmp_Read3(void* buffer, int16_t n);

}  // extern "C"
