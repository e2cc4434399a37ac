// File names, temporary files and shortcuts; the Modelpick launcher.
#pragma once
#include <cstdint>

extern "C" {

// Gives C callers the suite's file and folder names, its work files, its shortcuts and the start
// of Modelpick. Functions with a char* out write a NUL-terminated path cut to 259 characters, so
// the buffer needs 260 bytes. The temporary-file functions share one folder per process, fixed by
// the first of them to be called.
void exePathMake(char* out);
void dllPathMake(char* out);
void qzrMnuFileNameMake(char* out);
void qzrVerFileNameMake(char* out);
void diskMnuFileNameMake(char* out);
void qzvMnuFileNameMake(char* out);
void htmlMnuFileNameMake(char* out);
void makeIniFileName2(char* out);
void getSeqFmtDir(char* out);
void getQzrIconPath(char* out);
void getWinIconPath(char* out);
void iniReadSCPath(char* out, int32_t ver);
int16_t getQzrShtCutPath(char* out);
int16_t getQzrDocPath(char* out);
// Deletes the files already in the folder, so it must not be called while they are needed.
int16_t getWordTempPath(char* out);
void getDeskTopDir(char* out);
void makeTmpDir(char* out);
void makeTmpFileName(int32_t base, int16_t add, int16_t ext, char* out);
void unlinkTmpFile(int32_t number);
// Call before anything asks for the temporary folder; later calls have no effect on it.
void makeTmpDirChgPreCall(uint16_t sub);
void makeTmpDirChgReturn();
void getFmtFileName(char* out);
void getKoumokuFileName(char* out);
void getTmpCsvFileName(char* out, const char* name);
void getFmtFileFullPath(char* out, const char* path);
void makeMdbTmpFile(char* out);
int16_t chkFmtFileVer(const char* name);
int16_t isImgFile(const char* name);
int16_t printerSetChk();
void seqXfmKasiraAdjust(uint16_t src, uint16_t dst, uint16_t* outSrc, uint16_t* outDst);
int16_t makeShortCut(void* ignored, const char* folderName, const char* linkName,
                     const char* target, const char* arguments, const char* iconFile,
                     int16_t iconIndex);
int16_t SHfolderMakeShortCut(const char* folder, const char* linkName, const char* target,
                             const char* arguments);

// Returns 1 only if the program was started.
int16_t isModelPickOk(int16_t mode);
uint32_t modelPickToAppCall(const char* commandLine);

}  // extern "C"

namespace sysroster {
// The suite's resource library (icon source) in QzrPath.
constexpr const char* kQzrResourceLibrary = "QZRRES.DLL";
// Tests: the temporary folder is built again on the next request.
void ResetTmpDirForTests();
}  // namespace sysroster
