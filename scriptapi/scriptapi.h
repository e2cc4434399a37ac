// scriptapi: the automation library. Outside programs and macro files run the engine XFM's
// conversions through these calls; XFM is bound by name at run time, never linked.
#pragma once
#include <cstdint>

#ifdef _WIN32
#define SCRIPTAPI_CALL __stdcall
#else
#define SCRIPTAPI_CALL
#endif

// Phases sent to the caller's callback while a macro or a record runs.
enum MacroPhase : int32_t {
  kPhaseJob = 0,        // value: the JobCode about to run
  kPhaseTitle = 1,      // value: address of the job's display name
  kPhaseStop = 2,       // value: the macro's stop code (254, 256 or 268)
  kPhaseLine = 3,       // value: the line number about to run
  kPhaseErrorLine = 4,  // value: address of the failing line's text
  kPhaseCaret = 5,      // value: address of the caret line under it
  kPhaseScreen = 6,     // value: 0 screen off, 1 screen on
};

// The value is pointer-sized: phases 1, 4 and 5 pass addresses, which need all 64 bits here.
// A non-zero answer asks the macro to stop.
typedef int32_t(SCRIPTAPI_CALL* MacroPhaseProc)(int32_t phase, intptr_t value);

// Result codes (the MessageNumber values the macro language names).
constexpr int32_t kSuccess = 0;
constexpr int32_t kErrOk = 84;
constexpr int32_t kErrDllNotFound = 244;
constexpr int32_t kErrAppDup = 246;
constexpr int32_t kErrMacNotFound = 254;
constexpr int32_t kErrMacParam = 255;
constexpr int32_t kErrMacProgram = 256;
constexpr int32_t kErrMacStop = 268;
constexpr int32_t kErrDllLoad = 270;
constexpr int32_t kErrDllVersion = 271;
constexpr int32_t kErrNotVelmora16 = 293;
constexpr int32_t kErrAutoUnreadable = 999;

#if defined(_WIN32) && defined(SCRIPTAPI_BUILD_DLL)
#define SCRIPTAPI_API __declspec(dllexport)
#else
#define SCRIPTAPI_API
#endif

extern "C" {
SCRIPTAPI_API int32_t SCRIPTAPI_CALL ConvBegin();
SCRIPTAPI_API int32_t SCRIPTAPI_CALL ConvEnd();
SCRIPTAPI_API int32_t SCRIPTAPI_CALL ConvStart();
SCRIPTAPI_API int32_t SCRIPTAPI_CALL ConvMessage(int32_t number);
SCRIPTAPI_API int32_t SCRIPTAPI_CALL ConvInput(const char* text);
SCRIPTAPI_API int32_t SCRIPTAPI_CALL ConvParam(const char* key, const char* value);
SCRIPTAPI_API int32_t SCRIPTAPI_CALL ConvMacro(const char* fileName);
// A new char[] text the caller frees with delete[]; null when no engine is bound.
SCRIPTAPI_API char* SCRIPTAPI_CALL GetProgramName(int32_t jobCode);
SCRIPTAPI_API int32_t SCRIPTAPI_CALL PlanBegin();
// The four arguments go to the engine's cell reader unchanged.
SCRIPTAPI_API int32_t SCRIPTAPI_CALL PlanGet(void* column, void* row, char* text, void* attributes);
SCRIPTAPI_API int32_t SCRIPTAPI_CALL PlanEnd();
SCRIPTAPI_API int32_t SCRIPTAPI_CALL PlanCounter();
SCRIPTAPI_API int32_t SCRIPTAPI_CALL PlanWidth(int32_t column);
SCRIPTAPI_API int32_t SCRIPTAPI_CALL PlanInput();
SCRIPTAPI_API void SCRIPTAPI_CALL SetMacroPhase(MacroPhaseProc proc);
}
