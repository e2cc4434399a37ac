// The settings file ZQLIB.INI in the Windows folder, its older siblings QZR*.INI and the
// install-folder copy: one reader and one writer per setting.
#pragma once
#include <cstdint>

extern "C" {

// Files and sections
void makeIniFileName(char* out);
// Fills a buffer whose size it is not told, like the other functions here with an `out` argument,
// so the caller has to provide room for the longest result and its terminating zero.
void makeIniFileNameOld(char* out, int32_t ver);
void makeInstDirQzrIniFileName(char* out, int32_t ver);
// The name depends on `ver`, which keeps the settings of one `ver` apart from those of another.
// The accessors that take a `ver` must be given the same one for writing and reading.
void makeAddInSection(char* out, int32_t ver);
// Takes a `ver`, while the accessors of [PC_TYPE_15] below take none: their callers cannot choose
// another section.
void makePcTypeSection(char* out, int32_t ver);
void makeQzvSection(char* out);
void makeQzvSectionOnFile(char* out);
// Hands back a pointer instead of filling a caller's buffer. The text is const and must not be
// written through.
const char* getlpszOptionSection();

// Fixed sections
int16_t iniReadChgRpmSts();
// The 16-bit parameter narrows a wider argument before the call: 70000 would arrive as 4464.
void iniWriteChgRpmSts(int16_t v);
int16_t getNortonErrIni();
void setNortonErrIni(int16_t v);
int16_t getComFileErrIni();
void setComFileErrIni(int16_t v);
int16_t getDiskTypeAskIni();
void setDiskTypeAskIni(int16_t v);
// There is no return value, so whatever the caller learns about the setting has to come from the
// contents of `out`.
void iniReadGrpName(char* out);
void iniWriteGrpName(const char* v);
int16_t iniReadPc98Type();
void iniWritePc98Type(int16_t v);
void iniReadBinFileName(char* out);
void iniWriteBinFileName(const char* v);
int16_t iniReadLongFileNameFlg();
void iniWriteLongFileNameFlg(int16_t v);
int16_t iniReadMainFrmType();
void iniWriteMainFrmType(int16_t v);
int16_t iniReadNetFlg();
void iniWriteNetFlg(int16_t v);
int16_t iniReadMacNetFlgSrc();
void iniWriteMacNetFlgSrc(int16_t v);
int16_t iniReadMacNetFlgDst();
void iniWriteMacNetFlgDst(int16_t v);
int16_t iniReadSdchkFlg();
void iniWriteSdchkFlg(int16_t v);
int16_t iniReadBackPcType();
void iniWriteBackPcType(int16_t v);
int16_t iniReadChk3ModeInfo();
void iniWriteChk3ModeInfo(int16_t v);
int16_t isIniReadLeadExec();
void iniWriteLeadExec(int16_t v);
int16_t getMacDosFirstFlg();
void setMacDosFirstFlg(int16_t v);
// These sizes are 32-bit, unlike the flags above. Keep them in an int32_t: a size of 40000 held in
// an int16_t would become -25536.
int32_t iniReadNoHeadBinRecSize();
void iniWriteNoHeadBinRecSize(int32_t v);
int32_t iniReadNoHeadBinBlockSize();
void iniWriteNoHeadBinBlockSize(int32_t v);

// [PC_TYPE_15]
int16_t iniReadPcTypeAndFddType();
void iniWritePcTypeAndFddType(int16_t v);
int16_t iniReadOtherKishuType();
void iniWriteOtherKishuType(int16_t v);
int16_t iniReadMakerType();
void iniWriteMakerType(int16_t v);
int16_t iniReadKishuType();
void iniWriteKishuType(int16_t v);

// [ADD_IN<ver>]
void iniReadQzrPath(char* out, int32_t ver);
void iniWriteQzrPath(const char* v, int32_t ver);
// Can be read but not stored through this interface, unlike the two paths around it.
void iniReadLacalQzrPath(char* out, int32_t ver);
void iniReadQzvPath(char* out, int32_t ver);
void iniWriteQzvPath(const char* v, int32_t ver);
void iniReadVrnfExe(char* out, int32_t ver);
void iniWriteVrnfExe(const char* v, int32_t ver);
void iniReadQzrExec(char* out, int32_t ver);
void iniWriteQzrExec(const char* v, int32_t ver);
void iniReadDocPath(char* out, int32_t ver);
void iniWriteDocPath(const char* v, int32_t ver);
void iniReadConvFileName(char* out, int32_t ver);
void iniWriteConvFileName(const char* v, int32_t ver);
int16_t iniReadConvWpFlg(int32_t ver);
void iniWriteConvWpFlg(int16_t code, int32_t ver);
int16_t iniReadConvSts(int32_t ver);
void iniWriteConvSts(int16_t v, int32_t ver);
void iniReadDocumentName(char* out, int32_t ver);
void iniWriteDocumentName(const char* v, int32_t ver);
void iniReadExecPath(char* out, int32_t ver);
void iniWriteExecPath(const char* v, int32_t ver);
// Takes no `ver`, unlike its neighbours, so the caller has no say in which one the status belongs
// to.
void iniWriteExecSts(int16_t v);
int32_t iniReadConvTime(int32_t ver);
void iniWriteConvTime(int32_t v, int32_t ver);
void iniReadUnChkUt(char* out, int32_t ver);
void iniWriteUnChkUt(const char* v, int32_t ver);
// The reader yields text although the writer below takes a number, so a caller that compares the
// two has to convert first.
void iniReadChkUtKisyu(char* out, int32_t ver);
void iniWriteChkUtKisyu(int32_t v, int32_t ver);
void iniReadChkUtTempPath(char* out, int32_t ver);
void iniWriteChkUtTempPath(const char* v, int32_t ver);
// Also without a `ver`: the caller gets one answer, not one for each `ver`.
int16_t iniReadExclVer();
// Can be stored but not read back through this interface.
void iniWriteOrgFileName(const char* v, int32_t ver);

// [INST_INFO]
int16_t readUnInstSts(int32_t ver);
void writeUnInstSts(int16_t v, int32_t ver);
void iniReadUnInstFile(char* out, int32_t ver);
void iniWriteUnInstFile(const char* v, int32_t ver);
void iniReadQzrTempPath(char* out, int32_t ver);
void iniWriteQzrTempPath(const char* v, int32_t ver);

// [QZVDlG_INFO_0000]
void readQxsXfmStr(char* out);
void writeQxsXfmStr(const char* v);
// Fills five separate outputs in one call, two of them text buffers that each need room of their
// own. The writer below takes the same five values in the same order.
void iniReadSeqXfmInfo(uint16_t* src, uint16_t* dst, char* fileName, char* binName,
                       uint16_t* driveNo);
void iniWriteSeqXfmInfo(uint16_t src, uint16_t dst, const char* fileName, const char* binName,
                        uint16_t driveNo);
// Both outputs are unsigned 16-bit values, the types that dlgStyleGetSysroster takes as its `src`
// and `dst`.
void iniReadFileTypeSD(uint16_t* src, uint16_t* dst);
void iniWriteFileTypeSD(uint16_t src, uint16_t dst);
// Here the outputs are signed, matching the `style` and `subStyle` that dlgStyleGetSysroster
// fills.
void iniReadFileType(int16_t* style, int16_t* subStyle);
void iniReadQzvBinFileName(char* out);
int16_t getQzvDlgStsSysroster();
void iniWriteDlgStsSysroster(int16_t v);
int16_t iniReadQzvExecFlg();
void iniWriteQzvExecFlg(int16_t v);
int16_t iniReadEditChkFlg();
void iniWriteEditChkFlg(int16_t v);
void iniReadQzvHenkanNo(char* out);
void iniWriteQzvHenkanNo(const char* v);

// Per-file dialog section
int16_t iniReadQzvKnjNo();
void iniWriteQzvKnjNo(int16_t v);
int16_t iniReadQzvAnkNo();
void iniWriteQzvAnkNo(int16_t v);
int16_t iniReadQzvKikoFlg();
void iniWriteQzvKikoFlg(int16_t v);
void readFmtFileName(char* out);
void writeFmtFileName(const char* v);
int32_t readRecordStart();
void writeRecordStart(int32_t v);
int32_t readRecordEnd();
void writeRecordEnd(int32_t v);
// The lengths are 16-bit while the record start and end above are 32-bit, so a difference of those
// two may not fit here.
int16_t iniReadRecLen();
void iniWriteRecLen(int16_t v);
int16_t iniReadBlockLen();
void iniWriteBlockLen(int16_t v);
void readAccessTblName(char* out);
void writeAccessTblName(const char* v);
void readAccessFileName(char* out);
void writeAccessFileName(const char* v);
// Four 16-bit values and one byte come back together. The writer takes them by value in the same
// order, so changing one means reading all five and writing all five.
void iniReadQzvDateInfo(int16_t* a, int16_t* b, int16_t* c, int16_t* d, uint8_t* ch);
void iniWriteQzvDateInfo(int16_t a, int16_t b, int16_t c, int16_t d, uint8_t ch);
int16_t iniReadDateFmt();
void iniWriteDateFmt(int16_t v);
void readWarekiInfo(char* out);
void writeWarekiInfo(const char* v);
void readWarekiTbl(char* out);
void writeWarekiTbl(const char* v);
int16_t iniReadNumOption();
void iniWriteNumOption(int16_t v);
int16_t iniReadOutKouInfo();
void iniWriteOutKouInfo(int16_t v);

// Further operations
void iniWriteAddinInfo(const char* path, int32_t ver);
// Works on the section the caller names, so a wrong name reaches the wrong section.
void delWpOptionCom(const char* section);
// Has no argument: which file's section goes is settled by state outside the call.
void delQzvSectionOnFile();
void dlgStyleGetSysroster(uint16_t src, uint16_t dst, int16_t* style, int16_t* subStyle);

}  // extern "C"

namespace sysroster {
// The sibling filter program, the default of VrnfExe.
constexpr const char* kVrnfExeDefault = "VRNFILT.EXE";
// Tests: forget the highest HenkanNo of this process.
void ResetQzvForTests();
}  // namespace sysroster
