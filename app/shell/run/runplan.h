// The portable decisions of a run: which dialog a job code gets, the path line, and the
// question numbers a several-entry run uses.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/prmblock.h"

constexpr uint32_t kRunCode = 0x19000000;
constexpr uint32_t kPlanStepCode = 0x23000000;
constexpr int32_t kProgressConvert = 2500;
constexpr int32_t kProgressCopy = 2501;
constexpr int32_t kProgressBar = 2502;
constexpr int32_t kProgressDelete = 2503;
constexpr int32_t kProgressConvertBar = 2504;
constexpr int32_t kProgressPlan = 2505;

// The progress dialog of a job code, or 0 for a direct utility call.
int32_t ProgressDialogFor(uint32_t job);
// Dialogs that run ConvertDLL (else UtilityDLL; 0 for none).
enum class RunKind { None, Convert, Utility };
RunKind RunKindOf(int32_t dialogId);

// The overwrite questions offered with "全て中止" in front when several entries run.
int32_t SeveralEntryQuestion(int32_t number, int32_t entries);

// The progress dialog's path line: " source ＝> target".
std::string ProgressPathLine(const qbnprm_s& p, const optprm_s& o);

// The codes the launcher is registered under (after 0x19000000, 0x91, 0x93, 0x23000000).
extern const uint32_t kRunUtilityCodes[14];
